// What a player sees of the sample levels besides the fights: home's wall
// of zones in sight while a player shops, every destination's first view
// and every join of two chunks, framed as the boss fights are
// (SampleBossFramingTest): nothing of the world's end, no void and no end of
// the water along the view's bottom; and every destination's dressing
// standing with what it belongs to, where the camera goes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/characters/VisualTransform.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationEvent.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GlobalSettingsTemplate.h"
#include "game/procedural/SceneElement.h"
#include "game/simulation/LaneFloor.h"
#include "sample/SampleFraming.h"
#include "sample/SampleLevel.h"
#include "sample/SampleWorld.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/SceneryLater.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

using SampleViewsTest = SampleDataTest;

// How much the game stretches a puppet's height for the camera's pitch.
float PuppetStretch()
{
    const GlobalSettingsTemplate* settings = SampleData::Loader().GetGlobalSettings();
    const float pitch = settings != nullptr ? settings->cameraPitch : 1.0f;
    return 1.0f / std::max(std::sin(pitch), kMinViewAngleSine);
}

// At home a player shops at the smith's stall with the crew beside him: on a
// wide and a square screen, whichever player's corner the store's pane
// opens in, the five shields of the wall of zones stay in sight below it.
TEST_F(SampleViewsTest, AStoresPaneLeavesTheZoneWallsShieldsInSight)
{
    for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
    {
        SCOPED_TRACE("aspect " + std::to_string(aspect));
        Level level(sample::kHomeDestination, aspect);
        ASSERT_NE(level.Built(), nullptr);
        level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                             "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                             "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
        ASSERT_FALSE(HasFatalFailure());
        // The smith's counter, and the crew a step or two behind the buyer
        // (once the things about the start have come).
        for (int32_t step = 0; step < kSampleLevelsStepsPerSecond; ++step)
        {
            level.Step();
        }
        const Entity* wall = nullptr;
        std::vector<Entity*> found;
        level.simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
        float smith = 0.0f;
        for (Entity* entity : found)
        {
            if (entity->GetTemplate() == SampleData::EntityTemplateOf(sample::DifficultyWallPath()))
            {
                wall = entity;
            }
            if (entity->GetTemplate() == SampleData::EntityTemplateOf(sample::SmithPath()))
            {
                smith = entity->GetPosition().x;
            }
        }
        ASSERT_NE(wall, nullptr) << "no wall of zones at home";
        for (int32_t step = 0; step < 5 * kSampleLevelsStepsPerSecond; ++step)
        {
            level.scripts[0].WalkTo(smith);
            level.scripts[1].WalkTo(smith - 1.5f);
            level.scripts[2].WalkTo(smith - 2.5f);
            level.Step();
        }
        const float stretch = PuppetStretch();
        const Vector3& at = wall->GetPosition();
        for (int32_t slot = 0; slot < 3; ++slot)
        {
            const ScreenBox pane = PaneInPlayerPanel("PanelStore", slot, aspect);
            for (int32_t shield = 0; shield < sample::kZoneShields; ++shield)
            {
                const float x =
                    at.x + sample::kZoneShieldFirstX + sample::kZoneShieldSpacing * shield;
                const float z = at.z + sample::kZoneShieldHeight * stretch;
                const float half = 0.5f * sample::kZoneShieldSize;
                const ScreenBox box =
                    ProjectBox(*level.simulation, Vector3(x - half, at.y, z - half * stretch),
                               Vector3(x + half, at.y, z + half * stretch));
                EXPECT_FALSE(box.Overlaps(pane))
                    << "shield " << shield + 1 << " " << box.Describe() << " under player "
                    << slot + 1 << "'s store " << pane.Describe();
            }
        }
    }
}

const std::vector<std::string>& Crew()
{
    static const std::vector<std::string> crew = {"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                                  "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                                                  "DATA:Entities\\Players\\Rundak01_Shield.Entity"};
    return crew;
}

