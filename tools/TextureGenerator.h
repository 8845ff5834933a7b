#pragma once
// Generated textures for the sample data: patterns painted from a few
// shapes, gradients and stb_perlin noise (nothing drawn by hand), turned
// into the engine's texture files. Each file carries the split mesh its
// alpha gives: the inner part covers texels that are fully opaque, the edge
// part those that are partly transparent, and fully transparent regions are
// left out. Block compression is stb_dxt's, never an encoder of our own.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/TextureWriter.h"
#include "tools/data/SampleData.h"

namespace tools
{

struct DistanceField;

struct RgbaImage
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba; // rows top first, straight alpha

    uint8_t* At(uint32_t x, uint32_t y) { return rgba.data() + (size_t(y) * width + x) * 4; }
    const uint8_t* At(uint32_t x, uint32_t y) const
    {
        return rgba.data() + (size_t(y) * width + x) * 4;
    }
};

// The entry's pattern at its size. Same entry, same texels.
RgbaImage PaintTexture(const sample::TextureEntry& entry);

// A button icon as a picture: the field's inside in `colour` (ARGB) with a
// darker rim, edges smoothed over one texel.
RgbaImage PaintField(const DistanceField& field, uint32_t colour);

// A distance field as a font page texel block: white, the field in alpha.
RgbaImage FieldPage(uint32_t width, uint32_t height);

// The split mesh of the image's alpha (see above), into the writer.
void SetSplitMesh(const RgbaImage& image, formats::TextureWriter& writer);

// The whole texture file: "STEX", the split mesh, the payload in the
// encoding (raw RGBA, or a DDS of BC1 or BC3 blocks), with the full mip
// chain when asked. Block-compressed images must be multiples of 4 in size.
// "" or why the image cannot be encoded.
std::string EncodeTexture(const RgbaImage& image, sample::TextureEncoding encoding, bool mips,
                          std::vector<uint8_t>& file);

} // namespace tools
