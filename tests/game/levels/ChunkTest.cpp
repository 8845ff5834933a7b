/*
 * Runs chunks inside a simulated level, as host and as client, and checks how they move, float,
 * carry players, sound and report arrivals. The fixture builds a section with a raft placed on it,
 * loads the files and makes a voyage, from which each test starts its own simulation. On the host
 * a behaviour moves the chunk; a client has none and takes its state from chunk records, whose
 * packed form is tested first. Results are read from the chunk itself or from the commands
 * recorded in the simulation's buffer, which keeps growing over the steps, so some tests compare
 * counts before and after.
 */
#include "game/levels/Chunk.h"

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "core/Rng.h"
#include "formats/BackgroundWriter.h"
#include "formats/EventContainerWriter.h"
#include "formats/LevelWriters.h"
#include "game/levels/Background.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/FloorPlane.h"
#include "game/levels/MovingChunkBehaviour.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/HashedNames.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/Simulation.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using fjtest::LevelKit;
using fjtest::LevelSimulation;
using fjtest::SectionsVoyage;

// Writes a record followed by a 6-bit mark and reads both back. The mark only comes out right if
// Read takes exactly as many bits as Write gave; its alternating bits, 101010, make a slip of a
// single bit visible.
ChunkRecord RoundTrip(const ChunkRecord& sent)
{
    MemoryStream stream(16);
    {
        // The inner scope ends the writer before the bytes are taken from the stream, so whatever
        // it does on closing is done by then.
        BitStreamWriter writer(stream);
        sent.Write(writer);
        writer.WriteUInt(0x2A, 6);
    }
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    ChunkRecord got;
    got.Read(reader);
    EXPECT_EQ(reader.ReadUInt32(6), 0x2Au) << "54 bits a record";
    return got;
}

TEST(ChunkRecordTest, RoundTripsWithinItsRanges)
{
    struct Case
    {
        float tilt;
        float expectTilt;
        float speed;
        float expectSpeed;
        uint8_t arrival;
    };
    // The tilt is held within 0.06 and the speed within 5 either way: 0.2 arrives as 0.06 and -9
    // as -5. The middle rows stay inside and come back as sent.
    const Case cases[] = {{0.0f, 0.0f, 1.5f, 1.5f, 0},
                          {0.03f, 0.03f, -2.0f, -2.0f, 3},
                          {0.2f, 0.06f, 9.0f, 5.0f, 1},
                          {-1.0f, -0.06f, -9.0f, -5.0f, 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tilt);
        ChunkRecord sent;
        sent.position = Vector3(-42.5f, 3.0f, -1.25f);
        sent.tilt = c.tilt;
        sent.speed = c.speed;
        // The flags are derived from the count so that they form different patterns over the four
        // rows; two flags exchanged in the packing would fail at least one row.
        sent.indicatorShown = c.arrival % 2 == 0;
        sent.driving = true;
        sent.moving = c.arrival > 1;
        sent.finished = c.arrival == 3;
        sent.arrivalCount = c.arrival;
        const ChunkRecord got = RoundTrip(sent);
        // Packing rounds the numbers, so they are compared within a small tolerance, while the
        // flags and the count must match exactly.
        EXPECT_NEAR(got.position.x, -42.5f, 0.02f);
        EXPECT_NEAR(got.position.y, 3.0f, 0.03f);
        EXPECT_NEAR(got.position.z, -1.25f, 0.03f);
        EXPECT_NEAR(got.tilt, c.expectTilt, 0.0005f);
        EXPECT_NEAR(got.speed, c.expectSpeed, 0.03f);
        EXPECT_EQ(got.indicatorShown, sent.indicatorShown);
        EXPECT_TRUE(got.driving);
        EXPECT_EQ(got.moving, sent.moving);
        EXPECT_EQ(got.finished, sent.finished);
        EXPECT_EQ(got.arrivalCount, c.arrival);
    }
}

