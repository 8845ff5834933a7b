// The README's pictures, taken on the OpenGL backend (SDL's offscreen driver,
// Mesa's software renderer), and the shortcut that makes taking them
// affordable: a picture run draws only the frames just before each capture.
#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include "CaptureLookahead.h"
#include "LevelLooks.h"
#include "PlayDriver.h"
#include "RuinTour.h"
#include "TourScripts.h"
#include "animation/physics/PhysicsPuppet.h"
#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "game/characters/InventoryExtension.h"
#include "game/characters/PhysicsPuppetRagdoll.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/SentinelBossExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "game/levels/Chunk.h"
#include "game/levels/ChunkTemplate.h"
#include "game/levels/Destination.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/ResourcePools.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/LaneFloor.h"
#include "game/simulation/Simulation.h"
#include "render/RenderInterface.h"
#include "render/commands/SystemModules.h"
#include "session/ingame/InGameState.h"
#include "session/ingame/VoyageEndState.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"
#include "support/TempDir.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

namespace fs = std::filesystem;

std::string ReadBytes(const fs::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The tutorial with its pictures; the fight is pictured once the grunts
// have come in and the crew has met them, rather than as they come: the
// crew goes for the grunts, apart, until a blow lands and its grunt flashes
// white (the sync "struck": AFoeFlashes). Then the crew picks up the coins
// the first grunt spilled as it fights the second ("steer loot"), so that
// the voyage's end has coins to count: a level that ends with its last foe
// leaves the coins that foe spills lying.
std::string TheTutorialWithItsPictures()
{
    std::string tutorial = e2e::kThreePlayersThroughTheTutorialMarked;
    const std::string asTheyCome = "@wait 2.5\n@capture fight\n";
    const size_t at = tutorial.find(asTheyCome);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
    {
        tutorial.replace(at, asTheyCome.size(),
                         "wait 2.5\npad 1 press X 2\npad 2 press X 2\npress J 2\n"
                         "pad 1 press X 2\npad 2 press X 2\npress J 2\n"
                         "steer apart until sync struck\ncapture fight\n"
                         "steer loot until state VoyageStart\n");
    }
    return e2e::WithPictures(tutorial, true);
}

// At the nearest foe as a crew fights it, apart rather than all three on
// one spot: the first warrior strikes it from its left, the second from its
// right (going round it by the lane beside while on its other side), the
// third from the lane beside it. A foe without a lane (the crab, over all
// of them) leaves each warrior in their own.
bool AimApart(App& game, const e2e::PlayerSample& player, e2e::SteerAim& aim)
{
    if (!e2e::AimAtTheNearestFoe(game, player, aim))
    {
        return false;
    }
    if (aim.lane < 0)
    {
        return true;
    }
    const float foe = aim.x;
    constexpr int32_t kLastLane = 3;
    const int32_t beside = aim.lane < kLastLane ? aim.lane + 1 : aim.lane - 1;
    const int32_t slot = std::clamp(player.slot, 0, 2);
    if (slot == 2)
    {
        aim.lane = beside;
        aim.reach = 1.2f;
        return true;
    }
    const float side = slot == 0 ? -1.0f : 1.0f;
    if ((player.x - foe) * side < 0.5f)
    {
        aim.lane = beside;
        aim.x = foe + side * 1.2f;
        aim.reach = 0.3f;
        aim.strike = false;
        return true;
    }
    aim.reach = 1.0f;
    return true;
}

// The coin lying nearest, while any does; else at the nearest foe, apart.
bool AimForLoot(App& game, const e2e::PlayerSample& player, e2e::SteerAim& aim)
{
    if (e2e::AimAtTheNamed(game, "COIN_SMALL.ENTITY", player, aim))
    {
        aim.reach = 0.2f;
        return true;
    }
    return AimApart(game, player, aim);
}

// The crew's aims in a fight that the picture tours share: "foe" the
// nearest foe, "apart" the nearest foe with the crew apart (AimApart),
// "loot" the coins lying about, then the foes.
bool AimInAFight(App& game, const std::string& target, const e2e::PlayerSample& player,
                 e2e::SteerAim& aim)
{
    if (target == "foe")
    {
        return e2e::AimAtTheNearestFoe(game, player, aim);
    }
    if (target == "apart")
    {
        return AimApart(game, player, aim);
    }
    return target == "loot" && AimForLoot(game, player, aim);
}

// The flash of a blow over an entity's colours (its alpha: how much of
// them it covers).
const Color& FlashOf(const Entity& entity)
{
    return const_cast<Entity&>(entity).GetEventPlayer().GetMixers().GetColorFade().GetFade();
}

// Whether a living foe of the level shows the white flash of a blow.
bool AFoeFlashes(App* game)
{
    Simulation* level = game != nullptr ? e2e::LevelOf(*game) : nullptr;
    if (level == nullptr)
    {
        return false;
    }
    const std::vector<uint16_t> crew = level->GetPlayerEntityIds();
    for (const Entity* entity : level->GetEntityManager().GetEntities())
    {
        if (entity->IsDead() || std::find(crew.begin(), crew.end(), entity->GetId()) != crew.end())
        {
            continue;
        }
        const Color& flash = FlashOf(*entity);
        if (flash.a > 0.3f && std::min({flash.r, flash.g, flash.b}) > 0.95f)
        {
            return true;
        }
    }
    return false;
}

// The tutorial up to its fight picture; the window is then closed.
std::string ThroughTheTutorialsPictures()
{
    const std::string tutorial = TheTutorialWithItsPictures();
    const std::string last = "capture fight\n";
    return tutorial.substr(0, tutorial.find(last) + last.size()) + "close\n";
}

// Plays `script` on OpenGL with its pictures saved in `folder`. (The window
// keeps the program's size: under SDL's offscreen driver the drawing
// surface does not follow a window made smaller.)
e2e::PlayReport PlayWithPictures(const std::string& script, const std::string& folder,
                                 int32_t drawnBeforeCapture,
                                 std::function<bool(const std::string&)> sync = {},
                                 App** seen = nullptr)
{
    e2e::PlayDriver driver;
    // Undrawn frames take a millisecond or so, and the waits count frames
    // while the archive loads in real time beside them: a wait that gives
    // up after 90 s of game time could give up after a few real seconds.
    driver.timeoutSeconds = 1800.0;
    driver.captureFolder = folder;
    driver.drawnBeforeCapture = drawnBeforeCapture;
    driver.sync = std::move(sync);
    driver.steer = AimInAFight;
    if (seen != nullptr)
    {
        driver.onFrame = [seen](App& game, const e2e::PlayReport&) { *seen = &game; };
    }
    std::string error;
    EXPECT_TRUE(driver.Load(script, error)) << error;
    return driver.Run({"-gpu", "gl", "-loglevel", "1"});
}

// Drawing only the last frames before each capture must not change what a
// capture shows: the title, the character select (puppets whose animation
// runs from their spawn) and a level (a scene with lighting, grading and
// post effects) come out the same to the byte as when the run draws three
// times as long before each. (Drawing every frame of the tour on the
// software renderer takes the better part of an hour, so the run that draws
// longer stands in for it.)
TEST(PicturesTest, DrawingOnlyTheFramesBeforeEachCaptureSavesTheSamePictures)
{
    fjtest::TempDir longer;
    fjtest::TempDir few;
    const std::string script = ThroughTheTutorialsPictures();
    // Each run in a process of its own, forked before either starts: the
    // program keeps some state for the whole process, and a second game in
    // one process need not draw a level to the same bytes as a first, drawn
    // or not.
    const auto run = [&](const std::string& folder, int32_t drawnBeforeCapture)
    {
        EXPECT_EXIT(
            {
                const e2e::PlayReport report = PlayWithPictures(script, folder, drawnBeforeCapture);
                if (!report.failure.empty())
                {
                    std::fprintf(stderr, "%s\n", report.Summary().c_str());
                }
                std::_Exit(report.failure.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    };
    run(longer.Path(), 3 * e2e::kDrawnBeforeCapture);
    run(few.Path(), e2e::kDrawnBeforeCapture);
    for (const char* name : {"title.png", "character-select.png", "fight.png"})
    {
        const std::string drawnLonger = ReadBytes(fs::path(longer.Path()) / name);
        // An undrawn window (one colour) packs into a few kilobytes.
        EXPECT_GT(drawnLonger.size(), 20000u) << name;
        EXPECT_TRUE(drawnLonger == ReadBytes(fs::path(few.Path()) / name)) << name;
    }
}

// A window asked for at another size is made at it, and the pictures take
// it: a 4:3 window saves 960 by 720 pictures of the title. (In a process of
// its own, as the pictures' runs above: the driver of the software renderer
// keeps what it loaded until the process ends.)
TEST(PicturesTest, APictureTakesTheSizeOfTheWindowAskedFor)
{
    fjtest::TempDir folder;
    EXPECT_EXIT(
        {
            e2e::PlayDriver driver;
            driver.timeoutSeconds = 1800.0;
            driver.captureFolder = folder.Path();
            driver.drawnBeforeCapture = e2e::kDrawnBeforeCapture;
            driver.windowWidth = 960;
            driver.windowHeight = 720;
            std::string error;
            const bool read =
                driver.Load("wait state MainMenu\nwait 2\ncapture title\nclose\n", error);
            const e2e::PlayReport report = driver.Run({"-gpu", "gl"});
            if (!read || !report.failure.empty())
            {
                std::fprintf(stderr, "%s %s\n", error.c_str(), report.Summary().c_str());
            }
            std::_Exit(read && report.failure.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
    const std::string png = ReadBytes(fs::path(folder.Path()) / "title.png");
    ASSERT_GE(png.size(), 24u);
    const auto word = [&png](size_t at)
    {
        return (static_cast<uint32_t>(static_cast<uint8_t>(png[at])) << 24) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 1])) << 16) |
               (static_cast<uint32_t>(static_cast<uint8_t>(png[at + 2])) << 8) |
               static_cast<uint32_t>(static_cast<uint8_t>(png[at + 3]));
    };
    // The header chunk's width and height, big-endian after the signature.
    EXPECT_EQ(word(16), 960u);
    EXPECT_EQ(word(20), 720u);
}

OnlineState* Online(App* game)
{
    FrontEnd* frontEnd = game != nullptr ? game->GetFrontEnd() : nullptr;
    return frontEnd != nullptr
               ? dynamic_cast<OnlineState*>(frontEnd->GetState(Fjellbrand::StateId::Online))
               : nullptr;
}

// What the voyage end showed once it had counted up every player's rewards:
// each player's coins as its panel shows them beside what that player
// gathered this voyage (-1 for a slot without a panel or a fighter).
struct CountedResults
{
    bool seen = false;
    std::array<int32_t, VoyageEndState::kSlots> shown{-1, -1, -1};
    std::array<int32_t, VoyageEndState::kSlots> gathered{-1, -1, -1};
};

// Whether the voyage end has counted up every player's rewards and waits
// for them to confirm (its last phase); `counted` then holds what it shows.
bool TheResultsWait(App* game, CountedResults& counted)
{
    OnlineState* online = Online(game);
    auto* end =
        online != nullptr ? dynamic_cast<VoyageEndState*>(online->GetCurrentSubState()) : nullptr;
    constexpr int32_t kConfirm = 12;
    if (end == nullptr || end->GetPhase() != kConfirm)
    {
        return false;
    }
    const PlayerSlots& slots = online->GetPlayerSlots();
    for (uint32_t slot = 0; slot < VoyageEndState::kSlots; ++slot)
    {
        const VoyageEndState::PlayerPanelRecord& panel = end->GetPlayerPanels()[slot];
        counted.shown[slot] = panel.panel != nullptr ? panel.coins : -1;
        counted.gathered[slot] = slots.HasCharacter(slot)
                                     ? slots.GetStat(slot, VoyageEndState::kCoinsStatistic,
                                                     CharacterProgress::kCurrentRow)
                                     : -1;
    }
    counted.seen = true;
    return true;
}

// The README's pictures of a short tour, saved in FJ_E2E_PICTURES (the test
// is skipped without it; scripts/pictures.sh runs it): the title, the
// character select, the tutorial as the crew comes in, its fight, its
// voyage's end, the map, and the longboat the crew sails to the shore in.
// The voyage end pictured is the tutorial's, once its rewards are counted:
// confirming it takes the crew home to start a new voyage, so a voyage end
// after the shore would count only what the crew gathered there, which on
// this tour is nothing.
TEST(PicturesTest, TheTitleTheCharacterSelectAFightAndTheVoyageEnd)
{
    const char* folder = std::getenv("FJ_E2E_PICTURES");
    if (folder == nullptr || *folder == '\0')
    {
        GTEST_SKIP() << "FJ_E2E_PICTURES names no folder";
    }
    std::string script = TheTutorialWithItsPictures();
    const std::string results = "wait state VoyageEnd\n";
    const size_t at = script.find(results);
    ASSERT_NE(at, std::string::npos);
    script.insert(at + results.size(), "sync results-wait\nwait 1\ncapture voyage-end\n");
    script += R"(
wait 1.5
press Enter until state InGame
wait 3
capture longboat
close
)";
    App* game = nullptr;
    CountedResults counted;
    const e2e::PlayReport report = PlayWithPictures(
        script, folder, e2e::kDrawnBeforeCapture,
        [&](const std::string& name)
        {
            return name == "struck" ? AFoeFlashes(game)
                                    : name == "results-wait" && TheResultsWait(game, counted);
        },
        &game);
    EXPECT_EQ(report.failure, "") << report.Summary();
    // The pictured results are the crew's own, and they count coins.
    ASSERT_TRUE(counted.seen);
    EXPECT_EQ(counted.shown, counted.gathered);
    EXPECT_GT(*std::max_element(counted.shown.begin(), counted.shown.end()), 0)
        << "the pictured results show no coins";
    for (const char* name : {"title.png", "character-select.png", "tutorial.png", "fight.png",
                             "map.png", "longboat.png", "voyage-end.png"})
    {
        EXPECT_TRUE(fs::exists(fs::path(folder) / name)) << name;
    }
}

// ---- The destinations' pictures ------------------------------------------------------

constexpr int32_t kPicturesKeyboard = 8;

using e2e::FileOf;
using e2e::Upper;

// Three fighters chosen as the tutorial's tour picks them; then the host
// sets sail for `destination` instead of home, and the crew lands.
std::string CrewSailsFor(const std::string& destination)
{
    return "\nwait state MainMenu\n" + e2e::kThreeChooseTheirFighters + "start " + destination +
           "\nwait state InGame\nwait 3\n";
}

// Leaves this frame undrawn unless `wanted`, for a tour whose capture waits
// on something in the game rather than on a time: only the frames that may
// come just before it are drawn, as the driver draws those before a timed
// capture. A frame the driver leaves undrawn stays so.
void DrawOnlyIf(App& game, bool wanted)
{
    if (game.GetSystemModules() == nullptr)
    {
        return;
    }
    if (RenderInterface* render = game.GetSystemModules()->GetEngineModules().renderInterface)
    {
        render->SetDrawing(render->IsDrawing() && wanted);
    }
}

// Whether a ragdoll is falling in plain sight: all of it between `low` and
// `high` above the floor of its lane, and its first body (the torso) on its
// way down.
bool InMidFall(Simulation& level, const Entity& entity, const PhysicsPuppet& puppet, float low,
               float high)
{
    if (puppet.GetBodies().empty())
    {
        return false;
    }
    float lowest = std::numeric_limits<float>::max();
    float highest = std::numeric_limits<float>::lowest();
    float under = entity.GetPosition().x;
    for (b2Body* body : puppet.GetBodies())
    {
        for (b2Fixture* fixture = body->GetFixtureList(); fixture != nullptr;
             fixture = fixture->GetNext())
        {
            for (int32 child = 0; child < fixture->GetShape()->GetChildCount(); ++child)
            {
                b2AABB box;
                fixture->GetShape()->ComputeAABB(&box, body->GetTransform(), child);
                if (box.lowerBound.y < lowest)
                {
                    lowest = box.lowerBound.y;
                    under = body->GetPosition().x;
                }
                highest = std::max(highest, box.upperBound.y);
            }
        }
    }
    // The ragdoll falls in the plane of the lane's floor pieces: height
    // over distance along the level.
    const float floor = level.GetLanes().FloorHeight(entity.GetLane(), under);
    return floor != LaneFloor::kNoFloorHeight && lowest - floor > low && highest - floor < high &&
           puppet.GetBodies().front()->GetLinearVelocity().y < 0.0f;
}

// What a picture tour looks at each frame: the crew, the destination's boss
// (found by its file), a felled foe falling beside the crew, the raft over
// the destination's gap, and whether the keyboard's player stands at what
// it went for. Steers the crew and answers the scripts' syncs.
struct Sights
{
    // Part of the boss's file name; empty: no boss is looked for.
    std::string boss;
    // How far the far bank lies past the raft's start: the gap's width.
    float gap = 0.0f;

    // Leave undrawn every frame without a ragdoll beside the crew: for a
    // capture that waits on one in mid-fall.
    bool drawOnlyNearARagdoll = false;

    bool bossRisen = false;
    float bossFirstHealth = -1.0f;
    float bossHealth = -1.0f;
    // How much of the boss a blow's flash covers (0: none).
    float bossFlash = 0.0f;
    bool falling = false;
    // A felled foe whose body came apart (its ragdoll replaces its puppet)
    // is in the air beside the crew, on its way down, all of it in the
    // picture.
    bool midFall = false;
    std::vector<float> crew;
    e2e::Floater raft;
    bool atNamed = false;
    float keyboardX = 0.0f;

    void Look(App& game)
    {
        crew.clear();
        falling = false;
        midFall = false;
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return;
        }
        for (uint16_t id : level->GetPlayerEntityIds())
        {
            const Entity* entity = level->GetEntity(id);
            if (entity != nullptr && !entity->IsDead())
            {
                crew.push_back(entity->GetPosition().x);
            }
        }
        float middle = 0.0f;
        for (float x : crew)
        {
            middle += x / static_cast<float>(crew.size());
        }
        for (const Entity* entity : level->GetEntityManager().GetEntities())
        {
            if (!boss.empty() && !entity->IsDead() &&
                FileOf(*entity).find(boss) != std::string::npos)
            {
                bossHealth = const_cast<Entity*>(entity)->GetPools().Get(PoolId::Health, -1.0f);
                bossFlash = FlashOf(*entity).a;
                if (!bossRisen)
                {
                    bossRisen = true;
                    bossFirstHealth = bossHealth;
                }
                continue;
            }
            const auto* visuals =
                dynamic_cast<const VisualsExtension*>(entity->GetExtension(ExtensionType::Visuals));
            // In the picture: a ragdoll beside the crew the camera follows.
            if (!crew.empty() && visuals != nullptr && visuals->GetRagdoll() != nullptr &&
                std::fabs(entity->GetPosition().x - middle) < 4.0f)
            {
                falling = true;
                const auto* ragdoll =
                    dynamic_cast<const PhysicsPuppetRagdoll*>(visuals->GetRagdoll());
                // All of it off the floor: knocked off its feet rather than
                // slumping where it stood; above 3 m its head leaves the
                // picture.
                midFall =
                    midFall || (ragdoll != nullptr && ragdoll->GetPuppet() != nullptr &&
                                visuals->GetVisualsTemplate().ragdollMode ==
                                    VisualsExtensionTemplate::kRagdollReplacesPuppet &&
                                InMidFall(*level, *entity, *ragdoll->GetPuppet(), 0.1f, 3.0f));
            }
        }
        e2e::FollowTheRaft(*level, "", raft);
    }

    bool AllPast(float x) const
    {
        return !crew.empty() &&
               std::all_of(crew.begin(), crew.end(), [&](float at) { return at > x; });
    }

    // Over the gap on the raft: the crew waits on the near bank until the
    // raft lies beside it, steps on near its left end (within reach of a
    // lever set in the bank), rides it over and steps off.
    bool AimOverTheRaft(const e2e::PlayerSample& player, e2e::SteerAim& aim) const
    {
        if (!raft.found)
        {
            return false;
        }
        aim.strike = false;
        aim.lane = -1;
        aim.reach = 0.4f;
        // At the far bank: the raft rests there, or has come most of the way.
        const float far = raft.start + gap - raft.width;
        const bool atFar =
            raft.finished || raft.x > far - 1.5f ||
            (raft.x > raft.start + 0.5f * (gap - raft.width) && std::fabs(raft.speed) < 0.2f);
        // Aboard, near its left end: within reach of a lever in the bank.
        const float aboard = raft.x + 0.7f;
        if (player.x < raft.start + 0.3f && player.x < raft.x)
        {
            // On the bank: aboard while it lies there, else wait for it.
            aim.x = raft.x < raft.start + 0.5f ? aboard : raft.start - 1.5f;
            aim.reach = 0.3f;
        }
        else if (player.x < raft.x + raft.width + 0.3f)
        {
            aim.x = atFar ? raft.x + raft.width + 3.0f : aboard;
            aim.reach = 0.3f;
        }
        else
        {
            aim.x = player.x + 10.0f;
            aim.reach = 1.5f;
            aim.strike = true;
        }
        return true;
    }

    bool Steer(App& game, const std::string& target, const e2e::PlayerSample& player,
               e2e::SteerAim& aim)
    {
        if (target == "foe" || target == "apart" || target == "loot")
        {
            return AimInAFight(game, target, player, aim);
        }
        if (target == "spread")
        {
            // At the nearest foe as a crew fights it: each warrior on a lane
            // of their own and a step along from the next, rather than all
            // three on one spot.
            if (!e2e::AimAtTheNearestFoe(game, player, aim))
            {
                return false;
            }
            constexpr int32_t kLanes[] = {1, 3, 0};
            const int32_t slot = std::clamp(player.slot, 0, 2);
            aim.lane = kLanes[slot];
            aim.x += 2.0f * static_cast<float>(slot - 1);
            return true;
        }
        if (target == "before")
        {
            // Before the nearest foe, facing it without a blow, so that a
            // foe struck no more shows its own colours again: the warriors
            // on the three front lanes, each a couple of steps further from
            // it than the last, in sight in front of a boss that stands on
            // the back lanes.
            if (!e2e::AimAtTheNearestFoe(game, player, aim))
            {
                return false;
            }
            constexpr int32_t kLanes[] = {2, 1, 0};
            const int32_t slot = std::clamp(player.slot, 0, 2);
            const float stand = aim.x - 2.0f * static_cast<float>(slot);
            aim.lane = kLanes[slot];
            aim.strike = false;
            if (player.lane != aim.lane || std::fabs(player.x - stand) > 0.6f)
            {
                aim.x = stand;
                aim.reach = 0.3f;
            }
            else
            {
                // There: turned to face it, wherever it is along the level.
                aim.reach = std::numeric_limits<float>::max();
            }
            return true;
        }
        if (target == "raft")
        {
            return AimOverTheRaft(player, aim);
        }
        // Errands are the keyboard's; the pads' players keep near it.
        if (player.controller != kPicturesKeyboard)
        {
            e2e::KeepBeside(keyboardX, -1, aim);
            return true;
        }
        keyboardX = player.x;
        if (!e2e::AimAtTheNamed(game, target, player, aim))
        {
            // Not made yet: things come into being as the crew nears them.
            aim.x = player.x + 3.0f;
            aim.lane = -1;
            return true;
        }
        aim.reach = 0.3f;
        atNamed = player.lane == aim.lane && std::fabs(player.x - aim.x) < 0.6f;
        return true;
    }

    bool Sync(const std::string& name) const
    {
        if (name == "falling")
        {
            return falling;
        }
        if (name == "mid-fall")
        {
            return midFall;
        }
        if (name == "boss")
        {
            return bossRisen;
        }
        if (name == "boss-hurt")
        {
            return bossRisen && bossHealth < bossFirstHealth;
        }
        if (name == "boss-plain")
        {
            return bossRisen && bossFlash < 0.02f;
        }
        if (name == "at")
        {
            return atNamed;
        }
        if (name == "bank")
        {
            return raft.found && !crew.empty() &&
                   std::any_of(crew.begin(), crew.end(),
                               [&](float x) { return x > raft.start - 4.0f; });
        }
        if (name == "aboard")
        {
            return raft.found && !crew.empty() &&
                   std::all_of(crew.begin(), crew.end(),
                               [&](float x)
                               { return x > raft.x + 0.2f && x < raft.x + raft.width - 0.2f; });
        }
        if (name == "crossed")
        {
            return raft.found && AllPast(raft.start + gap + 0.3f);
        }
        return true;
    }
};

// Plays a picture tour of `script`, with `attach` giving the driver its
// steer, syncs and look at each frame, and checks that it saved `names`.
void TakePictures(const std::string& script, const std::function<void(e2e::PlayDriver&)>& attach,
                  const std::vector<const char*>& names)
{
    const char* folder = std::getenv("FJ_E2E_PICTURES");
    if (folder == nullptr || *folder == '\0')
    {
        GTEST_SKIP() << "FJ_E2E_PICTURES names no folder";
    }
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 1800.0;
    driver.captureFolder = folder;
    driver.drawnBeforeCapture = e2e::kDrawnBeforeCapture;
    attach(driver);
    std::string error;
    ASSERT_TRUE(driver.Load(script, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "gl", "-loglevel", "1"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    for (const char* name : names)
    {
        EXPECT_TRUE(fs::exists(fs::path(folder) / (std::string(name) + ".png"))) << name;
    }
}

// The same, with `sights` steering the crew and answering its syncs.
void TakePictures(const std::string& script, Sights& sights, const std::vector<const char*>& names)
{
    TakePictures(
        script,
        [&](e2e::PlayDriver& driver)
        {
            driver.onFrame = [&](App& app, const e2e::PlayReport&)
            {
                sights.Look(app);
                if (sights.drawOnlyNearARagdoll)
                {
                    DrawOnlyIf(app, sights.falling);
                }
            };
            driver.steer = [&](App& app, const std::string& target, const e2e::PlayerSample& player,
                               e2e::SteerAim& aim)
            { return sights.Steer(app, target, player, aim); };
            driver.sync = [&](const std::string& name) { return sights.Sync(name); };
        },
        names);
}

// The shore: the crew lands and fights the raid as players watching the
// screen do, apart; the fight is pictured as a felled raider falls beside
// them, the crab once it has risen and taken a blow, and then, the crew
// before it on the front lanes facing it without a blow, in its own colours
// rather than a blow's flash.
TEST(PicturesTest, TheShoresFightAndTheCrab)
{
    Sights sights;
    sights.boss = "CRABBOSS.ENTITY";
    TakePictures(CrewSailsFor(R"(DATA:Destinations\ICEFLOE\ICEFLOE_ENTRANCE.DESTINATION)") + R"(
steer apart until sync falling
steer apart 0.7
capture shore
steer foe until sync boss-hurt
steer before 2
steer before until sync boss-plain
steer before 0.6
capture crab
close
)",
                 sights, {"shore", "crab"});
}

// The shore's fight again, the crew apart, pictured at the moment a felled
// raider, his body come apart, is in the air beside the crew on his way
// down. Only the frames while a ragdoll lies or falls beside the crew are
// drawn: the fall comes a second and more after the body came apart.
TEST(PicturesTest, AFelledRaiderInMidFall)
{
    Sights sights;
    sights.drawOnlyNearARagdoll = true;
    TakePictures(CrewSailsFor(R"(DATA:Destinations\ICEFLOE\ICEFLOE_ENTRANCE.DESTINATION)") + R"(
steer apart until sync mid-fall
capture ragdoll
close
)",
                 sights, {"ragdoll"});
}

// The fjord: the strand the crew lands on; then on over the raft's water
// and the floe to the cave, where the yeti breaks out of the ice and
// fights. The crew keeps apart as it goes for its foes ("steer spread").
TEST(PicturesTest, TheFjordAndTheYeti)
{
    Sights sights;
    sights.boss = "YETI.ENTITY";
    // The raft's water is seven columns wide.
    sights.gap = 14.0f;
    TakePictures(CrewSailsFor(R"(DATA:Destinations\ICEFLOE\ICEFLOE_2_1.DESTINATION)") + R"(
steer spread 2.5
capture fjord
steer foe until sync bank
steer raft until sync crossed
repeat until sync boss
steer foe 10
)" + e2e::kAllThreeJump +
                     R"(
end
steer spread 8
capture yeti
close
)",
                 sights, {"fjord", "yeti"});
}

