// The destinations of the sample voyage as the game builds them: each one's
// description drawn from its template, its level laid from its chunks on
// the real simulation, with floor under every start point, the camera's
// bounds and the background's floor plane; and the tutorial and the shore
// played by scripted warriors from their start points to the end-of-level
// node: the tutorial's grunts and the shore's raiders and brute beaten in a
// fight, the crab taken through its phases by scripted hits.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/loc/Localization.h"
#include "game/characters/ComboExtension.h"
#include "game/characters/PhysicsExtension.h"
#include "game/enemies/CrabBossExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/LevelRegistration.h"
#include "game/levels/VoyageDescription.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/Stats.h"
#include "game/simulation/LaneFloor.h"
#include "sample/SampleBossScripts.h"
#include "sample/SampleFraming.h"
#include "sample/SampleLevel.h"
#include "sample/SampleWorld.h"
#include "support/TestClock.h"
#include "tools/data/Models.h"
#include "tools/data/SampleTemplates.h"
#include "tools/data/VoyageData.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

// Held to pick up and carry; let go to set the load down.
constexpr int32_t kButtonGrab = 14;

using SampleLevelsTest = SampleDataTest;

TEST_F(SampleLevelsTest, EveryDestinationLaysItsSectionsWithFloorUnderItsStarts)
{
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        SCOPED_TRACE(entry.path);
        Level level(entry.path.c_str());
        ASSERT_NE(level.destination, nullptr);
        const Destination* built = level.Built();
        ASSERT_NE(built, nullptr);
        // One section from each chunk group, side by side.
        ASSERT_EQ(level.voyage.GetSections().size(), entry.record.groups.size());
        int32_t columns = 0;
        for (const ChunkTemplate* section : level.voyage.GetSections())
        {
            ASSERT_NE(section, nullptr);
            columns += section->width;
        }
        EXPECT_EQ(built->GetTotalColumns(), columns);
        if (entry.record.startsOnLongboat != 0)
        {
            // The warriors come in on the longboat's deck, left of the first
            // section, where the camera is not bounded; the start markers
            // are not placed.
            ASSERT_GE(level.simulation->GetStartChunk(), 0) << "no longboat";
            for (int32_t n = 0; n < 3; ++n)
            {
                const Vector3 at = PlayerStartPosition(*level.simulation, n);
                EXPECT_GT(
                    level.simulation->GetLanes().FloorHeight(Entity::LaneFromPosition(at), at.x),
                    -1.0f)
                    << "no floor under the deck at x " << at.x;
                EXPECT_LT(at.x, -built->GetHalfWidth());
            }
            EXPECT_LT(level.simulation->GetCameraBound(1), -built->GetHalfWidth() - 14.0f);
        }
        else
        {
            // The warriors come in on floor, in the first section, and the
            // camera is bounded at the left: at the level's left end, or
            // further in where the ground goes on past it, but short of
            // where the warriors come in.
            std::vector<Entity*> starts;
            level.simulation->FindEntitiesWithExtension(ExtensionType::Startpoint, starts);
            EXPECT_EQ(starts.size(), 3u);
            const float bound = level.simulation->GetCameraBound(1);
            EXPECT_GE(bound, -built->GetHalfWidth() - 1.0f - 1e-3f);
            for (const Entity* start : starts)
            {
                const Vector3& at = start->GetPosition();
                EXPECT_GT(level.simulation->GetLanes().FloorHeight(start->GetLane(), at.x), -1.0f)
                    << "no floor under the start at x " << at.x;
                EXPECT_LT(at.x,
                          -built->GetHalfWidth() + 2.0f * level.voyage.GetSections()[0]->width);
                EXPECT_LT(bound, at.x);
            }
        }
        // The water lies under the bay, the shore and the fjord, lava under
        // the ruin.
        EXPECT_EQ(built->GetFloorPlaneKind(),
                  entry.record.background == sample::kMeadowBackground ? 0
                  : entry.record.background == sample::kRuinBackground ? 2
                                                                       : 1);
        for (int32_t i = 0; i < 60; ++i)
        {
            level.Step();
        }
        EXPECT_EQ(level.simulation->GetResult(), Simulation::Running);
    }
}

