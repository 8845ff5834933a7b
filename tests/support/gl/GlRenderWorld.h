#pragma once
// The renderer on the OpenGL backend, for the GL tests and benchmarks: a
// render interface on the test window, and a resource manager reading an
// archive that holds the engine's shader files (data/Shaders) and whatever
// else the caller adds. The archive becomes the process's file system while
// the world exists, so only one world lives at a time.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/gl/GlBackend.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlSwapChain.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"
#include "render/RenderShader.h"
#include "resources/EngineModules.h"
#include "resources/GameResourceManager.h"
#include "support/TempDir.h"

namespace gltest
{

class GlRenderWorld : public RenderPlatform, public ShaderSource
{
public:
    // `files`: archive paths after "DATA:" (backslashes) and their bytes.
    GlRenderWorld(SDL_Window* window,
                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files = {});
    ~GlRenderWorld() override;

    bool IsOpen() const { return m_renderInterface && m_renderInterface->GetDevice(); }
    RenderInterface& Interface() { return *m_renderInterface; }
    GameResourceManager& Manager() { return *m_manager; }
    EngineModules& Modules() { return m_modules; }
    // The render interface's immediate context (for the test read-back).
    gpu::GlContext* Context();

    // The engine's shader file "DATA:Shaders\<name>.shader", loaded.
    RenderShader* Shader(const std::string& name);
    // Runs the manager's updates until nothing is queued, loading or waiting,
    // keeping the manager's reports in `reports` when given. The loader is a
    // real thread, so the bound is real time, and far above what a loaded
    // machine needs. False when something is still not Ready.
    bool LoadAll(RenderThreadEventList* reports = nullptr);

    static uint32_t IdOf(const std::string& dataPath);

    // RenderPlatform.
    void GetWindowSize(int32_t& width, int32_t& height) override;
    void SetFullscreenMode(int32_t /*kind*/) override {}
    // ShaderSource.
    RenderShader* GetShader(uint32_t filenameId) override;

private:
    SDL_Window* m_window;
    fjtest::TempDir m_folder;
    bool m_fileSystemOpen = false;
    gpu::GlBackend m_backend;
    gpu::GlWindow m_glWindow;
    std::unique_ptr<RenderInterface> m_renderInterface;
    EngineModules m_modules;
    std::unique_ptr<GameResourceManager> m_manager;
    RenderThreadEventList m_events;
};

} // namespace gltest
