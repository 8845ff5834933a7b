#pragma once
// The puppet parts among the generated textures: heads, tunics, limbs,
// weapons, helmets, the crab's shell and claw, the map's islands and the
// props of the front end's scenes. Each is painted upright from signed
// distances and noise, deterministically, with a soft one-texel edge.
#include "tools/TextureGenerator.h"

namespace tools
{

// Whether the entry's pattern is one of the parts painted here.
bool IsPartPattern(sample::TexturePattern pattern);

// Paints the part into `image` (already sized and clear).
void PaintPart(RgbaImage& image, const sample::TextureEntry& entry);

} // namespace tools