// Holds the kit and the voyage that refers to its templates. Both are members, so they outlive the
// simulation a test creates as a local. A test that needs a second set of files builds a kit of
// its own, because this one is loaded once.
class ChunkTest : public ::testing::Test
{
protected:
    // A section of floor in lane 0 with a raft (floor in lane 2) placed at
    // column 2; the raft fires event 5 on arrival.
    void Load(const ChunkFileRecord& raft, bool water)
    {
        ChunkFileRecord section = fjtest::FloorChunk(16, 0, 0);
        section.placements = {{9, 2, "DATA:Chunks\\Raft.chunk", 0}};
        kit.AddChunk("Chunks/Section.chunk", section);
        kit.AddChunk("Chunks/Raft.chunk", raft);
        BackgroundRecord background;
        background.floorPlaneKind = 1;
        background.waterHeight = -0.5f;
        kit.Add("Backgrounds/Sea.background", BuildBackgroundFile(background));
        DestinationFileRecord destination;
        destination.background = water ? "DATA:Backgrounds\\Sea.background" : "";
        kit.Add("Destinations/Sea.destination", BuildDestinationFile(destination));
        kit.Load();
        voyage = SectionsVoyage(kit, {"DATA:Chunks\\Section.chunk"});
        voyage.SetTemplate(kit.Destination("DATA:Destinations\\Sea.destination"));
    }

    // Four columns of floor whose arrival event starts a sound, so that an arrival can be counted
    // in the buffer. The event number 5 has to be the same in the arrival field and in the
    // container, as it is the only link between them.
    static ChunkFileRecord Raft(uint8_t movingKind)
    {
        ChunkFileRecord raft = fjtest::FloorChunk(4, 2, 2);
        raft.movingKind = movingKind;
        raft.arrivalEvent = 5;
        raft.eventContainer =
            EventContainerWriter(6).Event(5, {SoundAction(0, "event:/raft/arrive", false)}).Build();
        return raft;
    }

    // Counts commands with both "Spawn" and "Cue" in their name, so it takes 2D and 3D cues alike:
    // Spawn3DCueMessage counts, Set2DCueParameterMessage does not.
    static int32_t Cues(const fjtest::RecordingRenderBuffer& buffer)
    {
        int32_t count = 0;
        for (const std::string& name : buffer.Names())
        {
            count +=
                name.find("Spawn") != std::string::npos && name.find("Cue") != std::string::npos
                    ? 1
                    : 0;
        }
        return count;
    }

    LevelKit kit;
    VoyageDescription voyage;
};

TEST_F(ChunkTest, HostChunksFloatAndTiltOnTheWaterPlane)
{
    Load(Raft(3), true);
    LevelSimulation sim(kit, voyage);
    sim.Step(20);
    Destination& level = sim.Level();
    const Background* background = level.GetBuiltBackground();
    ASSERT_NE(background, nullptr);
    const IFloorPlane* plane = background->GetFloorPlane();
    ASSERT_NE(plane, nullptr);
    const Chunk& raft = *level.GetChunk(0);
    const ChunkTemplate& t = raft.GetTemplate();
    // The behaviour's position is the one before floating. The chunk takes x from it unchanged and
    // adds the first sample's wave to z.
    const Vector3 moved = raft.GetBehaviour()->GetPosition();
    const float a =
        plane->GetWaveHeight(moved.x + t.firstSampleX, t.firstSamplePhase) * t.firstSampleAmplitude;
    const float b = plane->GetWaveHeight(moved.x + t.secondSampleX, t.secondSamplePhase) *
                    t.secondSampleAmplitude;
    EXPECT_FLOAT_EQ(raft.GetX(), moved.x);
    EXPECT_FLOAT_EQ(raft.GetPosition().z, moved.z + a);
    // The tilt comes from the difference of the two samples over a run of 6. A difference of 0.06,
    // for instance, gives a tilt of about 0.01.
    EXPECT_NEAR(raft.GetTilt(), std::atan2(a - b, 6.0f), 1e-6f);
    // With equal samples the tilt would be 0 and the pivot check below would pass without any
    // rotation.
    EXPECT_NE(a, b);
    // The frame pivots about the first sample point by sin(tilt).
    const Matrix expected = Matrix44Multiply(
        Matrix44Multiply(Matrix44Multiply(MatrixTranslation(-2.0f, 0.0f, 0.0f),
                                          MatrixRotationY(std::sin(raft.GetTilt()))),
                         MatrixTranslation(2.0f, 0.0f, 0.0f)),
        MatrixTranslationVector(raft.GetPosition()));
    // The matrices above apply from left to right: shift the pivot to the origin, turn, shift
    // back, then move to the chunk's position. A turn about the chunk's own origin would differ in
    // the translation elements.
    for (int32_t i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(raft.GetTransform().m[i], expected.m[i], 1e-5f) << i;
    }
}

