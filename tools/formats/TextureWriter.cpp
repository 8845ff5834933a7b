/*
 * Assembles texture files in two steps: a static function makes the payload, then Build puts the
 * writer's mesh and a kind byte in front of it. The payload functions use none of the writer's
 * fields, and Build doesn't check that the kind fits the payload. ChainSize sets how many bytes
 * the generated images get, while the two image functions take the caller's bytes as they are.
 */
#include "formats/TextureWriter.h"

#include "formats/ByteBuilder.h"

namespace formats
{

std::vector<uint8_t> TextureWriter::Build(uint8_t kind, const std::vector<uint8_t>& payload) const
{
    ByteBuilder out;
    out.Text(magic);
    out.U8(skipTexelCorrection);
    // The count is a 16-bit field, so a part can state at most 65535 vertices.
    out.U16(static_cast<uint32_t>(innerVertices.size()));
    for (const TextureMeshVertex& v : innerVertices)
    {
        out.F32(v.x).F32(v.y).F32(v.z).F32(v.u).F32(v.v);
    }
    out.U16(static_cast<uint32_t>(innerIndices.size() / 3));
    // Whole triangles only, in step with the count above: 7 indices state 2 triangles and write 6
    // indices. Testing i + 2 also keeps an empty list from wrapping below zero.
    for (size_t i = 0; i + 2 < innerIndices.size(); i += 3)
    {
        out.U16(innerIndices[i]).U16(innerIndices[i + 1]).U16(innerIndices[i + 2]);
    }
    out.U16(static_cast<uint32_t>(edgeVertices.size()));
    for (const TextureMeshVertex& v : edgeVertices)
    {
        out.F32(v.x).F32(v.y).F32(v.z).F32(v.u).F32(v.v);
    }
    out.U16(static_cast<uint32_t>(edgeIndices.size() / 3));
    for (size_t i = 0; i + 2 < edgeIndices.size(); i += 3)
    {
        out.U16(edgeIndices[i]).U16(edgeIndices[i + 1]).U16(edgeIndices[i + 2]);
    }
    out.U8(kind);
    out.Bytes(payload);
    return out.Get();
}

std::vector<uint8_t> TextureWriter::AtlasEntry(const std::string& atlasPath, float offsetU,
                                               float offsetV, float scaleU, float scaleV,
                                               int32_t width, int32_t height)
{
    ByteBuilder out;
    out.String(atlasPath).F32(offsetU).F32(offsetV).F32(scaleU).F32(scaleV).I32(width).I32(height);
    return out.Get();
}

// Summed in 64 bits so that large sizes don't overflow. For 8x4 with 3 levels and 8-byte blocks,
// the levels 8x4, 4x2 and 2x1 take 2, 1 and 1 blocks, 32 bytes in all; with blockBytes 0 they take
// 128 + 32 + 8 = 168.
uint64_t TextureWriter::ChainSize(uint32_t width, uint32_t height, uint32_t levels,
                                  uint32_t blockBytes)
{
    uint64_t total = 0;
    uint64_t w = width;
    uint64_t h = height;
    for (uint32_t i = 0; i < levels; ++i)
    {
        if (blockBytes != 0)
        {
            // Partial blocks count as whole ones: a width of 5 needs 2. The fallback to 1 matters
            // only for a size of 0.
            const uint64_t bw = (w + 3) / 4 > 0 ? (w + 3) / 4 : 1;
            const uint64_t bh = (h + 3) / 4 > 0 ? (h + 3) / 4 : 1;
            total += bw * bh * blockBytes;
        }
        else
        {
            total += w * h * 4;
        }
        // Sides stop at 1, so levels asked for beyond 1x1 each add another block or texel.
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    return total;
}

std::vector<uint8_t> TextureWriter::RawRgba(uint16_t width, uint16_t height, uint16_t levels,
                                            uint8_t seed, int declaredLevels)
{
    ByteBuilder out;
    out.U16(width).U16(height).U16(declaredLevels >= 0 ? static_cast<uint32_t>(declaredLevels)
                                                       : levels);
    const uint64_t size = ChainSize(width, height, levels, 0);
    // A reference to the builder's own buffer, so the texels land behind the six header bytes
    // already in it.
    std::vector<uint8_t>& bytes = out.Get();
    bytes.reserve(bytes.size() + size);
    for (uint64_t i = 0; i < size; ++i)
    {
        // The cast wraps at 256: with seed 250 the seventh byte is 0.
        bytes.push_back(static_cast<uint8_t>(seed + i));
    }
    return bytes;
}

namespace
{

// "DDS " and the 124-byte header with the fields the reader uses.
ByteBuilder DdsHeader(const std::string& fourCc, uint32_t width, uint32_t height,
                      uint32_t headerMipCount)
{
    ByteBuilder out;
    out.Text("DDS ");
    // Fields not set below stay zero. With the four magic bytes, the blocks start at byte 128 of
    // the DDS data.
    std::vector<uint8_t> header(124, 0);
    auto put32 = [&header](size_t offset, uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
        {
            header[offset + i] = static_cast<uint8_t>(value >> (8 * i));
        }
    };
    // Offsets below are from the start of the file; the header starts at 4.
    put32(0, 124);              // header size
    put32(4, 0x1007 | 0x20000); // caps, height, width, pixel format, mip count
    // From here the first number is a file offset and the 4 takes off the magic, so the height at
    // 12 goes to header byte 8. The two calls above pass header positions directly.
    put32(12 - 4, height);
    put32(16 - 4, width);
    put32(28 - 4, headerMipCount);
    put32(76 - 4, 32); // pixel format size
    put32(80 - 4, 4);  // four-character code present
    // A shorter code leaves zero bytes and a longer one is cut to four.
    for (size_t i = 0; i < 4 && i < fourCc.size(); ++i)
    {
        header[84 - 4 + i] = static_cast<uint8_t>(fourCc[i]);
    }
    out.Bytes(header);
    return out;
}

} // namespace

std::vector<uint8_t> TextureWriter::Dds(const std::string& fourCc, uint32_t width, uint32_t height,
                                        uint32_t headerMipCount, uint32_t levels, uint8_t seed)
{
    ByteBuilder out = DdsHeader(fourCc, width, height, headerMipCount);
    // Any code other than "DXT1" gets 16-byte blocks. The size follows `levels`, not the header's
    // count: "DXT5" at 4x4 with 3 levels is 3 blocks, 48 bytes, whatever the header says.
    const uint64_t size = ChainSize(width, height, levels, fourCc == "DXT1" ? 8 : 16);
    std::vector<uint8_t>& bytes = out.Get();
    bytes.reserve(bytes.size() + size);
    for (uint64_t i = 0; i < size; ++i)
    {
        // Steps of 7 wrap at 256, and as 7 is odd the pattern repeats only after 256 bytes.
        bytes.push_back(static_cast<uint8_t>(seed + i * 7));
    }
    return bytes;
}

std::vector<uint8_t> TextureWriter::RawRgbaImage(uint16_t width, uint16_t height, uint16_t levels,
                                                 const std::vector<uint8_t>& texels)
{
    ByteBuilder out;
    // A 2x2 image with 2 levels needs 16 + 4 = 20 texel bytes, which makes a payload of 26.
    out.U16(width).U16(height).U16(levels).Bytes(texels);
    return out.Get();
}

std::vector<uint8_t> TextureWriter::DdsImage(const std::string& fourCc, uint32_t width,
                                             uint32_t height, uint32_t levels,
                                             const std::vector<uint8_t>& blocks)
{
    // Here the header's mip count is the level count itself, unlike in Dds, where the two can
    // differ.
    ByteBuilder out = DdsHeader(fourCc, width, height, levels);
    out.Bytes(blocks);
    return out.Get();
}

} // namespace formats
