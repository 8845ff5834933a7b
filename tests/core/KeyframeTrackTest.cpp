/*
 * Builds key records in memory, reads them back through a stream and a binary reader, and checks
 * what the tracks give at chosen times. The expected values pin down the interpolation modes (0
 * holds, 1 blends linearly, 2 smooths), the ends of a track, older records and the layout of the
 * value types. Damaged records go straight to ReadKeys, since the shared read helper expects the
 * reader to finish exactly at the end of the bytes.
 */
#include "core/KeyframeTrack.h"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MathsExpect.h"
#include "core/MemoryStream.h"
#include "formats/KeyframeTrackWriter.h"

using formats::KeyframeTrackWriter;
using formats::PackedColor;
using formats::TrackKeyDesc;

namespace
{

// Track appears only as the return type and a braced list gives no T, so calls name both. T is the
// type written and can differ from the track's own value type: packed colours are read into a
// Vector4Track.
template <class Track, class T>
Track ReadTrack(const std::vector<TrackKeyDesc<T>>& keys, bool* ok = nullptr)
{
    const std::vector<uint8_t> bytes = KeyframeTrackWriter::Record(keys);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    Track track;
    const bool read = track.ReadKeys(reader);
    // Reading a key in the wrong size would leave bytes over or run out of them, so the reader has
    // to stop exactly at the end.
    EXPECT_TRUE(reader.AtEnd());
    if (ok != nullptr)
    {
        *ok = read;
    }
    return track;
}

template <class T>
TrackKeyDesc<T> KeyframeTrackK(float time, T value, int32_t mode = 1, float s0 = 0.0f,
                               float s1 = 0.0f)
{
    // The last field is 2 here; the old-key test writes 1 there, and the mode of such keys is
    // ignored.
    return TrackKeyDesc<T>{time, value, mode, s0, s1, 2};
}

// Evaluates a float track at `time`: the value, or -999 when it gives none.
float At(const FloatTrack& track, float time)
{
    float value = -999.0f;
    // The result is dropped: -999 comes through only if Evaluate leaves its output alone when it
    // has no value to give.
    track.Evaluate(time, value);
    return value;
}

TEST(KeyframeTrackTest, FloatTrackSegmentsByTheEarlierKeysMode)
{
    const FloatTrack linear =
        ReadTrack<FloatTrack, float>({KeyframeTrackK(0.0f, 0.0f), KeyframeTrackK(1.0f, 10.0f)});
    const FloatTrack steps =
        ReadTrack<FloatTrack, float>({KeyframeTrackK(0.0f, 0.0f, 0), KeyframeTrackK(1.0f, 10.0f, 0),
                                      KeyframeTrackK(2.0f, 20.0f, 0)});
    const FloatTrack one = ReadTrack<FloatTrack, float>({KeyframeTrackK(1.0f, 7.0f)});
    const FloatTrack empty = ReadTrack<FloatTrack, float>({});
    // Keys 1 and 2 share a time: at that time a linear first segment gives the
    // track's last value, even with a key after it.
    const FloatTrack shared = ReadTrack<FloatTrack, float>(
        {KeyframeTrackK(1.0f, 1.0f), KeyframeTrackK(1.0f, 2.0f), KeyframeTrackK(3.0f, 9.0f)});
    // An unknown interpolation passes its segment on to the next key's.
    const FloatTrack unknown = ReadTrack<FloatTrack, float>(
        {KeyframeTrackK(0.0f, 0.0f, 7), KeyframeTrackK(1.0f, 4.0f), KeyframeTrackK(2.0f, 8.0f)});
    const FloatTrack unknownLast = ReadTrack<FloatTrack, float>(
        {KeyframeTrackK(0.0f, 0.0f), KeyframeTrackK(1.0f, 4.0f, 7), KeyframeTrackK(2.0f, 8.0f)});
    struct Case
    {
        const FloatTrack* track;
        float time;
        float expected;
    };
    // A held segment still covers its end time, so steps gives 0 at 1.0 and 10 at 1.5. Before the
    // first key there is no value; past the last key its value stays. In shared, time 2.0 is
    // halfway from 2 to 9, so 5.5. In unknown, time 0.5 gives key 1's value 4, where a linear
    // blend would give 2. In unknownLast no later segment is left to take over, so 1.5 gives
    // nothing.
    const Case cases[] = {
        {&linear, -0.5f, -999.0f}, {&linear, 0.0f, 0.0f},  {&linear, 0.5f, 5.0f},
        {&linear, 1.0f, 10.0f},    {&linear, 5.0f, 10.0f}, {&steps, 0.0f, 0.0f},
        {&steps, 1.0f, 0.0f},      {&steps, 1.5f, 10.0f},  {&steps, 2.0f, 20.0f},
        {&one, 0.5f, -999.0f},     {&one, 1.0f, 7.0f},     {&one, 9.0f, 7.0f},
        {&empty, 0.0f, -999.0f},   {&shared, 1.0f, 9.0f},  {&shared, 2.0f, 5.5f},
        {&unknown, 0.5f, 4.0f},    {&unknown, 1.5f, 6.0f}, {&unknownLast, 1.5f, -999.0f},
    };
    for (const Case& c : cases)
    {
        EXPECT_FLOAT_EQ(At(*c.track, c.time), c.expected) << "time " << c.time;
    }
}

TEST(KeyframeTrackTest, SmoothSegmentsUseNeighbourTangentsScaledByTheEarlierKey)
{
    // Keys (0, 0), (1, 1), (2, 0): the first segment's start tangent spans
    // keys 0-1, its end tangent keys 0-2 (slope 0).
    const FloatTrack track = ReadTrack<FloatTrack, float>(
        {KeyframeTrackK(0.0f, 0.0f, 2, 1.0f, 1.0f), KeyframeTrackK(1.0f, 1.0f, 2, 1.0f, 1.0f),
         KeyframeTrackK(2.0f, 0.0f)});
    // h00 0 + h10 m0 + h01 1 + h11 m1 at c = 0.5 with m0 = 1, m1 = 0.
    EXPECT_FLOAT_EQ(At(track, 0.5f), 0.125f + 0.5f);
    // With both scales 0 a segment eases: the plain h01 blend.
    const FloatTrack eased =
        ReadTrack<FloatTrack, float>({KeyframeTrackK(0.0f, 0.0f, 2), KeyframeTrackK(1.0f, 1.0f)});
    // h01 is 3c^2 - 2c^3, so c = 0.25 gives 0.1875 - 0.03125 = 0.15625, where a linear blend would
    // give 0.25.
    EXPECT_FLOAT_EQ(At(eased, 0.25f), 0.15625f);
}

TEST(KeyframeTrackTest, OldKeysAreLinearAndEveryValueTypeReadsItsOwnLayout)
{
    const std::vector<TrackKeyDesc<float>> old = {{0.0f, 0.0f, 0, 0, 0, 1},
                                                  {2.0f, 4.0f, 0, 0, 0, 1}};
    // Both keys carry mode 0, which would otherwise hold the value 0 up to time 2. Getting 2,
    // halfway from 0 to 4, shows that the mode is ignored.
    EXPECT_FLOAT_EQ(At(ReadTrack<FloatTrack, float>(old), 1.0f), 2.0f);

    Vector2 v2;
    // The extra parentheses keep the commas between template arguments from splitting the macro's
    // argument.
    ASSERT_TRUE((ReadTrack<Vector2Track, Vector2>(
                     {KeyframeTrackK(0.0f, Vector2(0, 2)), KeyframeTrackK(1.0f, Vector2(4, 0))})
                     .Evaluate(0.25f, v2)));
    EXPECT_EQ(v2, Vector2(1.0f, 1.5f));

    Vector3 v3;
    ASSERT_TRUE((ReadTrack<Vector3Track, Vector3>({KeyframeTrackK(0.0f, Vector3(1, 2, 3))})
                     .Evaluate(0.0f, v3)));
    EXPECT_EQ(v3, Vector3(1, 2, 3));

    // A packed colour with alpha 128 and red 255.
    Vector4 v4;
    ASSERT_TRUE(
        (ReadTrack<Vector4Track, PackedColor>({KeyframeTrackK(0.0f, PackedColor{0x80FF0000u})})
             .Evaluate(0.0f, v4)));
    fjtest::ExpectNear(v4, Vector4(1.0f, 0.0f, 0.0f, 128.0f / 255.0f));

    // Integers and flags never blend, even in linear or smooth segments.
    int32_t i = 0;
    const IntTrack ints =
        ReadTrack<IntTrack, int32_t>({KeyframeTrackK(0.0f, 3, 2), KeyframeTrackK(1.0f, 9)});
    // Key 0 asks for a smooth segment, yet its 3 lasts until the next key is reached.
    ASSERT_TRUE(ints.Evaluate(0.9f, i));
    EXPECT_EQ(i, 3);
    bool b = false;
    const BoolTrack flags =
        ReadTrack<BoolTrack, bool>({KeyframeTrackK(0.0f, true), KeyframeTrackK(1.0f, false)});
    ASSERT_TRUE(flags.Evaluate(0.99f, b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(flags.Evaluate(1.0f, b));
    EXPECT_FALSE(b);
}

TEST(KeyframeTrackTest, CountsBeyondTheDataAndShortRecordsAreRefused)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<uint8_t> cut = KeyframeTrackWriter::Record<float>(
        {KeyframeTrackK(0.0f, 1.0f), KeyframeTrackK(1.0f, 2.0f)});
    // Three bytes short, the second key is incomplete while the first is still whole.
    cut.resize(cut.size() - 3);
    // Record's second argument replaces the stored count, so a record can promise more keys than
    // follow it. The last case has three bytes, too few for the 32-bit count itself.
    const Case cases[] = {
        {"a count of two billion",
         KeyframeTrackWriter::Record<float>({KeyframeTrackK(0.0f, 1.0f)}, 0x7FFFFFFF)},
        {"one key more than written",
         KeyframeTrackWriter::Record<float>(
             {KeyframeTrackK(0.0f, 1.0f), KeyframeTrackK(1.0f, 2.0f)}, 3)},
        {"a record cut inside its last key", cut},
        {"no count", {1, 2, 0}},
    };
    for (const Case& c : cases)
    {
        MemoryStream stream(c.bytes.data(), static_cast<int32_t>(c.bytes.size()));
        BinaryReader reader(stream);
        FloatTrack track;
        EXPECT_FALSE(track.ReadKeys(reader)) << c.what;
        EXPECT_TRUE(reader.Failed()) << c.what;
        // Keys that were complete must not stay behind either, such as the first one of the cut
        // record.
        EXPECT_TRUE(track.IsEmpty()) << c.what;
    }
    // A negative count reads as no keys.
    const std::vector<uint8_t> negative = KeyframeTrackWriter::Record<float>({}, 0xFFFFFFFF);
    MemoryStream stream(negative.data(), static_cast<int32_t>(negative.size()));
    BinaryReader reader(stream);
    FloatTrack track;
    // 0xFFFFFFFF is -1 as a signed 32-bit count. It is accepted as an empty track, while a count
    // that is too large is an error.
    EXPECT_TRUE(track.ReadKeys(reader));
    EXPECT_TRUE(track.IsEmpty());
}

} // namespace
