#pragma once
// Error messages for the player. Every message is logged (level 0) first, so
// a headless run says why it stopped; the box itself is shown only where a
// display exists. Under SDL's offscreen or dummy video driver, or before SDL
// has a video driver, no box is tried: it could wait for a click nobody can
// give.
struct SDL_Window;

namespace window
{

// True when boxes can be shown: SDL runs a video driver that drives a
// display.
bool HasDisplay();

// Logs the text and shows it in an error box titled `title` over `parent`
// (may be null); blocks until the box is closed. Main thread.
void ShowErrorMessage(const char* title, const char* text, SDL_Window* parent);

} // namespace window
