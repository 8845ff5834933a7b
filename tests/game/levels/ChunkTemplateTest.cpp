/*
 * Checks how chunk files are turned into templates, above all what is left when a file is of
 * another version, out of range or partly refused. Each test fills records, adds them to a kit as
 * files, loads the kit once and then looks the templates up by their DATA path. Two outcomes have
 * to be told apart: a refused version or record still yields a template that keeps its defaults
 * from that point on, while a count the file cannot hold yields no template at all. Fields late in
 * the file, such as the maximum speed, serve as markers for how far the read went.
 */
#include "game/levels/ChunkTemplate.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/LevelWriters.h"
#include "game/levels/DestinationEvent.h"
#include "game/levels/Trigger.h"
#include "support/LevelTestKit.h"
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace formats;
using fjtest::LevelKit;

std::string Lower(std::string text)
{
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char above 127 may become.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    {
        ++count;
    }
    return count;
}

// A chunk whose tail fields differ from the defaults, so that a test sees
// whether the read got that far.
ChunkFileRecord TailChunk(uint8_t version)
{
    ChunkFileRecord record;
    record.version = version;
    record.width = 6;
    record.maxSpeed = 3.0f;
    record.movingEvent = 77;
    record.resurfaceDelay = 4.0f;
    record.cameraZoom = 1.5f;
    record.cameraHeight = 2.0f;
    // Given in degrees; the template holds radians, so the test expects 1.5708.
    record.firstSamplePhase = 90.0f;
    record.movingKind = 4;
    return record;
}

// Versions 21 to 24 are read, and the ones just outside, 20 and 25, leave the defaults. Version 22
// brings the resurface delay, 23 the moving event and 24 the two camera fields. A row therefore
// also proves that a field missing from its version does not shift the ones that are there.
TEST(ChunkTemplateTest, VersionsGateTheLaterFields)
{
    struct Case
    {
        uint8_t version;
        bool read;
        bool movingEvent;
        bool resurface;
        bool camera;
    };
    const Case cases[] = {
        {20, false, false, false, false}, {21, true, false, false, false},
        {22, true, false, true, false},   {23, true, true, true, false},
        {24, true, true, true, true},     {25, false, false, false, false},
    };
    LevelKit kit;
    for (const Case& c : cases)
    {
        kit.AddChunk("Chunks/V" + std::to_string(c.version) + ".chunk", TailChunk(c.version));
    }
    kit.Load();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.version));
        const std::string path = "DATA:Chunks\\V" + std::to_string(c.version) + ".chunk";
        const ChunkTemplate* chunk = kit.Chunk(path.c_str());
        ASSERT_NE(chunk, nullptr);
        // A template refused by version keeps width 0, not an unset value.
        EXPECT_EQ(chunk->width, c.read ? 6 : 0);
        // The values for a refused file are the template's own defaults: a maximum speed of 1.5
        // and moving kind 1.
        EXPECT_FLOAT_EQ(chunk->maxSpeed, c.read ? 3.0f : 1.5f);
        EXPECT_EQ(chunk->movingKind, c.read ? 4 : 1);
        EXPECT_NEAR(chunk->firstSamplePhase, c.read ? 1.5708f : 0.0f, 1e-4f);
        EXPECT_EQ(chunk->movingEvent, c.movingEvent ? 77u : 0u);
        EXPECT_FLOAT_EQ(chunk->resurfaceDelay, c.resurface ? 4.0f : 0.0f);
        EXPECT_FLOAT_EQ(chunk->cameraZoom, c.camera ? 1.5f : 1.0f);
        EXPECT_FLOAT_EQ(chunk->cameraHeight, c.camera ? 2.0f : 0.0f);
    }
}

