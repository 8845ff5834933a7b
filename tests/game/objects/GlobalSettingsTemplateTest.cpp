/*
 * Loads settings from bytes built out of a GlobalSettingsRecord and checks both the fields and how
 * far the stream was read. A final position equal to the byte count shows that the reader kept in
 * step with the format. Fields that are not reached keep the values of a freshly made template,
 * which is how the tests tell a full read from an older version, a refused version or a read
 * broken off halfway.
 */
#include "game/objects/GlobalSettingsTemplate.h"

#include <cstring>
#include <limits>
#include <map>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"
#include "formats/GlobalSettingsWriter.h"
#include "support/GameTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Returns the stream position after the read, so a caller can compare it with the size of the
// data. The bytes are needed only during the call, so a temporary may be passed.
int32_t Load(GlobalSettingsTemplate& settings, const std::vector<uint8_t>& bytes)
{
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    settings.Load(reader, loader);
    return stream.GetPosition();
}

// Expected angles are written in degrees but the template holds radians: 45 degrees compares as
// about 0.785.
constexpr float kRadians = 3.1415927f / 180.0f;

TEST(GlobalSettingsTemplateTest, Version32ReadsEveryField)
{
    GlobalSettingsRecord record;
    UpgradeTrackRecord track;
    // The two lists differ in length, so the size of 2 expected below can only belong to list 1.
    track.lists[0] = {{1, 0, 5.0f}};
    track.lists[1] = {{40, 1, 10.0f}, {41, 1, 10.0f}};
    record.tracks = {{2, track}};
    const auto bytes = BuildGlobalSettingsFile(record);
    GlobalSettingsTemplate settings;
    // Every byte must be consumed; one field too many or too few would change this position.
    EXPECT_EQ(Load(settings, bytes), static_cast<int32_t>(bytes.size()));
    EXPECT_FLOAT_EQ(settings.cameraPitch, 45.0f * kRadians);
    EXPECT_FLOAT_EQ(settings.viewWidth, 6.0f);
    EXPECT_FLOAT_EQ(settings.fieldOfView, 30.0f * kRadians);
    EXPECT_FALSE(settings.projectionFlag);
    EXPECT_FLOAT_EQ(settings.cameraSkew, 0.25f);
    EXPECT_FLOAT_EQ(settings.listenerDistance, 12.0f);
    EXPECT_FLOAT_EQ(settings.zoomRate, 2.0f);
    EXPECT_FLOAT_EQ(settings.laneChangeTime, 0.5f);
    EXPECT_FLOAT_EQ(settings.killHeight, -12.0f);
    EXPECT_FLOAT_EQ(settings.positionSmoothing, 0.8f);
    EXPECT_FLOAT_EQ(settings.rightMargin, 4.5f);
    EXPECT_EQ(settings.musicThreatThreshold, 7);
    // The event is held as a hash of its path, not as text.
    EXPECT_EQ(settings.musicEventA, HashLowerCase("EVENT:/MUSIC/COMBAT_A"));
    EXPECT_EQ(settings.spareSetting3, 51);
    EXPECT_FLOAT_EQ(settings.laneChangeCooldown, 0.2f);
    EXPECT_FLOAT_EQ(settings.slotDisplayFactor, 0.4f);
    EXPECT_FLOAT_EQ(settings.spareSettingFloat, 0.35f);
    EXPECT_FLOAT_EQ(settings.comboHitTime, 0.7f);
    EXPECT_EQ(settings.comboRewardStep, 12);
    EXPECT_FLOAT_EQ(settings.criticalMultiplier, 1.75f);
    EXPECT_FLOAT_EQ(settings.voyageStartWait, 15.0f);
    EXPECT_FLOAT_EQ(settings.criticalMultiplierHard, 2.5f);
    EXPECT_FLOAT_EQ(settings.regenerationDelayFactor, 0.25f);
    EXPECT_EQ(settings.GetUpgradeTrack(2).GetList(1).size(), 2u);
    // Track 0 is not in the record and index 7 is not either; both answer with an empty track
    // instead of failing.
    EXPECT_TRUE(settings.GetUpgradeTrack(0).GetList(0).empty());
    EXPECT_TRUE(settings.GetUpgradeTrack(7).GetList(0).empty());
}

TEST(GlobalSettingsTemplateTest, OlderVersionsKeepTheDefaultsOfLaterFields)
{
    GlobalSettingsRecord record;
    // 26 is the oldest version accepted, as the refusal of 25 below shows.
    record.version = 26;
    const auto bytes = BuildGlobalSettingsFile(record);
    GlobalSettingsTemplate settings;
    EXPECT_EQ(Load(settings, bytes), static_cast<int32_t>(bytes.size()));
    const GlobalSettingsTemplate defaults;
    // This one comes from the file: the default is 5, as the refused versions below show.
    EXPECT_FLOAT_EQ(settings.viewWidth, 6.0f);
    EXPECT_FLOAT_EQ(settings.zoomRate, defaults.zoomRate);
    EXPECT_FLOAT_EQ(settings.comboHitTime, defaults.comboHitTime);
    EXPECT_EQ(settings.comboMinimumHits, defaults.comboMinimumHits);
    EXPECT_FLOAT_EQ(settings.criticalMultiplier, 1.5f);
    EXPECT_FLOAT_EQ(settings.criticalMultiplierHard, 2.0f);
    EXPECT_FLOAT_EQ(settings.voyageStartWait, 20.0f);
    EXPECT_FLOAT_EQ(settings.regenerationDelayFactor, 0.5f);
    EXPECT_FLOAT_EQ(settings.fieldOfView, 30.0f * kRadians);

    // These lie one step outside the accepted range of 26 to 32. Only the version byte is
    // consumed, so the position is 1 and the record's 6.0 and 45 degrees never arrive.
    for (uint8_t version : {25, 33})
    {
        record.version = version;
        GlobalSettingsTemplate refused;
        EXPECT_EQ(Load(refused, BuildGlobalSettingsFile(record)), 1);
        EXPECT_FLOAT_EQ(refused.viewWidth, 5.0f);
        EXPECT_FLOAT_EQ(refused.cameraPitch, 1.0471976f);
    }
}

