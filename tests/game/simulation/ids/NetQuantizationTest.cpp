/*
 * Checks how floats survive being squeezed into a few bits, and how received values are eased in.
 * Most tests send values through Write, which returns the packed bytes, and take them back through
 * Reading, which puts a bit reader over those bytes. Because quantizing rounds down, the bounds
 * are mostly one-sided: a result may lie up to a step below the input but not above it. The last
 * test needs no stream and works out the smoothing formulas by hand.
 */
#include "game/simulation/ids/NetQuantization.h"

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"

namespace
{

std::vector<uint8_t> Write(const std::function<void(BitStreamWriter&)>& write)
{
    MemoryStream stream;
    {
        // The writer is destroyed before the bytes are copied, so a partly filled last byte is
        // included.
        BitStreamWriter writer(stream);
        write(writer);
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

struct Reading
{
    explicit Reading(const std::vector<uint8_t>& bytes)
        : stream(bytes.data(), static_cast<int32_t>(bytes.size())), reader(stream)
    {
    }
    // The stream must stay declared before the reader, which is constructed from it.
    MemoryStream stream;
    BitStreamReader reader;
};

TEST(NetQuantizationTest, WorldXOfZeroArrivesJustBelowZero)
{
    const auto bytes = Write([](BitStreamWriter& w) { WriteWorldX(w, 0.0f); });
    ASSERT_EQ(bytes.size(), 2u);
    // Zero lies in the middle of the 14-bit codes, at 16383 / 2 = 8191.5, and is cut down to 8191.
    // It therefore returns half a step too low, about 0.00916.
    EXPECT_EQ(((bytes[0] << 8) | bytes[1]) >> 2, 8191); // 14 bits, then padding
    Reading in(bytes);
    EXPECT_NEAR(ReadWorldX(in.reader), -0.00916f, 1e-5f);
}

struct RangeCase
{
    const char* what;
    NetRange range;
};

// Within the range a value arrives rounded toward the bottom by less than one
// step; outside it arrives as the nearer end.
TEST(NetQuantizationTest, EveryFormRoundTripsWithinOneStep)
{
    const RangeCase ranges[] = {
        {"world x", kWorldXRange},
        {"free entity x", kFreeEntityXRange},
        {"chunk x", kChunkRelativeXRange},
        {"y", kWorldYRange},
        {"z", kWorldZRange},
        {"direction", kDirectionRange},
    };
    for (const RangeCase& c : ranges)
    {
        // With n bits there are 2^n codes and so 2^n - 1 steps between the two ends.
        const float step =
            (c.range.max - c.range.min) / static_cast<float>((1 << c.range.bits) - 1);
        std::vector<float> values;
        // The 41 even samples include both ends of the range; the two values added afterwards lie
        // 50 outside it and must be clamped.
        for (int i = 0; i <= 40; ++i)
        {
            values.push_back(c.range.min +
                             (c.range.max - c.range.min) * static_cast<float>(i) / 40.0f);
        }
        values.push_back(c.range.max + 50.0f);
        values.push_back(c.range.min - 50.0f);
        const auto bytes = Write(
            [&](BitStreamWriter& w)
            {
                // All 43 values share one stream, so a read of the wrong width would also spoil
                // the values after it.
                for (float v : values)
                {
                    WriteQuantized(w, v, c.range);
                }
            });
        Reading in(bytes);
        for (float v : values)
        {
            const float got = ReadQuantized(in.reader, c.range);
            const float expected = Clamp(v, c.range.min, c.range.max);
            EXPECT_LE(got, expected + 1e-4f) << c.what << " " << v;
            // The extra 1e-4 absorbs float rounding; the real limit is one step.
            EXPECT_GT(got, expected - step - 1e-4f) << c.what << " " << v;
        }
        EXPECT_FALSE(in.reader.Failed()) << c.what;
    }
}

TEST(NetQuantizationTest, CompositeFormsKeepTheirFieldOrder)
{
    const Vector3 position{12.5f, 4.0f, 1.5f};
    const Vector3 direction{0.6f, -0.8f, 0.0f};
    const auto bytes = Write(
        [&](BitStreamWriter& w)
        {
            WriteWorldPosition(w, position);
            WriteDirection(w, direction);
            // 13 is binary 1101, so 101 arrives, which is 5.
            WriteUInt3(w, 13); // only the low 3 bits travel
            WriteAnimationHash(w, 0xDEADBEEFu);
            WriteAttachBoneHash(w, 7u);
        });
    // 14 + 9 + 9 + 3 * 10 + 3 + 32 + 32 = 129 bits.
    EXPECT_EQ(bytes.size(), 17u);
    Reading in(bytes);
    const Vector3 p = ReadWorldPosition(in.reader);
    EXPECT_NEAR(p.x, 12.5f, 0.0184f);
    EXPECT_NEAR(p.y, 4.0f, 0.0235f);
    EXPECT_NEAR(p.z, 1.5f, 0.0235f);
    const Vector3 d = ReadDirection(in.reader);
    EXPECT_NEAR(d.x, 0.6f, 0.002f);
    EXPECT_NEAR(d.y, -0.8f, 0.002f);
    EXPECT_EQ(ReadUInt3(in.reader), 5);
    EXPECT_EQ(ReadAnimationHash(in.reader), 0xDEADBEEFu);
    EXPECT_EQ(ReadAttachBoneHash(in.reader), 7u);
}

struct PositionCase
{
    const char* what;
    bool hasBody;
    int32_t chunk;
    Vector3 position;
    // Where the chunk's origin lies in x. With a chunk, the x that comes back is relative to it:
    // 50 - 40 = 10 in the first case.
    float chunkX;
    int32_t expectedChunk;
    float expectedX;
    float tolerance;
};

TEST(NetQuantizationTest, EntityPositionsRelativeToTheirChunk)
{
    // In the third case 200 - 20 = 180 is clamped to 140. In the last one, without a body, chunk 4
    // and its x of 99 are both ignored: x arrives as world 33 and the chunk as -1.
    const PositionCase cases[] = {
        {"on chunk 3", true, 3, {50.0f, 2.0f, 1.0f}, 40.0f, 3, 10.0f, 0.282f},
        {"chunk 17 goes as 15", true, 17, {50.0f, 2.0f, 1.0f}, 30.0f, 15, 20.0f, 0.282f},
        {"relative x above 140", true, 2, {200.0f, 0.0f, 0.0f}, 20.0f, 2, 140.0f, 0.0f},
        {"no chunk: 13-bit x", true, -1, {-20.0f, 6.0f, 0.0f}, 0.0f, -1, -20.0f, 0.0367f},
        {"no body: world form", false, 4, {33.0f, 1.0f, 0.0f}, 99.0f, -1, 33.0f, 0.0184f},
    };
    for (const PositionCase& c : cases)
    {
        const auto bytes =
            Write([&](BitStreamWriter& w)
                  { WriteEntityPositionFields(w, c.hasBody, c.chunk, c.position, c.chunkX); });
        Reading in(bytes);
        Vector3 got;
        // Starts at a value that no case expects, so the read must really set it.
        int32_t chunk = 99;
        ReadEntityPositionFields(in.reader, c.hasBody, got, chunk);
        EXPECT_EQ(chunk, c.expectedChunk) << c.what;
        EXPECT_LE(got.x, c.expectedX + 1e-4f) << c.what;
        EXPECT_GE(got.x, c.expectedX - c.tolerance - 1e-4f) << c.what;
        EXPECT_NEAR(got.y, c.position.y, 0.0236f) << c.what;
        EXPECT_FALSE(in.reader.Failed()) << c.what;
    }
}

TEST(NetQuantizationTest, Easing)
{
    // 3 units behind snaps; 1.9 behind eases by rate / 60 (z faster).
    EXPECT_EQ(SmoothTowardPosition({3, 0, 0}, {0, 0, 0}, 15.0f), Vector3(3, 0, 0));
    EXPECT_FLOAT_EQ(SmoothTowardPosition({1.9f, 0, 0}, {0, 0, 0}, 15.0f).x, 1.9f * 15.0f / 60.0f);
    EXPECT_FLOAT_EQ(SmoothTowardPosition({0, 0, 1.0f}, {0, 0, 0}, 15.0f).z, 22.5f / 60.0f);
    EXPECT_FLOAT_EQ(SmoothTowardPosition({0, 0, 1.0f}, {0, 0, 0}, 40.0f).z, 50.0f / 60.0f);
    // The gap of 6 times 6 / 60 is 0.6, added to 4.
    EXPECT_FLOAT_EQ(SmoothTowardValue(10.0f, 4.0f, 6.0f), 4.6f);

    // From 6.2 to 0.1 the short way goes forward across 2 pi.
    // The gap is 0.1832 forward; half of it lands past 2 pi and wraps.
    EXPECT_NEAR(SmoothTowardAngle(0.1f, 6.2f, 30.0f), 6.2f + 0.0916f - kTwoPi, 1e-4f);
    EXPECT_NEAR(SmoothTowardAngle(0.1f, 6.2f, 6.0f), 6.2f + 0.01832f, 1e-4f);
    // Rate 60 closes the whole gap in one call. The short way leads back through zero: 0.1 -
    // 0.1832 is negative and wraps to 6.2.
    const float back = SmoothTowardAngle(6.2f, 0.1f, 60.0f);
    EXPECT_NEAR(back, 6.2f, 1e-4f);
    // Far or broken angles end the same way instead of looping for ever.
    for (const float far : {1e30f, -1e30f, std::numeric_limits<float>::infinity(),
                            std::numeric_limits<float>::quiet_NaN()})
    {
        // Each bad value is tried both as the target and as the current angle. A NaN result would
        // fail the range checks too, since every comparison with it is false.
        const float a = SmoothTowardAngle(far, 0.5f, 1.0f);
        const float b = SmoothTowardAngle(0.5f, far, 1.0f);
        EXPECT_TRUE(a >= 0.0f && a <= kTwoPi) << far;
        EXPECT_TRUE(b >= 0.0f && b <= kTwoPi) << far;
    }
}

} // namespace
