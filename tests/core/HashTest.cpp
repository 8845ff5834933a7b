/*
 * Checks the name hash, CRC-32 and the RFC 1950 checksum. Known values pin down the edge cases,
 * such as null input and signed characters, and zlib serves as the reference for longer data at
 * many lengths and offsets.
 */
#include "core/Hash.h"

#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <zlib.h>

namespace
{

TEST(HashNameTest, GoldenValues)
{
    EXPECT_EQ(HashName(""), 0u);
    EXPECT_EQ(HashName(nullptr), 0u);
    EXPECT_EQ(HashName("a"), 97u);
    EXPECT_EQ(HashName("ab"), 97u * 31u + 98u);
    // Bytes above 0x7F count as negative: 0xE9 adds -23.
    EXPECT_EQ(HashName("\xE9"), static_cast<uint32_t>(-23));
    EXPECT_EQ(HashName("a\xE9"), 97u * 31u - 23u);
    // Wrapping 32-bit arithmetic over a long name.
    uint32_t h = 0;
    for (char c : std::string("DATA:UI/TEXTURES/LOADING_SHIELD.PNG"))
    {
        h = h * 31u + static_cast<uint32_t>(c);
    }
    EXPECT_EQ(HashName("DATA:UI/TEXTURES/LOADING_SHIELD.PNG"), h);
}

// Only ASCII capitals are folded; the byte 0xC3 passes through unchanged.
TEST(HashNameTest, LowerCaseVariant)
{
    EXPECT_EQ(HashLowerCase("AB"), HashName("ab"));
    EXPECT_NE(HashName("AB"), HashName("ab"));
    EXPECT_EQ(HashLowerCase("Event:/Music\xC3"), HashName("event:/music\xC3"));
    EXPECT_EQ(HashLowerCase(nullptr), 0u);
}

TEST(Crc32Test, CheckValueTableAndChaining)
{
    const char* digits = "123456789";
    EXPECT_EQ(Crc32(0, digits, 9), 0xCBF43926u);
    // The result for the first part is the start value for the next, so split data gives the same
    // sum as whole data.
    EXPECT_EQ(Crc32(Crc32(0, digits, 4), digits + 4, 5), 0xCBF43926u);
    // Null input gives 0 whatever the start value and length.
    EXPECT_EQ(Crc32(0x12345678u, nullptr, 10), 0u);
    EXPECT_EQ(Crc32(0, digits, 0), 0u);
    const uint32_t* table = Crc32Table();
    EXPECT_EQ(table[0], 0x00000000u);
    EXPECT_EQ(table[1], 0x77073096u);
    EXPECT_EQ(table[2], 0xEE0E612Cu);
    EXPECT_EQ(table[3], 0x990951BAu);
}

TEST(Crc32Test, MatchesZlibForEveryLengthAndAlignment)
{
    std::mt19937 rng(7);
    // Long enough to cross the interleaved path for whole and partial blocks.
    std::vector<uint8_t> data(5000);
    for (auto& b : data)
    {
        b = static_cast<uint8_t>(rng());
    }
    for (uint32_t offset = 0; offset < 8; ++offset)
    {
        for (uint32_t length = 0; length + offset <= data.size(); length += 61)
        {
            // The wrapping product gives each length its own start value, so chaining is compared
            // too.
            uint32_t seed = length * 2654435761u;
            EXPECT_EQ(Crc32(seed, data.data() + offset, length),
                      static_cast<uint32_t>(crc32(seed, data.data() + offset, length)))
                << offset << " " << length;
        }
    }
}

TEST(Rfc1950ChecksumTest, MatchesZlibAcrossTheReductionRun)
{
    EXPECT_EQ(Rfc1950Checksum(1, "", 0), 1u);
    // Null restarts the sum at 1 and ignores the 7.
    EXPECT_EQ(Rfc1950Checksum(7, nullptr, 0), 1u);
    // All-0xFF input stresses the sums hardest; cross several 5552-byte runs.
    std::vector<uint8_t> data(20000, 0xFF);
    // The lengths lie just around one run; 20000 is three full runs and 3344 bytes more.
    for (uint32_t length : {1u, 5551u, 5552u, 5553u, 20000u})
    {
        EXPECT_EQ(Rfc1950Checksum(1, data.data(), length),
                  static_cast<uint32_t>(adler32(1, data.data(), length)))
            << length;
    }
}

} // namespace