TEST_F(ChunkTest, WithoutABackgroundTheChunkFollowsItsBehaviour)
{
    Load(Raft(3), false);
    LevelSimulation sim(kit, voyage);
    sim.Step(20);
    const Chunk& raft = *sim.Level().GetChunk(0);
    // Exact equality, since without a floor plane no wave height is added to what the behaviour
    // says.
    EXPECT_EQ(raft.GetPosition(), raft.GetBehaviour()->GetPosition());
    EXPECT_FLOAT_EQ(raft.GetTilt(), 0.0f);
    EXPECT_GT(raft.GetX(), raft.GetStartX());
    EXPECT_NEAR(raft.GetVelocity().x, 1.5f, 1e-3f);
    EXPECT_TRUE(raft.IsMoving());
    // PingPong never drives its floor.
    EXPECT_FALSE(raft.IsDriving());
}

TEST_F(ChunkTest, ADrivingChunkMarksItsFloorDrivingOnlyWhenItsTemplateLetsIt)
{
    // Two rafts that go once their lever is pulled, one with a driving floor
    // and one without; the floor's driving mark is what carries a player
    // standing on a chunk along with it.
    ChunkFileRecord section = fjtest::FloorChunk(16, 0, 0);
    section.placements = {{9, 2, "DATA:Chunks\\Raft.chunk", 0},
                          {9, 9, "DATA:Chunks\\Barge.chunk", 0}};
    ChunkFileRecord raft = fjtest::FloorChunk(4, 2, 2);
    raft.movingKind = 1;
    // The lever stands at height 4, the level of lane 2, so it is on the raft's own floor. The
    // copy made below carries it too, which gives each chunk its own activator.
    raft.scene = fjtest::EntityScene({{LevelKit::kLever, Vector3(1.0f, 4.0f, 0.0f)}});
    ChunkFileRecord barge = raft;
    // The one difference between the two chunks, so a different floor mark can come from nothing
    // else.
    barge.drivingFloor = 0;
    kit.AddChunk("Chunks/Section.chunk", section);
    kit.AddChunk("Chunks/Raft.chunk", raft);
    kit.AddChunk("Chunks/Barge.chunk", barge);
    kit.Add("Destinations/Sea.destination", BuildDestinationFile(DestinationFileRecord{}));
    kit.Load();
    voyage = SectionsVoyage(kit, {"DATA:Chunks\\Section.chunk"});
    voyage.SetTemplate(kit.Destination("DATA:Destinations\\Sea.destination"));
    LevelSimulation sim(kit, voyage);
    sim.Step(2);
    Destination& level = sim.Level();
    ASSERT_EQ(level.GetChunkCount(), 2);
    // Looks 2 to the right of the chunk's x, which lies on its floor. The x is read anew on each
    // call because the chunk has moved between the two checks.
    auto surface = [&](const Chunk& chunk)
    { return sim->GetLanes().SurfaceTypeAt(2, chunk.GetX() + 2.0f); };
    for (int32_t i = 0; i < 2; ++i)
    {
        const Chunk& chunk = *level.GetChunk(i);
        EXPECT_EQ(surface(chunk), 0) << i; // standing
        Entity* lever = sim->GetEntity(chunk.GetBehaviour()->GetActivator());
        ASSERT_NE(lever, nullptr);
        lever->HandleEvent(EntityEventActivate(1));
    }
    // Stops as soon as both are driving and gives up after 60 steps; a chunk that never starts is
    // then caught by the assertion in the loop below.
    for (int32_t i = 0;
         i < 60 && !(level.GetChunk(0)->IsDriving() && level.GetChunk(1)->IsDriving()); ++i)
    {
        sim.Step();
    }
    for (int32_t i = 0; i < 2; ++i)
    {
        const Chunk& chunk = *level.GetChunk(i);
        SCOPED_TRACE(static_cast<int>(chunk.GetTemplate().drivingFloor));
        ASSERT_TRUE(chunk.IsDriving());
        // Both chunks are driving here, yet only the raft's floor may be marked 1. The barge moves
        // with its floor still marked as standing.
        EXPECT_EQ(surface(chunk), chunk.GetTemplate().drivingFloor ? 1 : 0);
    }
}