// The ruin: its gate as the crew comes in, with its bats, vent and torches.
// (The sentinel waits beyond the lava, which the crew does not yet cross:
// steered at the nearest foe it never reaches the raft's bank.)
TEST(PicturesTest, TheRuinsGate)
{
    Sights sights;
    TakePictures(CrewSailsFor(R"(DATA:Destinations\ICEFLOE\ICEFLOE_3_1.DESTINATION)") + R"(
steer spread 2.5
capture ruin
close
)",
                 sights, {"ruin"});
}

// The sentinel's fight for its picture: the ruin's tour plays it up to the
// sentinel's second phase, with the crew behind it at the edge of the view
// (the camera keeps ahead of the sentinel); then the crew steps out in front
// of it, well inside the view, and the picture waits for a crystal falling
// there.
struct SentinelSights
{
    // The sentinel's phase and where its body is along the level.
    int32_t phase = -1;
    float bodyX = 0.0f;
    // It is stepping at the crew: its landings drop crystals on the warrior
    // farthest from it from its second phase on.
    bool stepping = false;
    // Every warrior stands in front of it.
    bool crewAhead = false;
    // A crystal is falling, between `kLow` and `kHigh` over the floor: above
    // the warriors' heads and under the top of the view.
    bool crystalFalling = false;
    static constexpr float kLow = 2.0f;
    static constexpr float kHigh = 3.0f;

