// The gallery's tour, which every test run plays: first the menu tour (the
// front end, a pad joining in a level, home's panes), then a keyboard and
// two pads pick three fighters and set sail for the gallery (a destination
// of one of everything the voyage meets, which no map leads to), where the
// keyboard's player throws the spear, carries the fish to the god's shrine,
// opens the smith's store and the chest and rides the ram, and the crew
// fights on a while before all three leave through the pause menu. The two
// runs' census together must make every kind the voyage tours make: what
// the tour does not make is listed below with the reason.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Census.h"
#include "CensusExclusions.h"
#include "LevelLooks.h"
#include "MenuTour.h"
#include "PlayDriver.h"
#include "TourScripts.h"
#include "app/shell/App.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"

namespace
{

// Kinds the voyage tours make that the gallery's tour does not, each with
// why. Strike a line off when the tour makes it (the check says which).
// Why most of the list is there: the tour does not reach them yet.
constexpr const char* kPastTheHall =
    "the tour's crew does not get past the hall's errands to its foes and the arena yet";
constexpr const char* kShortOfTheGod =
    "the tour's keyboard player does not yet lay the fish within the god's half metre";
// What only the trials' hall holds (tests/e2e/voyage/TrialsTest.cpp).
constexpr const char* kFrozenSpikes =
    "only the little king's spikes freeze, and the tour's crew does not reach the king";
constexpr const char* kNoFallInTheGallery =
    "nobody in the gallery's tour falls for another to help up, and the crew does not fall";
constexpr const char* kNoFullSuperMeter =
    "the super meter shows its effect at four berserker draughts, and only the trials' hall "
    "holds a crate of them";

const std::vector<e2e::CensusExclusion> kNotInTheGallery = {
    {CensusCategory::SessionSubState, "OverworldMapState",
     "the tour sails to the gallery from the character select, and the map shows only between "
     "a voyage's destinations"},
    {CensusCategory::EntityState, "SwitchDestinationActivate",
     "the gallery's key door and sea gate would sail the crew away from it; the voyage opens "
     "home's door"},
    {CensusCategory::EntityExtension, "ValkStoneExtension",
     "only the trials' hall holds a valk stone"},
    {CensusCategory::EntityState, "Ready",
     "only the trials' coffer waits for the whole crew; the gallery's chest opens for one"},
    {CensusCategory::EntityState, "RevivingPlayer", kNoFallInTheGallery},
    {CensusCategory::EntityState, "Frozen", kFrozenSpikes},
    {CensusCategory::RenderCommand, "Update3DCueMessage",
     "the only sound that follows a body while it lasts is the creak of a warrior held in "
     "ice, and only the little king's spikes freeze"},
    {CensusCategory::RenderCommand, "Update2DCueMessage",
     "the only lasting sound of the screen is a warrior's heartbeat near death, and the "
     "gallery's crew is never brought that low"},
    {CensusCategory::RenderCommand, "SpawnUISpriteMessage",
     "the only sprite on a screen shown in play is the rune over the fallen crew"},
    {CensusCategory::RenderCommand, "SetUISpriteAnimationMessage",
     "the only sprite on a screen shown in play is the rune over the fallen crew"},
    {CensusCategory::RenderCommand, "SetUISpritePositioningMessage",
     "the only sprite on a screen shown in play is the rune over the fallen crew"},
    {CensusCategory::RenderCommand, "UpdateFullUISpriteMessage",
     "the only sprite on a screen shown in play is the rune over the fallen crew"},
    {CensusCategory::RenderCommand, "RemoveUISpriteMessage",
     "the only sprite on a screen shown in play is the rune over the fallen crew"},
    {CensusCategory::RenderCommand, "SpawnUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::RenderCommand, "UpdateFullUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::RenderCommand, "RemoveUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::VisualEffectObject, "CIRC",
     "circling effects are the full super meter's and a charged blow's, and the gallery's "
     "crew neither fills the meter nor charges a blow"},
    {CensusCategory::EntityExtension, "LittleKingBossExtension", kPastTheHall},
    {CensusCategory::EntityState, "GodActivate", kShortOfTheGod},
    {CensusCategory::EntityState, "GodActive", kShortOfTheGod},
    {CensusCategory::EntityExtension, "MeleeAIExtension", kPastTheHall},
    {CensusCategory::EntityExtension, "LootGoblinAIExtension", kPastTheHall},
    {CensusCategory::EntityExtension, "RangedAIExtension", kPastTheHall},
    {CensusCategory::EntityExtension, "CrabBossExtension", kPastTheHall},
    {CensusCategory::EntityState, "Flee", kPastTheHall},
    {CensusCategory::EntityState, "Hit", kPastTheHall},
    {CensusCategory::EntityState, "RagdollState", kPastTheHall},
    {CensusCategory::InGameSubState, "InGameDeath", kPastTheHall},
    {CensusCategory::InGameSubState, "InGameFadeOut", kPastTheHall},
    {CensusCategory::SessionSubState, "VoyageEndState", kPastTheHall},
    {CensusCategory::RenderCommand, "Remove2DCueMessage", kPastTheHall},
    {CensusCategory::RenderCommand, "SetPostEffectFilmGrainParametersMessage", kPastTheHall},
    {CensusCategory::RenderCommand, "SetPuppetColorMessage", kPastTheHall},
    {CensusCategory::RenderCommand, "SetPuppetNodeLocalTransformMessage", kPastTheHall},
    {CensusCategory::RenderCommand, "SetPuppetSortPriorityMessage", kPastTheHall},
};

// The kinds the voyage tours make (registered, not excluded, not listed in
// CensusNotYetMade.txt) that `gallery` did not make and that are not listed
// as left out of it, as "Category/name" lines.
std::vector<std::string> VoyageKindsTheGalleryMissed(const e2e::CensusTable& gallery,
                                                     const std::set<std::string>& voyageNotYet)
{
    std::vector<std::string> missed;
    for (const std::string& kind : e2e::UnmadeKinds(gallery, e2e::CensusExcluded()))
    {
        const bool listed = std::any_of(
            kNotInTheGallery.begin(), kNotInTheGallery.end(),
            [&kind](const e2e::CensusExclusion& e)
            { return kind == std::string(CensusCategoryName(e.category)) + "/" + e.name; });
        if (!listed && voyageNotYet.count(kind) == 0)
        {
            missed.push_back(kind);
        }
    }
    return missed;
}

std::set<std::string> VoyageNotYetMade()
{
    std::set<std::string> kinds;
    std::ifstream listed(FJ_CENSUS_NOT_YET_MADE);
    for (std::string line; std::getline(listed, line);)
    {
        if (!line.empty() && line[0] != '#')
        {
            kinds.insert(line);
        }
    }
    return kinds;
}

// The check itself on a small table: a kind the voyage makes and the
// gallery did not is named; one the voyage does not make yet, an excluded
// one, and one the gallery made are not.
TEST(GalleryCensusTest, AKindTheVoyageMakesAndTheGalleryDoesNotIsNamed)
{
    e2e::CensusTable table;
    auto row = [&table](CensusCategory category, const char* name, int64_t made)
    {
        e2e::CensusRow r;
        r.category = category;
        r.name = name;
        r.registered = true;
        r.made = made;
        r.firstPlace = made > 0 ? "gallery" : "";
        table.Add(r);
    };
    row(CensusCategory::EntityExtension, "GoatAIExtension", 1);
    row(CensusCategory::EntityExtension, "BatAIExtension", 0);
    row(CensusCategory::MovingChunk, "MovingBehaviourSinking", 0);
    row(CensusCategory::UIElement, "TouchJoystick", 0);
    EXPECT_EQ(VoyageKindsTheGalleryMissed(table, {"MovingChunk/MovingBehaviourSinking"}),
              std::vector<std::string>{"EntityExtension/BatAIExtension"});
    EXPECT_EQ(VoyageKindsTheGalleryMissed(
                  table, {"MovingChunk/MovingBehaviourSinking", "EntityExtension/BatAIExtension"}),
              std::vector<std::string>{});
}

// A pad's player leaves the crew through the pause menu.
std::string PadLeaves(int32_t pad)
{
    return e2e::PadLeavesThroughThePauseMenu(pad);
}

// Three fighters as the tutorial's tour picks them, then the gallery
// instead of home. The keyboard's player runs the errands while the pads'
// players keep near it: it throws the spear (grab with O held, J throws),
// carries the fish to the shrine and lays it down there, opens the smith's
// store, opens the chest (K), climbs on the ram (K) and rides it a little.
// Then all three fight on for 20 s; the pads' players leave through the
// pause menu, then the keyboard's, who leaves through the main menu's exit.
const std::string kGalleryScript = "\nwait state MainMenu\n" + e2e::kThreeChooseTheirFighters + R"(
start DATA:Destinations\Gallery.destination
wait state InGame
wait 3
sample start
steer spear until sync at-spear
down O
wait 0.4
press J
up O
wait 1
steer fish until sync at-fish
down O
wait 0.4
steer shrine until sync at-shrine
up O
wait 2
sample prayer
steer smith until sync at-smith
press K
wait 1
sample store
press Escape
wait 1
steer chest until sync at-chest
press K
wait 1
steer ram until sync at-ram
press K
wait 0.5
hold D 2
wait 0.5
sample ride
steer foe 20
sample fight
)" + PadLeaves(1) + PadLeaves(2) + R"(
press Escape until screen InGameMenuOptions
press Down until focus ButtonQuit
press Enter
wait focus ButtonNo
press Left until focus ButtonYes
press Enter
wait state MainMenu
press Down until focus ButtonExitToDesktop
press Enter
)";

