#include "game/simulation/LaneGeometry.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/SimulationWriters.h"
#include "game/simulation/LaneFloor.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

LaneTemplate Load(const LaneRecord& record)
{
    const std::vector<uint8_t> bytes = BuildLaneFile(record);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    LaneTemplate lane;
    lane.Load(reader, loader);
    return lane;
}

constexpr ObjectId kScene{7u};

class LaneGeometryTest : public ::testing::Test
{
protected:
    b2World world{b2Vec2(0.0f, -25.0f)};
    LaneFloor floor;
    RecordingRenderBuffer buffer;
};

TEST_F(LaneGeometryTest, ReadsTheTemplateAndKeepsDefaultsForOtherVersions)
{
    LaneRecord record;
    record.kind = 2;
    record.startHeight = 0.5f;
    record.endHeight = 1.0f;
    record.bounceFactor = 0.3f;
    const LaneTemplate lane = Load(record);
    EXPECT_EQ(lane.kind, 2);
    EXPECT_FLOAT_EQ(lane.endHeight, 1.0f);
    EXPECT_FLOAT_EQ(lane.bounceFactor, 0.3f);
    record.version = 4;
    const LaneTemplate old = Load(record);
    EXPECT_EQ(old.kind, 1);
    EXPECT_FLOAT_EQ(old.endHeight, 0.0f);
}

TEST_F(LaneGeometryTest, AWallIsSixHighInBox2DButKeepsItsFloorHeights)
{
    LaneRecord record;
    record.kind = LaneTemplate::kKindBlocked;
    record.startHeight = 0.25f;
    record.endHeight = 0.25f;
    const LaneTemplate lane = Load(record);
    LaneGeometry piece;
    piece.Build(nullptr, &world, -1, 2, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    ASSERT_NE(piece.GetBody(), nullptr);
    EXPECT_EQ(piece.GetBody()->GetType(), b2_staticBody);
    const auto* shape =
        static_cast<const b2PolygonShape*>(piece.GetBody()->GetFixtureList()->GetShape());
    float top = -100.0f;
    for (int32_t i = 0; i < shape->m_count; ++i)
    {
        top = std::max(top, shape->m_vertices[i].y);
    }
    EXPECT_FLOAT_EQ(top, 6.0f);
    const b2Filter filter = piece.GetBody()->GetFixtureList()->GetFilterData();
    EXPECT_EQ(filter.categoryBits, 1u << 10);
    const FloorSegment* segment = floor.GetSegment(piece.GetSegment());
    ASSERT_NE(segment, nullptr);
    EXPECT_TRUE(segment->IsBlocked());
    EXPECT_FLOAT_EQ(floor.FloorHeight(2, 12.0f), 0.25f);
    piece.BuildMesh(kScene, buffer);
    ASSERT_EQ(buffer.Count("SpawnVisFXCollisionObjectMessage"), 1);
    EXPECT_FLOAT_EQ(buffer.Named("SpawnVisFXCollisionObjectMessage")[0].position.z, 3.5f);
    piece.Release();
    EXPECT_EQ(world.GetBodyCount(), 0);
    EXPECT_EQ(floor.GetSegmentCount(2), 0);
}

TEST_F(LaneGeometryTest, AMovedPieceDrivesItsKinematicBodyThere)
{
    const LaneTemplate lane = Load({});
    LaneGeometry piece;
    piece.Build(nullptr, &world, 3, 0, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    ASSERT_EQ(piece.GetBody()->GetType(), b2_kinematicBody);
    piece.SetX(10.1f);
    piece.UpdateMoving(buffer, 0);
    EXPECT_NEAR(piece.GetBody()->GetLinearVelocity().x, 1.5f, 1e-4f);
    EXPECT_EQ(floor.FindSegment(0, 14.05f), piece.GetSegment());
}

TEST_F(LaneGeometryTest, TheCollisionBoxIsMovedAndRemovedInTheSceneItWasBuiltIn)
{
    const LaneTemplate lane = Load({});
    LaneGeometry piece;
    piece.Build(nullptr, &world, 3, 1, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    piece.BuildMesh(kScene, buffer);
    piece.SetVelocityX(2.0f);
    piece.UpdateMoving(buffer, 0);
    piece.RemoveMesh(buffer);
    piece.RemoveMesh(buffer);
    const std::vector<RecordedCommand>& sent = buffer.Commands();
    ASSERT_EQ(sent.size(), 3u);
    const char* names[] = {"SpawnVisFXCollisionObjectMessage", "UpdateVisFXCollisionObjectMessage",
                           "RemoveVisFXCollisionObjectMessage"};
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(sent[i].name, names[i]);
        EXPECT_EQ(sent[i].scene, kScene) << names[i];
        EXPECT_EQ(sent[i].id, sent[0].id) << names[i];
    }
    EXPECT_FLOAT_EQ(sent[1].velocity.x, 2.0f);
    EXPECT_FALSE(piece.GetEffectCollider().IsValid());
}

TEST_F(LaneGeometryTest, PiecesWithoutFloorOrAreaBuildNothing)
{
    struct Case
    {
        int32_t kind;
        int32_t lane;
        float xEnd;
        float height;
    };
    // No floor; a lane off the level; no length; heights that overflow
    // Box2D's hull arithmetic (found by the fuzzer).
    for (const Case& c : {Case{0, 0, 4.0f, 0.0f}, Case{1, 4, 4.0f, 0.0f}, Case{1, 0, 0.0f, 0.0f},
                          Case{1, 0, 2.0f, -2.8e10f}})
    {
        LaneRecord record;
        record.kind = c.kind;
        record.startHeight = c.height;
        record.endHeight = c.height;
        const LaneTemplate lane = Load(record);
        LaneGeometry piece;
        piece.Build(nullptr, &world, 0, c.lane, 0.0f, 0.0f, c.xEnd, 0, &lane, nullptr, &floor, 1);
        EXPECT_EQ(piece.GetBody(), nullptr) << c.kind << " " << c.lane << " " << c.xEnd;
        EXPECT_EQ(piece.GetSegment(), -1);
        piece.UpdateMoving(buffer, 0);
        piece.BuildMesh(kScene, buffer);
    }
    EXPECT_EQ(world.GetBodyCount(), 0);
}

} // namespace
