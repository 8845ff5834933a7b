/*
 * Turns RGBA8 pixels into a PNG file and PNG files back into RGBA8 pixels. WritePng puts a filter
 * byte before each row, deflates all rows as one zlib stream and wraps that in three chunks.
 * ReadPng walks the chunks, joins the image data, inflates it in one go and then undoes the row
 * filters, each row needing the decoded row above it. No state is kept between calls.
 */
#include "support/gl/PngImage.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include <zlib.h>

namespace fjtest
{

namespace
{

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr uint32_t kMaxSide = 16384;

void PutU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
    {
        out.push_back(static_cast<uint8_t>(value >> shift));
    }
}

// PNG numbers are stored high byte first, so 00 00 01 00 reads as 256. Each byte is widened to
// unsigned before its shift, because a plain int shifted by 24 could run into the sign bit.
uint32_t GetU32(const uint8_t* bytes)
{
    return (static_cast<uint32_t>(bytes[0]) << 24) | (static_cast<uint32_t>(bytes[1]) << 16) |
           (static_cast<uint32_t>(bytes[2]) << 8) | bytes[3];
}

// The length counts the data alone, but the checksum covers the type and the data. That is why
// start is taken after the length has been written. The type must have at least four characters.
void PutChunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    PutU32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    PutU32(out, static_cast<uint32_t>(
                    crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
}

// Picks the neighbour closest to a + b - c, with ties going to a, then b. The sum is kept in int
// because it can leave the byte range. For a 10, b 20, c 15 the estimate is 15, the distances are
// 5, 5 and 0, and c is returned.
uint8_t Paeth(uint8_t a, uint8_t b, uint8_t c)
{
    const int p = a + b - c;
    const int pa = std::abs(p - a);
    const int pb = std::abs(p - b);
    const int pc = std::abs(p - c);
    if (pa <= pb && pa <= pc)
    {
        return a;
    }
    return pb <= pc ? b : c;
}

} // namespace

bool WritePng(const std::string& path, const RgbaImage& image)
{
    // The row copies below trust this size check: a buffer shorter than width * height * 4 would
    // be read past its end.
    if (image.width == 0 || image.height == 0 ||
        image.rgba.size() != static_cast<size_t>(image.width) * image.height * 4)
    {
        return false;
    }
    std::vector<uint8_t> raw;
    const size_t row = static_cast<size_t>(image.width) * 4;
    raw.reserve((row + 1) * image.height);
    for (uint32_t y = 0; y < image.height; ++y)
    {
        raw.push_back(0);
        raw.insert(raw.end(), image.rgba.begin() + static_cast<ptrdiff_t>(y * row),
                   image.rgba.begin() + static_cast<ptrdiff_t>((y + 1) * row));
    }
    // compressBound gives the worst case as the buffer's capacity. compress2 then replaces
    // packedSize with the bytes really used, and the buffer is cut to that.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<uint8_t> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), 9) !=
        Z_OK)
    {
        return false;
    }
    packed.resize(packedSize);

    std::vector<uint8_t> file(kSignature, kSignature + 8);
    std::vector<uint8_t> header;
    PutU32(header, image.width);
    PutU32(header, image.height);
    // 8 bits a channel, colour type 6 (RGBA), then zeros for compression, filter method and no
    // interlacing. With the two sizes this makes the 13 bytes ReadPng asks for.
    header.insert(header.end(), {8, 6, 0, 0, 0});
    PutChunk(file, "IHDR", header);
    PutChunk(file, "IDAT", packed);
    PutChunk(file, "IEND", {});
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()),
              static_cast<std::streamsize>(file.size()));
    return static_cast<bool>(out);
}