TEST(ChunkTemplateTest, CellKeysDecodeToColumnAndLane)
{
    struct Case
    {
        uint32_t key;
        int32_t index;
        // 0 dropped, 1 a walkable-lane cell, 2 an outer cell.
        int32_t where;
        int32_t lane;
    };
    // The low 16 bits are the column and the high ones the lane plus 10, so 8 in the high part
    // means lane -2. Lanes 0 to 3 are walkable, -2, -1, 4 and 5 are outer, and -3 and 6 are
    // dropped. Column 5 is the last one inside a width of 6, so column 6 is dropped as well. The
    // rows in column 2 are dropped for their lane index: a file that is missing, a negative index
    // and one past the list.
    const Case cases[] = {
        {3u + (10u << 16), 0, 1, 0}, {3u + (8u << 16), 0, 2, -2}, {3u + (15u << 16), 0, 2, 5},
        {3u + (16u << 16), 0, 0, 6}, {4u + (13u << 16), 0, 1, 3}, {5u + (10u << 16), 0, 1, 0},
        {6u + (10u << 16), 0, 0, 0}, {2u + (10u << 16), 1, 0, 0}, {2u + (11u << 16), -1, 0, 1},
        {2u + (12u << 16), 7, 0, 2}, {1u + (9u << 16), 0, 2, -1}, {1u + (14u << 16), 0, 2, 4},
        {1u + (7u << 16), 0, 0, -3},
    };
    ChunkFileRecord record;
    record.width = 6;
    // Index 1 names a lane file that does not exist.
    record.lanes = {"DATA:Lanes\\Floor.lane", "DATA:Lanes\\Missing.lane"};
    for (const Case& c : cases)
    {
        record.cells.push_back({c.key, c.index});
    }
    LevelKit kit;
    kit.AddChunk("Chunks/Cells.chunk", record);
    kit.Load();
    const ChunkTemplate* chunk = kit.Chunk("DATA:Chunks\\Cells.chunk");
    ASSERT_NE(chunk, nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(CellKey::Column(c.key), static_cast<int32_t>(c.key & 0xFFFF));
        EXPECT_EQ(CellKey::Lane(c.key), c.lane);
        // Both maps are asked for each key, so a dropped cell must be in neither and a kept one in
        // just one. The keys in the table differ, so no row can hide the result of another.
        EXPECT_EQ(chunk->laneCells.count(c.key), c.where == 1 ? 1u : 0u);
        EXPECT_EQ(chunk->outerLaneCells.count(c.key), c.where == 2 ? 1u : 0u);
    }
}

TEST(ChunkTemplateTest, WidthIsHeldWithinTheColumnsACellKeyCanName)
{
    // Pairs of the width in the file and the width held. A 16-bit column runs from 0 to 65535,
    // which makes 65536 the largest width of use; a negative width becomes 0.
    const int32_t widths[][2] = {{-5, 0}, {0, 0}, {9, 9}, {65536, 65536}, {70000, 65536}};
    LevelKit kit;
    for (const auto& w : widths)
    {
        ChunkFileRecord record;
        record.width = w[0];
        kit.AddChunk("Chunks/W" + std::to_string(w[0]) + ".chunk", record);
    }
    kit.Load();
    for (const auto& w : widths)
    {
        const std::string path = "DATA:Chunks\\W" + std::to_string(w[0]) + ".chunk";
        const ChunkTemplate* chunk = kit.Chunk(path.c_str());
        ASSERT_NE(chunk, nullptr) << w[0];
        EXPECT_EQ(chunk->width, w[1]) << w[0];
    }
}

TEST(ChunkTemplateTest, PlacementsOfAnotherVersionStayZeroedAndReadingGoesOn)
{
    ChunkFileRecord record;
    // In order: version, column offset, chunk path and lane flags. The middle one has version 8,
    // and the third shows that the entry after it is still read from the right place.
    record.placements = {
        {9, 3, "DATA:Chunks\\Boat.chunk", 5}, {8, 0, "", 0}, {9, -2, "DATA:Chunks\\Raft.chunk", 0}};
    record.maxSpeed = 2.5f;
    LevelKit kit;
    kit.AddChunk("Chunks/Placed.chunk", record);
    kit.Load();
    const ChunkTemplate* chunk = kit.Chunk("DATA:Chunks\\Placed.chunk");
    ASSERT_NE(chunk, nullptr);
    ASSERT_EQ(chunk->placements.size(), 3u);
    EXPECT_EQ(chunk->placements[0].columnOffset, 3);
    EXPECT_EQ(chunk->placements[0].laneFlags, 5);
    EXPECT_EQ(chunk->placements[0].chunkId, fjtest::FileIdOfPath("DATA:Chunks\\Boat.chunk"));
    // The refused placement keeps its slot in the list, so the later ones keep their index. Chunk
    // id 0 marks it as naming no chunk.
    EXPECT_EQ(chunk->placements[1].chunkId, 0u);
    EXPECT_EQ(chunk->placements[1].columnOffset, 0);
    EXPECT_EQ(chunk->placements[2].columnOffset, -2);
    // The speed is stored after the placements and differs from the default of 1.5, so it proves
    // that the read went on.
    EXPECT_FLOAT_EQ(chunk->maxSpeed, 2.5f);
}

