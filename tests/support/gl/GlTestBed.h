#pragma once
// What the OpenGL tests and benchmarks stand on: one hidden window per
// process on SDL's offscreen driver (when there is no display), a device and
// context of the GL backend on it, and helpers to make targets, build test
// shaders from descriptions, draw and read pixels back.
//
// Each context costs a fraction of a second to make, so a test binary opens
// one and shares it: Shared() is made on first use and closed by
// CloseShared() at the end of main.
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>

#include "platform/gl/GlBackend.h"
#include "platform/gl/GlContext.h"
#include "platform/gl/GlDevice.h"
#include "support/gl/PngImage.h"
#include "tools/ShaderBuilder.h"

namespace gltest
{

// Keeps Mesa's driver modules loaded until the process ends: unloaded at
// exit, they take with them the symbols LeakSanitizer needs to see that
// their memory is still referenced, and it reports hundreds of false leaks.
void PinDriverModules();

// The process's hidden test window (created at the first call; the size of
// that call holds), or null when SDL has no GL window to give. Uses the
// offscreen video driver unless another is chosen, and the software
// rasterizer, so that pixels are the same on every machine.
SDL_Window* TestWindow(int width = 64, int height = 64);
void CloseTestWindow();

struct Target
{
    gpu::Ref<gpu::Texture> texture;
    gpu::Ref<gpu::TargetView> view;
    gpu::Ref<gpu::SampledView> sampled; // single-sample targets only
    gpu::Ref<gpu::Texture> depthTexture;
    gpu::Ref<gpu::DepthView> depth;
};

struct Program
{
    gpu::Ref<gpu::VertexShader> vertex;
    gpu::Ref<gpu::PixelShader> pixel;
    gpu::Ref<gpu::VertexLayout> layout;
};

// Builds the description's stages and its vertex layout on a device; empty
// parts when a stage does not compile.
Program BuildProgram(gpu::Device& device, const tools::ShaderDescription& description);
// Binds the program's stages and layout.
void UseProgram(gpu::Context& context, const Program& program);
gpu::Ref<gpu::Buffer> MakeVertexBuffer(gpu::Device& device, const void* data, size_t size);

class GlTestBed
{
public:
    explicit GlTestBed(SDL_Window* window, const gpu::GlBackend::Options& options = {});
    ~GlTestBed();

    // The bed of the test window, shared by a process's tests.
    static GlTestBed* Shared();
    static void CloseShared();

    bool IsOpen() const { return m_device != nullptr; }
    gpu::GlDevice& Device() { return *m_device; }
    gpu::GlContext& Context() { return *m_context; }
    gpu::GlShared& SharedState() { return *m_device->GetShared(); }

    // A colour target (and a D24S8 depth target when asked).
    Target MakeTarget(uint32_t width, uint32_t height, gpu::Format format = gpu::Format::Rgba8Unorm,
                      uint32_t samples = 1, bool withDepth = false);
    Program Build(const tools::ShaderDescription& description)
    {
        return BuildProgram(*m_device, description);
    }
    void Use(const Program& program) { UseProgram(*m_context, program); }
    gpu::Ref<gpu::Buffer> VertexBuffer(const void* data, size_t size)
    {
        return MakeVertexBuffer(*m_device, data, size);
    }
    // Binds the target (with its depth) and a viewport over all of it.
    void BindTarget(const Target& target);
    fjtest::RgbaImage Read(gpu::TargetView* view);
    fjtest::RgbaImage ReadTexture(gpu::Resource* texture, uint32_t level = 0);

private:
    gpu::GlBackend m_backend;
    gpu::Ref<gpu::Device> m_deviceRef;
    gpu::Ref<gpu::Context> m_contextRef;
    gpu::GlDevice* m_device = nullptr;
    gpu::GlContext* m_context = nullptr;
};

} // namespace gltest
