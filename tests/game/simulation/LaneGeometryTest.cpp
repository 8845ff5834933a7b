/*
 * Tests how a piece of a lane turns its template into a Box2D body, a floor segment, a collision
 * box for effects and dressing. Build makes the body and the segment; BuildMesh then sends the box
 * to a scene and runs the procedural template into a target block. UpdateMoving brings body,
 * segment and box after a piece that moves, RemoveMesh takes the box away and Release the body and
 * the segment. Templates are written to bytes and read back, so loading is tested along with them.
 */
#include "game/simulation/LaneGeometry.h"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/ProceduralWriter.h"
#include "formats/SimulationWriters.h"
#include "game/procedural/ProceduralResultObject.h"
#include "game/procedural/ProceduralTemplate.h"
#include "game/simulation/LaneFloor.h"
#include "support/GameTestKit.h"
#include "support/SceneryRecordingBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Writes the record as a lane file and reads it with the template's own Load, so that a test sets
// fields of the record and sees what reading makes of them.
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

constexpr ObjectId kLaneGeometryScene{7u};

class LaneGeometryTest : public ::testing::Test
{
protected:
    // The pieces are locals of the test bodies, so the world and the floor they were built in
    // outlive them.
    b2World world{b2Vec2(0.0f, -25.0f)};
    LaneFloor floor;
    SceneryRecordingBuffer buffer;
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
    // The record still says kind 2 and an end height of 1, but with this version they are not
    // taken over: the template keeps kind 1 and height 0.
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
    // With -1 as the third argument the piece gets a static body; the tests that pass 3 get a
    // kinematic one. It lies in lane 2 from x = 10 + 0 to 10 + 4.
    piece.Build(nullptr, &world, -1, 2, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    ASSERT_NE(piece.GetBody(), nullptr);
    EXPECT_EQ(piece.GetBody()->GetType(), b2_staticBody);
    const auto* shape =
        static_cast<const b2PolygonShape*>(piece.GetBody()->GetFixtureList()->GetShape());
    // Box2D builds a hull and may reorder the vertices, so the top is searched for among all of
    // them.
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
    // The body is 6 high, but the blocked segment still answers with the template's height.
    EXPECT_FLOAT_EQ(floor.FloorHeight(2, 12.0f), 0.25f);
    piece.BuildMesh(kLaneGeometryScene, buffer);
    ASSERT_EQ(buffer.Count("SpawnVisFXCollisionObjectMessage"), 1);
    EXPECT_FLOAT_EQ(buffer.Named("SpawnVisFXCollisionObjectMessage")[0].position.z, 3.5f);
    piece.Release();
    // Release has to take back both things Build made, or they would stay in the world and the
    // floor without their piece.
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
    // The body is driven and not placed: the 0.1 it lags behind becomes a speed of 1.5, fifteen
    // times the distance. A body set down directly would have no speed for Box2D's contacts to
    // work with.
    piece.UpdateMoving(buffer, 0);
    EXPECT_NEAR(piece.GetBody()->GetLinearVelocity().x, 1.5f, 1e-4f);
    // The segment follows at once: 14.05 lies beyond the old end at 14 but inside the new one at
    // 14.1.
    EXPECT_EQ(floor.FindSegment(0, 14.05f), piece.GetSegment());
}

TEST_F(LaneGeometryTest, TheCollisionBoxIsMovedAndRemovedInTheSceneItWasBuiltIn)
{
    const LaneTemplate lane = Load({});
    LaneGeometry piece;
    piece.Build(nullptr, &world, 3, 1, 10.0f, 0.0f, 4.0f, 0, &lane, nullptr, &floor, 1);
    piece.BuildMesh(kLaneGeometryScene, buffer);
    piece.SetVelocityX(2.0f);
    piece.UpdateMoving(buffer, 0);
    piece.RemoveMesh(buffer);
    // The second call must send nothing, which the count of three commands below checks.
    piece.RemoveMesh(buffer);
    const std::vector<RecordedCommand>& sent = buffer.Commands();
    ASSERT_EQ(sent.size(), 3u);
    const char* names[] = {"SpawnVisFXCollisionObjectMessage", "UpdateVisFXCollisionObjectMessage",
                           "RemoveVisFXCollisionObjectMessage"};
    for (size_t i = 0; i < sent.size(); ++i)
    {
        EXPECT_EQ(sent[i].name, names[i]);
        // UpdateMoving and RemoveMesh are not given a scene, so the piece has to remember the one
        // from BuildMesh, and the id of its box with it.
        EXPECT_EQ(sent[i].scene, kLaneGeometryScene) << names[i];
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
        // Body and segment go together: a piece that gets no body must not leave floor behind.
        EXPECT_EQ(piece.GetSegment(), -1);
        // Called on a piece with no body and segment -1, which both calls have to cope with.
        piece.UpdateMoving(buffer, 0);
        piece.BuildMesh(kLaneGeometryScene, buffer);
    }
    // Counted after all the cases, so a body created and then given up would show here.
    EXPECT_EQ(world.GetBodyCount(), 0);
}

// A procedural template that places an image at each point of its path,
// coloured by one draw each.
std::unique_ptr<ProceduralTemplate> DotsTemplate()
{
    PlaceImageBody dot;
    dot.place.orientationMode = 0;
    dot.image = "DATA:Textures\\Dot.png";
    // Starting from 0 lets an image's red equal the random draw itself, which the dressing test
    // compares.
    dot.colorA = 0x00000000;
    ProceduralFileRecord file;
    file.roots = {ProceduralRecord(ProceduralKind::PlaceImage, BuildPlaceImageBody(dot))};
    const std::vector<uint8_t> bytes = BuildProceduralFile(file);
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    NullTemplateLoader loader;
    auto procedural = std::make_unique<ProceduralTemplate>();
    procedural->Load(reader, loader);
    return procedural;
}

// The images of a block built after the pieces dressed it.
std::vector<const ImageElement*> Images(const SceneryRecordingBuffer& buffer)
{
    // Gathers the elements of all draw buffers in the order sent. The pointers belong to those
    // buffers, so the recording has to outlive the result.
    std::vector<const ImageElement*> images;
    for (const RecordedCommand& spawn : buffer.Named("SpawnDrawBufferMessage"))
    {
        for (const auto& element : spawn.drawBuffer->GetElements())
        {
            images.push_back(dynamic_cast<const ImageElement*>(element.get()));
        }
    }
    return images;
}

TEST_F(LaneGeometryTest, APieceIsDressedAlongItsEndsWithItsSeedAndLane)
{
    const auto dots = DotsTemplate();
    struct Case
    {
        const char* label;
        int32_t kind;
        int32_t lane;
        float startHeight;
        float endHeight;
        bool collider;
    };
    // Scenery lanes and pieces without floor are dressed too; only floor in
    // lanes 0-3 gets a collision box. A wall's dressing runs along its top.
    for (const Case& c :
         {Case{"floor", 1, 2, 0.5f, 1.5f, true}, Case{"scenery lane", 1, 5, 0.0f, 0.0f, false},
          Case{"no floor", 0, 1, 0.0f, 0.0f, false}, Case{"wall", 2, 0, 6.0f, 6.0f, true}})
    {
        LaneRecord record;
        record.kind = c.kind;
        record.startHeight = c.startHeight;
        record.endHeight = c.endHeight;
        LaneTemplate lane = Load(record);
        // A plain pointer: dots keeps the ownership and lives until the end of the test.
        lane.procedural = dots.get();
        SceneryRecordingBuffer sent;
        ProceduralResultObject block(0.0f, 20.0f, 21.0f, 6, 1);
        // The block is where the dressing goes. It is spawned first, the piece adds its images in
        // BuildMesh, and the block's own Build then sends them, so the images can be read only
        // after that.
        block.Spawn(kLaneGeometryScene, sent);
        LaneGeometry piece;
        piece.Build(nullptr, &world, 0, c.lane, 30.0f, 2.0f, 6.0f, 0, &lane, &block, &floor, 77);
        piece.BuildMesh(kLaneGeometryScene, sent);
        block.Build();
        EXPECT_EQ(sent.Count("SpawnVisFXCollisionObjectMessage"), c.collider ? 1 : 0) << c.label;
        const auto images = Images(sent);
        ASSERT_EQ(images.size(), 2u) << c.label;
        const float hs = c.kind == 2 ? 6.0f : c.startHeight;
        const float he = c.kind == 2 ? 6.0f : c.endHeight;
        // Lanes are 2 apart. The floor case, in lane 2, is thus dressed from (2, 4, 0.5) to (6, 4,
        // 1.5); the piece's x of 30 does not appear.
        const float y = 2.0f * static_cast<float>(c.lane);
        // In the piece's own coordinates: the owner's block places it.
        EXPECT_EQ(Vector3(images[0]->transform.m[12], images[0]->transform.m[13],
                          images[0]->transform.m[14]),
                  Vector3(2.0f, y, hs))
            << c.label;
        EXPECT_EQ(Vector3(images[1]->transform.m[12], images[1]->transform.m[13],
                          images[1]->transform.m[14]),
                  Vector3(6.0f, y, he))
            << c.label;
        // X along the piece, Y across the lanes, Z their cross product.
        const Vector3 along = NormalizeVector3(Vector3(4.0f, 0.0f, he - hs));
        // In the floor case the piece rises 1 over a length of 4: along is about (0.970, 0,
        // 0.243), and the Z axis, X cross Y, about (-0.243, 0, 0.970).
        EXPECT_NEAR(images[0]->transform.m[0], along.x, 1e-6f) << c.label;
        EXPECT_NEAR(images[0]->transform.m[2], along.z, 1e-6f) << c.label;
        EXPECT_FLOAT_EQ(images[0]->transform.m[5], 1.0f);
        EXPECT_NEAR(images[0]->transform.m[8], -along.z, 1e-6f) << c.label;
        EXPECT_NEAR(images[0]->transform.m[10], along.x, 1e-6f) << c.label;
        // 77 is the seed given to Build. The image at the start takes the first draw and the one
        // at the end the second, so the order of the draws matters as well as the seed.
        Rng seeded(77);
        EXPECT_FLOAT_EQ(images[0]->color.r, seeded.NextFloat()) << c.label;
        EXPECT_FLOAT_EQ(images[1]->color.r, seeded.NextFloat()) << c.label;
        piece.RemoveMesh(sent);
    }
}

TEST_F(LaneGeometryTest, WithoutATargetOrAProceduralTemplateThereIsNoDressing)
{
    const auto dots = DotsTemplate();
    LaneTemplate dressed = Load({});
    dressed.procedural = dots.get();
    // A template of another kind under the procedural slot is not run.
    LaneTemplate other = Load({});
    // Any template that is not a procedural one will do here, so the lane template points at
    // itself.
    other.procedural = &other;
    // Each case lacks one of the two things dressing needs: the first has a procedural template
    // but no target, the second a target but no procedural template.
    for (const auto& [lane, target] :
         {std::pair<const LaneTemplate*, bool>{&dressed, false}, {&other, true}})
    {
        SceneryRecordingBuffer sent;
        ProceduralResultObject block(0.0f, 20.0f, 21.0f, 6, 1);
        block.Spawn(kLaneGeometryScene, sent);
        LaneGeometry piece;
        piece.Build(nullptr, &world, 0, 1, 0.0f, 0.0f, 4.0f, 0, lane, target ? &block : nullptr,
                    &floor, 1);
        piece.BuildMesh(kLaneGeometryScene, sent);
        block.Build();
        // The block is built with nothing in it and sends no draw buffer. The collision box does
        // not depend on the dressing and is still sent.
        EXPECT_EQ(sent.Count("SpawnDrawBufferMessage"), 0);
        EXPECT_EQ(sent.Count("SpawnVisFXCollisionObjectMessage"), 1);
        piece.RemoveMesh(sent);
    }
}

} // namespace