// A refused event, trigger or node record ends the read of the chunk file
// there: what came before stays, one line names the file.
TEST(ChunkTemplateTest, ARefusedRecordEndsTheReadAndNamesTheFile)
{
    const std::vector<uint8_t> good = CameraBoundEvent(1.0f, 1);
    LevelEventRecord badVersion;
    badVersion.version = 2;
    LevelEventRecord badKind;
    badKind.kind = 3;
    TriggerBody badTrigger;
    badTrigger.version = 2;
    LevelEventRecord refusedTrigger;
    refusedTrigger.kind = LevelEventKind::Trigger;
    refusedTrigger.body = BuildTriggerBody(badTrigger);
    NodeRecord unknownNode = Node(3, {});
    NodeRecord lateNode = Node(NodeKind::Timer, BuildTimerBody(1.0f));
    lateNode.version = 2;
    // A tree nested deeper than any reader goes.
    NodeRecord deep = Node(NodeKind::Timer, BuildTimerBody(1.0f));
    for (int32_t i = 0; i < 80; ++i)
    {
        // Each turn wraps the tree so far in one more node, which makes 81 levels in the end.
        deep = Node(NodeKind::Timer, BuildTimerBody(1.0f), {deep});
    }
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bad;
        // The refused trigger itself is not kept; a trigger whose body is
        // refused is, with no roots.
        size_t kept;
    };
    const Case cases[] = {
        {"Version", BuildLevelEvent(badVersion), 1},
        {"Kind", BuildLevelEvent(badKind), 1},
        {"NodeKind", TriggerEvent(2.0f, {unknownNode}), 2},
        {"NodeVersion",
         TriggerEvent(2.0f, {Node(NodeKind::Timer, BuildTimerBody(1.0f), {lateNode})}), 2},
        {"Deep", TriggerEvent(2.0f, {deep}), 2},
        {"TriggerVersion", BuildLevelEvent(refusedTrigger), 2},
    };
    LevelKit kit;
    for (const Case& c : cases)
    {
        ChunkFileRecord record;
        // The good event after the bad one must never turn up, which is why no case keeps three.
        // The one before it stays in each case.
        record.events = {good, c.bad, good};
        record.maxSpeed = 2.5f;
        kit.AddChunk(std::string("Chunks/Bad") + c.name + ".chunk", record);
    }
    // Must exist before Load, because the refusals are logged while the files are read.
    fjtest::LogCapture log;
    kit.Load();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("DATA:Chunks\\Bad") + c.name + ".chunk";
        const ChunkTemplate* chunk = kit.Chunk(path.c_str());
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(chunk->GetEventTemplates().size(), c.kept);
        // The default, not the 2.5 written above: the fields behind the events are no longer
        // reached.
        EXPECT_FLOAT_EQ(chunk->maxSpeed, 1.5f);
        const std::string text = Lower(log.Text());
        // The prefix "bad" belongs to the searched text, since "kind.chunk" alone would also match
        // the line for the NodeKind file. Both sides are lowered so that the case of the logged
        // path does not matter.
        EXPECT_EQ(CountOf(text, Lower(std::string("bad") + c.name + ".chunk")), 1u) << text;
    }
}

// Each file claims 268435456 entries in one of its lists, far more than its few bytes can hold.
// The count has to be checked against what is left before it is used to size or fill a list.
TEST(ChunkTemplateTest, CountsBeyondTheBytesLeftFailTheFile)
{
    struct Case
    {
        const char* name;
        ChunkFileRecord record;
    };
    std::vector<Case> cases(4);
    cases[0].name = "Lanes";
    cases[0].record.laneCount = 1 << 28;
    cases[1].name = "Cells";
    cases[1].record.cellCount = 1 << 28;
    cases[2].name = "Placements";
    cases[2].record.placementCount = 1 << 28;
    cases[3].name = "Events";
    cases[3].record.eventCount = 1 << 28;
    LevelKit kit;
    for (Case& c : cases)
    {
        c.record.width = 3;
        kit.AddChunk(std::string("Chunks/Count") + c.name + ".chunk", c.record);
    }
    kit.Load();
    for (const Case& c : cases)
    {
        // The loader refuses a file whose reader failed.
        const std::string path = std::string("DATA:Chunks\\Count") + c.name + ".chunk";
        EXPECT_EQ(kit.Chunk(path.c_str()), nullptr) << c.name;
    }
}

TEST(ChunkTemplateTest, PreloadsEndOnPlacementCycles)
{
    // A places B, B places A and itself.
    ChunkFileRecord a;
    a.indicatorPuppet = "DATA:Puppets\\A.puppet";
    a.placements = {{9, 0, "DATA:Chunks\\B.chunk", 0}};
    ChunkFileRecord b;
    b.indicatorPuppet = "DATA:Puppets\\B.puppet";
    b.placements = {{9, 0, "DATA:Chunks\\A.chunk", 0}, {9, 1, "DATA:Chunks\\B.chunk", 0}};
    LevelKit kit;
    kit.AddChunk("Chunks/A.chunk", a);
    kit.AddChunk("Chunks/B.chunk", b);
    kit.Load();
    const ChunkTemplate* chunk = kit.Chunk("DATA:Chunks\\A.chunk");
    ASSERT_NE(chunk, nullptr);
    fjtest::RecordingRenderBuffer buffer;
    // The walk starts at A, reaches B and from there meets both A and B again. It must remember
    // where it has been, or it would never return; the two puppets counted below show that nothing
    // is visited twice.
    chunk->CollectPreloads(ObjectId(3), buffer, &kit.Loader());
    // Each puppet once.
    EXPECT_EQ(buffer.Named("PreloadResourceMessage").size(), 2u);
}

} // namespace