    void Look(App& game)
    {
        stepping = false;
        crewAhead = false;
        crystalFalling = false;
        Simulation* level = e2e::LevelOf(game);
        if (level == nullptr)
        {
            return;
        }
        bool sentinelHere = false;
        for (Entity* entity : level->GetEntityManager().GetEntities())
        {
            if (SentinelBossExtension* sentinel = ruin::SentinelOf(*entity))
            {
                const int32_t state = sentinel->GetState();
                sentinelHere = sentinel->IsActive();
                phase = sentinel->GetPhase();
                bodyX = sentinel->GetPosition(SentinelBossExtension::Body).x;
                stepping = sentinelHere && state >= SentinelBossExtension::StepRaise &&
                           state <= SentinelBossExtension::Decide;
            }
            else if (!entity->IsDead() && FileOf(*entity).find("CRYSTAL") != std::string::npos)
            {
                const Vector3 at = entity->GetPosition();
                const float floor = level->GetLanes().FloorHeight(entity->GetLane(), at.x);
                crystalFalling = crystalFalling || (floor != LaneFloor::kNoFloorHeight &&
                                                    at.z - floor > kLow && at.z - floor < kHigh);
            }
        }
        const std::vector<uint16_t> ids = level->GetPlayerEntityIds();
        crewAhead = sentinelHere && !ids.empty();
        for (uint16_t id : ids)
        {
            const Entity* player = level->GetEntity(id);
            crewAhead = crewAhead && player != nullptr && !player->IsDead() &&
                        player->GetPosition().x < bodyX - 2.0f;
        }
    }