// What of a view is wrong, as a boss's fight is framed: the crew outside the
// safe zone or under the HUD (with `crew`), an end of the level's ground at
// the view's sides (those of `sides`, EndsOfTheGround), and the void along
// its bottom (the lanes and their face, or the floor plane, must meet every
// look).
std::string FramingFaults(Level& level, int32_t sides, bool crew = true)
{
    std::string out;
    const std::vector<CoveredBox>& hud = HudInAFight(level.aspect);
    for (size_t i = 0; i < level.warriors.size() && crew; ++i)
    {
        const Entity* warrior = level.simulation->GetEntity(level.warriors[i]);
        if (warrior != nullptr && !warrior->IsDead())
        {
            const std::string outside = OutsideTheView(
                WarriorBox(*level.simulation, warrior->GetPosition()), level.aspect, hud);
            out += outside.empty() ? "" : " warrior " + std::to_string(i) + ":" + outside + ";";
        }
    }
    const std::string ends = EndsOfTheGround(*level.simulation, sides);
    out += ends.empty() ? "" : ends + ";";
    // The lanes from the level's one end to the other, their face deep down.
    const float half = level.Built()->GetHalfWidth();
    std::vector<std::pair<Vector3, Vector3>> floors = {
        {Vector3(-half - 20.0f, -1.0f, -8.0f), Vector3(half + 1.0f, 7.0f, 0.0f)}};
    floors.insert(floors.end(), level.banks.begin(), level.banks.end());
    const std::string bottom = BottomPastTheFloor(*level.simulation, floors);
    out += bottom.empty() ? "" : bottom + ";";
    return out;
}

// Every destination's first view, on a wide and a square screen, as the
// crew lands: the crew in the safe zone and clear of the HUD, the level's
// ground from edge to edge with no end of it at either side (on the
// longboat the boat's stern is where the world begins, at the left), and no
// void along the bottom.
TEST_F(SampleViewsTest, EveryDestinationsFirstViewShowsItsGroundFromEdgeToEdge)
{
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
        {
            SCOPED_TRACE(entry.path + " at aspect " + std::to_string(aspect));
            Level level(entry.path.c_str(), aspect);
            ASSERT_NE(level.Built(), nullptr);
            level.SpawnWarriors(Crew());
            ASSERT_FALSE(HasFatalFailure());
            for (int32_t step = 0; step < 3 * kSampleLevelsStepsPerSecond; ++step)
            {
                level.Step();
            }
            EXPECT_EQ(FramingFaults(level, entry.record.startsOnLongboat != 0 ? 2 : 3), "");
        }
    }
}

