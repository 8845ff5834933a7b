#pragma once
// The render interface on the game window: the graphics backend the command
// line chooses ("-gpu gl", the default, or "-gpu recording") made on the SDL
// window, with the window and the platform bridge it borrows. Without a
// window (tests, tools) the recording backend draws into a window stand-in
// of 1280 x 720.
#include <memory>

#include "app/saves/PlatformSaveFiles.h"
#include "platform/gpu/Device.h"
#include "render/RenderInterface.h"
#include "render/RenderPlatform.h"

struct SDL_Window;

struct RenderSurface
{
    // The interface borrows both; they must outlive it.
    std::unique_ptr<RenderPlatform> platform;
    std::unique_ptr<gpu::Window> window;
    // Null when no backend could be made.
    std::unique_ptr<RenderInterface> renderInterface;
};

RenderSurface MakeRenderSurface(PlatformHandle handle, SDL_Window* window);

// The SDL window flags the chosen backend needs, after preparing SDL for it;
// called before the window is created.
uint32_t PrepareWindowForRendering();
