#pragma once
// Saves what the game window shows as a PNG file: the last frame of a
// headless run, asked for with the switch "lastframe <name>". The name comes
// from outside, so it is only ever a plain file name (letters, digits, '.',
// '-', '_', ending in ".png", at most 64 characters, not starting with '.'),
// and the file goes into the preference directory; anything else is refused
// with a log line.
//
// Only the OpenGL backend can read its window back; with another backend the
// capture logs that and writes nothing. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

class RenderInterface;

bool IsSafeCaptureName(const std::string& name);

// The PNG image (8-bit RGBA, rows top first) of `rgba`, which holds
// width * height * 4 bytes; empty when the sizes do not match.
std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, const std::vector<uint8_t>& rgba);

// Reads the window back through the render interface's context and writes
// the PNG to `path`. False, logged, when the backend cannot read back or the
// file cannot be written.
bool CaptureWindow(RenderInterface& renderInterface, const std::string& path);