// The dressing of every destination (the torches and the vents its scenes
// place) stands with what it belongs to, so that moving a level's things
// and not its dressing, or the dressing and not the things, fails:
//   - each piece stands where the camera goes, between where it stops on
//     the left and on the right: a piece in a run-in or a run-out, the
//     ground laid past those stops to fill the view, is never in a view
//     (the ruin's gate torch and vent stood in the gate's run-in);
//   - on the fjord's strand the torches stand either side of the god's
//     shrine and its light over it (the strand's things moved on 10 m, its
//     torches stayed among the landing crew).
TEST_F(SampleViewsTest, EveryDestinationsDressingStandsWithWhatItBelongsTo)
{
    const EntityTemplate* torch = SampleData::EntityTemplateOf(sample::kTorchPath);
    const EntityTemplate* vent = SampleData::EntityTemplateOf(sample::kVentPath);
    ASSERT_NE(torch, nullptr);
    ASSERT_NE(vent, nullptr);
    // What a chunk's scene places, in the chunk's frame.
    const auto placedIn = [](const ChunkTemplate& chunk)
    {
        SceneSpawnContext context(7);
        context.host = true;
        std::vector<EntityPlacement> placements;
        chunk.CollectEntities(context, placements);
        return placements;
    };
    const auto chunkOf = [](const std::string& path)
    {
        return static_cast<const ChunkTemplate*>(
            SampleData::Loader().GetTemplate(TemplateType::Chunk, SampleData::IdOf(path)));
    };
    int32_t pieces = 0;
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        SCOPED_TRACE(entry.path);
        Level probe(entry.path.c_str());
        ASSERT_NE(probe.Built(), nullptr);
        const float half = probe.Built()->GetHalfWidth();
        // Each section, and each chunk placed in one, with where it starts.
        std::vector<std::pair<const ChunkTemplate*, float>> chunks;
        int32_t g = 0;
        for (const ChunkTemplate* section : probe.voyage.GetSections())
        {
            ASSERT_NE(section, nullptr);
            const float origin = LaneFloor::kLaneSpacing * static_cast<float>(g) - half;
            chunks.emplace_back(section, origin);
            for (const ChunkPlacement& placement : section->placements)
            {
                const auto* placed = static_cast<const ChunkTemplate*>(
                    SampleData::Loader().GetTemplate(TemplateType::Chunk, placement.chunkId));
                if (placed != nullptr)
                {
                    chunks.emplace_back(placed,
                                        origin + LaneFloor::kLaneSpacing *
                                                     static_cast<float>(placement.columnOffset));
                }
            }
            g += section->width;
        }
        // Where the camera stops, at its furthest either way; where none
        // stops it, the ground's ends.
        std::vector<FloorRange> ranges;
        probe.simulation->GetLanes().CollectRanges(ranges, -1e5f, 1e5f);
        ASSERT_FALSE(ranges.empty());
        float leftStop = ranges.front().start;
        float rightStop = ranges.front().end;
        for (const FloorRange& range : ranges)
        {
            leftStop = std::min(leftStop, range.start);
            rightStop = std::max(rightStop, range.end);
        }
        bool left = false;
        bool right = false;
        std::vector<Vector3> dressing;
        for (const auto& [chunk, origin] : chunks)
        {
            for (const auto& event : chunk->GetEventTemplates())
            {
                const auto* bound = dynamic_cast<const CameraBoundTemplate*>(event.get());
                if (bound == nullptr)
                {
                    continue;
                }
                const float x = origin + bound->xOffset;
                if (bound->side == 1)
                {
                    leftStop = left ? std::min(leftStop, x) : x;
                    left = true;
                }
                else if (bound->side == 2)
                {
                    rightStop = right ? std::max(rightStop, x) : x;
                    right = true;
                }
            }
            for (const EntityPlacement& placement : placedIn(*chunk))
            {
                if (placement.entityTemplate == torch || placement.entityTemplate == vent)
                {
                    dressing.push_back(placement.position + Vector3(origin, 0.0f, 0.0f));
                }
            }
        }
        for (const Vector3& piece : dressing)
        {
            ++pieces;
            EXPECT_GE(piece.x, leftStop)
                << "a piece of dressing at x " << piece.x << " stands left of where the camera "
                << "stops, at x " << leftStop;
            EXPECT_LE(piece.x, rightStop)
                << "a piece of dressing at x " << piece.x << " stands right of where the camera "
                << "stops, at x " << rightStop;
        }
    }
    EXPECT_GT(pieces, 0) << "no dressing found";

    // Dressing beside one of a chunk's things: each piece (a scene light
    // where no piece is named) within `within` metres along of it, and with
    // `eitherSide`, one on each side of it.
    struct Beside
    {
        const char* chunk;
        const char* piece;
        const char* thing;
        float within;
        bool eitherSide;
    };
    const Beside besides[] = {
        {sample::kFjordStrandChunk, sample::kTorchPath, sample::kShrinePath,
         sample::kTorchBesideShrine + 0.5f, true},
        {sample::kFjordStrandChunk, nullptr, sample::kShrinePath, 1.0f, false},
    };
    for (const Beside& beside : besides)
    {
        SCOPED_TRACE(std::string(beside.piece != nullptr ? beside.piece : "a light") + " beside " +
                     beside.thing + " in " + beside.chunk);
        const ChunkTemplate* chunk = chunkOf(beside.chunk);
        ASSERT_NE(chunk, nullptr);
        std::vector<float> things;
        std::vector<float> placed;
        for (const EntityPlacement& placement : placedIn(*chunk))
        {
            if (placement.entityTemplate == SampleData::EntityTemplateOf(beside.thing))
            {
                things.push_back(placement.position.x);
            }
            if (beside.piece != nullptr &&
                placement.entityTemplate == SampleData::EntityTemplateOf(beside.piece))
            {
                placed.push_back(placement.position.x);
            }
        }
        if (beside.piece == nullptr && chunk->scene.GetRoot() != nullptr)
        {
            std::vector<const SceneElement*> open = {chunk->scene.GetRoot()};
            while (!open.empty())
            {
                const SceneElement* element = open.back();
                open.pop_back();
                if (element->GetKind() == SceneElementType::Light)
                {
                    placed.push_back(element->GetLocalTransform().m[12]);
                }
                for (const auto& child : element->GetChildren())
                {
                    open.push_back(child.get());
                }
            }
        }
        ASSERT_EQ(things.size(), 1u);
        ASSERT_FALSE(placed.empty());
        const float at = things.front();
        for (const float x : placed)
        {
            EXPECT_LE(std::fabs(x - at), beside.within)
                << "at x " << x << ", the thing at x " << at;
        }
        if (beside.eitherSide)
        {
            EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [&](float x) { return x < at; }))
                << "none left of the thing at x " << at;
            EXPECT_TRUE(std::any_of(placed.begin(), placed.end(), [&](float x) { return x > at; }))
                << "none right of the thing at x " << at;
        }
    }
}

