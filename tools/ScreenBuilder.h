#pragma once
// Turns the screen tables of tools/data into UI screen files at the newest
// version: ids in tree order from 1, the navigation neighbours and scroll
// bars named in the tables resolved to ids (among the element's siblings
// first, then anywhere in the screen, where the name must be unique).
// A name that resolves to nothing, or to several elements, is an error
// naming the screen and the element; so are help labels on an element that
// takes no focus (no file carries them there). The screen's own help labels
// go into the file as they are.
#include <cstdint>
#include <string>
#include <vector>

#include "tools/data/SampleData.h"

namespace tools
{

// The screen file. "" or what is wrong.
std::string BuildScreenFile(const sample::ScreenEntry& screen, std::vector<uint8_t>& file);

// Where the game looks for the screen.
std::string ScreenPath(const std::string& name);

} // namespace tools
