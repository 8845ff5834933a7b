#include "visfx/EffectRng.h"

#include <gtest/gtest.h>

#include "visfx/VisualEffectTemplates.h"

namespace
{

TEST(EffectRngTest, TripleStreamsDrawWhatTheGeneratorDraws)
{
    for (uint32_t seed : {0u, kEffectRngSeed, 0xFFFFFFFFu, 0x80000000u})
    {
        Rng rng(seed);
        Rng expected = rng;
        {
            RngTripleStream stream(rng);
            for (int i = 0; i < 1000; ++i)
            {
                float r[3];
                if (i % 3 == 2)
                {
                    stream.Skip();
                    for (int k = 0; k < 3; ++k)
                    {
                        expected.Next();
                    }
                    continue;
                }
                stream.NextFloats(r[0], r[1], r[2]);
                for (float value : r)
                {
                    ASSERT_EQ(value, expected.NextFloat()) << seed << " " << i;
                }
            }
        }
        // Handed back: the generator goes on from where the stream stopped.
        EXPECT_EQ(rng.GetState(), expected.GetState()) << seed;
        EXPECT_EQ(rng.Next(), expected.Next());
    }
}

TEST(EffectRngTest, TheStreamsFloatIsTheGeneratorsForEveryOutput)
{
    // Every 15-bit output, from a state that has it in bits 16 to 30.
    for (uint32_t bits = 0; bits <= 0x7FFF; ++bits)
    {
        const uint32_t state = bits << 16;
        ASSERT_EQ(RngTripleStream::ToFloat(state), static_cast<float>(bits) / 32767.0f) << bits;
    }
}

TEST(EffectRngTest, StartUpRestartsTheSequence)
{
    // A game started after another in the same process draws what the first
    // drew.
    InitializeVisualEffects();
    Rng fresh(kEffectRngSeed);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(GetEffectRng().Next(), fresh.Next()) << i;
    }
    InitializeVisualEffects();
    EXPECT_EQ(GetEffectRng().GetState(), Rng(kEffectRngSeed).GetState());
}

} // namespace