// Every join of a destination's ground, where one section meets the next
// and where a placed chunk that stands still (home's hoard floor, the
// shore's landing stage) meets its host: each lane goes on with the same
// lane, so that its look and its edges run on; its floor with no step; and
// with the crew standing about the join, the view is framed as a fight's.
TEST_F(SampleViewsTest, EveryJoinOfTheGroundRunsOnWithoutASeam)
{
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        SCOPED_TRACE(entry.path);
        Level probe(entry.path.c_str());
        ASSERT_NE(probe.Built(), nullptr);
        const float half = probe.Built()->GetHalfWidth();
        // Each join: where it lies along the level, and the two lane
        // templates that meet there, lane by lane.
        struct Join
        {
            float x;
            std::string what;
            std::vector<std::pair<const LaneTemplate*, const LaneTemplate*>> lanes;
        };
        std::vector<Join> joins;
        const auto cell = [](const ChunkTemplate& chunk, int32_t column, int32_t lane)
        {
            const auto found = chunk.laneCells.find(CellKey::Make(column, lane));
            return found != chunk.laneCells.end() ? found->second : nullptr;
        };
        int32_t g = 0;
        const ChunkTemplate* before = nullptr;
        for (const ChunkTemplate* section : probe.voyage.GetSections())
        {
            ASSERT_NE(section, nullptr);
            const float origin = LaneFloor::kLaneSpacing * static_cast<float>(g) - half;
            if (before != nullptr)
            {
                Join join{origin - 1.0f, "the sections' join at column " + std::to_string(g), {}};
                for (int32_t lane = 0; lane < LaneFloor::kLaneCount; ++lane)
                {
                    join.lanes.push_back(
                        {cell(*before, before->width - 1, lane), cell(*section, 0, lane)});
                }
                joins.push_back(join);
            }
            for (const ChunkPlacement& placement : section->placements)
            {
                const auto* placed = static_cast<const ChunkTemplate*>(
                    SampleData::Loader().GetTemplate(TemplateType::Chunk, placement.chunkId));
                if (placed == nullptr || placed->movingKind != MovingKind::NotMoving)
                {
                    continue;
                }
                const int32_t at = placement.columnOffset;
                for (const bool left : {true, false})
                {
                    const int32_t outside = left ? at - 1 : at + placed->width;
                    const int32_t inside = left ? 0 : placed->width - 1;
                    if (outside < 0 || outside >= section->width)
                    {
                        continue;
                    }
                    Join join{origin +
                                  LaneFloor::kLaneSpacing *
                                      static_cast<float>(left ? at : at + placed->width) -
                                  1.0f,
                              "a placed chunk's " + std::string(left ? "left" : "right") +
                                  " end at column " +
                                  std::to_string(g + (left ? at : at + placed->width)),
                              {}};
                    for (int32_t lane = 0; lane < LaneFloor::kLaneCount; ++lane)
                    {
                        const LaneTemplate* host = cell(*section, outside, lane);
                        const LaneTemplate* own = cell(*placed, inside, lane);
                        join.lanes.push_back(left ? std::make_pair(host, own)
                                                  : std::make_pair(own, host));
                    }
                    joins.push_back(join);
                }
            }
            before = section;
            g += section->width;
        }
        for (const Join& join : joins)
        {
            SCOPED_TRACE(join.what);
            for (size_t lane = 0; lane < join.lanes.size(); ++lane)
            {
                EXPECT_EQ(join.lanes[lane].first, join.lanes[lane].second)
                    << "lane " << lane << " changes its look at x " << join.x;
            }
            for (const float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
            {
                SCOPED_TRACE("aspect " + std::to_string(aspect));
                Level level(entry.path.c_str(), aspect);
                level.SpawnWarriors(Crew());
                ASSERT_FALSE(HasFatalFailure());
                const float lanes[] = {0.0f, 2.0f, 6.0f};
                for (size_t i = 0; i < level.warriors.size(); ++i)
                {
                    Entity* warrior = level.simulation->GetEntity(level.warriors[i]);
                    ASSERT_NE(warrior, nullptr);
                    warrior->SetPosition(
                        Vector3(join.x - 1.5f + 1.5f * static_cast<float>(i), lanes[i], 0.5f));
                }
                for (int32_t step = 0; step < 4 * kSampleLevelsStepsPerSecond; ++step)
                {
                    level.Step();
                }
                for (int32_t lane = 0; lane < LaneFloor::kLaneCount; ++lane)
                {
                    const float left =
                        level.simulation->GetLanes().FloorHeight(lane, join.x - 0.2f);
                    const float right =
                        level.simulation->GetLanes().FloorHeight(lane, join.x + 0.2f);
                    EXPECT_NEAR(left, right, 0.05f)
                        << "a step in lane " << lane << " at x " << join.x;
                }
                // Where the camera follows the crew there (no lock holds it
                // elsewhere), the view about the join.
                if (std::fabs(level.simulation->GetCameraPosition().x - join.x) < 4.0f)
                {
                    EXPECT_EQ(FramingFaults(level, 3, false), "") << "about x " << join.x;
                }
            }
        }
    }
}

} // namespace
