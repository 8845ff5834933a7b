/*
 * Checks a destination built from a voyage's sections: its walk grid and static pieces, its chunks
 * and their travel, start points, camera zoom and the state sent from host to clients. A LevelKit
 * collects chunk files, a voyage names the sections in order, and LevelSimulation builds the
 * level, as the host for peer 0 and as a client otherwise. Positions in the tests rest on one
 * rule: a column is 2 units wide, and column c is centred on 2 * c minus the level's half width.
 * Chunk state travels through WriteState, ReadState and ApplyReadState, in that order, before a
 * step shows its effect.
 */
#include "game/levels/Destination.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/LevelWriters.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/DestinationEvent.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/simulation/LaneGeometry.h"
#include "game/simulation/Simulation.h"
#include "render/Camera.h"
#include "support/LevelTestKit.h"

namespace
{

using namespace formats;
using fjtest::LevelKit;
using fjtest::LevelSimulation;
using fjtest::SectionsVoyage;
using fjtest::SimulationKit;

constexpr const char* kFloorLane = "DATA:Lanes\\Floor.lane";
constexpr const char* kWallLane = "DATA:Lanes\\Wall.lane";

// Cells of the lane template `index` on [first, last] of one lane.
void Cells(ChunkFileRecord& record, int32_t lane, int32_t first, int32_t last, int32_t index)
{
    // Both ends are included, so a range of 0 to 2 fills three columns. The index refers to the
    // record's own list of lanes, which the caller has to fill to match.
    for (int32_t column = first; column <= last; ++column)
    {
        record.cells.push_back({formats::CellKey(column, lane), index});
    }
}

int32_t CountWithExtension(Simulation& simulation, int32_t type)
{
    std::vector<Entity*> found;
    simulation.FindEntitiesWithExtension(type, found);
    return static_cast<int32_t>(found.size());
}

TEST(DestinationTest, WalkGridAndStaticPiecesFollowTheCells)
{
    // Section A: 4 columns of floor in every lane. Section B: 3 columns;
    // lane 0 floor, lane 1 floor but a wall in its middle column, lane -2
    // floor, lanes 2 and 3 empty.
    ChunkFileRecord b;
    b.width = 3;
    b.lanes = {kFloorLane, kWallLane};
    Cells(b, 0, 0, 2, 0);
    Cells(b, 1, 0, 0, 0);
    Cells(b, 1, 1, 1, 1);
    Cells(b, 1, 2, 2, 0);
    Cells(b, -2, 0, 2, 0);
    LevelKit kit;
    kit.AddChunk("Chunks/A.chunk", fjtest::FloorChunk(4));
    kit.AddChunk("Chunks/B.chunk", b);
    kit.Load();
    const VoyageDescription voyage =
        SectionsVoyage(kit, {"DATA:Chunks\\A.chunk", "DATA:Chunks\\B.chunk"});
    LevelSimulation sim(kit, voyage);
    Destination& level = sim.Level();
    EXPECT_EQ(level.GetTotalColumns(), 7);
    // Seven columns of 2 units are 14 across, and half of that is what gets subtracted to centre
    // the level on 0.
    EXPECT_FLOAT_EQ(level.GetHalfWidth(), 7.0f);
    EXPECT_EQ(level.GetSectionColumn(1), 4);
    // Only lanes 0 to 3 are asked about here; the floor in lane -2 shows up among the static
    // pieces below.
    for (int32_t lane = 0; lane < 4; ++lane)
    {
        for (int32_t column = 0; column < 7; ++column)
        {
            // Any cell counts, a wall's too.
            const bool expected = column < 4 || lane <= 1;
            EXPECT_EQ(level.IsWalkable(lane, column), expected) << lane << " " << column;
        }
    }
    // Rows from lane -2 up, left to right: one run per stretch of the same
    // template.
    struct Piece
    {
        int32_t lane;
        int32_t first;
        int32_t last;
    };
    // The seam between the sections doesn't break a run: lane 0 is one piece from column 0 to 6.
    // In lane 1 the wall does break it, which leaves floor on 0 to 4, the wall on 5 and floor
    // again on 6.
    const Piece expected[] = {{-2, 4, 6}, {0, 0, 6}, {1, 0, 4}, {1, 5, 5},
                              {1, 6, 6},  {2, 0, 3}, {3, 0, 3}};
    const auto& pieces = level.GetStaticGeometry();
    ASSERT_EQ(pieces.size(), std::size(expected));
    for (size_t i = 0; i < pieces.size(); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(pieces[i]->GetLane(), expected[i].lane);
        // A piece reaches half a column beyond the centres of its outer columns. The run over
        // columns 0 to 6 therefore goes from 2 * -0.5 - 7 = -8 to 2 * 6.5 - 7 = 6.
        EXPECT_FLOAT_EQ(pieces[i]->GetXStart(), 2.0f * (expected[i].first - 0.5f) - 7.0f);
        EXPECT_FLOAT_EQ(pieces[i]->GetXEnd(), 2.0f * (expected[i].last + 0.5f) - 7.0f);
    }
    EXPECT_NE(pieces[3]->GetTemplate(), pieces[2]->GetTemplate());
}

TEST(DestinationTest, ChunksTravelToTheFirstFloorOnTheirRight)
{
    // A 10-column section with floor only in lane 1, columns 8 and 9; rafts
    // (lane 1 cells in columns 0 and 1) placed at 0, 6 and 7, and a chunk
    // with no walkable cells at 2.
    ChunkFileRecord section;
    section.width = 10;
    section.lanes = {kFloorLane};
    Cells(section, 1, 8, 9, 0);
    // The second number is the column offset. Chunks are numbered in this order, and the missing
    // one comes last, so it leaves no gap to account for.
    section.placements = {{9, 0, "DATA:Chunks\\Raft.chunk", 0},
                          {9, 6, "DATA:Chunks\\Raft.chunk", 0},
                          {9, 7, "DATA:Chunks\\Raft.chunk", 0},
                          {9, 2, "DATA:Chunks\\Bare.chunk", 0},
                          {9, 3, "DATA:Chunks\\Missing.chunk", 0}};
    ChunkFileRecord bare;
    bare.width = 2;
    bare.lanes = {kFloorLane};
    Cells(bare, -1, 0, 1, 0);
    LevelKit kit;
    kit.AddChunk("Chunks/Section.chunk", section);
    kit.AddChunk("Chunks/Raft.chunk", fjtest::FloorChunk(2, 1, 1));
    kit.AddChunk("Chunks/Bare.chunk", bare);
    kit.Load();
    const VoyageDescription voyage = SectionsVoyage(kit, {"DATA:Chunks\\Section.chunk"});
    LevelSimulation sim(kit, voyage);
    Destination& level = sim.Level();
    // The missing chunk gives none.
    ASSERT_EQ(level.GetChunkCount(), 4);
    struct Case
    {
        float start;
        float end;
    };
    // The distance counts from a raft's right cell. For the raft at column 0 that is column 1, 7
    // short of the floor at 8, and it stops one column before reaching it: -10 + 2 * 6 = 2. Placed
    // at 6 its right cell is next to the floor, and placed at 7 it is already on it, so neither
    // moves.
    const Case cases[] = {
        // First floor 7 columns on: end at column 0 + 7 - 1.
        {-10.0f, 2.0f},
        // At distance 1 and 0: the end is the start.
        {2.0f, 2.0f},
        {4.0f, 4.0f},
        // No cells in lanes 0-3: 50 columns.
        {-6.0f, -6.0f + 2.0f * 49.0f},
    };
    for (int32_t i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const Chunk* chunk = level.GetChunk(i);
        ASSERT_NE(chunk, nullptr);
        EXPECT_FLOAT_EQ(chunk->GetStartX(), cases[i].start);
        EXPECT_FLOAT_EQ(chunk->GetTravelEndX(), cases[i].end);
        EXPECT_EQ(chunk->GetIndex(), i);
    }
    // Indices just outside 0 to 3 are valid questions: they give null here and 0 for the centre
    // below.
    EXPECT_EQ(level.GetChunk(-1), nullptr);
    EXPECT_EQ(level.GetChunk(4), nullptr);
    EXPECT_FLOAT_EQ(level.GetChunkCenterX(-1), 0.0f);
    EXPECT_FLOAT_EQ(level.GetChunkCenterX(4), 0.0f);
    // The raft is 2 columns wide, so half its width puts the centre 2 units past its start.
    EXPECT_FLOAT_EQ(level.GetChunkCenterX(0), -10.0f + 2.0f);
    // A chunk keeps its own copy of its placement.
    EXPECT_EQ(level.GetChunk(1)->GetPlacement().columnOffset, 6);
    EXPECT_EQ(level.GetChunk(1)->GetPlacement().chunkId,
              fjtest::FileIdOfPath("DATA:Chunks\\Raft.chunk"));
    // Direct adds count from the given column.
    ChunkPlacement placement;
    placement.chunkId = fjtest::FileIdOfPath("DATA:Chunks\\Raft.chunk");
    placement.columnOffset = 2;
    // The given column and the placement's offset add up: -5 + 2 = -3, which starts the chunk at 2
    // * -3 - 10 = -16, outside the level's own columns. The result is the new chunk's index, or -1
    // when its file is missing.
    EXPECT_EQ(level.AddChunk(-5, placement), 4);
    EXPECT_FLOAT_EQ(level.GetChunk(4)->GetStartX(), 2.0f * -3.0f - 10.0f);
    placement.chunkId = fjtest::FileIdOfPath("DATA:Chunks\\Missing.chunk");
    EXPECT_EQ(level.AddChunk(0, placement), -1);
}

TEST(DestinationTest, StartPointsOnlyInTheFirstSectionAndNotOnTheLongboat)
{
    ChunkFileRecord withStart = fjtest::FloorChunk(4);
    withStart.scene = fjtest::EntityScene({{LevelKit::kStart, Vector3(1.0f, 2.0f, 0.0f)},
                                           {LevelKit::kRock, Vector3(3.0f, 0.0f, 0.0f)}});
    LevelKit kit;
    kit.AddChunk("Chunks/Start.chunk", withStart);
    kit.Load();
    {
        const VoyageDescription voyage =
            SectionsVoyage(kit, {"DATA:Chunks\\Start.chunk", "DATA:Chunks\\Start.chunk"});
        LevelSimulation sim(kit, voyage);
        // The rocks wait in the queue as spawners, 2 units before their x.
        const auto& pending = sim.Level().GetEventQueue().GetPending();
        std::vector<float> spawners;
        for (const auto& event : pending)
        {
            if (dynamic_cast<const PlacedEntitySpawner*>(event.get()) != nullptr)
            {
                spawners.push_back(event->GetX());
            }
        }
        // Two sections of 4 columns have their origins at -8 and 0, so the rock at 3 lies at -5
        // and at 3, and its spawners at -7 and 1. The start points don't appear in this list.
        EXPECT_EQ(spawners, (std::vector<float>{3.0f - 8.0f - 2.0f, 3.0f - 2.0f}));
        sim.Step();
        // Both sections carry a start point, but the second section's is left out, so one remains.
        EXPECT_EQ(CountWithExtension(*sim.simulation, ExtensionType::Startpoint), 1);
    }
    {
        // The last argument asks for a start on the longboat, which drops the section's start
        // point even though this kit has no longboat chunk to offer instead.
        const VoyageDescription voyage =
            SectionsVoyage(kit, {"DATA:Chunks\\Start.chunk"}, 11, true);
        LevelSimulation sim(kit, voyage);
        sim.Step();
        EXPECT_EQ(CountWithExtension(*sim.simulation, ExtensionType::Startpoint), 0);
        // No longboat file: no start chunk to read; players start at the
        // camera.
        EXPECT_EQ(sim->GetStartChunk(), -1);
        EXPECT_EQ(sim.Level().GetChunkCount(), 0);
        EXPECT_EQ(PlayerStartPosition(*sim.simulation, 1),
                  Vector3(sim->GetCameraPosition().x, 0.0f, 0.0f));
    }
}

// A placed entity is spawned by the peer that may: the host for what it owns
// or shares, every peer its own copy of a local one.
TEST(DestinationTest, PlacedEntitiesSpawnWhereThisPeerMaySpawnThem)
{
    LevelKit kit;
    kit.AddChunk("Chunks/Plain.chunk", fjtest::FloorChunk(10));
    kit.Load();
    const VoyageDescription voyage = SectionsVoyage(kit, {"DATA:Chunks\\Plain.chunk"});
    LevelSimulation host(kit, voyage, 0);
    LevelSimulation client(kit, voyage, 1);
    struct Case
    {
        const char* what;
        LevelSimulation* machine;
        const char* entity;
        int32_t spawned;
    };
    const Case cases[] = {
        {"the host, a host-owned entity", &host, SimulationKit::kGrunt, 1},
        {"the host, a shared entity", &host, SimulationKit::kCrate, 1},
        {"a client, a host-owned entity", &client, SimulationKit::kGrunt, 0},
        {"a client, a shared entity", &client, SimulationKit::kCrate, 0},
        {"a client, a local entity", &client, SimulationKit::kLocal, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const EntityTemplate* placed = kit.Entity(c.entity);
        ASSERT_NE(placed, nullptr);
        // Counts by template pointer, so other entities in the same range don't disturb the
        // result.
        auto count = [&]
        {
            std::vector<Entity*> found;
            (*c.machine)->FindEntitiesInRange(-1000.0f, 1000.0f, found);
            int32_t n = 0;
            for (const Entity* entity : found)
            {
                n += entity->GetTemplate() == placed ? 1 : 0;
            }
            return n;
        };
        // The same two simulations serve all the rows, so each row compares counts from before and
        // after and not a total.
        const int32_t before = count();
        PlacedEntitySpawner spawner(Vector3(2.0f, 2.0f, 0.0f), placed);
        // The spawner reports itself finished even on a peer that spawns nothing, so it doesn't
        // linger in a client's queue.
        EXPECT_TRUE(spawner.Update((*c.machine)->GetContext()));
        c.machine->Step();
        EXPECT_EQ(count() - before, c.spawned);
    }
}

TEST(DestinationTest, PlayersStartOnTheLongboatOrAtTheStartPoints)
{
    ChunkFileRecord withStart = fjtest::FloorChunk(4);
    withStart.scene = fjtest::EntityScene({{LevelKit::kStart, Vector3(1.0f, 2.0f, 0.0f)}});
    for (const bool floor : {true, false})
    {
        SCOPED_TRACE(floor);
        ChunkFileRecord boat = fjtest::FloorChunk(3, 1, 2);
        if (!floor)
        {
            // The cells stay in place but now refer to a wall, which gives a boat that has cells
            // and yet no floor to stand on.
            boat.lanes = {kWallLane};
        }
        LevelKit kit;
        kit.AddChunk("Chunks/Start.chunk", withStart);
        kit.AddChunk("Chunks/Lobby_Longboat_start.chunk", boat);
        kit.Load();
        const VoyageDescription voyage =
            SectionsVoyage(kit, {"DATA:Chunks\\Start.chunk"}, 11, true);
        LevelSimulation sim(kit, voyage);
        sim.Step();
        ASSERT_EQ(sim->GetStartChunk(), 0);
        const Chunk& longboat = *sim.Level().GetChunk(0);
        // The boat's first column is -7, to the left of the level: 2 * -7 - 4 = -18.
        EXPECT_FLOAT_EQ(longboat.GetStartX(), 2.0f * -7.0f - 4.0f);
        for (int32_t n = 0; n < 4; ++n)
        {
            const Vector3 at = PlayerStartPosition(*sim.simulation, n);
            if (floor)
            {
                // The boat's three columns are centred 0, 2 and 4 units from its x; half a column
                // more on either side gives the range from -1 to 5. Its floor is in lanes 1 and 2,
                // which lie at heights 2 and 4.
                EXPECT_GE(at.x, longboat.GetX() - 1.0f);
                EXPECT_LE(at.x, longboat.GetX() + 5.0f);
                EXPECT_TRUE(at.y == 2.0f || at.y == 4.0f) << at.y;
            }
            else
            {
                // No walkable floor aboard: the camera, not a division by 0.
                EXPECT_EQ(at, Vector3(sim->GetCameraPosition().x, 0.0f, 0.0f));
            }
        }
    }
    LevelKit kit;
    kit.AddChunk("Chunks/Start.chunk", withStart);
    kit.Load();
    const VoyageDescription voyage = SectionsVoyage(kit, {"DATA:Chunks\\Start.chunk"});
    LevelSimulation sim(kit, voyage);
    sim.Step();
    // One start for a crew of three: each warrior a step along from the
    // one before, where the floor goes on, rather than all on one spot.
    EXPECT_EQ(PlayerStartPosition(*sim.simulation, 0), Vector3(1.0f - 4.0f, 2.0f, 0.0f));
    EXPECT_EQ(PlayerStartPosition(*sim.simulation, 2),
              Vector3(1.0f - 4.0f + 2.0f * kStartSpacing, 2.0f, 0.0f));
    // Past the floor's end the start itself.
    EXPECT_EQ(PlayerStartPosition(*sim.simulation, 5), Vector3(1.0f - 4.0f, 2.0f, 0.0f));
}

TEST(DestinationTest, AtMostFifteenChunkRecordsTravel)
{
    ChunkFileRecord section = fjtest::FloorChunk(40, 0, 0);
    for (int32_t i = 0; i < 17; ++i)
    {
        // Each raft takes two columns, so the last one, at column 32, ends at 33 and still fits
        // the section's 40.
        section.placements.push_back({9, 2 * i, "DATA:Chunks\\Raft.chunk", 0});
    }
    LevelKit kit;
    kit.AddChunk("Chunks/Section.chunk", section);
    kit.AddChunk("Chunks/Raft.chunk", fjtest::FloorChunk(2, 2, 2));
    kit.Load();
    const VoyageDescription voyage = SectionsVoyage(kit, {"DATA:Chunks\\Section.chunk"});
    LevelSimulation host(kit, voyage, 0);
    LevelSimulation client(kit, voyage, 1);
    // All 17 chunks exist in the level; the limit applies only to what is written.
    ASSERT_EQ(host.Level().GetChunkCount(), 17);
    MemoryStream stream(256);
    {
        // The writer's scope ends before the buffer and its length are used.
        BitStreamWriter writer(stream);
        host.Level().WriteState(writer);
        writer.WriteUInt(0x5A, 8);
    }
    // A byte of padding before the count, 4 bits of count, 15 records of 54
    // bits, then the marker.
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    // The largest number that fits 4 bits is 15, so two of the 17 chunks go without a record.
    EXPECT_EQ(reader.ReadUInt32(4), 15u);
    for (int32_t i = 0; i < 15; ++i)
    {
        // Records are skipped by size and not decoded: 15 times 54 is 810 bits, and the marker
        // must come straight after them.
        reader.ReadBits(ChunkRecord::kBits);
    }
    EXPECT_EQ(reader.ReadUInt32(8), 0x5Au);
    MemoryStream again(stream.GetBuffer(), stream.GetLength());
    BitStreamReader clientReader(again);
    // The client has 17 chunks as well but must take exactly the 15 records that were sent, or the
    // marker would be read from the wrong bits.
    client.Level().ReadState(clientReader);
    EXPECT_EQ(clientReader.ReadUInt32(8), 0x5Au);
    EXPECT_FALSE(clientReader.Failed());
}

TEST(DestinationTest, ADescriptionWithoutSectionsIsAnEmptyLevel)
{
    LevelKit kit;
    kit.Load();
    const VoyageDescription voyage = SectionsVoyage(kit, {});
    LevelSimulation sim(kit, voyage);
    sim.Step(3);
    Destination& level = sim.Level();
    EXPECT_EQ(level.GetTotalColumns(), 0);
    EXPECT_FLOAT_EQ(level.GetHalfWidth(), 0.0f);
    EXPECT_TRUE(level.GetStaticGeometry().empty());
    EXPECT_EQ(level.GetChunkCount(), 0);
    EXPECT_FALSE(level.IsLastChunkMoving());
    // Starting from 5 shows that the zeros below were written by the call, which clears its
    // outputs even when it returns false.
    float x = 5.0f;
    float y = 5.0f;
    EXPECT_FALSE(level.GetCameraAnchor(x, y));
    EXPECT_FLOAT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(y, 0.0f);
    // No columns, no progress.
    EXPECT_FLOAT_EQ(sim->GetProgress(), 0.0f);
    EXPECT_FLOAT_EQ(level.GetCameraZoom(), 1.0f);
    std::string text;
    level.GetDebugText(text);
    // The heading is written even when there are no events to list under it.
    EXPECT_EQ(text, "\nDestination Events:\n");
}

TEST(DestinationTest, SectionsSetZoomAndHeightUnderTheCamera)
{
    ChunkFileRecord near = fjtest::FloorChunk(4);
    near.cameraZoom = 1.5f;
    near.cameraHeight = 2.0f;
    ChunkFileRecord far = fjtest::FloorChunk(4);
    far.cameraZoom = 0.7f;
    LevelKit kit;
    kit.AddChunk("Chunks/Near.chunk", near);
    kit.AddChunk("Chunks/Far.chunk", far);
    kit.Load();
    const VoyageDescription voyage =
        SectionsVoyage(kit, {"DATA:Chunks\\Near.chunk", "DATA:Chunks\\Far.chunk"});
    LevelSimulation sim(kit, voyage);
    Destination& level = sim.Level();
    fjtest::RecordingRenderBuffer buffer;
    struct Case
    {
        float target;
        float zoom;
        float height;
    };
    // Sections run from their first column's centre: [-8, 0) and [0, 8).
    const Case cases[] = {{-9.0f, 1.0f, 0.0f}, {-8.0f, 1.5f, 2.0f}, {-0.01f, 1.5f, 2.0f},
                          {0.0f, 0.7f, 0.0f},  {7.9f, 0.7f, 0.0f},  {8.0f, 1.0f, 0.0f}};
    for (const Case& c : cases)
    {
        Camera view;
        view.SetTarget(Vector3(c.target, 0.0f, 0.0f));
        // This call also picks the section under the camera's target, so zoom and height have to
        // be read after it.
        level.UpdateLighting(ObjectId(1), buffer, view);
        EXPECT_FLOAT_EQ(level.GetCameraZoom(), c.zoom) << c.target;
        EXPECT_FLOAT_EQ(level.GetCameraHeight(), c.height) << c.target;
    }
}

// The host's chunk records, and what a client with the same or another
// level makes of them; the block stays in step either way.
TEST(DestinationTest, ClientsFollowTheHostsChunkRecords)
{
    ChunkFileRecord section = fjtest::FloorChunk(10, 0, 0);
    section.placements = {{9, 1, "DATA:Chunks\\Ferry.chunk", 0}};
    ChunkFileRecord ferry = fjtest::FloorChunk(2, 2, 2);
    ferry.movingKind = 3;
    LevelKit kit;
    kit.AddChunk("Chunks/Section.chunk", section);
    kit.AddChunk("Chunks/Ferry.chunk", ferry);
    kit.AddChunk("Chunks/Plain.chunk", fjtest::FloorChunk(10));
    ChunkFileRecord twoFerries = fjtest::FloorChunk(10, 0, 0);
    twoFerries.placements = {{9, 1, "DATA:Chunks\\Ferry.chunk", 0},
                             {9, 5, "DATA:Chunks\\Ferry.chunk", 0}};
    kit.AddChunk("Chunks/TwoFerries.chunk", twoFerries);
    DestinationFileRecord destination;
    destination.startsOnLongboat = 0;
    // A group of one chunk gives the same section whatever the seed draws.
    destination.groups = {{1, {{"DATA:Chunks\\Section.chunk", 1.0f}}}};
    kit.Add("Destinations/Ferry.destination", BuildDestinationFile(destination));
    kit.Load();
    // The host draws the description and sends it; the client builds from
    // what it read.
    VoyageDescription voyage;
    kit.Destination("DATA:Destinations\\Ferry.destination")->BuildDescription(voyage, 99, 4);
    MemoryStream sent(64);
    {
        BitStreamWriter writer(sent);
        voyage.Write(writer);
    }
    MemoryStream received(sent.GetBuffer(), sent.GetLength());
    BitStreamReader voyageReader(received);
    VoyageDescription clientVoyage;
    ASSERT_TRUE(clientVoyage.Read(voyageReader, kit.Loader()));
    ASSERT_EQ(clientVoyage.GetSections(), voyage.GetSections());
    const VoyageDescription other = SectionsVoyage(kit, {"DATA:Chunks\\Plain.chunk"});
    LevelSimulation host(kit, voyage, 0);
    LevelSimulation client(kit, clientVoyage, 1);
    LevelSimulation stranger(kit, other, 2);
    // A level with more chunks than the host's block names is another level
    // too: none of its chunks may take the host's records.
    const VoyageDescription crowded = SectionsVoyage(kit, {"DATA:Chunks\\TwoFerries.chunk"});
    LevelSimulation crowd(kit, crowded, 2);
    ASSERT_EQ(crowd.Level().GetChunkCount(), 2);
    // The host's ferry has a behaviour that moves it. The client's has none, so any movement seen
    // there has to come from the host's records.
    ASSERT_NE(host.Level().GetChunk(0)->GetBehaviour(), nullptr);
    ASSERT_EQ(client.Level().GetChunk(0)->GetBehaviour(), nullptr);
    EXPECT_EQ(client.Level().GetTotalColumns(), host.Level().GetTotalColumns());
    EXPECT_EQ(client.Level().GetStaticGeometry().size(), host.Level().GetStaticGeometry().size());
    host.Step(40);
    const Chunk& hostFerry = *host.Level().GetChunk(0);
    // If the host's ferry hadn't left its start, a client that ignored the records would look the
    // same as one that followed them, so the test stops here in that case.
    ASSERT_TRUE(hostFerry.IsMoving());
    ASSERT_GT(hostFerry.GetX(), hostFerry.GetStartX());

    MemoryStream stream(64);
    {
        BitStreamWriter writer(stream);
        // Three leading bits put the chunk block off a byte boundary, and the marker behind it
        // shows whether a reader stopped at the right bit.
        writer.WriteUInt(5, 3);
        host.Level().WriteState(writer);
        writer.WriteUInt(0xA5, 8);
    }
    // A block cut short is dropped whole: the client's ferry stays put.
    {
        // Three bytes hold 24 bits, but the lead, the count and one record need 3 + 4 + 54 = 61,
        // so the input runs out inside the record.
        MemoryStream in(stream.GetBuffer(), 3);
        BitStreamReader reader(in);
        reader.ReadUInt32(3);
        client.Level().ReadState(reader);
        EXPECT_TRUE(reader.Failed());
        // Applying must have no effect after a failed read; a partly read record would otherwise
        // move the ferry in the next step.
        client.Level().ApplyReadState();
        client.Step();
        EXPECT_EQ(client.Level().GetChunk(0)->GetX(), client.Level().GetChunk(0)->GetStartX());
    }
    for (LevelSimulation* peer : {&client, &stranger, &crowd})
    {
        MemoryStream in(stream.GetBuffer(), stream.GetLength());
        BitStreamReader reader(in);
        EXPECT_EQ(reader.ReadUInt32(3), 5u);
        // Reading and applying are separate: ReadState takes the same number of bits for all three
        // peers, whatever their own chunks are, and only a matching level then makes use of them.
        peer->Level().ReadState(reader);
        EXPECT_EQ(reader.ReadUInt32(8), 0xA5u);
        EXPECT_FALSE(reader.Failed());
        peer->Level().ApplyReadState();
    }
    const Chunk& clientFerry = *client.Level().GetChunk(0);
    const float before = clientFerry.GetX();
    client.Step();
    // Smoothed towards the host's x at rate 5, then there.
    EXPECT_NEAR(clientFerry.GetX(), before + (hostFerry.GetX() - before) * 5.0f / 60.0f, 0.01f);
    // If each step leaves 11/12 of the gap, 120 of them leave about 0.00003 of it, well within the
    // tolerance. The host isn't stepped in the meantime, so the target stays where it was.
    client.Step(120);
    EXPECT_NEAR(clientFerry.GetX(), hostFerry.GetX(), 0.02f);
    // The client's ferry has no behaviour to set this, so the moving flag must have come with the
    // host's record.
    EXPECT_TRUE(clientFerry.IsMoving());
    EXPECT_EQ(stranger.Level().GetChunkCount(), 0);
    crowd.Step(120);
    for (int32_t i = 0; i < 2; ++i)
    {
        // The first ferry here has the same file and column as the host's and could pass for a
        // match. The differing number of chunks rules out the whole block, so neither may leave
        // its start.
        EXPECT_EQ(crowd.Level().GetChunk(i)->GetX(), crowd.Level().GetChunk(i)->GetStartX());
    }
}

} // namespace