    // In front of the sentinel (it walks to the left), clear of its feet,
    // spread over the front, middle and back lanes and a few metres apart
    // along them, facing it without striking: it steps at them and its
    // crystals fall among them.
    void AimAhead(const e2e::PlayerSample& player, e2e::SteerAim& aim) const
    {
        const bool keyboard = player.controller == ruin::kKeyboard;
        aim.lane = keyboard ? 1 : (player.slot == 1 ? 3 : 0);
        aim.x = bodyX - (keyboard ? 3.0f : (player.slot == 1 ? 5.0f : 7.0f));
        aim.reach = 0.5f;
        aim.strike = false;
    }
};

// The ruin's sentinel fighting the crew in its second phase, as the ruin's
// tour plays it: the sentinel stepping at the crew, its boss bar, and a
// crystal its landing dropped on the warrior farthest from it. Only the
// frames of its steps with the crew in front of it are drawn, and those of
// a crystal's fall: a crystal falls for a fraction of a second after a
// landing.
TEST(PicturesTest, TheSentinelFightsTheCrew)
{
    ruin::RuinWatch watch;
    SentinelSights sights;
    const std::string all = ruin::kRuinToHome;
    const std::string upTo = "sample sentinel\n";
    ASSERT_NE(all.find(upTo), std::string::npos);
    TakePictures(
        CrewSailsFor(R"(DATA:Destinations\ICEFLOE\ICEFLOE_3_1.DESTINATION)") +
            all.substr(0, all.find(upTo) + upTo.size()) + R"(
steer foe until sync second-phase
steer ahead until sync crystal
capture sentinel
close
)",
        [&](e2e::PlayDriver& driver)
        {
            watch.Attach(driver);
            driver.onFrame = [&, look = driver.onFrame](App& app, const e2e::PlayReport& report)
            {
                look(app, report);
                sights.Look(app);
                DrawOnlyIf(app, (sights.stepping && sights.crewAhead) || sights.crystalFalling);
            };
            driver.steer = [&, steer = driver.steer](App& app, const std::string& target,
                                                     const e2e::PlayerSample& player,
                                                     e2e::SteerAim& aim)
            {
                if (target != "ahead")
                {
                    return steer(app, target, player, aim);
                }
                sights.AimAhead(player, aim);
                return true;
            };
            driver.sync = [&, sync = driver.sync](const std::string& name)
            {
                if (name == "second-phase")
                {
                    return sights.phase >= 1;
                }
                if (name == "crystal")
                {
                    return sights.crewAhead && sights.crystalFalling;
                }
                return sync(name);
            };
        },
        {"sentinel"});
}

// Home: the keyboard's player walks to the smith's stall and opens his
// store.
TEST(PicturesTest, TheSmithsStore)
{
    Sights sights;
    TakePictures(CrewSailsFor(R"(DATA:Destinations\Start.Destination)") + R"(
steer smith until sync at
wait 0.5
press K
wait 1.5
capture store
close
)",
                 sights, {"store"});
}

} // namespace
