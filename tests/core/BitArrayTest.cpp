/*
 * Checks a bit array both flag by flag and as raw 32-bit words, because its whole-word operations
 * also act on the spare bits above the flag count. WithFlags builds a clear array with chosen
 * flags set, and WordsOf copies the words out so that a test can compare the exact storage. Flag i
 * sits in word i / 32 at bit i % 32, counted from the lowest bit, and the expected hex words
 * follow from that. The tests share no state and can run in any order.
 */
#include "core/BitArray.h"

#include <climits>
#include <initializer_list>
#include <vector>

#include <gtest/gtest.h>

namespace
{

BitArray WithFlags(int count, std::initializer_list<int> flags)
{
    BitArray bits(count, false);
    for (int f : flags)
    {
        bits.Set(f);
    }
    return bits;
}

std::vector<uint32_t> WordsOf(const BitArray& bits)
{
    // Two pointers do not convert to uint32_t, so the braces pick the iterator-range constructor
    // and not a two-element list.
    return {bits.Words(), bits.Words() + bits.WordCount()};
}

TEST(BitArrayTest, AlwaysOneWordMoreThanWholeWords)
{
    struct Case
    {
        int count, words;
    };
    // The word count is count / 32 + 1, so 32 flags take two words and 100 take four. A negative
    // count acts as zero and still has one word.
    const Case cases[] = {{0, 1}, {1, 1}, {31, 1}, {32, 2}, {33, 2}, {64, 3}, {100, 4}, {-5, 1}};
    for (const auto& c : cases)
    {
        const BitArray bits(c.count, true);
        EXPECT_EQ(bits.WordCount(), c.words) << c.count;
        EXPECT_EQ(bits.Count(), c.count < 0 ? 0 : c.count);
        for (uint32_t w : WordsOf(bits))
        {
            // The fill value reaches the spare bits too: a single flag created set gives
            // 0xFFFFFFFF, not 0x1.
            EXPECT_EQ(w, 0xFFFFFFFFu);
        }
        // The temporary array is gone before the loop body runs. That is fine because WordsOf
        // returns its own copy of the words, which the loop keeps alive.
        for (uint32_t w : WordsOf(BitArray(c.count, false)))
        {
            EXPECT_EQ(w, 0u);
        }
    }
}

TEST(BitArrayTest, SingleFlags)
{
    BitArray bits(40, false);
    bits.Set(0);
    bits.Set(33);
    EXPECT_TRUE(bits.IsSet(0));
    EXPECT_TRUE(bits.IsSet(33));
    EXPECT_FALSE(bits.IsSet(32));
    EXPECT_EQ(WordsOf(bits), (std::vector<uint32_t>{0x1u, 0x2u}));
    bits.Clear(33);
    EXPECT_FALSE(bits.IsSet(33));
    // Outside the count: reads clear, writes nothing (not even spare bits).
    bits.Set(40);
    bits.Set(-1);
    EXPECT_FALSE(bits.IsSet(40));
    EXPECT_FALSE(bits.IsSet(-1));
    // Forty flags take two words, so bit 40 has storage at bit 8 of the second word. The 0x0 shows
    // that the count, not the storage, is the limit.
    EXPECT_EQ(WordsOf(bits), (std::vector<uint32_t>{0x1u, 0x0u}));
}

TEST(BitArrayTest, AllSetLooksOnlyAtTheCountAnySetSeesSpareBits)
{
    BitArray bits(5, true);
    EXPECT_TRUE(bits.AllSet());
    for (int i = 0; i < 5; ++i)
    {
        bits.Clear(i);
    }
    EXPECT_FALSE(bits.AllSet());
    EXPECT_TRUE(bits.AnySet()); // spare bits 5 to 31 are still set
    bits.ClearAll();
    EXPECT_FALSE(bits.AnySet());

    // With no flags AllSet has nothing to find clear and is true, while AnySet looks at the one
    // spare word and so follows the fill value.
    EXPECT_TRUE(BitArray(0, false).AllSet());
    EXPECT_FALSE(BitArray(0, false).AnySet());
    EXPECT_TRUE(BitArray(0, true).AnySet());

    BitArray whole(64, false);
    for (int i = 0; i < 64; ++i)
    {
        whole.Set(i);
    }
    EXPECT_TRUE(whole.AllSet()); // the spare word is all clear
    whole.Clear(63);
    EXPECT_FALSE(whole.AllSet());
    whole.Set(63);
    whole.Clear(0);
    EXPECT_FALSE(whole.AllSet());

    // 37 flags end inside the second word, so AllSet has to be satisfied with its low five bits,
    // 0x1F.
    BitArray partial = WithFlags(37, {});
    for (int i = 0; i < 37; ++i)
    {
        partial.Set(i);
    }
    EXPECT_TRUE(partial.AllSet());
}

TEST(BitArrayTest, FindNextSet)
{
    const BitArray bits = WithFlags(64, {3, 40});
    struct Case
    {
        int from, expected;
    };
    // The search begins just after from, so -1 covers flag 0 and a result can be passed back in to
    // go on. INT_MAX is tried because adding one to it would overflow, and -50 acts like -1.
    const Case cases[] = {
        {-1, 3},  {3, 40},  {40, -1}, {0, 3},     {2, 3},        {4, 40},  {31, 40},
        {39, 40}, {63, -1}, {64, -1}, {1000, -1}, {INT_MAX, -1}, {-50, 3},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(bits.FindNextSet(c.from), c.expected) << c.from;
    }

    // Set spare bits are never found.
    const BitArray spare(5, true);
    EXPECT_EQ(spare.FindNextSet(3), 4);
    EXPECT_EQ(spare.FindNextSet(4), -1);

    // Every flag of a long array, in order.
    const BitArray many = WithFlags(200, {0, 31, 32, 63, 64, 130, 199});
    std::vector<int> found;
    for (int i = many.FindNextSet(-1); i != -1; i = many.FindNextSet(i))
    {
        found.push_back(i);
    }
    EXPECT_EQ(found, (std::vector<int>{0, 31, 32, 63, 64, 130, 199}));
}

TEST(BitArrayTest, WordByWordOperations)
{
    const BitArray a = WithFlags(64, {1, 2, 40});
    const BitArray b = WithFlags(64, {2, 3, 41});

    // The operations change their left side, so x is copied from a afresh each time. The first
    // words are 0x6 and 0xC: And gives 0x4, Or 0xE, Xor 0xA and AndNot 0x2.
    BitArray x = a;
    x.And(b);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0x4u, 0x0u, 0x0u}));
    x = a;
    x.Or(b);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0xEu, 0x300u, 0x0u}));
    x = a;
    x.Xor(b);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0xAu, 0x300u, 0x0u}));
    x = a;
    x.AndNot(b);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0x2u, 0x100u, 0x0u}));

    // True when b has a bit that a lacks, here flags 3 and 41.
    EXPECT_TRUE(a.MissesAnyOf(b));
    EXPECT_FALSE(a.MissesAnyOf(WithFlags(64, {1, 40})));
    EXPECT_FALSE(a.MissesAnyOf(a));
    // Spare bits count for the whole-word operations.
    EXPECT_TRUE(BitArray(5, false).MissesAnyOf(BitArray(5, true)));
}