// A moving chunk's sound follows it, and its "speed" parameter, the chunk's
// speed over its maximum, is set through the 2D form of the parameter
// command, which the sound manager finds the 3D cue by all the same.
TEST_F(ChunkTest, AMovingChunksSoundFollowsItWithItsSpeedSetThroughTheTwoDParameterCommand)
{
    ChunkFileRecord raft = Raft(3);
    raft.soundCue = "event:/raft/creak";
    raft.soundCueOffset = Vector3(1.0f, 0.0f, 0.5f);
    // A maximum other than 1 makes the division visible: at a speed of 1 the parameter would be
    // 0.5.
    raft.maxSpeed = 2.0f;
    Load(raft, false);
    LevelSimulation sim(kit, voyage);
    sim.Step(30);
    const std::vector<fjtest::RecordedCommand> spawned = sim.buffer.Named("Spawn3DCueMessage");
    ASSERT_EQ(spawned.size(), 1u);
    const ObjectId cue = spawned.front().id;
    const std::vector<fjtest::RecordedCommand> speeds =
        sim.buffer.Named("Set2DCueParameterMessage");
    // Thirty steps have to give at least 29 parameter commands, so the speed is sent continually
    // and not just when the cue starts.
    ASSERT_GE(speeds.size(), 29u);
    for (const fjtest::RecordedCommand& speed : speeds)
    {
        EXPECT_EQ(speed.id, cue);
        EXPECT_EQ(speed.resource, kSoundParamSpeed);
        EXPECT_GE(speed.values[0], 0.0f);
        EXPECT_LE(speed.values[0], 1.0f);
    }
    const Chunk& moving = *sim.Level().GetChunk(0);
    EXPECT_GT(moving.GetSpeed(), 0.0f);
    EXPECT_FLOAT_EQ(speeds.back().values[0], moving.GetSpeed() / 2.0f);
    EXPECT_EQ(sim.buffer.Count("Set3DCueParameterMessage"), 0);
    // Each parameter command is matched by one position update, so the two are sent equally often.
    EXPECT_EQ(sim.buffer.Count("Update3DCueMessage"), static_cast<int>(speeds.size()));
}

