// The last frame's PNG file: which names are taken, and the image written.
#include "app/shell/FrameCapture.h"

#include <cstring>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{

// Checks which file names a frame capture accepts, then takes an encoded PNG apart at fixed
// offsets. PNG stores its numbers highest byte first, so a helper puts four bytes together: 0, 0,
// 0, 13 gives 13. It does not check bounds, so the image test asserts a minimum size first. That
// test goes through the chunks in file order, recomputes the header's checksum and inflates the
// pixels with zlib to compare them with the input.
uint32_t BigEndian32(const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t{bytes[at]} << 24) | (uint32_t{bytes[at + 1]} << 16) |
           (uint32_t{bytes[at + 2]} << 8) | uint32_t{bytes[at + 3]};
}

TEST(FrameCaptureTest, OnlyPlainPngFileNamesAreTaken)
{
    struct Case
    {
        const char* name;
        bool taken;
    };
    // The ending is case-sensitive and a leading dot is refused. The last name uses only allowed
    // characters, so its length alone rules it out.
    const Case cases[] = {
        {"last.png", true},
        {"run-01_final.png", true},
        {"", false},
        {".png", false},
        {".hidden.png", false},
        {"last.PNG", false},
        {"last.png.sh", false},
        {"../last.png", false},
        {"/tmp/last.png", false},
        {"dir/last.png", false},
        {"a b.png", false},
        {"$(reboot).png", false},
        {"a;b.png", false},
        {"x\\y.png", false},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.png", false}, // 65
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(IsSafeCaptureName(c.name), c.taken) << c.name;
    }
}

TEST(FrameCaptureTest, TheImageIsAValidRgbaPngOfThePixels)
{
    const std::vector<uint8_t> rgba = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                       13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24};
    const std::vector<uint8_t> png = EncodePng(3, 2, rgba);
    // 8 bytes of signature, 25 of IHDR (length 4, type 4, data 13, checksum 4) and 12 of an empty
    // IEND.
    ASSERT_GT(png.size(), 8u + 25u + 12u);
    const uint8_t signature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    EXPECT_EQ(std::memcmp(png.data(), signature, 8), 0);
    // IHDR: 3 x 2, 8 bits, colour type 6.
    EXPECT_EQ(BigEndian32(png, 8), 13u);
    EXPECT_EQ(std::memcmp(png.data() + 12, "IHDR", 4), 0);
    EXPECT_EQ(BigEndian32(png, 16), 3u);
    EXPECT_EQ(BigEndian32(png, 20), 2u);
    EXPECT_EQ(png[24], 8);
    EXPECT_EQ(png[25], 6);
    // The checksum covers the type and data but not the length: 4 + 13 = 17 bytes from offset 12,
    // which puts it at 29.
    EXPECT_EQ(BigEndian32(png, 29), static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));
    // IDAT inflates to each row behind a filter byte of 0.
    const size_t idat = 33;
    EXPECT_EQ(std::memcmp(png.data() + idat + 4, "IDAT", 4), 0);
    const uint32_t length = BigEndian32(png, idat);
    // Two rows, each a filter byte and 3 pixels of 4 bytes, make 26 bytes. rawSize goes in as the
    // room available and comes back as the size inflated.
    std::vector<uint8_t> raw(2 * (1 + 12));
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, png.data() + idat + 8, length), Z_OK);
    ASSERT_EQ(rawSize, raw.size());
    EXPECT_EQ(raw[0], 0);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 1, raw.begin() + 13),
              std::vector<uint8_t>(rgba.begin(), rgba.begin() + 12));
    EXPECT_EQ(raw[13], 0);
    EXPECT_EQ(std::vector<uint8_t>(raw.begin() + 14, raw.end()),
              std::vector<uint8_t>(rgba.begin() + 12, rgba.end()));
    EXPECT_EQ(std::memcmp(png.data() + png.size() - 8, "IEND", 4), 0);

    // Sizes that do not match the pixels give nothing.
    EXPECT_TRUE(EncodePng(4, 2, rgba).empty());
    // Zero by zero does match an empty pixel list, yet it must still give no image.
    EXPECT_TRUE(EncodePng(0, 0, {}).empty());
}

} // namespace
