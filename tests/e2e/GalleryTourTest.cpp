// The gallery's tour, which every test run plays: first the menu tour (the
// front end, a pad joining in a level, home's panes and its sea gate, with
// every check of its own, MenuTour.h), then a keyboard and two pads pick
// three fighters and set sail for the gallery (a destination of one of
// everything the voyage meets, which no map leads to), where the keyboard's
// player throws the spear, carries the fish to the god's shrine, opens the
// smith's store and the chest and rides the ram, and the crew fights through
// the hall and the arena to the voyage's end, comes home and leaves through
// the pause menu. The two runs' census together must make every kind the
// voyage tours make: what the tour does not make is listed below with the
// reason.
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
#include "TourMoves.h"
#include "TourScripts.h"
#include "app/shell/App.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"

namespace
{

// Kinds the voyage tours make that the gallery's tour does not, each with
// why, one line a kind. Two lists, as the two kinds of absence are checked
// differently:
// - what the gallery cannot make at all: the check says when one is made
//   after all (strike its line off);
// - what the gallery's tour makes on some runs and not on others (who is
//   hit, who falls, what drops), so neither demanded nor reported.
constexpr const char* kFromTheMapOnly =
    "the tour sails to the gallery from the character select, and this shows only between a "
    "voyage's destinations";
constexpr const char* kOneMachine =
    "the gallery's tour is played on one machine, and this comes only with another machine in "
    "the session (a thing it owns shows here as its ghost; the host's crew options are offered "
    "online only)";
constexpr const char* kTheFjordsBackdrop =
    "drawn by the fjord's backdrop (its sprites and the lights that flicker in it), and the "
    "gallery stands on the ruin's, whose lava its dock needs";
constexpr const char* kNotInItsEnd =
    "the gallery's end closes the voyage with its results at once: the voyage's start and its "
    "credits come only on the voyage's own route";
constexpr const char* kOnlyInTheTrials = "it stands only in the trials' hall, not in the gallery";
constexpr const char* kOnlyAFallingCrew =
    "the gallery's crew falls, is helped up or is frozen only by chance, as the fight goes";
constexpr const char* kNoFullSuperMeter =
    "the super meter shows its effect at four berserker draughts, and only the trials' hall "
    "holds a crate of them";
constexpr const char* kTheRuneOverTheFallen =
    "the only sprite on a screen shown in play is the rune over the fallen crew";

constexpr const char* kTheRuinsVents =
    "the view shakes and shimmers at the ruin's quaking vents, scenery that the gallery's "
    "dressing does not hold";

constexpr const char* kABossSinking =
    "the view darkens into the dusk's colours as a felled boss sinks, which is seen only where "
    "the level goes on after the boss's fall (the ruin's sentinel); the gallery's level ends as "
    "its boss falls";

const std::vector<e2e::CensusExclusion> kNeverInTheGallery = {
    {CensusCategory::SessionSubState, "OverworldMapState", kFromTheMapOnly},
    {CensusCategory::SessionSubState, "VoyageStartState", kNotInItsEnd},
    {CensusCategory::SessionSubState, "CreditsState", kNotInItsEnd},
    {CensusCategory::EntityState, "Ghost", kOneMachine},
    {CensusCategory::Dialog, "HostOptionsDialog", kOneMachine},
    {CensusCategory::SpriteNode, "SpriteNode", kTheFjordsBackdrop},
    {CensusCategory::SpriteNode, "VisFXNode", kTheFjordsBackdrop},
    {CensusCategory::SpriteNode, "SoundNode", kTheFjordsBackdrop},
    {CensusCategory::SpriteNode, "SpritePolygon", kTheFjordsBackdrop},
    {CensusCategory::RenderCommand, "SpawnSpriteMessage", kTheFjordsBackdrop},
    {CensusCategory::RenderCommand, "UpdateSpriteMessage", kTheFjordsBackdrop},
    {CensusCategory::RenderCommand, "SetSpriteAnimationMessage", kTheFjordsBackdrop},
    {CensusCategory::RenderCommand, "SetSpriteTimeMessage", kTheFjordsBackdrop},
    {CensusCategory::RenderCommand, "RemoveSpriteMessage", kTheFjordsBackdrop},
    {CensusCategory::RenderCommand, "UpdateOmniLightMessage", kTheFjordsBackdrop},
    {CensusCategory::EntityExtension, "ValkStoneExtension", kOnlyInTheTrials},
    {CensusCategory::EntityState, "Ready",
     "only the trials' coffer waits for the whole crew; the gallery's chest opens for one"},
    {CensusCategory::RenderCommand, "SpawnUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::RenderCommand, "UpdateFullUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::RenderCommand, "RemoveUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::VisualEffectObject, "CIRC",
     "circling effects are the full super meter's and a charged blow's, and the gallery's "
     "crew neither fills the meter nor charges a blow"},
    {CensusCategory::SpriteNode, "CameraShakeNode", kTheRuinsVents},
    {CensusCategory::RenderCommand, "SpawnCameraShakeMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "UpdateCameraShakeMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "RemoveCameraShakeMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "SpawnOneOffCameraShakeMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "SpawnChromaticAberrationMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "UpdateChromaticAberrationMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "RemoveChromaticAberrationMessage", kTheRuinsVents},
    {CensusCategory::RenderCommand, "SpawnOneOffChromaticAberrationMessage", kTheRuinsVents},
    {CensusCategory::EntityState, "Flee",
     "the gallery's rider stays on the ram into the fight, and the ram runs off only once a "
     "second ride has ended, which the fjord's tour gives it"},
    {CensusCategory::RenderCommand, "SpawnVignetteOverrideMessage", kABossSinking},
    {CensusCategory::RenderCommand, "UpdateVignetteOverrideMessage", kABossSinking},
    {CensusCategory::RenderCommand, "RemoveVignetteOverrideMessage", kABossSinking},
    {CensusCategory::RenderCommand, "SpawnColorGradingOverrideMessage", kABossSinking},
    {CensusCategory::RenderCommand, "UpdateColorGradingOverrideMessage", kABossSinking},
    {CensusCategory::RenderCommand, "RemoveColorGradingOverrideMessage", kABossSinking},
};

const std::vector<e2e::CensusExclusion> kByChanceInTheGallery = {
    {CensusCategory::EntityState, "Stagger",
     "a lighter fighter bounces off a heavier one's guard only when its blow meets that guard, "
     "as the fight goes"},
    {CensusCategory::EntityState, "BatAttack",
     "a bat bites only after hovering beside a warrior in the lane it flies in, and the "
     "gallery's crew fights on across the lanes, so it bites as the fight goes"},
    {CensusCategory::InGameSubState, "InGameDeath", kOnlyAFallingCrew},
    {CensusCategory::EntityState, "RevivingPlayer", kOnlyAFallingCrew},
    {CensusCategory::EntityState, "Frozen", kOnlyAFallingCrew},
    {CensusCategory::RenderCommand, "Update3DCueMessage",
     "the only sound that follows a body while it lasts is the creak of a warrior held in ice"},
    {CensusCategory::RenderCommand, "Update2DCueMessage",
     "the only lasting sound of the screen is a warrior's heartbeat near death"},
    {CensusCategory::SpriteNode, "Quad", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "SpawnUISpriteMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "SetUISpriteAnimationMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "SetUISpritePositioningMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "UpdateFullUISpriteMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "RemoveUISpriteMessage", kTheRuneOverTheFallen},
};

std::string KindOf(const e2e::CensusExclusion& e)
{
    return std::string(CensusCategoryName(e.category)) + "/" + e.name;
}

bool Listed(const std::vector<e2e::CensusExclusion>& list, const std::string& kind)
{
    return std::any_of(list.begin(), list.end(),
                       [&kind](const e2e::CensusExclusion& e) { return KindOf(e) == kind; });
}

// The kinds the voyage tours make (registered, not excluded, not listed in
// CensusNotYetMade.txt) that `gallery` did not make and that neither list
// leaves out of it, as "Category/name" lines.
std::vector<std::string> VoyageKindsTheGalleryMissed(
    const e2e::CensusTable& gallery, const std::set<std::string>& voyageNotYet,
    const std::vector<e2e::CensusExclusion>& never, const std::vector<e2e::CensusExclusion>& chance)
{
    std::vector<std::string> missed;
    for (const std::string& kind : e2e::UnmadeKinds(gallery, e2e::CensusExcluded()))
    {
        if (!Listed(never, kind) && !Listed(chance, kind) && voyageNotYet.count(kind) == 0)
        {
            missed.push_back(kind);
        }
    }
    return missed;
}

// The kinds listed as never made in the gallery that `gallery` made after
// all, and the listed kinds the game registers under no such name (a
// misspelt line would excuse nothing and go unnoticed), as "Category/name"
// lines with what is wrong.
std::vector<std::string> ListedKindsTheGalleryMade(const e2e::CensusTable& gallery,
                                                   const std::vector<e2e::CensusExclusion>& never,
                                                   const std::vector<e2e::CensusExclusion>& chance)
{
    std::vector<std::string> wrong;
    const std::vector<e2e::CensusRow> rows = gallery.Rows();
    auto rowOf = [&rows](const e2e::CensusExclusion& e) -> const e2e::CensusRow*
    {
        for (const e2e::CensusRow& row : rows)
        {
            if (row.category == e.category && row.name == e.name && row.registered)
            {
                return &row;
            }
        }
        return nullptr;
    };
    for (const auto* list : {&never, &chance})
    {
        for (const e2e::CensusExclusion& e : *list)
        {
            const e2e::CensusRow* row = rowOf(e);
            if (row == nullptr)
            {
                wrong.push_back(KindOf(e) + ": the game registers no such kind");
            }
            else if (list == &never && row->made > 0)
            {
                wrong.push_back(KindOf(e) + ": made (" + e.reason + ")");
            }
        }
    }
    return wrong;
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

// The checks themselves on a small table: a kind the voyage makes and the
// gallery did not is named, unless the voyage does not make it yet, it is
// excluded, or either list leaves it out of the gallery; a kind listed as
// never made that was made is named, one left to chance is not; a listed
// kind the game does not register is named.
TEST(GalleryCensusTest, KindsMissedAndKindsListedWronglyAreNamed)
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
    row(CensusCategory::EntityState, "Hit", 0);
    row(CensusCategory::EntityState, "Flee", 2);
    row(CensusCategory::EntityState, "RagdollState", 3);
    row(CensusCategory::SessionSubState, "CreditsState", 0);
    row(CensusCategory::MovingChunk, "MovingBehaviourSinking", 0);
    row(CensusCategory::UIElement, "TouchJoystick", 0);
    const std::vector<e2e::CensusExclusion> never = {
        {CensusCategory::SessionSubState, "CreditsState", "never"},
        {CensusCategory::EntityState, "Flee", "never"},
        {CensusCategory::Dialog, "NoSuchDialog", "misspelt"}};
    const std::vector<e2e::CensusExclusion> chance = {
        {CensusCategory::EntityState, "Hit", "chance"},
        {CensusCategory::EntityState, "RagdollState", "chance"}};
    EXPECT_EQ(
        VoyageKindsTheGalleryMissed(table, {"MovingChunk/MovingBehaviourSinking"}, never, chance),
        std::vector<std::string>{"EntityExtension/BatAIExtension"});
    EXPECT_EQ(VoyageKindsTheGalleryMissed(
                  table, {"MovingChunk/MovingBehaviourSinking", "EntityExtension/BatAIExtension"},
                  never, chance),
              std::vector<std::string>{});
    EXPECT_EQ(VoyageKindsTheGalleryMissed(table, {"EntityExtension/BatAIExtension"}, {}, {}),
              (std::vector<std::string>{"EntityState/Hit", "MovingChunk/MovingBehaviourSinking",
                                        "SessionSubState/CreditsState"}));
    EXPECT_EQ(ListedKindsTheGalleryMade(table, never, chance),
              (std::vector<std::string>{"EntityState/Flee: made (never)",
                                        "Dialog/NoSuchDialog: the game registers no such kind"}));
}

// A pad's player leaves the crew through the pause menu.
std::string PadLeaves(int32_t pad)
{
    return e2e::PadLeavesThroughThePauseMenu(pad);
}

// Three fighters as the tutorial's tour picks them, then the gallery
// instead of home. The keyboard's player hops once where it lands (K; no
// crewmate's blow knocks a warrior off their feet, so a hop is what surely
// raises the dust of a soft landing) and runs the errands while the pads'
// players keep near it: it throws the spear (grab with O held, J throws),
// carries the fish to the shrine and lays it down there, opens the smith's
// store, opens the chest (K), climbs on the ram (K) and rides it a little.
// Then all three fight their way through the hall and the arena, the pads'
// players with their grapples and guards besides, until the arena's time
// runs out and the voyage ends; all three confirm its results, which takes
// them home, where the pads' players leave through the pause menu, then the
// keyboard's, who leaves through the main menu's exit.
const std::string kGalleryScript = "\nwait state MainMenu\n" + e2e::kThreeChooseTheirFighters + R"(
start DATA:Destinations\Gallery.destination
wait state InGame
wait 3
sample start
press K
wait 1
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
steer foe until state VoyageEnd
sample fight
wait 6
)" + e2e::kAllThreeConfirmTheResults +
                                   R"(
