#pragma once
// Builds texture files: "STEX", a split mesh, a kind byte and the payload
// (atlas entry, raw RGBA with mips, or a DDS image with BC1 or BC3 levels).
// Sizes and counts can be stated falsely so tests build the broken files the
// reader must survive.
#include <cstdint>
#include <string>
#include <vector>

namespace formats
{

struct TextureMeshVertex
{
    float x, y, z, u, v;
};

struct TextureWriter
{
    std::string magic = "STEX";
    uint8_t skipTexelCorrection = 0;
    // The inner part (drawn opaque when the tint is) and the edge part
    // (always blended), three indices per triangle.
    std::vector<TextureMeshVertex> innerVertices;
    std::vector<uint16_t> innerIndices;
    std::vector<TextureMeshVertex> edgeVertices;
    std::vector<uint16_t> edgeIndices;

    // The whole file with the given kind byte and payload bytes.
    std::vector<uint8_t> Build(uint8_t kind, const std::vector<uint8_t>& payload) const;

    // Payloads.
    static std::vector<uint8_t> AtlasEntry(const std::string& atlasPath, float offsetU,
                                           float offsetV, float scaleU, float scaleV, int32_t width,
                                           int32_t height);
    // Levels of texels whose bytes count up from `seed`; `declaredLevels`
    // replaces the count written (the levels written stay `levels`).
    static std::vector<uint8_t> RawRgba(uint16_t width, uint16_t height, uint16_t levels,
                                        uint8_t seed = 0, int declaredLevels = -1);
    // A DDS file: header with the code, width, height and mip count, then
    // `levels` whole levels of blocks (8 bytes for "DXT1", else 16).
    static std::vector<uint8_t> Dds(const std::string& fourCc, uint32_t width, uint32_t height,
                                    uint32_t headerMipCount, uint32_t levels, uint8_t seed = 0);
    // Payloads of real images. `texels`: the levels one after another,
    // largest first, 4 bytes a texel; `blocks`: the levels' 4x4 blocks, 8
    // bytes each for "DXT1" and 16 for "DXT5". Written as given: the caller
    // keeps the sizes and the level count in step.
    static std::vector<uint8_t> RawRgbaImage(uint16_t width, uint16_t height, uint16_t levels,
                                             const std::vector<uint8_t>& texels);
    static std::vector<uint8_t> DdsImage(const std::string& fourCc, uint32_t width, uint32_t height,
                                         uint32_t levels, const std::vector<uint8_t>& blocks);
    // Bytes of one level chain: sum over levels of blocks x blockBytes, or
    // width x height x 4 for blockBytes 0.
    static uint64_t ChainSize(uint32_t width, uint32_t height, uint32_t levels,
                              uint32_t blockBytes);
};

} // namespace formats
