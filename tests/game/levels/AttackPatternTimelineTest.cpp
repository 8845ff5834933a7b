/*
 * Writes attack pattern records to bytes in memory, reads them back through BinaryReader and
 * checks what the game makes of them. The tests work at three levels: a property bag read on its
 * own, a track set read and applied to a bag, and a whole pattern file whose timelines are looked
 * up by animation. Bags start from a node's defaults, because both the entries of a record and the
 * tracks of a set change only the properties a node has declared. Malformed records are covered
 * too: a refused read has to return false and mark the status, while a refused timeline leaves the
 * root that was read before it.
 */
#include "game/levels/AttackPatternTimeline.h"

#include <functional>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MathsExpect.h"
#include "core/MemoryStream.h"
#include "formats/AttackPatternWriter.h"
#include "formats/ByteBuilder.h"
#include "game/levels/AttackPatternTemplate.h"
#include "support/PatternTestKit.h"

namespace
{

using namespace fjtest;
using formats::PackedColor;
using formats::PatternProperty;
using formats::PatternPropertyEntry;
using formats::TrackKeyDesc;

// Each key type goes through the same record writer, so the type of the keys at the call decides
// which kind of track is written.
template <class T> std::vector<uint8_t> Keys(const std::vector<TrackKeyDesc<T>>& keys)
{
    return formats::KeyframeTrackWriter::Record(keys);
}

// Mode 1 is the one the cases below call linear; the bool keys that pass 0 use the other mode. The
// last three values are the same for every key, so no test here depends on varying them.
template <class T> TrackKeyDesc<T> K(float time, T value, int32_t mode = 1)
{
    return TrackKeyDesc<T>{time, value, mode, 0.0f, 0.0f, 2};
}

// The defaults of a puppet node: every property id of the table.
AttackPatternNodeProperties PuppetDefaults()
{
    AttackPatternNodePuppet puppet;
    return puppet.properties;
}

// Returns the set even when the read fails, so a caller that cares has to pass `ok`. The bytes are
// gone once this returns, which means the set must hold its own copy of the keys to be applied
// later.
AttackPatternTrackSet ReadSet(const formats::PatternTrackSetRecord& record, bool* ok = nullptr)
{
    const std::vector<uint8_t> bytes = formats::BuildPatternTrackSet(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    AttackPatternReadStatus status;
    AttackPatternTrackSet set;
    const bool read = set.Read(reader, status);
    if (ok != nullptr)
    {
        *ok = read;
    }
    return set;
}

// Reads into a bag the caller has already filled, since the properties it declares decide which
// entries take effect. The record is written as a Puppet bag whatever node the bag came from,
// including the area attack below.
bool ReadBag(AttackPatternNodeProperties& bag, const formats::PatternBagRecord& record,
             AttackPatternReadStatus& status)
{
    const std::vector<uint8_t> bytes =
        formats::BuildPatternBag(record, formats::PatternKind::Puppet);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    return bag.Read(reader, status);
}

TEST(AttackPatternTimelineTest, TrackSetsDriveDeclaredPropertiesByKind)
{
    struct Case
    {
        const char* what;
        formats::PatternTrackRecord track;
        float time;
        // Checks the bag after the tracks applied at `time` with weight 1.
        std::function<void(const AttackPatternNodeProperties&)> check;
    };
    // 128 / 255 is about 0.502, the value of each 0x80 byte in the packed colour 0x00808080. The
    // top byte is 0 and gives an alpha of 0.
    const float third = 128.0f / 255.0f;
    // Each case holds one track, the time to sample it and the check to run. The bool cases come
    // in pairs around a key at 1 s: 0.5 and 0.99 still give the earlier value, while exactly 1.0
    // gives the new one, so a key counts from its own time on. The Weight case samples at 1 s with
    // its only key at 0 s, so the last key's value holds after it.
    const Case cases[] = {
        {"a float track replaces the default",
         PatternTrack(PatternProperty::Weight, Keys<float>({K(0.0f, 0.5f)})), 1.0f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_FLOAT_EQ(p.GetFloat(PatternProperty::Weight), 0.5f); }},
        {"a position track offsets the default position",
         PatternTrack(PatternProperty::Position, Keys<Vector3>({K(0.0f, Vector3(1, 0, 0))})), 0.0f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_EQ(p.GetVector3(PatternProperty::Position), Vector3(3, 0, 0)); }},
        {"a tint track adds its packed colour to the zero default",
         PatternTrack(PatternProperty::PuppetTint,
                      Keys<PackedColor>({K(0.0f, PackedColor{0x00808080u})})),
         0.0f,
         [third](const AttackPatternNodeProperties& p) {
             // The default tint is zero, so the sum is the track's own colour, with alpha 0 + 0 =
             // 0.
             ExpectNear(p.GetVector4(PatternProperty::PuppetTint),
                        Vector4(third, third, third, 0.0f));
         }},
        {"a colour track adds to the white default, past 1",
         PatternTrack(PatternProperty::PuppetColor,
                      Keys<PackedColor>({K(0.0f, PackedColor{0x00808080u})})),
         0.0f,
         [third](const AttackPatternNodeProperties& p)
         {
             // White plus the track gives 1 + 0.502 = 1.502 in the colour channels and 1 + 0 = 1
             // in alpha. Clamping to 1 while the tracks are applied would fail here.
             ExpectNear(p.GetVector4(PatternProperty::PuppetColor),
                        Vector4(1 + third, 1 + third, 1 + third, 1.0f));
         }},
        {"a bool track before its first key leaves the default",
         PatternTrack(PatternProperty::Enabled, Keys<bool>({K(1.0f, false, 0)})), 0.5f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_TRUE(p.GetBool(PatternProperty::Enabled)); }},
        {"a bool track from its key on replaces the default",
         PatternTrack(PatternProperty::Enabled, Keys<bool>({K(1.0f, false, 0)})), 1.0f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_FALSE(p.GetBool(PatternProperty::Enabled)); }},
        {"a linear bool track steps: true until 1 s",
         PatternTrack(PatternProperty::PuppetMirror, Keys<bool>({K(0.0f, true), K(1.0f, false)})),
         0.99f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_TRUE(p.GetBool(PatternProperty::PuppetMirror)); }},
        {"a linear bool track steps: false from 1 s",
         PatternTrack(PatternProperty::PuppetMirror, Keys<bool>({K(0.0f, true), K(1.0f, false)})),
         1.0f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_FALSE(p.GetBool(PatternProperty::PuppetMirror)); }},
        {"an empty track leaves the default",
         PatternTrack(PatternProperty::PuppetValue, Keys<float>({})), 3.0f,
         [](const AttackPatternNodeProperties& p)
         { EXPECT_EQ(p.GetFloat(PatternProperty::PuppetValue), 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        formats::PatternTrackSetRecord record;
        record.tracks.push_back(c.track);
        bool ok = false;
        const AttackPatternTrackSet set = ReadSet(record, &ok);
        ASSERT_TRUE(ok);
        // A fresh bag for every case, so that no track's result carries over into the next check.
        AttackPatternNodeProperties bag = PuppetDefaults();
        // With the position at x = 2, a track value of 1 must give 3. A track that replaced the
        // position would give 1, which a start at the origin could not tell from an offset.
        bag.SetVector3(PatternProperty::Position, Vector3(2, 0, 0), true);
        set.Apply(bag, c.time, 1.0f);
        c.check(bag);
    }
}

TEST(AttackPatternTimelineTest, TracksOfUndeclaredIdsAndWeightsBelowOne)
{
    formats::PatternTrackSetRecord record;
    // The track without a target comes first, so the Weight check at the end also shows that the
    // tracks after it are still read and applied.
    record.tracks.push_back(
        PatternTrack(PatternProperty::PuppetValue, Keys<float>({K(0.0f, 4.0f)})));
    record.tracks.push_back(PatternTrack(PatternProperty::Weight, Keys<float>({K(0.0f, 3.0f)})));
    const AttackPatternTrackSet set = ReadSet(record);
    // A bare node never declared the puppet value: the track has no effect.
    AttackPatternNodeRoot root;
    AttackPatternNodeProperties bag = root.properties;
    set.Apply(bag, 0.0f, 0.5f);
    // Find looks for the entry itself, which shows that Apply did not add the missing property to
    // the bag.
    EXPECT_FALSE(bag.floats.Find(PatternProperty::PuppetValue) != nullptr);
    // Floats blend toward the track by the weight: (1 - 0.5) * 1 + 0.5 * 3.
    EXPECT_FLOAT_EQ(bag.GetFloat(PatternProperty::Weight), 2.0f);
}

TEST(AttackPatternTimelineTest, BagEntriesChangeDeclaredIdsAndTheMaskReplacesTheKinds)
{
    // An area attack does not declare PuppetValue. Its entry sits between others in the record, so
    // the reader has to step over its value correctly for Position and Weight to come out right.
    AttackPatternNodeAreaAttack attack;
    formats::PatternBagRecord record;
    record.entries = {PatternPropertyEntry::Bool(PatternProperty::Enabled, true),
                      PatternPropertyEntry::Float(PatternProperty::PuppetValue, 9.0f),
                      PatternPropertyEntry::Vector(PatternProperty::Position, Vector3(1, 2, 3)),
                      // A tag's top two bits are ignored.
                      PatternPropertyEntry::Float(PatternProperty::Weight, 0.25f)};
    // Sets bits 6 and 7 on top of the float tag. The low bits still name the type, so Weight must
    // read as 0.25.
    record.entries.back().typeTag |= 0xc0;
    // With an empty mask, HasInherit must be false for Position after the read, whatever the
    // node's kind had set before.
    record.inheritMask = 0;
    AttackPatternReadStatus status;
    ASSERT_TRUE(ReadBag(attack.properties, record, status));
    EXPECT_TRUE(attack.properties.GetBool(PatternProperty::Enabled));
    EXPECT_EQ(attack.properties.floats.Find(PatternProperty::PuppetValue), nullptr);
    EXPECT_EQ(attack.properties.GetVector3(PatternProperty::Position), Vector3(1, 2, 3));
    EXPECT_FLOAT_EQ(attack.properties.GetFloat(PatternProperty::Weight), 0.25f);
    EXPECT_FALSE(attack.properties.HasInherit(PatternProperty::Position));
}

TEST(AttackPatternTimelineTest, RefusedRecordsStopTheReadAndSayWhy)
{
    struct Case
    {
        const char* what;
        std::function<bool(AttackPatternReadStatus&)> read;
    };
    // The record is captured by value because the returned function runs later, in the loop over
    // the cases. The bag is made inside, so each read starts from unchanged puppet defaults.
    auto bagOf = [](formats::PatternBagRecord record)
    {
        return [record](AttackPatternReadStatus& status)
        {
            AttackPatternNodeProperties bag = PuppetDefaults();
            return ReadBag(bag, record, status);
        };
    };
    // The stream reads straight from the captured bytes. They are a copy owned by the returned
    // function, so they outlive the temporary vector passed in.
    auto setOf = [](const std::vector<uint8_t>& bytes)
    {
        return [bytes](AttackPatternReadStatus& status)
        {
            MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
            BinaryReader reader(stream);
            AttackPatternTrackSet set;
            return set.Read(reader, status);
        };
    };
    formats::PatternBagRecord badVersion;
    badVersion.version = 1;
    formats::PatternBagRecord badTag;
    badTag.entries.push_back(PatternPropertyEntry::Bool(PatternProperty::Enabled, true));
    // 4 is the first value past the valid tags 0 to 3. Its bit is not one of the two ignored top
    // bits, so masking those off does not make it valid.
    badTag.entries.back().typeTag = 4;
    formats::PatternBagRecord tooMany;
    // Overrides the count written to the record without adding entries, so the count promises far
    // more than the bytes can hold.
    tooMany.entryCount = 1000000;
    formats::PatternTrackSetRecord laterSet;
    laterSet.version = 2;
    formats::PatternTrackSetRecord unknownTrack;
    // An id outside the property table refuses the whole set. This differs from a known id that
    // the node does not declare, which is read and then has no effect.
    unknownTrack.tracks.push_back(PatternTrack(32, Keys<float>({K(0.0f, 1.0f)})));
    formats::PatternTrackSetRecord manyTracks;
    manyTracks.trackCount = 5000;
    const Case cases[] = {
        {"a bag of version 1", bagOf(badVersion)},
        {"a type tag outside 0-3", bagOf(badTag)},
        {"more bag entries than bytes", bagOf(tooMany)},
        {"a track set of version 2", setOf(formats::BuildPatternTrackSet(laterSet))},
        {"a track of an unknown id", setOf(formats::BuildPatternTrackSet(unknownTrack))},
        {"more tracks than bytes", setOf(formats::BuildPatternTrackSet(manyTracks))},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        AttackPatternReadStatus status;
        // Both signals are needed: the return value stops the caller, and the status carries the
        // refusal to whoever reports it.
        EXPECT_FALSE(c.read(status));
        EXPECT_TRUE(status.IsRefused());
    }
}

TEST(AttackPatternTimelineTest, ATimelineLastsUntilItsLastKeyAndDropsSetsOfUnknownNodes)
{
    formats::AttackPatternRecord file;
    file.root = PatternNode(formats::PatternKind::Root, 1);
    // Node 7 does not exist: its set is read and dropped, its 9 s ignored.
    file.timelines.push_back(PatternTimeline(
        {{1, {PatternTrack(PatternProperty::Weight, Keys<float>({K(0.0f, 1.0f), K(2.0f, 0.0f)}))}},
         {7, {PatternTrack(PatternProperty::Weight, Keys<float>({K(9.0f, 1.0f)}))}}}));
    // Lies past the 2 s at which the timeline ends. The loop start is expected back as 5, not
    // clamped to the duration.
    file.timelines.back().loopStart = 5.0f;
    NullTemplateLoader loader;
    const auto pattern = ReadPattern(formats::BuildAttackPatternFile(file), loader);
    const AttackPatternTimeline* timeline = pattern->FindTimeline(kAnimIdle);
    ASSERT_NE(timeline, nullptr);
    EXPECT_FLOAT_EQ(timeline->GetDuration(), 2.0f);
    EXPECT_FLOAT_EQ(timeline->GetLoopStart(), 5.0f);
    EXPECT_EQ(timeline->GetTrackSets().size(), 1u);

    // Every kind of track holds a set open until its last key.
    const std::pair<formats::PatternTrackRecord, float> lasts[] = {
        {PatternTrack(PatternProperty::Enabled, Keys<bool>({K(0.0f, true, 0), K(1.5f, false, 0)})),
         1.5f},
        {PatternTrack(PatternProperty::Weight, Keys<float>({K(2.5f, 1.0f)})), 2.5f},
        {PatternTrack(PatternProperty::Position, Keys<Vector3>({K(3.5f, Vector3())})), 3.5f},
        {PatternTrack(PatternProperty::PuppetColor, Keys<PackedColor>({K(4.5f, PackedColor{0u})})),
         4.5f},
    };
    for (const auto& [track, last] : lasts)
    {
        SCOPED_TRACE(last);
        formats::PatternTrackSetRecord record;
        // This track ends at 0.5 s, before every track paired with it. The end time must therefore
        // be the latest last key in the set; taking the first track's would give 0.5 each time.
        record.tracks.push_back(
            PatternTrack(PatternProperty::PuppetValue, Keys<float>({K(0.5f, 1.0f)})));
        record.tracks.push_back(track);
        EXPECT_FLOAT_EQ(ReadSet(record).GetEndTime(), last);
    }

    // A timeline of another version ends the read there.
    file.timelines.back().version = 2;
    const auto refused = ReadPattern(formats::BuildAttackPatternFile(file), loader);
    // The refused timeline is not kept and the pattern reports a refusal, yet the root survives
    // because it was complete before the timelines were reached.
    EXPECT_EQ(refused->FindTimeline(kAnimIdle), nullptr);
    EXPECT_NE(refused->GetRefusal(), nullptr);
    EXPECT_NE(refused->GetRoot(), nullptr);
}

} // namespace