wait 3
sample home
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
    // page, a pad joining in a level, home's panes) with every check of its
    // own, played here rather than in a test of its own, as the gallery needs
    // its census and a run costs a minute of the sanitised build; its census
    // joins the gallery's.
    e2e::PlayDriver menuDriver;
    const e2e::PlayReport menus = e2e::RunAndCheckMenuTour(menuDriver);

    e2e::PlayDriver driver;
    // The hall's foes and the arena's half minute take some two minutes.
    driver.timeoutSeconds = 240.0;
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
            return inLevel && e2e::ChooseMove(game, player, aim);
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
    EXPECT_TRUE(report.SawState("Online/VoyageEnd")) << report.Summary();
    EXPECT_EQ(report.PlayersAt("fight").size(), 3u) << report.Summary();
    EXPECT_EQ(report.PlayersAt("home").size(), 3u) << report.Summary();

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
    for (const std::string& kind : VoyageKindsTheGalleryMissed(
             census, VoyageNotYetMade(), kNeverInTheGallery, kByChanceInTheGallery))
    {
        missed += "\n  " + kind;
    }
    EXPECT_EQ(missed, "") << "kinds the voyage tours make that the gallery's tour did not make";
    std::string wrong;
    for (const std::string& kind :
         ListedKindsTheGalleryMade(census, kNeverInTheGallery, kByChanceInTheGallery))
    {
        wrong += "\n  " + kind;
    }
    EXPECT_EQ(wrong, "") << "kinds listed as never made in the gallery that were made (strike "
                            "their lines off), or that the game does not register";
}

} // namespace
