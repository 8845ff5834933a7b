#pragma once
// RGBA8 images as PNG files, for the reference images of the pixel tests and
// the images a failed comparison leaves behind. Written with zlib; read back
// only in the forms the writer makes and common tools save (8-bit RGBA or
// RGB, not interlaced), with every length checked.
#include <cstdint>
#include <string>
#include <vector>

namespace fjtest
{

struct RgbaImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // rows top first, 4 bytes a texel

    const uint8_t* At(uint32_t x, uint32_t y) const
    {
        return rgba.data() + (static_cast<size_t>(y) * width + x) * 4;
    }
};

bool WritePng(const std::string& path, const RgbaImage& image);
// False, with the image emptied, for a missing file or any other form.
bool ReadPng(const std::string& path, RgbaImage& image);

} // namespace fjtest