bool ReadPng(const std::string& path, RgbaImage& image)
{
    // Emptied before anything can fail, so the early returns need no clean-up. A file that cannot
    // be opened yields no bytes and stops at the signature test.
    image = RgbaImage{};
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)),
                                    std::istreambuf_iterator<char>());
    if (file.size() < 8 || std::memcmp(file.data(), kSignature, 8) != 0)
    {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint8_t> packed;
    size_t at = 8;
    bool ended = false;
    // Length, type and checksum take 12 bytes even in a chunk without data. The position never
    // passes the end of the file, so the unsigned subtraction cannot wrap.
    while (!ended && file.size() - at >= 12)
    {
        const uint32_t length = GetU32(&file[at]);
        if (length > file.size() - at - 12)
        {
            return false;
        }
        const uint8_t* type = &file[at + 4];
        const uint8_t* data = &file[at + 8];
        if (std::memcmp(type, "IHDR", 4) == 0)
        {
            // The length is tested first because the other tests read up to data[12].
            if (length != 13 || data[8] != 8 || (data[9] != 6 && data[9] != 2) || data[10] != 0 ||
                data[11] != 0 || data[12] != 0)
            {
                return false;
            }
            width = GetU32(data);
            height = GetU32(data + 4);
            channels = data[9] == 6 ? 4 : 3;
        }
        else if (std::memcmp(type, "IDAT", 4) == 0)
        {
            // The image data may be split over several chunks at any byte, so the pieces are
            // joined before inflating.
            packed.insert(packed.end(), data, data + length);
        }
        else if (std::memcmp(type, "IEND", 4) == 0)
        {
            ended = true;
        }
        at += 12 + length;
    }
    // The side limit also bounds the allocation below: 16384 rows of 65537 bytes, about 1 GiB.
    if (!ended || width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
    {
        return false;
    }
    const size_t row = static_cast<size_t>(width) * channels;
    std::vector<uint8_t> raw((row + 1) * height);
    uLongf rawSize = static_cast<uLongf>(raw.size());
    // rawSize goes in as the capacity and comes back as the bytes produced, so a stream that ends
    // too early is refused too.
    if (uncompress(raw.data(), &rawSize, packed.data(), static_cast<uLong>(packed.size())) !=
            Z_OK ||
        rawSize != raw.size())
    {
        return false;
    }
    // The row above the first one counts as zeros.
    std::vector<uint8_t> previous(row, 0);
    std::vector<uint8_t> current(row);
    image.width = width;
    image.height = height;
    image.rgba.resize(static_cast<size_t>(width) * height * 4);
    for (uint32_t y = 0; y < height; ++y)
    {
        const uint8_t filter = raw[y * (row + 1)];
        const uint8_t* source = &raw[y * (row + 1) + 1];
        for (size_t i = 0; i < row; ++i)
        {
            // The neighbour is the same channel one pixel back, already decoded in this row. The
            // first pixel has none and uses zero.
            const uint8_t left = i >= channels ? current[i - channels] : 0;
            const uint8_t up = previous[i];
            const uint8_t upLeft = i >= channels ? previous[i - channels] : 0;
            uint8_t predicted = 0;
            switch (filter)
            {
            case 0:
                break;
            case 1:
                predicted = left;
                break;
            case 2:
                predicted = up;
                break;
            case 3:
                // Added as int, so 200 and 100 give 150 instead of wrapping first.
                predicted = static_cast<uint8_t>((left + up) / 2);
                break;
            case 4:
                predicted = Paeth(left, up, upLeft);
                break;
            default:
                // The image already has its size and earlier rows here, so it must be emptied
                // again.
                image = RgbaImage{};
                return false;
            }
            // The sum wraps at 256 by design of the format: 250 plus 10 gives 4.
            current[i] = static_cast<uint8_t>(source[i] + predicted);
        }
        for (uint32_t x = 0; x < width; ++x)
        {
            uint8_t* texel = &image.rgba[(static_cast<size_t>(y) * width + x) * 4];
            std::memcpy(texel, &current[x * channels], channels);
            if (channels == 3)
            {
                texel[3] = 255;
            }
        }
        // The decoded row becomes the one above. The old buffer needs no clearing, since the next
        // row overwrites every byte of it.
        previous.swap(current);
    }
    return true;
}

} // namespace fjtest