// The tutorial's first minute teaches the controls: as a warrior walks in
// from where it comes in, past the dummy, towards the fight, it is shown,
// once each and in that order, how to walk and jump, how to strike and how
// to block and drink, every one naming its buttons by the escapes its
// player's panel draws as that player's own buttons.
TEST_F(SampleLevelsTest, TheTutorialTeachesTheControlsAsAWarriorWalksIn)
{
    // The game's strings, for the level to show.
    ASSERT_TRUE(Localization::Create(0));
    struct Strings
    {
        ~Strings() { Localization::Destroy(); }
    } strings;
    Level level(sample::kTutorialDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity"});
    ASSERT_FALSE(HasFatalFailure());
    for (int32_t step = 0; step < 12 * kSampleLevelsStepsPerSecond; ++step)
    {
        level.scripts[0].WalkTo(1000.0f);
        level.Step();
    }
    std::vector<std::string> expected;
    for (int32_t prompt = 0; prompt < sample::kTutorialPrompts; ++prompt)
    {
        const GameTemplate* area = SampleData::EntityTemplateOf(sample::TutorialPromptPath(prompt));
        ASSERT_NE(area, nullptr) << sample::TutorialPromptPath(prompt);
        expected.push_back(
            Localization::Instance()->GetString(sample::kTutorialPromptTexts[prompt]));
        EXPECT_NE(expected.back().find("\\b"), std::string::npos)
            << "the prompt names no button: " << expected.back();
    }
    EXPECT_EQ(level.listener.notifications, expected);
}

TEST_F(SampleLevelsTest, TheTutorialsGruntsFallAndItsEndFires)
{
    Level level(sample::kTutorialDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                         "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(level.Play(180), Simulation::Complete);
    EXPECT_GE(level.mostSoldiers, 1u) << "the grunts never came";
    EXPECT_GE(level.listener.kills.size(), 2u);
    EXPECT_TRUE(level.Built()->IsCompleted());
    // The camera kept both warriors in view while they fought.
    EXPECT_GT(level.framingSamples, 10);
    EXPECT_EQ(level.framing, "");
}

// Home ends on its landing at the bay's far right, but only once the whole
// crew stands on it: one warrior who walks as far right as the bay goes,
// with the other a few steps behind, ends nothing; once the second comes
// too, the level is complete (and, with no door chosen, the session goes on
// to the map).
TEST_F(SampleLevelsTest, HomesLandingEndsTheLevelOnceTheWholeCrewStandsOnIt)
{
    Level level(sample::kHomeDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                         "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
    ASSERT_FALSE(HasFatalFailure());
    const auto x = [&](size_t i)
    {
        const Entity* warrior = level.simulation->GetEntity(level.warriors[i]);
        return warrior != nullptr ? warrior->GetPosition().x : -1000.0f;
    };
    const float start = x(0);
    for (int32_t step = 0; step < 20 * kSampleLevelsStepsPerSecond; ++step)
    {
        level.scripts[0].WalkTo(1000.0f);
        level.scripts[1].WalkTo(x(0) - 6.0f);
        level.Step();
        ASSERT_EQ(level.simulation->GetResult(), Simulation::Running) << step;
    }
    const float farthest = x(0);
    EXPECT_GT(farthest, start + 20.0f) << "the first warrior never got far";
    EXPECT_EQ(level.Play(30), Simulation::Complete);
    EXPECT_TRUE(level.Built()->IsCompleted());
    EXPECT_EQ(level.simulation->GetSwitchDestination(), nullptr);
    // The first warrior had stood as far right as the bay goes.
    EXPECT_GE(farthest + 0.5f, x(0));
}

// In every destination, on a wide and a square screen, the camera frames
// three warriors standing at the start points, and three standing as far
// apart as the lanes and the camera's follow rule let them: on the nearest
// and the furthest lane, spread along the level. Where they land at the
// starts, no two stand on one spot: each figure shows clear of the others.
TEST_F(SampleLevelsTest, EveryDestinationFramesThreeWarriorsAtTheStartsAndFarApart)
{
    const std::vector<std::string> fighters = {"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                                               "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                                               "DATA:Entities\\Players\\Rundak01_Shield.Entity"};
    for (const sample::DestinationEntry& entry : sample::Destinations())
    {
        for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
        {
            for (bool apart : {false, true})
            {
                SCOPED_TRACE(entry.path + " at aspect " + std::to_string(aspect) +
                             (apart ? ", far apart" : ", at the starts"));
                Level level(entry.path.c_str(), aspect);
                ASSERT_NE(level.Built(), nullptr);
                level.SpawnWarriors(fighters);
                ASSERT_FALSE(HasFatalFailure());
                if (apart)
                {
                    // The outer two step out to the edges of what the
                    // camera follows, one on the front lane and one on the
                    // back, where there is floor to stand on.
                    const float spread = 3.5f;
                    const float laneYs[] = {0.0f, LaneFloor::kLaneSpacing,
                                            LaneFloor::kLaneSpacing * (LaneFloor::kLaneCount - 1)};
                    for (size_t i = 0; i < level.warriors.size(); ++i)
                    {
                        Entity* warrior = level.simulation->GetEntity(level.warriors[i]);
                        ASSERT_NE(warrior, nullptr);
                        Vector3 at = warrior->GetPosition();
                        at.x += (static_cast<float>(i) - 1.0f) * spread;
                        at.y = laneYs[i];
                        const float floor = level.simulation->GetLanes().FloorHeight(
                            Entity::LaneFromPosition(at), at.x);
                        if (floor > -1.0f)
                        {
                            warrior->SetPosition(Vector3(at.x, at.y, floor + 0.5f));
                        }
                    }
                }
                for (int32_t i = 0; i < 3 * kSampleLevelsStepsPerSecond; ++i)
                {
                    level.Step();
                }
                EXPECT_EQ(level.Framing(nullptr), "");
                if (!apart)
                {
                    // Landed where they came in, each warrior stands clear
                    // of the others on the screen: three figures, not one.
                    EXPECT_EQ(level.Crowding(), "");
                }
            }
        }
    }
}

// The crew sails in to the shore on the longboat. On a wide and a square
// screen, while it sails and once it has moored, the whole boat is in the
// picture, its stern post and the serpent on its prow inside the safe zone,
// wherever on deck the crew stands; and it moors against the landing's first
// floor, its deck over none of the landing's floor (the stage's neither), so
// that no lane of the landing shows inside its hull.
TEST_F(SampleLevelsTest, TheLongboatSailsInWholeInThePictureAndMoorsAgainstTheLanding)
{
    // The posts at either end of the hull, and the serpent's head ahead of
    // the bow, in the boat's own frame (from its first column's middle).
    struct Post
    {
        const char* name;
        Vector3 low;
        Vector3 high;
    };
    const Post posts[] = {
        {"the stern post", Vector3(sample::kLongboatStern - 0.3f, 3.0f, -0.2f),
         Vector3(sample::kLongboatStern + 0.3f, 3.0f, 1.7f)},
        {"the serpent's head", Vector3(sample::kLongboatProw - 0.4f, 3.0f, 1.5f),
         Vector3(sample::kLongboatProw, 3.0f, 2.5f)},
    };
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
    {
        SCOPED_TRACE("aspect " + std::to_string(aspect));
        Level level(sample::kShoreDestination, aspect);
        ASSERT_NE(level.Built(), nullptr);
        level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                             "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                             "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
        ASSERT_FALSE(HasFatalFailure());
        const Destination& destination = *level.Built();
        const int32_t boat = level.simulation->GetStartChunk();
        ASSERT_GE(boat, 0);
        std::string outside;
        for (int32_t step = 0; step < 8 * kSampleLevelsStepsPerSecond; ++step)
        {
            level.Step();
            if (step < kSampleLevelsStepsPerSecond / 2 ||
                step % (kSampleLevelsStepsPerSecond / 2) != 0)
            {
                continue;
            }
            // The chunk's x is its left edge, a column's half before its
            // frame's origin.
            const Vector3 origin(destination.GetChunk(boat)->GetX() + 1.0f, 0.0f, 0.0f);
            for (const Post& post : posts)
            {
                const std::string off = OutsideTheView(
                    ProjectBox(*level.simulation, origin + post.low, origin + post.high), aspect);
                if (!off.empty())
                {
                    outside += "at " + std::to_string(step / kSampleLevelsStepsPerSecond) + " s " +
                               post.name + ":" + off + "\n";
                }
            }
        }
        EXPECT_EQ(outside, "");
        // Moored against the landing: its deck's columns hold no floor of the
        // level, and no other chunk lies under it.
        const Chunk& moored = *destination.GetChunk(boat);
        EXPECT_GT(moored.GetX(), moored.GetStartX() + 2.0f) << "the longboat never sailed";
        const float left = moored.GetX();
        const float right = moored.GetX() + 2.0f * moored.GetHalfWidth();
        for (int32_t i = 0; i < destination.GetChunkCount(); ++i)
        {
            const Chunk* other = destination.GetChunk(i);
            if (i != boat && other != nullptr)
            {
                EXPECT_FALSE(other->GetX() < right - 0.01f &&
                             other->GetX() + 2.0f * other->GetHalfWidth() > left + 0.01f)
                    << "the longboat lies over chunk " << i;
            }
        }
        const float half = destination.GetHalfWidth();
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            for (float x = left + 1.0f; x < right; x += 2.0f)
            {
                EXPECT_FALSE(destination.IsWalkable(
                    lane, static_cast<int32_t>(std::floor((x + half) / 2.0f))))
                    << "the longboat's deck lies over the landing's lane " << lane << " at x " << x;
            }
        }
        // It moored right against it: the landing's floor starts where its
        // deck ends.
        EXPECT_TRUE(destination.IsWalkable(
            1, static_cast<int32_t>(std::floor((right + 1.0f + half) / 2.0f))))
            << "the longboat moored short of the landing";
    }
}

// The fjord's strand as the crew lands on it and once it has walked on
// towards the goats, where its picture is taken, on a wide and a square
// screen: each of the strand's things (the goats, the spear, the fish, the
// shrine and the ram) shows whole or not at all, never cut by the view's
// edge.
TEST_F(SampleLevelsTest, TheFjordsStrandShowsEachOfItsThingsWholeOrNotAtAll)
{
    // What each thing shows about where it stands: a little either side of
    // it along the level and across its lane, and up to its top.
    struct Thing
    {
        const char* path;
        const char* name;
        float halfWidth;
        float height;
    };
    const Thing things[] = {{sample::kGoatPath, "a goat", 0.9f, 1.6f},
                            {sample::kSpearPath, "the spear", 1.2f, 0.4f},
                            {sample::kFishPath, "the fish", 0.6f, 0.5f},
                            {sample::kShrinePath, "the shrine", 1.5f, 3.0f},
                            {sample::kRamPath, "the ram", 1.2f, 1.8f}};
    for (float aspect : {16.0f / 9.0f, 4.0f / 3.0f})
    {
        SCOPED_TRACE("aspect " + std::to_string(aspect));
        Level level(sample::kFjordDestination, aspect);
        ASSERT_NE(level.Built(), nullptr);
        level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                             "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                             "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
        ASSERT_FALSE(HasFatalFailure());
        std::vector<std::string> seen;
        float goatX = 1e9f;
        const auto cut = [&](const std::string& when)
        {
            std::string out;
            std::vector<Entity*> found;
            level.simulation->FindEntitiesInRange(-1000.0f, 1000.0f, found);
            for (const Entity* entity : found)
            {
                for (const Thing& thing : things)
                {
                    if (entity == nullptr ||
                        entity->GetTemplate() != SampleData::EntityTemplateOf(thing.path))
                    {
                        continue;
                    }
                    seen.push_back(thing.name);
                    const Vector3& at = entity->GetPosition();
                    if (thing.path == sample::kGoatPath)
                    {
                        goatX = std::min(goatX, at.x);
                    }
                    const std::string edge = CutByTheView(
                        ProjectBox(*level.simulation, at - Vector3(thing.halfWidth, 0.5f, 0.3f),
                                   at + Vector3(thing.halfWidth, 0.5f, thing.height)),
                        aspect);
                    if (!edge.empty())
                    {
                        out += when + ", " + thing.name + " at x " +
                               std::to_string(static_cast<int>(at.x)) + ":" + edge + "\n";
                    }
                }
            }
            return out;
        };
        for (int32_t step = 0; step < 3 * kSampleLevelsStepsPerSecond; ++step)
        {
            level.Step();
        }
        std::string out = cut("on landing");
        // On towards the nearer goat for two seconds and a half, as the
        // picture's crew goes for it.
        for (int32_t step = 0; step < 5 * kSampleLevelsStepsPerSecond / 2; ++step)
        {
            for (ScriptedWarrior& script : level.scripts)
            {
                script.WalkTo(goatX - 2.0f);
            }
            level.Step();
        }
        out += cut("walked on");
        EXPECT_EQ(out, "");
        for (const char* name : {"a goat", "the spear", "the fish"})
        {
            EXPECT_NE(std::find(seen.begin(), seen.end(), name), seen.end()) << name;
        }
    }
}

TEST_F(SampleLevelsTest, TheShoresRaidAndCrabFallAndItsEndFires)
{
    Level level(sample::kShoreDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnWarriors({"DATA:Entities\\Players\\Rundak01_Axe.Entity",
                         "DATA:Entities\\Players\\Rundak01_Hammer.Entity",
                         "DATA:Entities\\Players\\Rundak01_Shield.Entity"});
    ASSERT_FALSE(HasFatalFailure());
    // The warriors came in on the longboat, which sailed them to the landing.
    const int32_t boat = level.simulation->GetStartChunk();
    ASSERT_GE(boat, 0);
    const float moored = level.Built()->GetChunkCenterX(boat);
    EXPECT_EQ(level.Play(300), Simulation::Complete);
    EXPECT_GT(level.Built()->GetChunkCenterX(boat), moored + 2.0f) << "the longboat never sailed";
    EXPECT_GE(level.mostSoldiers, 1u) << "the raid never came";
    EXPECT_TRUE(level.sawBoss) << "the crab never rose";
    // The arena played its own music until the end.
    EXPECT_TRUE(level.Built()->IsCompleted());
    // The camera kept the crew in view throughout, but for the moment it
    // swung over to the crab as it rose, which it kept in view.
    EXPECT_GT(level.framingSamples, 20);
    EXPECT_GE(level.cinematicSamples, 6) << "no cinematic pan to the rising crab";
    EXPECT_EQ(level.framing, "");
}

// Where in the lane a resting treasure counts: the x range of the floor
// whose lane flags carry bit 0 (low > high when there is none).
void FindHoard(Simulation& simulation, int32_t lane, float& low, float& high)
{
    low = 1000.0f;
    high = -1000.0f;
    for (float x = -100.0f; x <= 100.0f; x += 0.25f)
    {
        int32_t flags = 0;
        if (simulation.GetLanes().IsOnFloor(lane, x, flags) && (flags & 1) != 0)
        {
            low = std::min(low, x);
            high = std::max(high, x);
        }
    }
}

// The home bay's hoard floor, in front of the treasure rack, is where the
// voyage's treasure counts: on the bay's plain ground it lies uncounted; a
// warrior picks it up and carries it there, the floor takes it from the
// warrior, and where it lands it is counted once, can no longer be picked
// up, and a rack spawned afterwards shows it.
TEST_F(SampleLevelsTest, ATreasureCarriedOntoTheHoardFloorIsCounted)
{
    Level level(sample::kHomeDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnSettledAxeWarrior();
    ASSERT_FALSE(HasFatalFailure());
    Entity* warrior = level.simulation->GetEntity(level.warriors[0]);
    ASSERT_NE(warrior, nullptr);
    const int32_t lane = warrior->GetLane();

    // Where in the warrior's lane a resting treasure counts.
    float hoardLow = 0.0f;
    float hoardHigh = 0.0f;
    FindHoard(*level.simulation, lane, hoardLow, hoardHigh);
    ASSERT_LT(hoardLow, hoardHigh) << "no floor of the bay counts treasure in lane " << lane;
    ASSERT_LT(warrior->GetPosition().x + 2.0f, hoardLow) << "the warrior starts on the hoard";

    // The treasure on plain ground beside the warrior stays uncounted.
    uint16_t treasureId = 0;
    Entity* treasure = nullptr;
    const Vector3 beside = warrior->GetPosition() + Vector3(0.6f, 0.0f, 0.5f);
    ASSERT_TRUE(level.simulation->SpawnEntityGet(
        treasureId, SampleData::EntityTemplateOf(sample::TreasurePath()), beside, treasure));
    ASSERT_NE(treasure, nullptr);
    for (int32_t i = 0; i < 120; ++i)
    {
        level.Step();
    }
    auto* info =
        dynamic_cast<TreasureInfoExtension*>(treasure->GetExtension(TreasureInfoExtension::kType));
    auto* grab =
        dynamic_cast<GrabObjectExtension*>(treasure->GetExtension(ExtensionType::GrabObject));
    ASSERT_NE(info, nullptr);
    ASSERT_NE(grab, nullptr);
    ASSERT_NE(BodyOf(*treasure), nullptr);
    EXPECT_TRUE(BodyOf(*treasure)->IsOnGround()) << "the treasure never landed";
    EXPECT_FALSE(info->IsCollected());
    EXPECT_TRUE(level.listener.treasures.empty());

    // Picked up and carried toward the middle of the hoard floor; the
    // hoard floor takes the load from whoever carries it there.
    const float middle = 0.5f * (hoardLow + hoardHigh);
    Hold(*warrior, kButtonGrab);
    bool carried = false;
    float droppedAt = 1000.0f;
    for (int32_t i = 0; i < 10 * kSampleLevelsStepsPerSecond && droppedAt > 999.0f; ++i)
    {
        level.scripts[0].WalkTo(middle);
        level.Step();
        if (grab->GetHolderId() == warrior->GetId())
        {
            carried = true;
            EXPECT_FALSE(info->IsCollected())
                << "counted while carried, at x " << warrior->GetPosition().x;
        }
        else if (carried)
        {
            droppedAt = warrior->GetPosition().x;
        }
    }
    ASSERT_TRUE(carried) << "the warrior never picked the treasure up";
    ASSERT_LT(droppedAt, 999.0f) << "the hoard floor never took the treasure";
    EXPECT_GE(droppedAt, hoardLow - 0.5f) << "dropped before the hoard floor";
    level.scripts[0].WalkTo(warrior->GetPosition().x);
    Release(*warrior, kButtonGrab);

    // It lands on the hoard floor and is counted there, once.
    for (int32_t i = 0; i < 3 * kSampleLevelsStepsPerSecond; ++i)
    {
        level.Step();
    }
    EXPECT_EQ(grab->GetHolderId(), 0);
    EXPECT_GT(treasure->GetPosition().x, hoardLow);
    EXPECT_LT(treasure->GetPosition().x, hoardHigh);
    EXPECT_TRUE(info->IsCollected());
    ASSERT_EQ(level.listener.treasures.size(), 1u);
    EXPECT_EQ(level.listener.treasures[0], treasure->GetTemplate());
    // The rack (spawned as the camera came to it) stands on the hoard.
    std::vector<Entity*> racks;
    level.simulation->FindEntitiesWithExtension(BoatTreasureDisplayExtension::kType, racks);
    ASSERT_EQ(racks.size(), 1u);
    EXPECT_GT(racks[0]->GetPosition().x, hoardLow);
    EXPECT_LT(racks[0]->GetPosition().x, hoardHigh) << "the hoard is not at the rack";
    EXPECT_NE(level.simulation->GetEntity(treasureId), nullptr) << "a counted treasure stays";

    // Nobody picks a counted treasure up again.
    const Vector3 near = treasure->GetPosition() - Vector3(0.6f, 0.0f, 0.0f);
    for (int32_t i = 0; i < 2 * kSampleLevelsStepsPerSecond; ++i)
    {
        level.scripts[0].WalkTo(near.x);
        level.Step();
    }
    Hold(*warrior, kButtonGrab);
    for (int32_t i = 0; i < kSampleLevelsStepsPerSecond; ++i)
    {
        level.Step();
    }
    EXPECT_EQ(grab->GetHolderId(), 0);
    EXPECT_EQ(level.listener.treasures.size(), 1u);

    // A rack spawned from now on shows the counted treasure.
    uint16_t rackId = 0;
    Entity* rack = nullptr;
    ASSERT_TRUE(level.simulation->SpawnEntityGet(
        rackId, SampleData::EntityTemplateOf(sample::TreasureRackPath()),
        racks[0]->GetPosition() + Vector3(-3.0f, 0.0f, 0.5f), rack));
    ASSERT_NE(rack, nullptr);
    level.Step();
    auto* shown = dynamic_cast<BoatTreasureDisplayExtension*>(
        rack->GetExtension(BoatTreasureDisplayExtension::kType));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPuppets().size(), 1u);
}

// The shore ends the voyage, and going home starts a new one, so the
// shore's treasure counts only on the shore: on the landing stage where the
// longboat moors, in the lane where the treasure lies, and nowhere else on
// the landing.
TEST_F(SampleLevelsTest, TheShoresTreasureCountsOnTheLandingStage)
{
    Level level(sample::kShoreDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnSettledAxeWarrior();
    ASSERT_FALSE(HasFatalFailure());
    // The landing's treasure lies in lane 3.
    const int32_t lane = 3;
    float low = 0.0f;
    float high = 0.0f;
    FindHoard(*level.simulation, lane, low, high);
    ASSERT_LT(low, high) << "no floor of the shore counts treasure in lane " << lane;
    const int32_t boat = level.simulation->GetStartChunk();
    ASSERT_GE(boat, 0);
    EXPECT_GT(low, level.Built()->GetChunkCenterX(boat)) << "the stage lies under the boat";

    const auto drop = [&](float x)
    {
        uint16_t id = 0;
        Entity* treasure = nullptr;
        EXPECT_TRUE(level.simulation->SpawnEntityGet(
            id, SampleData::EntityTemplateOf(sample::TreasurePath()),
            Vector3(x, 2.0f * static_cast<float>(lane), 0.5f), treasure));
        return id;
    };
    const uint16_t onStage = drop(0.5f * (low + high));
    const uint16_t onSand = drop(high + 4.0f);
    for (int32_t i = 0; i < 2 * kSampleLevelsStepsPerSecond; ++i)
    {
        level.Step();
    }
    const auto counted = [&](uint16_t id)
    {
        Entity* treasure = level.simulation->GetEntity(id);
        const auto* info = treasure != nullptr
                               ? dynamic_cast<TreasureInfoExtension*>(
                                     treasure->GetExtension(TreasureInfoExtension::kType))
                               : nullptr;
        EXPECT_NE(info, nullptr);
        return info != nullptr && info->IsCollected();
    };
    EXPECT_TRUE(counted(onStage));
    EXPECT_FALSE(counted(onSand));
    ASSERT_EQ(level.listener.treasures.size(), 1u);
    EXPECT_EQ(level.listener.treasures[0], SampleData::EntityTemplateOf(sample::TreasurePath()));
}

// A treasure still uncounted when its destination ends goes on with the
// party, in the hands of the warrior who held it: the host records it when
// home's door sends the party to the shore.
TEST_F(SampleLevelsTest, ATreasureHeldWhenTheDestinationEndsGoesOnWithTheParty)
{
    Level level(sample::kHomeDestination);
    ASSERT_NE(level.Built(), nullptr);
    level.SpawnSettledAxeWarrior();
    ASSERT_FALSE(HasFatalFailure());
    Entity* warrior = level.simulation->GetEntity(level.warriors[0]);
    ASSERT_NE(warrior, nullptr);
    uint16_t treasureId = 0;
    Entity* treasure = nullptr;
    ASSERT_TRUE(level.simulation->SpawnEntityGet(
        treasureId, SampleData::EntityTemplateOf(sample::TreasurePath()),
        warrior->GetPosition() + Vector3(0.6f, 0.0f, 0.5f), treasure));
    for (int32_t i = 0; i < 2 * kSampleLevelsStepsPerSecond; ++i)
    {
        level.Step();
    }
    auto* grab =
        dynamic_cast<GrabObjectExtension*>(treasure->GetExtension(ExtensionType::GrabObject));
    ASSERT_NE(grab, nullptr);
    Hold(*warrior, kButtonGrab);
    for (int32_t i = 0; i < kSampleLevelsStepsPerSecond && grab->GetHolderId() != warrior->GetId();
         ++i)
    {
        level.Step();
    }
    ASSERT_EQ(grab->GetHolderId(), warrior->GetId()) << "the warrior never picked it up";

    const GameTemplate* shore = SampleData::Loader().GetTemplate(
        TemplateType::Destination, SampleData::IdOf(sample::kShoreDestination));
    ASSERT_NE(shore, nullptr);
    level.simulation->SetSwitchDestination(shore);
    level.Step();
    ASSERT_EQ(level.simulation->GetResult(), Simulation::SwitchDestination);
    const std::vector<PersistentObject>& carried = level.simulation->GetPersistentObjects();
    ASSERT_EQ(carried.size(), 1u) << "the treasure stays behind";
    EXPECT_EQ(carried[0].entityTemplate, treasure->GetTemplate());
    EXPECT_EQ(carried[0].grabbedBy, warrior->GetId());
    Release(*warrior, kButtonGrab);
}

} // namespace
