#pragma once
// The drawing backend of the graphics layer: OpenGL 4.5 core on an SDL
// window, headless under SDL's "offscreen" video driver (EGL) with Mesa's
// software renderer.
//
// What it does:
//  - every object of the layer (GlDevice.h), drawn through one immediate
//    context (GlContext.h) with the hardware interface's conventions;
//  - textures in the layer's formats, BC1 and BC3 compressed when the
//    driver can sample them and decoded on the CPU when not;
//  - render targets, multisampling with resolves, the formats and sample
//    counts the driver lists (others are reported unavailable);
//  - state objects applied as differences at each draw, samplers paired with
//    the units of the textures that name them, vertex layouts matched by
//    semantic, constant buffers as uniform blocks, one separable program per
//    stage (ShaderContainer.h for what shader code holds);
//  - objects made on other threads queued to the context's thread;
//  - a swap chain whose back buffer is a texture, presented by a flipped
//    copy to the window; display modes from SDL;
//  - debug groups, and GL errors logged in the Graphics category.
// What it does not: texture arrays, dispatching compute programs, reading
// resources back (except the test read-back of GlContext), more than one
// viewport or scissor rectangle.
//
// Setup: call PrepareWindow before SDL_CreateWindow and create the window
// with kWindowFlags added (the window flags of the game are otherwise kept);
// the window must outlive the backend and every object of its devices.
#include <memory>

#include <SDL2/SDL.h>

#include "platform/gpu/Device.h"

namespace gpu
{

class GlShared;

class GlBackend : public Backend
{
public:
    static constexpr uint32_t kWindowFlags = SDL_WINDOW_OPENGL;

    struct Options
    {
        // Asks the driver for a debug context (more checks, slower).
        bool debugContext = false;
        // Decodes BC1 and BC3 on the CPU even where the driver samples them.
        bool decodeBlocksOnCpu = false;
    };

    // Sets SDL's GL attributes for the window and its context: 4.5 core, no
    // depth buffer (the back buffer is a texture with its own), double
    // buffered.
    static void PrepareWindow();

    explicit GlBackend(SDL_Window* window);
    GlBackend(SDL_Window* window, const Options& options);
    ~GlBackend() override;

    // Creates a context on the window (the calling thread becomes the
    // context's thread) and reports the first level asked for: GL 4.5 does
    // everything the levels stand for. A second call makes a new context;
    // the first lives on while objects of its device do.
    bool OpenDevice(const FeatureLevel* levels, uint32_t levelCount, Ref<Device>& device,
                    Ref<Context>& context, FeatureLevel& obtained) override;

private:
    SDL_Window* m_window;
    Options m_options;
};

} // namespace gpu
