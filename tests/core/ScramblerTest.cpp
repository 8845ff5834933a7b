/*
 * Checks a reversible byte scrambler that XORs a buffer with a key stream. The stream comes from a
 * 1500-byte table seeded by the hash of a name, read from a start that depends on the buffer's
 * length and mixed with a byte made from that length. The helpers rebuild the table independently
 * and expose the stream by scrambling zeros, so the two can be compared byte by byte.
 */
#include "core/Scrambler.h"

#include <vector>

#include <gtest/gtest.h>

#include "core/Hash.h"
#include "core/Rng.h"

namespace
{

// Deterministic test content.
std::vector<uint8_t> Pattern(int length)
{
    std::vector<uint8_t> bytes(length);
    for (int i = 0; i < length; ++i)
    {
        bytes[i] = static_cast<uint8_t>(i * 7 + 3);
    }
    return bytes;
}

// The key stream a buffer of `length` gets: scrambled zeros.
std::vector<uint8_t> KeyStream(const Scrambler& scrambler, int length)
{
    std::vector<uint8_t> bytes(length, 0);
    // XOR with zero leaves the key byte itself.
    scrambler.Apply(bytes.data(), length);
    return bytes;
}

// The table the scrambler is built from, worked out independently.
std::vector<uint8_t> ExpectedTable(const char* name)
{
    Rng rng(HashName(name));
    std::vector<uint8_t> table(1500);
    for (uint8_t& key : table)
    {
        // The remainder gives 0 to 254, one draw per entry in table order; an extra or missing
        // draw would shift all later keys.
        key = static_cast<uint8_t>(rng.Next() % 255);
    }
    return table;
}

TEST(ScramblerTest, NonPositiveLengthsLeaveTheBufferAlone)
{
    Scrambler scrambler("settings.dat");
    std::vector<uint8_t> bytes = Pattern(16);
    // INT32_MIN is included because it has no positive counterpart in 32 bits.
    for (int32_t length : {0, -1, -1500, INT32_MIN})
    {
        scrambler.Apply(bytes.data(), length);
        EXPECT_EQ(bytes, Pattern(16)) << length;
    }
    scrambler.Apply(nullptr, 16); // no buffer: nothing to do
}

TEST(ScramblerTest, ApplyTwiceRestores)
{
    Scrambler scrambler("progress.save");
    // The lengths sit around 255, where the length byte becomes 0, and around the table size. At
    // length 1 a single key byte of 0 would change nothing, so another name could fail the
    // inequality below.
    for (int length : {1, 254, 255, 1499, 1500, 1501, 5000})
    {
        SCOPED_TRACE(length);
        std::vector<uint8_t> bytes = Pattern(length);
        scrambler.Apply(bytes.data(), length);
        EXPECT_NE(bytes, Pattern(length));
        scrambler.Revert(bytes.data(), length);
        EXPECT_EQ(bytes, Pattern(length));
    }
}

TEST(ScramblerTest, KeyStreamFollowsTableStartAndLength)
{
    const std::vector<uint8_t> table = ExpectedTable("1.0.4711");
    Scrambler scrambler("1.0.4711");
    // The starts fit (1500 - length % 1500) / 2 in whole numbers: 255 gives 1245 / 2 = 622, and
    // 5000 leaves 500, so 1000 / 2 = 500.
    struct Case
    {
        int length;
        int start;
    };
    // Multiples of 1500 start at 750; 1499 starts at 0.
    const Case cases[] = {{1, 749},    {255, 622},  {1499, 0},  {1500, 750},
                          {1501, 749}, {3000, 750}, {5000, 500}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> key = KeyStream(scrambler, c.length);
        const auto lengthKey = static_cast<uint8_t>(c.length % 255);
        for (int i = 0; i < c.length; ++i)
        {
            ASSERT_EQ(key[i], table[(i + c.start) % 1500] ^ lengthKey) << i;
        }
    }

    // Past 1500 - start bytes the key wraps to the table's first byte.
    const std::vector<uint8_t> key = KeyStream(scrambler, 5000);
    // Byte 1000 reads entry (1000 + 500) % 1500 = 0, mixed with 5000 % 255 = 155.
    EXPECT_EQ(key[1500 - 500], table[0] ^ (5000 % 255));
}

TEST(ScramblerTest, SameContentDifferentLengthsDiffer)
{
    Scrambler scrambler("settings.dat");
    std::vector<uint8_t> shorter = Pattern(100);
    std::vector<uint8_t> longer = Pattern(101);
    scrambler.Apply(shorter.data(), 100);
    scrambler.Apply(longer.data(), 101);
    // Only the common 100 bytes are compared. Both the start (700 against 699) and the length byte
    // (100 against 101) differ.
    EXPECT_NE(std::vector<uint8_t>(longer.begin(), longer.begin() + 100), shorter);
}

TEST(ScramblerTest, TableDependsOnlyOnTheName)
{
    // 1500 bytes use each table entry once, and equal lengths share the length byte, so a
    // difference can only come from the table.
    const std::vector<uint8_t> a = KeyStream(Scrambler("settings.dat"), 1500);
    EXPECT_EQ(KeyStream(Scrambler("settings.dat"), 1500), a);
    EXPECT_NE(KeyStream(Scrambler("progress.save"), 1500), a);
    for (uint8_t key : ExpectedTable("settings.dat"))
    {
        EXPECT_LT(key, 255);
    }
    // A null name hashes like the empty one.
    EXPECT_EQ(KeyStream(Scrambler(nullptr), 64), KeyStream(Scrambler(""), 64));
}

} // namespace
