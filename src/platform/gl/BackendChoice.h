#pragma once
// Which graphics backend the render interface gets: a setting, read by the
// code that creates the game window and the render interface.
//
//   switch "gpu": "gl" (or "opengl") draws through OpenGL, "recording" keeps
//   the recording backend (nothing drawn, every call kept); without the
//   switch the game draws through OpenGL.
//
// Unit tests build the recording backend directly and need none of this.
//
// Order of use: kind = ChosenBackendKind(); flags |= PrepareWindowFor(kind);
// SDL_CreateWindow(..., flags); MakeBackend(kind, window); then the render
// interface with the backend and the window it returned.
#include <cstdint>
#include <memory>

#include <SDL2/SDL.h>

#include "platform/gpu/Device.h"

namespace gpu
{

enum class BackendKind
{
    Recording,
    OpenGL,
};

// The kind a name stands for, or `fallback` for null and unknown names.
BackendKind BackendKindFromName(const char* name, BackendKind fallback);
// The setting, from the command line (main thread).
BackendKind ChosenBackendKind();

// Sets what the kind needs before the window exists; returns the SDL window
// flags to add.
uint32_t PrepareWindowFor(BackendKind kind);

struct WindowBackend
{
    std::unique_ptr<Backend> backend;
    // The window as the render interface reads its size.
    std::unique_ptr<Window> window;
};
WindowBackend MakeBackend(BackendKind kind, SDL_Window* window);

} // namespace gpu
