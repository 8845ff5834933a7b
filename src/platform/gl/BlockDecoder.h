#pragma once
// A CPU decoder of the two block-compressed formats the game's textures use
// (BC1 and BC3): the fallback when the driver cannot sample them, and the
// reference the texture tests compare the driver's decoding with.
//
// Both formats cut the image into 4 x 4 texel blocks, stored row of blocks
// after row of blocks, left to right. A BC1 block is two RGB565 end colours
// and sixteen 2-bit indices; when the first end colour is not greater than
// the second the block has three colours and transparent black. A BC3 block
// is an alpha block (two 8-bit end values and sixteen 3-bit indices) followed
// by a BC1 colour block that always uses four colours.
#include <cstddef>
#include <cstdint>

#include "platform/gpu/GpuTypes.h"

namespace gpu
{

// Decodes one block into 16 RGBA8 texels (4 rows of 4, row 0 first).
void DecodeBc1Block(const uint8_t* block, uint8_t* texels);
void DecodeBc3Block(const uint8_t* block, uint8_t* texels);

// Decodes a whole mip level of `width` x `height` texels into tightly packed
// RGBA8 rows (row 0 first). `rowPitch` is the distance between block rows in
// `blocks` (0: tightly packed). False, with nothing written, for a format
// other than BC1 and BC3, a zero size, or fewer than `size` bytes for the
// blocks the level needs.
bool DecodeBlockLevel(Format format, uint32_t width, uint32_t height, const uint8_t* blocks,
                      size_t size, uint32_t rowPitch, uint8_t* texels);

} // namespace gpu
