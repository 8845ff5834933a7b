/*
 * Checks how a lighting setup is read from a file, blended and eased while the game runs. Records
 * are written to bytes in memory and loaded back as templates, so reader and writer are tested
 * together. The blend is tested on plain values, the defaults on records of older versions, and
 * the easing by spawning a setup, updating it toward a second template and reading the messages
 * left in a recording buffer.
 */
#include "game/simulation/LightingSetup.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MemoryStream.h"
#include "formats/SimulationWriters.h"
#include "render/Camera.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

const ObjectId kLightingSetupScene(1);

std::unique_ptr<LightingSetupTemplate> LightingSetupLoad(const LightingRecord& record)
{
    const std::vector<uint8_t> bytes = BuildLightingSetupFile(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    auto lighting = std::make_unique<LightingSetupTemplate>();
    lighting->Load(reader, loader);
    // An ASSERT macro returns without a value and so cannot stand in this function; after a failed
    // read the test is marked failed but still gets the template.
    EXPECT_FALSE(reader.Failed());
    return lighting;
}

TEST(LightingSetupTest, BlendTakesTheTargetsTableAtOnce)
{
    LightingValues from;
    LightingValues to;
    to.bloomThreshold = 1.5f;
    to.colorGradingTable = 42;
    // At weight 0 the numbers are still those of the start, but the table is an id and cannot be
    // mixed, so it is already 42.
    const LightingValues start = LightingSetupBlend(from, to, 0.0f);
    EXPECT_FLOAT_EQ(start.bloomThreshold, from.bloomThreshold);
    EXPECT_EQ(start.colorGradingTable, 42u);
    EXPECT_FLOAT_EQ(LightingSetupBlend(from, to, 1.0f).bloomThreshold, 1.5f);
}

TEST(LightingSetupTest, OldVersionsKeepTheTemplateDefaults)
{
    LightingRecord record;
    record.version = 6;
    const auto lighting = LightingSetupLoad(record);
    const LightingValues& v = lighting->GetValues();
    EXPECT_FLOAT_EQ(v.vignetteSoftness, 0.4f);
    EXPECT_FLOAT_EQ(v.aberrationOuter, 2.0f);
    EXPECT_FLOAT_EQ(v.shadowBias, 0.0002f);
    // These two do come from the record at version 6, unlike the three above.
    EXPECT_FLOAT_EQ(v.bloomMixAmount, record.bloomMixAmount);
    EXPECT_FLOAT_EQ(v.bloomThird, record.bloomThird);
    record.version = 11;
    EXPECT_FLOAT_EQ(LightingSetupLoad(record)->GetValues().omniMultiplier, 1.0f);
}

TEST(LightingSetupTest, EasesTowardTheChunksLightingAndGoesBlackAndWhite)
{
    LightingRecord first;
    const auto base = LightingSetupLoad(first);
    LightingRecord second;
    second.bloomThreshold = 2.0f;
    second.colorGradingTable = "DATA:ColorGradingLUTs\\Cold.colorgradinglut";
    const auto target = LightingSetupLoad(second);
    Camera camera;
    RecordingRenderBuffer buffer;
    LightingSetup setup(base.get());
    setup.Spawn(kLightingSetupScene, buffer, camera);
    ASSERT_EQ(buffer.Named("SetPostEffectColorGradingLUTMessage").size(), 1u);
    EXPECT_FLOAT_EQ(buffer.Named("SetPostEffectColorGradingLUTMessage")[0].values[0], 1.0f);
    // Drops the table message sent by Spawn, so that the count below covers the updates alone.
    buffer.Clear();
    for (int i = 0; i < 100; ++i)
    {
        setup.Update(kLightingSetupScene, buffer, camera, target.get());
    }
    // A hundred steps of 1 % close about 63 % of the way.
    const float closed = (setup.GetCurrent().bloomThreshold - 0.6f) / (2.0f - 0.6f);
    // Each step closes 1 % of what is left, so 1 - 0.99^100 = 0.634, which puts the threshold near
    // 1.49; steps of equal size would have reached 2.0.
    EXPECT_NEAR(closed, 0.634f, 0.01f);
    const auto tables = buffer.Named("SetPostEffectColorGradingLUTMessage");
    // The table changes once, so a hundred updates send a single message, carrying the 0.01 of one
    // step.
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_FLOAT_EQ(tables[0].values[0], 0.01f);
    setup.SetBlackAndWhite();
    buffer.Clear();
    // The chunk's lighting is still passed in, yet the black and white table must win over its
    // own.
    setup.Update(kLightingSetupScene, buffer, camera, target.get());
    uint32_t blackAndWhite = 0;
    GetFilenameId(blackAndWhite, LightingSetup::kBlackAndWhiteTable);
    EXPECT_EQ(setup.GetTarget().colorGradingTable, blackAndWhite);
    EXPECT_FLOAT_EQ(setup.GetTarget().vignetteRadius, 5.0f);
    setup.Despawn(kLightingSetupScene, buffer);
    EXPECT_EQ(buffer.Count("RemoveAmbientLightMessage"), 1);
    EXPECT_EQ(buffer.Count("RemoveDirectionalLightMessage"), 1);
}

} // namespace
