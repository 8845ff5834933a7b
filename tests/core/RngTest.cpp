#include "core/Rng.h"

#include <gtest/gtest.h>

#include "support/TestClock.h"

namespace
{

// The first output of a generator seeded with s, worked out by hand.
int FirstOutput(uint32_t seed)
{
    uint32_t state = seed * 214013u + 2531011u;
    state = state * 214013u + 2531011u;
    return static_cast<int>((state >> 16) & 0x7FFF);
}

TEST(RngTest, GoldenSequences)
{
    Rng zero(0);
    EXPECT_EQ(zero.GetState(), 2531011u);
    EXPECT_EQ(zero.Next(), 7719);
    EXPECT_EQ(Rng(12345).Next(), 19164);
    for (uint32_t seed : {1u, 42u, 0x80000000u, 0xFFFFFFFFu})
    {
        EXPECT_EQ(Rng(seed).Next(), FirstOutput(seed)) << seed;
    }

    // A long run stays on the recurrence and in range.
    Rng rng(99);
    uint32_t state = rng.GetState();
    for (int i = 0; i < 1000; ++i)
    {
        state = state * 214013u + 2531011u;
        const int value = rng.Next();
        ASSERT_EQ(value, static_cast<int>((state >> 16) & 0x7FFF));
        ASSERT_GE(value, 0);
        ASSERT_LE(value, Rng::kMax);
    }
}

TEST(RngTest, SeedRestartsAndCopiesShareTheFuture)
{
    Rng a(7);
    const int first = a.Next();
    a.Next();
    a.Seed(7);
    EXPECT_EQ(a.Next(), first);

    Rng b = a;
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(a.Next(), b.Next());
    }
}

// A seed whose first output is `wanted`, found by walking seeds upwards.
uint32_t SeedGiving(int wanted)
{
    for (uint32_t seed = 0;; ++seed)
    {
        if (FirstOutput(seed) == wanted)
        {
            return seed;
        }
    }
}

TEST(RngTest, FloatEndsAreExact)
{
    Rng low(SeedGiving(0));
    EXPECT_EQ(low.NextFloat(), 0.0f);
    Rng high(SeedGiving(32767));
    EXPECT_EQ(high.NextFloat(), 1.0f);
    Rng mid(0);
    EXPECT_EQ(mid.NextFloat(), 7719.0f / 32767.0f);

    // The range form maps the ends onto a and b, also when a > b.
    Rng highRange(SeedGiving(32767));
    EXPECT_EQ(highRange.NextRange(10.0f, -2.0f), -2.0f);
    Rng lowRange(SeedGiving(0));
    EXPECT_EQ(lowRange.NextRange(10.0f, -2.0f), 10.0f);
}

TEST(RngTest, EmptyRangeStillSteps)
{
    Rng rng(3);
    Rng twin(3);
    for (int i = 0; i < 5; ++i)
    {
        EXPECT_EQ(rng.NextRange(5.0f, 5.0f), 5.0f);
        twin.Next();
        EXPECT_EQ(rng.GetState(), twin.GetState());
    }
}

class RngTimeTest : public ::testing::Test
{
protected:
    fjtest::TestClock clock;
};

TEST_F(RngTimeTest, SeedFromTimeUsesCalendarSecondsModulo)
{
    clock.SetCalendarSeconds(1700000123);
    Rng a(1);
    Rng b(2);
    a.SeedFromTime();
    b.SeedFromTime();
    EXPECT_EQ(a.GetState(), Rng(1700000123u % 100000000u).GetState());
    for (int i = 0; i < 10; ++i)
    {
        EXPECT_EQ(a.Next(), b.Next());
    }

    clock.SetCalendarSeconds(1700000124);
    b.SeedFromTime();
    EXPECT_EQ(b.GetState(), Rng(124).GetState());
}

} // namespace
