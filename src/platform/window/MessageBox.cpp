/*
 * Writes an error to the log and then, when SDL is driving a real display, repeats it in a modal
 * box.
 */
#include "platform/window/MessageBox.h"

#include <cstring>

#include <SDL2/SDL.h>

#include "core/Log.h"

namespace window
{

bool HasDisplay()
{
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr)
    {
        return false;
    }
    return std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0;
}

void ShowErrorMessage(const char* title, const char* text, SDL_Window* parent)
{
    // Null strings become empty ones for the log, as %s needs a real string.
    Log(kLogAlways, kLogInit, "%s: %s", title ? title : "", text ? text : "");
    if (!HasDisplay())
    {
        return;
    }
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text, parent) != 0)
    {
        Log(kLogAlways, kLogSDL, "The message box could not be shown: %s", SDL_GetError());
    }
}

} // namespace window
