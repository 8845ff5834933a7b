#include "platform/gl/BackendChoice.h"

#include <algorithm>
#include <cctype>
#include <string>

#include <strings.h>

#include "core/Census.h"
#include "core/CommandLine.h"
#include "platform/gl/GlBackend.h"
#include "platform/gl/GlSwapChain.h"
#include "platform/gpu/RecordingBackend.h"

namespace gpu
{

namespace
{

// The window's size for the recording backend, which has no drawable.
class SdlWindowArea : public Window
{
public:
    explicit SdlWindowArea(SDL_Window* window) : m_window(window) {}
    Rect GetClientArea() override
    {
        int width = 0;
        int height = 0;
        if (m_window)
        {
            SDL_GetWindowSize(m_window, &width, &height);
        }
        return Rect{0, 0, std::max(width, 0), std::max(height, 0)};
    }

private:
    SDL_Window* m_window;
};

} // namespace

BackendKind BackendKindFromName(const char* name, BackendKind fallback)
{
    if (!name)
    {
        return fallback;
    }
    // Switch values run to the next switch, blanks included.
    std::string value(name);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back())))
    {
        value.pop_back();
    }
    if (strcasecmp(value.c_str(), "gl") == 0 || strcasecmp(value.c_str(), "opengl") == 0)
    {
        return BackendKind::OpenGL;
    }
    if (strcasecmp(value.c_str(), "recording") == 0)
    {
        return BackendKind::Recording;
    }
    return fallback;
}

BackendKind ChosenBackendKind()
{
    const char* given = CommandLine::GetString("gpu");
    const BackendKind kind = BackendKindFromName(given, BackendKind::OpenGL);
    // The switch chose the backend only when it named one.
    if (given != nullptr && kind == BackendKindFromName(given, BackendKind::Recording))
    {
        CensusRun(CensusCategory::CommandLineSwitch, -1, "gpu");
    }
    return kind;
}

uint32_t PrepareWindowFor(BackendKind kind)
{
    if (kind != BackendKind::OpenGL)
    {
        return 0;
    }
    GlBackend::PrepareWindow();
    return GlBackend::kWindowFlags;
}

WindowBackend MakeBackend(BackendKind kind, SDL_Window* window)
{
    WindowBackend made;
    if (kind == BackendKind::OpenGL)
    {
        made.backend = std::make_unique<GlBackend>(window);
        made.window = std::make_unique<GlWindow>(window);
    }
    else
    {
        auto recording = std::make_unique<RecordingBackend>();
        // The game never reads the call log, and a log of every call grows
        // by megabytes a second for as long as the game runs; the counts go
        // on without it.
        recording->SetCallLogEnabled(false);
        made.backend = std::move(recording);
        made.window = std::make_unique<SdlWindowArea>(window);
    }
    return made;
}

} // namespace gpu
