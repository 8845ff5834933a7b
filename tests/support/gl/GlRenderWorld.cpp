/*
 * Packs the shader folder and the caller's files into one archive in a temporary directory, opens
 * that as the file system, and builds a render interface and a resource manager on top. Lookups
 * turn a path into a filename id and ask the manager for it; LoadAll then drives the loading until
 * it settles.
 */
#include "support/gl/GlRenderWorld.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/ConsoleFileSystem.h"
#include "core/Thread.h"
#include "formats/ArchiveWriter.h"
#include "resources/ShaderResource.h"
#include "support/TestPaths.h"

namespace gltest
{

GlRenderWorld::GlRenderWorld(SDL_Window* window,
                             const std::vector<std::pair<std::string, std::vector<uint8_t>>>& files)
    : m_window(window), m_backend(window), m_glWindow(window)
{
    formats::ArchiveWriter archive;
    for (const auto& entry : std::filesystem::directory_iterator(fjtest::ShaderDir()))
    {
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
        // A file x.shader is stored as Shaders\x.shader, which Shader("x") later asks for as
        // DATA:Shaders\x.shader.
        archive.AddStored("Shaders\\" + entry.path().filename().string(), bytes);
    }
    for (const auto& [name, bytes] : files)
    {
        archive.AddStored(name, bytes);
    }
    const std::string path = m_folder.File("data.torve");
    archive.WriteTo(path);
    m_fileSystemOpen = InitFileSystemAt(path.c_str());

    m_renderInterface = std::make_unique<RenderInterface>(this, &m_glWindow, m_backend);
    // This must be set before the next line hands m_modules to the manager.
    m_modules.renderInterface = m_renderInterface.get();
    m_manager = std::make_unique<GameResourceManager>(m_modules);
}

GlRenderWorld::~GlRenderWorld()
{
    // Teardown runs against the order of construction: the manager, then the render interface it
    // was given, and the file system last.
    m_manager.reset();
    m_renderInterface.reset();
    if (m_fileSystemOpen)
    {
        ShutdownFileSystem();
    }
}

gpu::GlContext* GlRenderWorld::Context()
{
    // The lock ends on return, so the caller uses the pointer without holding it. The result is
    // null if the context is not a GL one.
    ContextLock lock;
    m_renderInterface->LockContext(lock);
    return dynamic_cast<gpu::GlContext*>(lock.GetContext());
}

uint32_t GlRenderWorld::IdOf(const std::string& dataPath)
{
    uint32_t id = 0;
    return GetFilenameId(id, ("DATA:" + dataPath).c_str());
}

RenderShader* GlRenderWorld::Shader(const std::string& name)
{
    return GetShader(IdOf("Shaders\\" + name + ".shader"));
}

RenderShader* GlRenderWorld::GetShader(uint32_t filenameId)
{
    return static_cast<ShaderResource*>(m_manager->GetResource(ResourceType::Shader, filenameId));
}

bool GlRenderWorld::LoadAll(RenderThreadEventList* reports)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < deadline)
    {
        m_manager->LoadPending(GameResourceManager::kBackgroundBudgetSeconds,
                               reports != nullptr ? *reports : m_events);
        // Drops this pass's reports when the caller wants none; a list passed in is never cleared
        // and grows over the passes.
        m_events.clear();
        bool settled = m_manager->GetLoadQueue().empty() && m_manager->GetDependencyList().empty();
        for (const auto& [id, resource] : m_manager->GetCache())
        {
            // Two empty lists are not enough to stop: a cached resource still on the loader thread
            // also keeps the loop going.
            settled &= !resource->IsInLoadState(ResourceLoadState::LoadingOnThread);
        }
        if (settled)
        {
            // Settled does not mean loaded: one cached resource in a state other than Ready makes
            // the result false, while an empty cache gives true.
            bool ready = true;
            for (const auto& [id, resource] : m_manager->GetCache())
            {
                ready &= resource->IsInLoadState(ResourceLoadState::Ready);
            }
            return ready;
        }
        // The loader thread is at work.
        Thread::Sleep(1);
    }
    return false;
}

void GlRenderWorld::GetWindowSize(int32_t& width, int32_t& height)
{
    SDL_GetWindowSize(m_window, &width, &height);
}

} // namespace gltest