TEST(GlobalSettingsTemplateTest, ZoomRateFloorAndForeignTrackIndices)
{
    GlobalSettingsRecord record;
    record.zoomRate = 0.0f;
    UpgradeTrackRecord track;
    track.lists[0] = {{1, 0, 5.0f}};
    // The outer indices come first and the usable one last, so track 0 is filled only if the
    // bodies of the other two were read through. An index folded onto another track would show as
    // a second modifier in track 0 or as one in track 1.
    record.tracks = {{3, track}, {-1, track}, {0, track}};
    const auto bytes = BuildGlobalSettingsFile(record);
    GlobalSettingsTemplate settings;
    EXPECT_EQ(Load(settings, bytes), static_cast<int32_t>(bytes.size()));
    // A rate of zero in the file is raised to this floor.
    EXPECT_FLOAT_EQ(settings.zoomRate, 0.1f);
    EXPECT_EQ(settings.GetUpgradeTrack(0).GetList(0).size(), 1u);
    EXPECT_TRUE(settings.GetUpgradeTrack(1).GetList(0).empty());
    EXPECT_EQ(settings.musicThreatThreshold, 7); // read in step after them
}

TEST(GlobalSettingsTemplateTest, UpgradeLevelsGiveEveryLevelAndMilestoneLists)
{
    GlobalSettingsRecord record;
    UpgradeTrackRecord track;
    for (int32_t list = 0; list < 6; ++list)
    {
        // Each list gets a stat number of its own, so counting stats afterwards tells how often
        // each list was applied.
        track.lists[list] = {{100 + list, 0, 1.0f}};
    }
    record.tracks = {{1, track}};
    GlobalSettingsTemplate settings;
    Load(settings, BuildGlobalSettingsFile(record));
    std::vector<StatModifier> modifiers;
    settings.GetUpgradeTrack(1).CollectModifiers(12, modifiers);
    std::map<int32_t, int> counts;
    for (const StatModifier& modifier : modifiers)
    {
        ++counts[modifier.stat];
    }
    // Each level applies exactly one list: of 12 levels, ten give list 0 and two give a milestone
    // list in its place, so 10 + 1 + 1 = 12. At level 30 the sum is 25 + 5.
    EXPECT_EQ(counts, (std::map<int32_t, int>{{100, 10}, {101, 1}, {102, 1}}));

    modifiers.clear();
    settings.GetUpgradeTrack(1).CollectModifiers(30, modifiers);
    counts.clear();
    for (const StatModifier& modifier : modifiers)
    {
        ++counts[modifier.stat];
    }
    // Levels past 25 give the every-level list again.
    EXPECT_EQ(counts, (std::map<int32_t, int>{
                          {100, 25}, {101, 1}, {102, 1}, {103, 1}, {104, 1}, {105, 1}}));
}

TEST(GlobalSettingsTemplateTest, ARefusedNestedRecordEndsTheRead)
{
    GlobalSettingsRecord record;
    UpgradeTrackRecord later;
    // This version of a track is refused, and with it everything that follows in the settings.
    later.version = 2;
    record.tracks = {{0, later}};
    GlobalSettingsTemplate settings;
    Load(settings, BuildGlobalSettingsFile(record));
    EXPECT_FLOAT_EQ(settings.viewWidth, 6.0f);   // read before the track
    // The file holds 7 here and the default is 5, so 5 proves that the field was not read.
    EXPECT_EQ(settings.musicThreatThreshold, 5); // not read out of step
    EXPECT_FLOAT_EQ(settings.comboHitTime, 0.6f);

    UpgradeTrackRecord badModifier;
    // The first modifier is good and the second is refused for its fourth value, 7. The refusal
    // has to pass from the modifier through the track to the settings, or reading would go on at
    // the wrong byte.
    badModifier.lists[2] = {{1, 0, 1.0f}, {2, 0, 1.0f, 7}};
    record.tracks = {{0, badModifier}};
    GlobalSettingsTemplate second;
    Load(second, BuildGlobalSettingsFile(record));
    EXPECT_EQ(second.musicThreatThreshold, 5);

    // Counts that cannot fit are refused before anything is allocated.
    record.tracks.clear();
    auto bytes = BuildGlobalSettingsFile(record);
    // The track count sits right after the nine floats that follow the zoom
    // rate: 1 + 4 + 4 * 3 + 1 + 4 * 7 + 4 * 9 bytes in.
    const size_t countAt = 1 + 4 + 12 + 1 + 28 + 36;
    const int32_t huge = std::numeric_limits<int32_t>::max();
    // Only the count changes, not the length of the data, so the bytes left cannot hold that many
    // tracks.
    std::memcpy(bytes.data() + countAt, &huge, 4);
    GlobalSettingsTemplate third;
    // The Load helper returns just a position; here the reader itself is needed, to ask whether it
    // failed.
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    fjtest::NullTemplateLoader loader;
    third.Load(reader, loader);
    EXPECT_TRUE(reader.Failed());
    EXPECT_FLOAT_EQ(third.rightMargin, 4.5f);
    EXPECT_EQ(third.musicThreatThreshold, 5);
}

} // namespace