TEST_F(ChunkTest, ArrivalsFireOnceAndLateJoinersDoNotReplayThem)
{
    Load(Raft(2), false);
    // The last argument makes this simulation a client. Its chunk has no behaviour, so the records
    // applied by hand below are its source of state.
    LevelSimulation client(kit, voyage, 1);
    Chunk& raft = *client.Level().GetChunk(0);
    ASSERT_EQ(raft.GetBehaviour(), nullptr);
    client.Step();
    const int32_t before = Cues(client.buffer);
    ChunkRecord record;
    record.position = Vector3(raft.GetX(), 0.0f, 0.0f);
    // Joining while the count is 2: nothing to fire.
    record.arrivalCount = 2;
    // The first record only sets the count to compare with. Without that rule a late joiner would
    // hear arrivals that happened before it came.
    raft.ApplyRecord(record);
    client.Step();
    EXPECT_EQ(Cues(client.buffer), before);
    record.arrivalCount = 3;
    raft.ApplyRecord(record);
    client.Step();
    EXPECT_EQ(Cues(client.buffer), before + 1);
    // Four arrivals between two steps wrap back to the same count.
    for (uint8_t count : {0, 1, 2, 3})
    {
        record.arrivalCount = count;
        raft.ApplyRecord(record);
    }
    client.Step();
    EXPECT_EQ(Cues(client.buffer), before + 1);

    // On the host a RightOnce raft counts its own signals.
    LevelKit hostKit;
    ChunkFileRecord section = fjtest::FloorChunk(16, 0, 0);
    section.placements = {{9, 0, "DATA:Chunks\\Ferry.chunk", 0}};
    // The ferry docks at the floor of lane 2 from column 10 on.
    for (int32_t column = 10; column < 16; ++column)
    {
        // The namespace is spelled out because the game has a CellKey of its own, which decodes
        // keys, while this one packs column and lane for the file.
        section.cells.push_back({formats::CellKey(column, 2), 0});
    }
    ChunkFileRecord ferry = Raft(1);
    ferry.allPlayersAboard = 0;
    hostKit.AddChunk("Chunks/Section.chunk", section);
    hostKit.AddChunk("Chunks/Ferry.chunk", ferry);
    hostKit.Load();
    const VoyageDescription hostVoyage = SectionsVoyage(hostKit, {"DATA:Chunks\\Section.chunk"});
    LevelSimulation host(hostKit, hostVoyage);
    Chunk& ferryChunk = *host.Level().GetChunk(0);
    // Puts a player on the ferry, 2 to the right of its x and at the height of its floor in lane
    // 2, before the cues are counted.
    ASSERT_NE(
        host.Spawn(fjtest::SimulationKit::kPlayer, Vector3(ferryChunk.GetX() + 2.0f, 4.0f, 0.0f)),
        nullptr);
    const int32_t hostBefore = Cues(host.buffer);
    // The bound of 1200 steps keeps the test from hanging if the ferry never docks; the check
    // after the loop then fails instead.
    for (int32_t i = 0; i < 1200 && !ferryChunk.IsMovementFinished(); ++i)
    {
        host.Step();
    }
    // One step past the arrival, so that a sound that comes a step late is counted and one that is
    // repeated is noticed.
    host.Step();
    EXPECT_TRUE(ferryChunk.IsMovementFinished());
    EXPECT_EQ(ferryChunk.GetArrivalCount(), 1);
    EXPECT_EQ(Cues(host.buffer), hostBefore + 1);
    EXPECT_FLOAT_EQ(ferryChunk.GetX(), ferryChunk.GetTravelEndX());
}

