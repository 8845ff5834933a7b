#pragma once
// What the program's benchmarks share: the sample archive beside them and a
// hidden 1280 x 720 window with the game's OpenGL render interface on it.
#include <filesystem>
#include <memory>
#include <string>

#include <SDL2/SDL.h>

#include "app/shell/RenderWindow.h"

namespace appbench
{

inline std::string SampleArchive()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "data.torve").string();
}

// The window and what a render interface draws through. The game's shutdown
// destroys its render interface before these go.
struct BenchWindow
{
    SDL_Window* window = nullptr;
    std::unique_ptr<RenderPlatform> platform;
    std::unique_ptr<gpu::Window> gpuWindow;

    BenchWindow() = default;
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;
    ~BenchWindow()
    {
        if (window != nullptr)
        {
            SDL_DestroyWindow(window);
        }
    }

    // Null when SDL cannot make the window.
    std::unique_ptr<RenderInterface> Open()
    {
        const uint32_t flags = PrepareWindowForRendering() | SDL_WINDOW_HIDDEN;
        window = SDL_CreateWindow("bench", 0, 0, 1280, 720, flags);
        if (window == nullptr)
        {
            return nullptr;
        }
        RenderSurface surface = MakeRenderSurface(PlatformHandle{}, window);
        platform = std::move(surface.platform);
        gpuWindow = std::move(surface.window);
        return std::move(surface.renderInterface);
    }
};

} // namespace appbench