TEST(GalleryTourTest, AfterTheMenusThreeFightersThrowCarryRideOpenAndFightInTheGallery)
{
    // The front end first: the menu tour's run (the options, the online
    // page, a pad joining in a level, home's panes), whose census joins the
    // gallery's.
    e2e::PlayDriver menuDriver;
    menuDriver.timeoutSeconds = 60.0;
    const e2e::PlayReport menus = e2e::RunMenuTour(menuDriver);
    EXPECT_EQ(menus.failure, "") << menus.Summary();
    EXPECT_EQ(menus.exitStatus, 0) << menus.Summary();

    e2e::PlayDriver driver;
    driver.timeoutSeconds = 120.0;
    driver.census = true;
    // The errands the keyboard's player has stood at, each found by its
    // template's file name, and how many frames it has gone for each.
    std::set<std::string> reached;
    std::map<std::string, int32_t> errandFrames;
    // Where the keyboard's player stood when last steered.
    constexpr int32_t kKeyboard = 8;
    float keyboardX = 0.0f;
    driver.steer = [&](App& game, const std::string& target, const e2e::PlayerSample& player,
                       e2e::SteerAim& aim)
    {
        // Between foes, and while the keyboard's player runs its errands,
        // the crew keeps to the second lane, which the hall leaves clear.
        constexpr int32_t kClearLane = 1;
        if (target == "foe")
        {
            const bool inLevel = e2e::AimAtTheNearestFoe(game, player, aim);
            aim.lane = aim.lane < 0 ? kClearLane : aim.lane;
            return inLevel;
        }
        // Errands are the keyboard's; the pads' players keep near it, as the
        // camera holds the crew within one view.
        if (player.controller != kKeyboard)
        {
            aim.x = keyboardX;
            aim.lane = kClearLane;
            aim.reach = 2.5f;
            aim.strike = false;
            return true;
        }
        keyboardX = player.x;
        ++errandFrames[target];
        if (!e2e::AimAtTheNamed(game, target, player, aim))
        {
            // Not made yet: things come into being as the crew nears them.
            aim.x = player.x + 3.0f;
            aim.lane = -1;
            return true;
        }
        // What is laid down lands a little ahead, and the god takes an
        // offering within half a metre of it: the carrier stops short. A
        // ram is climbed on from beside it, a chest opened from before it.
        const float reach = target == "shrine"  ? 0.3f
                            : target == "ram"   ? 1.2f
                            : target == "chest" ? 1.0f
                                                : 0.6f;
        aim.x -= target == "shrine" ? 0.4f : 0.0f;
        aim.reach = reach - 0.2f;
        if (std::fabs(aim.x - player.x) < reach && aim.lane == player.lane)
        {
            reached.insert(target);
        }
        return true;
    };
    // The smith's stall must be reached (the next Escape closes its
    // store); the other errands are tried for eight seconds each at most,
    // and the census says what came of them.
    driver.sync = [&](const std::string& name)
    {
        const std::string target = name.substr(name.find('-') + 1);
        return reached.count(target) != 0 || (target != "smith" && errandFrames[target] > 8 * 60);
    };
    std::string error;
    ASSERT_TRUE(driver.Load(kGalleryScript, error)) << error;
    const e2e::PlayReport report = driver.Run({"-gpu", "recording", "-loglevel", "1"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    ASSERT_FALSE(report.destinations.empty()) << report.Summary();
    EXPECT_EQ(report.destinations.front(), "DATA:DESTINATIONS/GALLERY.DESTINATION");
    EXPECT_TRUE(report.SawState("Online/DestinationAnnounce")) << report.Summary();
    EXPECT_EQ(report.PlayersAt("fight").size(), 3u) << report.Summary();

    e2e::CensusTable census = report.census;
    for (const e2e::CensusRow& row : menus.census.Rows())
    {
        census.Add(row);
    }
    EXPECT_TRUE(e2e::PublishCensus(census, "gallery"));
    for (const e2e::CensusRow& row : census.Rows())
    {
        EXPECT_TRUE(row.registered) << row.Key() << " was made but is registered nowhere";
    }
    std::string missed;
    for (const std::string& kind : VoyageKindsTheGalleryMissed(census, VoyageNotYetMade()))
    {
        missed += "\n  " + kind;
    }
    EXPECT_EQ(missed, "") << "kinds the voyage tours make that the gallery's tour no longer makes";
    for (const e2e::CensusExclusion& left : kNotInTheGallery)
    {
        for (const e2e::CensusRow& row : census.Rows())
        {
            EXPECT_FALSE(row.category == left.category && row.name == left.name && row.made > 0)
                << row.Key() << " is listed as not in the gallery (" << left.reason
                << ") but was made: strike it off";
        }
    }
}

} // namespace