TEST_F(ChunkTest, TheIndicatorShowsWhileATreasureIsLeft)
{
    ChunkFileRecord shrine = Raft(2);
    shrine.indicatorMode = 1;
    shrine.indicatorPuppet = "DATA:Puppets\\Keyhole.puppet";
    shrine.indicatorOffset = Vector3(1.0f, 2.0f, 3.0f);
    // Replaces the kind given to Raft above, as kind 4 is the sinking one whose floor flag is
    // checked below.
    shrine.movingKind = 4;
    Load(shrine, false);
    LevelSimulation sim(kit, voyage);
    Chunk& chunk = *sim.Level().GetChunk(0);
    // Sinking chunks mark their floor; the placement's flags join in.
    for (const auto& piece : chunk.GetLaneGeometry())
    {
        EXPECT_NE(piece->GetFlags() & Chunk::kSinkingFlag, 0);
    }
    sim.Step();
    EXPECT_FALSE(chunk.IsIndicatorShown());
    Entity* treasure = sim.Spawn(LevelKit::kTreasure, Vector3(0.0f, 0.0f, 0.0f));
    ASSERT_NE(treasure, nullptr);
    // The level holds no other treasure, so this one alone must turn the indicator on.
    sim.Step(2);
    EXPECT_TRUE(chunk.IsIndicatorShown());
    EXPECT_EQ(sim.buffer.Named("SpawnPuppetMessage").size(), 1u);
    dynamic_cast<TreasureInfoExtension*>(treasure->GetExtension(ExtensionType::TreasureInfo))
        ->Collect();
    sim.Step();
    EXPECT_FALSE(chunk.IsIndicatorShown());
    // Hiding removes the puppet that was spawned, and the single spawn above shows that it was not
    // sent again while shown.
    EXPECT_EQ(sim.buffer.Named("RemovePuppetMessage").size(), 1u);
}

TEST_F(ChunkTest, StandPointsNeedAWalkablePieceAndKeepEachWarriorApart)
{
    ChunkFileRecord raft = Raft(2);
    // The wall comes first in the list, so the raft's cells, which name their lane file by index,
    // become pieces nobody can stand on.
    raft.lanes = {"DATA:Lanes\\Wall.lane", "DATA:Lanes\\Floor.lane"};
    Load(raft, false);
    {
        LevelSimulation sim(kit, voyage);
        const Chunk& walls = *sim.Level().GetChunk(0);
        ASSERT_FALSE(walls.GetLaneGeometry().empty());
        // An odd starting value, so the test can tell that a failed call leaves the point
        // untouched.
        Vector3 point(7.0f, 7.0f, 7.0f);
        EXPECT_FALSE(walls.StandPoint(0, point));
        EXPECT_EQ(point, Vector3(7.0f, 7.0f, 7.0f));
        EXPECT_FALSE(walls.HasSegment(-1));
    }
    // Floor on one lane only: every warrior on it, within its pieces, and no
    // two on one spot, however many come.
    LevelKit floorKit;
    // Lays out the same section and raft in a fresh kit, now with the raft's usual floor, since
    // the fixture's kit already holds the walled one.
    ChunkFileRecord section = fjtest::FloorChunk(16, 0, 0);
    section.placements = {{9, 2, "DATA:Chunks\\Raft.chunk", 0}};
    floorKit.AddChunk("Chunks/Section.chunk", section);
    floorKit.AddChunk("Chunks/Raft.chunk", Raft(2));
    floorKit.Load();
    const VoyageDescription floorVoyage = SectionsVoyage(floorKit, {"DATA:Chunks\\Section.chunk"});
    LevelSimulation sim(floorKit, floorVoyage);
    const Chunk& floor = *sim.Level().GetChunk(0);
    std::vector<float> spots;
    // Five warriors on four columns, so at least two must share a column and still stand apart.
    for (int32_t n = 0; n < 5; ++n)
    {
        Vector3 point;
        ASSERT_TRUE(floor.StandPoint(n, point));
        EXPECT_FLOAT_EQ(point.y, 4.0f);
        // The floor spans 8 units, from 1 left of the chunk's x to 7 right of it, which is 2 for
        // each of the four columns.
        EXPECT_GE(point.x, floor.GetX() - 1.0f);
        EXPECT_LE(point.x, floor.GetX() + 7.0f);
        for (float other : spots)
        {
            EXPECT_GT(std::fabs(point.x - other), 0.5f) << "warrior " << n;
        }
        spots.push_back(point.x);
    }
    // The counterpart of the -1 asked above: the segment of one of the chunk's own pieces has to
    // be recognised.
    EXPECT_TRUE(floor.HasSegment(floor.GetLaneGeometry()[0]->GetSegment()));
}

} // namespace