TEST(BitArrayTest, WordByWordOperationsOnDifferentLengthsUseTheShorter)
{
    const BitArray shortAllSet(10, true);               // one word
    // Flag 70 is bit 6 of the third word, hence the 0x40 in the results below.
    const BitArray longFlags = WithFlags(100, {0, 70}); // four words

    // A longer array keeps its words past the shorter one.
    BitArray x = longFlags;
    x.And(shortAllSet);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0x1u, 0x0u, 0x40u, 0x0u}));
    x = longFlags;
    x.Or(shortAllSet);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0xFFFFFFFFu, 0x0u, 0x40u, 0x0u}));
    x = longFlags;
    x.Xor(shortAllSet);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0xFFFFFFFEu, 0x0u, 0x40u, 0x0u}));
    x = longFlags;
    x.AndNot(shortAllSet);
    EXPECT_EQ(WordsOf(x), (std::vector<uint32_t>{0x0u, 0x0u, 0x40u, 0x0u}));

    // A shorter array reads only as many of the longer one's words as it has.
    BitArray y(10, false);
    y.Or(longFlags);
    EXPECT_EQ(WordsOf(y), (std::vector<uint32_t>{0x1u}));
    y = BitArray(10, true);
    y.And(longFlags);
    EXPECT_EQ(WordsOf(y), (std::vector<uint32_t>{0x1u}));
    y = BitArray(10, true);
    y.Xor(longFlags);
    EXPECT_EQ(WordsOf(y), (std::vector<uint32_t>{0xFFFFFFFEu}));
    y = BitArray(10, true);
    y.AndNot(longFlags);
    EXPECT_EQ(WordsOf(y), (std::vector<uint32_t>{0xFFFFFFFEu}));

    // Flag 70 lies past the short array's words and is not compared.
    EXPECT_FALSE(BitArray(10, true).MissesAnyOf(longFlags));
    EXPECT_TRUE(BitArray(10, false).MissesAnyOf(longFlags));
    EXPECT_FALSE(WithFlags(100, {0}).MissesAnyOf(BitArray(10, false)));
    EXPECT_TRUE(longFlags.MissesAnyOf(shortAllSet));
}

} // namespace
