// The gallery's tour, which every test run plays: first the menu tour (the
// front end, a pad joining in a level, home's panes and its sea gate, with
// every check of its own, MenuTour.h), then, on a game started with the
// switches a player uses (the debug console, a language, ...), the keyboard's
// player runs the console's commands at the title, a keyboard and two pads
// pick three fighters and set sail for the gallery (a destination of one of
// everything the voyage meets, which no map leads to), where the keyboard's
// player throws the spear, carries the fish to the god's shrine, opens the
// smith's store and the chest, rides the ram and fells the archer, the pads'
// players show their moves (the first takes hold of a grunt, strikes and
// slams it, on purpose), and the crew fights through the hall and the arena
// to the voyage's end, comes home and leaves through the pause menu; last,
// the game is asked for its switches (--help). The runs' census together
// must run every kind the voyage tours run: what the tour does not run is
// listed below with the reason.
#include <algorithm>
#include <cctype>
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
#include "app/PlatformServices.h"
#include "app/shell/App.h"
#include "core/ConsoleFileSystem.h"
#include "game/characters/CharacterState.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerSlots.h"
#include "session/states/OnlineState.h"

namespace
{

// Kinds the voyage tours run that the gallery's tour does not, each with
// why, one line a kind. Two lists, as the two kinds of absence are checked
// differently:
// - what the gallery cannot run at all: the check says when one is run
//   after all (strike its line off);
// - what the gallery's tour runs on some runs and not on others (who is
//   hit, who falls, what drops), or of which it runs only a part (the
//   archive's files), so neither demanded nor reported.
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
constexpr const char* kOnlyInTheTutorial =
    "the controls' prompts stand only in the tutorial's meadow, which the tour through the "
    "tutorial plays and the gallery does not";
constexpr const char* kOnlyAFallingCrew =
    "the gallery's crew falls, is helped up or is frozen only by chance, as the fight goes";
constexpr const char* kNoFullSuperMeter =
    "the super meter shows its effect at four berserker draughts, and only the trials' hall "
    "holds a crate of them";
constexpr const char* kTheRuneOverTheFallen =
    "the only sprite on a screen shown in play is the rune over the fallen crew";
constexpr const char* kWonOrLost =
    "the gallery's fight ends won or lost as it goes, and the music of the one outcome plays";

constexpr const char* kTheRuinsVents =
    "the view shakes and shimmers at the ruin's quaking vents, scenery that the gallery's "
    "dressing does not hold";
constexpr const char* kTheRuinsScenery =
    "the ruin's torches and quaking vents light, shake and shimmer, scenery that the "
    "gallery's dressing does not hold";
constexpr const char* kTheTorches =
    "only the torches burn a sprite and light the ground about them in the levels the gallery's "
    "tours see: they stand by the fjord's shrine and in the ruin, past where the menu tour's "
    "three seconds on the fjord's strand look, and the gallery's dressing holds none";
constexpr const char* kTheFjordsWater =
    "thrown up by what falls into water, and the gallery stands over the ruin's lava";
constexpr const char* kTheCrabsFall =
    "drawn by the crab's slam and its fall, and the crab in the gallery's arena neither slams "
    "nor falls in its half minute";
constexpr const char* kTheSentinelsRage =
    "part of the sentinel's rages and its beam, loosed once it has stepped at the crew longer "
    "than the gallery's arena lasts";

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
    {CensusCategory::NetMessage, "*", kOneMachine},
    {CensusCategory::SpriteNode, "SpriteNode", kTheFjordsBackdrop},
    {CensusCategory::SpriteNode, "VisFXNode", kTheFjordsBackdrop},
    {CensusCategory::SpriteNode, "SoundNode", kTheFjordsBackdrop},
    {CensusCategory::SpriteNode, "SpritePolygon", kTheFjordsBackdrop},
    {CensusCategory::EntityExtension, "ValkStoneExtension", kOnlyInTheTrials},
    {CensusCategory::EntityState, "Ready",
     "only the trials' coffer waits for the whole crew; the gallery's chest opens for one"},
    {CensusCategory::RenderCommand, "SpawnUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::RenderCommand, "UpdateFullUIVisualEffectMessage", kNoFullSuperMeter},
    {CensusCategory::RenderCommand, "RemoveUIVisualEffectMessage", kNoFullSuperMeter},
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
    {CensusCategory::UIElement, "VisualEffect", kNoFullSuperMeter},
    {CensusCategory::ExtensionTemplate, "ValkStoneExtensionTemplate", kOnlyInTheTrials},
    {CensusCategory::ExtensionTemplate, "PersistentObjectExtensionTemplate",
     "a treasure left lying travels on only when the level switches to the voyage's next "
     "destination, and the gallery's end closes the voyage"},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/OBJECTS/VALKSTONE.ENTITY", kOnlyInTheTrials},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/OBJECTS/COFFER.ENTITY", kOnlyInTheTrials},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/LEVELFLOW/TUTORIALWALK.ENTITY",
     kOnlyInTheTutorial},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/LEVELFLOW/TUTORIALSTRIKE.ENTITY",
     kOnlyInTheTutorial},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/LEVELFLOW/TUTORIALBLOCK.ENTITY",
     kOnlyInTheTutorial},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/ITEMS/DRAUGHTCRATE.ENTITY", kOnlyInTheTrials},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/OBJECTS/CHEST.ENTITY",
     "the gallery's chest is the one with an iron cap in it as well as coins; the plain chest "
     "stands on the shore's landing"},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/PLAYERS/RUNDAK01_BOW.ENTITY",
     "the gallery's crew are the shield, the axe and the hammer: the bow is the voyage tours' "
     "pick"},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/SCENERY/LAVAVENT.ENTITY", kTheRuinsScenery},
    {CensusCategory::EntityTemplate, "DATA:ENTITIES/SCENERY/TORCH.ENTITY", kTheTorches},
    {CensusCategory::EventAction, "SpriteEventAction", kTheTorches},
    {CensusCategory::EventAction, "LightEventAction", kTheTorches},
    {CensusCategory::RenderCommand, "SpawnSpriteMessage", kTheTorches},
    {CensusCategory::RenderCommand, "UpdateSpriteMessage", kTheTorches},
    {CensusCategory::RenderCommand, "SetSpriteAnimationMessage", kTheTorches},
    {CensusCategory::RenderCommand, "SetSpriteTimeMessage", kTheTorches},
    {CensusCategory::RenderCommand, "RemoveSpriteMessage", kTheTorches},
    {CensusCategory::RenderCommand, "UpdateOmniLightMessage", kTheTorches},
    {CensusCategory::EventAction, "CameraShakeEventAction", kTheRuinsScenery},
    {CensusCategory::EventAction, "ChromaticAberrationEventAction", kTheRuinsScenery},
    {CensusCategory::VisualEffectObject, "ATCO", kTheFjordsWater},
    {CensusCategory::SoundEvent, "event:/enemies/shared/en_shared_splash", kTheFjordsWater},
    {CensusCategory::PuppetNode, "PuppetNodeChromaticAberration", kTheCrabsFall},
    {CensusCategory::PuppetNode, "PuppetNodeVignetteOverride", kTheCrabsFall},
    {CensusCategory::PuppetNode, "PuppetNodeColorGradingOverride", kTheCrabsFall},
    {CensusCategory::AttackPatternNode, "AttackPatternNodeStaticTransform", kTheSentinelsRage},
    {CensusCategory::AttackPatternNode, "AttackPatternNodeColorGrading", kTheSentinelsRage},
    {CensusCategory::AttackPatternNode, "AttackPatternNodeSpawnEntity", kTheSentinelsRage},
    {CensusCategory::AttackPatternNode, "AttackPatternNodeVignette", kTheSentinelsRage},
    {CensusCategory::SoundEvent, "event:/enemies/boss_sentinel/en_sentinel_hit_cannon",
     "the sentinel's cannon breaks only under the blows of a crew fighting it in its court"},
    {CensusCategory::TriggerResultNode, "TriggerSwitchDestinationResultNodeTemplate",
     "the arena's half minute ends the level before its yeti falls, whose fall would switch "
     "the destination"},
    {CensusCategory::VisualEffectObject, "TRAB",
     "the banner flies from the mast of the longboat that sails between destinations"},
    {CensusCategory::SoundEvent, "event:/music/Destination_Arrive",
     "heard as the longboat lands at a destination of the voyage, and the gallery's crew starts "
     "ashore"},
    {CensusCategory::SoundEvent, "event:/ui/ui_map_select", kFromTheMapOnly},
    {CensusCategory::SoundEvent, "event:/background/bg_map_base", kFromTheMapOnly},
    {CensusCategory::SoundEvent, "event:/music/mus_CREDITS", kNotInItsEnd},
    {CensusCategory::SoundEvent, "event:/ui/shop/ui_shop_purchase_m",
     "the gallery's keyboard player opens the smith's store and leaves it: buying is the "
     "voyage tour's errand at home"},
};

const std::vector<e2e::CensusExclusion> kByChanceInTheGallery = {
    {CensusCategory::AIState, "AIMeleeSupport",
     "a foe stands back to wait its turn only while another holds the place at the warrior both "
     "go for, which the hall's foes come to only as the fight goes"},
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
    {CensusCategory::RenderCommand, "SpawnUISpriteMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "SetUISpriteAnimationMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "SetUISpritePositioningMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "UpdateFullUISpriteMessage", kTheRuneOverTheFallen},
    {CensusCategory::RenderCommand, "RemoveUISpriteMessage", kTheRuneOverTheFallen},
    {CensusCategory::SpriteNode, "Quad", kTheRuneOverTheFallen},
    {CensusCategory::UIElement, "Sprite", kTheRuneOverTheFallen},
    {CensusCategory::SoundEvent, "event:/enemies/misc/valk_duck", kOnlyAFallingCrew},
    {CensusCategory::SoundEvent, "event:/music/mus_victory", kWonOrLost},
    {CensusCategory::SoundEvent, "event:/music/mus_defeat", kWonOrLost},
    {CensusCategory::DataFile, "*",
     "the gallery plays one destination and home: the files of the voyage's other destinations "
     "are named by the tours that sail there"},
};

std::string KindOf(const e2e::CensusExclusion& e)
{
    return std::string(CensusCategoryName(e.category)) + "/" + e.name;
}

bool Listed(const std::vector<e2e::CensusExclusion>& list, const std::string& kind)
{
    return std::any_of(
        list.begin(), list.end(),
        [&kind](const e2e::CensusExclusion& e)
        {
            return KindOf(e) == kind ||
                   (std::string(e.name) == "*" &&
                    kind.rfind(std::string(CensusCategoryName(e.category)) + "/", 0) == 0);
        });
}

// The kinds the voyage tours run (registered, not excluded, not listed in
// CensusNotYetRun.txt) that `gallery` did not run and that neither list
// leaves out of it, as "Category/name" lines.
std::vector<std::string> VoyageKindsTheGalleryMissed(
    const e2e::CensusTable& gallery, const std::set<std::string>& voyageNotYet,
    const std::vector<e2e::CensusExclusion>& never, const std::vector<e2e::CensusExclusion>& chance)
{
    std::vector<std::string> missed;
    for (const std::string& kind : e2e::UnrunKinds(gallery, e2e::CensusExcluded()))
    {
        if (!Listed(never, kind) && !Listed(chance, kind) && voyageNotYet.count(kind) == 0)
        {
            missed.push_back(kind);
        }
    }
    return missed;
}

// The kinds listed as never run in the gallery that `gallery` ran after
// all, and the listed kinds the game registers under no such name (a
// misspelt line would excuse nothing and go unnoticed), as "Category/name"
// lines with what is wrong.
std::vector<std::string> ListedKindsTheGalleryRan(const e2e::CensusTable& gallery,
                                                  const std::vector<e2e::CensusExclusion>& never,
                                                  const std::vector<e2e::CensusExclusion>& chance)
{
    std::vector<std::string> wrong;
    const std::vector<e2e::CensusRow> rows = gallery.Rows();
    for (const auto* list : {&never, &chance})
    {
        for (const e2e::CensusExclusion& e : *list)
        {
            bool registered = false;
            bool run = false;
            for (const e2e::CensusRow& row : rows)
            {
                if (e2e::Names(e, row) && row.registered)
                {
                    registered = true;
                    run = run || row.run > 0;
                }
            }
            if (!registered)
            {
                wrong.push_back(KindOf(e) + ": the game registers no such kind");
            }
            else if (list == &never && run)
            {
                wrong.push_back(KindOf(e) + ": run (" + e.reason + ")");
            }
        }
    }
    return wrong;
}

// The checks themselves on a small table: a kind the voyage runs and the
// gallery did not is named, unless the voyage does not run it yet, it is
// excluded, or either list leaves it out of the gallery (a whole category
// for "*"); a kind listed as never run that was run is named, one left to
// chance is not, and one made but not run is not; a listed kind the game
// does not register is named.
TEST(GalleryCensusTest, KindsMissedAndKindsListedWronglyAreNamed)
{
    e2e::CensusTable table;
    auto row = [&table](CensusCategory category, const char* name, int64_t made, int64_t run)
    {
        e2e::CensusRow r;
        r.category = category;
        r.name = name;
        r.registered = true;
        r.made = made;
        r.firstPlace = made > 0 ? "gallery" : "";
        r.run = run;
        r.firstRunPlace = run > 0 ? "gallery" : "";
        table.Add(r);
    };
    row(CensusCategory::EntityExtension, "GoatAIExtension", 1, 1);
    row(CensusCategory::EntityExtension, "BatAIExtension", 0, 0);
    row(CensusCategory::EntityState, "Hit", 0, 0);
    row(CensusCategory::EntityState, "Grab", 1, 0);
    row(CensusCategory::EntityState, "Flee", 2, 2);
    row(CensusCategory::EntityState, "RagdollState", 3, 3);
    row(CensusCategory::SessionSubState, "CreditsState", 0, 0);
    row(CensusCategory::MovingChunk, "MovingBehaviourSinking", 0, 0);
    row(CensusCategory::UIElement, "TouchJoystick", 0, 0);
    row(CensusCategory::Dialog, "HostOptionsDialog", 1, 0);
    row(CensusCategory::NetMessage, "HostKickClient", 0, 0);
    const std::vector<e2e::CensusExclusion> never = {
        {CensusCategory::SessionSubState, "CreditsState", "never"},
        {CensusCategory::EntityState, "Flee", "never"},
        {CensusCategory::Dialog, "NoSuchDialog", "misspelt"},
        {CensusCategory::Dialog, "HostOptionsDialog", "never"},
        {CensusCategory::NetMessage, "*", "one machine"}};
    const std::vector<e2e::CensusExclusion> chance = {
        {CensusCategory::EntityState, "Hit", "chance"},
        {CensusCategory::EntityState, "RagdollState", "chance"}};
    EXPECT_EQ(
        VoyageKindsTheGalleryMissed(table, {"MovingChunk/MovingBehaviourSinking"}, never, chance),
        (std::vector<std::string>{"EntityExtension/BatAIExtension", "EntityState/Grab"}));
    EXPECT_EQ(VoyageKindsTheGalleryMissed(
                  table, {"MovingChunk/MovingBehaviourSinking", "EntityExtension/BatAIExtension"},
                  never, chance),
              std::vector<std::string>{"EntityState/Grab"});
    EXPECT_EQ(VoyageKindsTheGalleryMissed(table, {"EntityExtension/BatAIExtension"}, {}, {}),
              (std::vector<std::string>{"EntityState/Grab", "EntityState/Hit",
                                        "MovingChunk/MovingBehaviourSinking",
                                        "SessionSubState/CreditsState", "Dialog/HostOptionsDialog",
                                        "NetMessage/HostKickClient"}));
    EXPECT_EQ(ListedKindsTheGalleryRan(table, never, chance),
              (std::vector<std::string>{"EntityState/Flee: run (never)",
                                        "Dialog/NoSuchDialog: the game registers no such kind"}));
}

// Whether the player's fighter is slamming a grunt it holds: the last of a
// grapple's three states, after the grab and the blow while holding.
bool IsSlamming(App& game, const e2e::PlayerSample& player)
{
    Simulation* level = e2e::LevelOf(game);
    OnlineState* session = e2e::SessionOf(game);
    if (level == nullptr || session == nullptr || player.slot < 0)
    {
        return false;
    }
    const uint16_t id = session->GetPlayerSlots().GetEntityId(static_cast<uint32_t>(player.slot));
    const Entity* fighter = id != 0 ? level->GetEntity(id) : nullptr;
    return fighter != nullptr && fighter->IsInState(CharacterStateId::GrappleSlam);
}

// The gear of the crew's three fighters, stored in the profile as the game
// stores progress: each owns the drinking horn, so that it sets out with a
// flask to drink from once hurt, and wears the hard road's helm, under which
// a blow now and then turns critical (ten in a hundred). Their weapons stay
// the plain ones, so that the hall's foes fall no sooner and still crowd
// about a warrior, waiting their turn.
void SeedTheCrewsGear(PlatformServices& services)
{
    const uint32_t horn = FilenameIdOf("DATA:Equipment\\Trinkets\\Flask_Horn.equipment");
    const uint32_t helm = FilenameIdOf("DATA:Equipment\\Helmets\\Helm_HardRoad.equipment");
    for (int32_t character : {CharacterClass::Shield, CharacterClass::Axe, CharacterClass::Hammer})
    {
        CharacterProgress gear(character);
        for (const uint32_t item : {horn, helm})
        {
            gear.AddOwned(item);
            gear.MarkSeen(item);
        }
        gear.Equip(1, helm);
        std::vector<uint8_t> bytes;
        gear.SaveToBuffer(bytes);
        services.SetBlob(services.GetActiveUser(), ProgressKeyOf(character), bytes);
    }
}

// The second pad's player whirls its axe over and over, pressing B each
// time a whirl has ended (a whirl lasts just over a second): the stamina it
// costs drains faster than it comes back, until the player lacks the breath
// for another.
std::string TheAxeWhirledUntilBreathless()
{
    std::string lines;
    for (int32_t whirl = 0; whirl < 11; ++whirl)
    {
        lines += "pad 2 press B\nwait 1.2\n";
    }
    return lines + "wait 0.3\n";
}

// A pad's player leaves the crew through the pause menu.
std::string PadLeaves(int32_t pad)
{
    return e2e::PadLeavesThroughThePauseMenu(pad);
}

// The presses that type `text` on the console, a key a line: letters and
// digits by their own keys, a blank by the space bar.
std::string Typed(const std::string& text)
{
    std::string lines;
    for (const char c : text)
    {
        lines += c == ' ' ? std::string("press Space\n")
                          : "press " +
                                std::string(1, static_cast<char>(
                                                   std::toupper(static_cast<unsigned char>(c)))) +
                                "\n";
    }
    return lines;
}

// At the title the keyboard's player opens the debug console (the game runs
// with -console) and runs its commands: the log level's variable shown
// ("loglevel"), set ("loglevel 1", the level the tour runs at) and the help
// ("help"); then closes it again with the same key.
const std::string kTheConsolesCommands = "wait 1\npress `\nwait screen DebugConsole\n" +
                                         Typed("loglevel") + "press Return\n" +
                                         Typed("loglevel 1") + "press Return\n" + Typed("help") +
                                         "press Return\nwait 0.5\npress `\n" + "wait 0.5\n";

// Three fighters as the tutorial's tour picks them (the first pad's player
// takes its fighter back and confirms it again), then the gallery instead
// of home. The keyboard's player hops once where it lands (K; no
// crewmate's blow knocks a warrior off their feet, so a hop is what surely
// raises the dust of a soft landing) and runs the errands while the pads'
// players keep near it: it throws the spear (grab with O held, J throws),
// carries the fish to the shrine and lays it down there, opens the smith's
// store, opens the chest (K) and confirms the iron cap it awards (Enter),
// climbs on the ram (K) and rides it a little,
// and fells the archer who waits beyond it. Before the errands, where the
// crew lands, the pads' players show their moves: the first jumps and slams
// down from the air, hurls a blow sideways and charges a blow until it
// glows; the second whirls its axe again and again, until it lacks the
// breath for another. Then all three fight their way
// through the hall and the arena, the pads' players with their grapples and
// guards besides (once the archer is down, the first pad's player knocks a
// grunt down and grapples it on purpose, blow and slam, until it has); the
// first pad's player drinks from the flask once hurt.
// The fight goes on until the arena's time runs out and the voyage ends; all
// three confirm its results, which takes them home, where the pads' players
// leave through the pause menu, then the keyboard's, who leaves through the
// main menu's exit.
const std::string kGalleryScript = "\nwait state MainMenu\n" + kTheConsolesCommands +
                                   e2e::kThreeChooseTheirFighters + R"(
pad 1 press B
wait 0.5
pad 1 press A
wait 0.5
start DATA:Destinations\Gallery.destination
wait state InGame
wait 3
sample start
press K
pad 1 press A
wait 0.1
pad 1 press Y
wait 1
pad 1 down LeftX 1.0
pad 1 press B
pad 1 up LeftX
wait 1.5
)" + TheAxeWhirledUntilBreathless() +
                                   R"(
pad 1 hold Y 1.3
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
wait 2
press Enter
wait 0.5
steer ram until sync at-ram
press K
wait 0.5
hold D 2
wait 0.5
sample ride
steer archer until sync archer-down
steer grapple until sync grappled
steer foe until sync hurt
pad 1 press LeftShoulder 3
wait 1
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
    e2e::SeedProgressAtTheMainMenu(driver, SeedTheCrewsGear);
    // The errands the keyboard's player has stood at, each found by its
    // template's file name, and how many frames it has gone for each.
    std::set<std::string> reached;
    std::map<std::string, int32_t> errandFrames;
    // Where the keyboard's player stood when last steered.
    constexpr int32_t kKeyboard = 8;
    float keyboardX = 0.0f;
    // Whether the archer was seen and has fallen; whether the first pad's
    // player was hurt, and how many player frames the crew has fought.
    bool archerSeen = false;
    bool archerDown = false;
    bool hurt = false;
    int32_t foeFrames = 0;
    // The first pad's player has held a grunt and slammed it; where it
    // stands while it goes for one.
    bool grappled = false;
    float grapplerX = 0.0f;
    driver.steer = [&](App& game, const std::string& target, const e2e::PlayerSample& player,
                       e2e::SteerAim& aim)
    {
        // Between foes, and while the keyboard's player runs its errands,
        // the crew keeps to the second lane, which the hall leaves clear.
        constexpr int32_t kClearLane = 1;
        if (target == "foe")
        {
            // The first pad's player, once hurt, will drink from the flask.
            constexpr int32_t kFirstPad = 0;
            hurt = hurt || (player.controller == kFirstPad && player.health >= 0.0f &&
                            player.health < player.maxHealth);
            ++foeFrames;
            const bool inLevel = e2e::AimAtTheNearestFoe(game, player, aim);
            aim.lane = aim.lane < 0 ? kClearLane : aim.lane;
            return inLevel && e2e::ChooseMove(game, player, aim);
        }
        if (target == "grapple")
        {
            // The first pad's player takes hold of a grunt on purpose: light
            // blows at the nearest foe until the third of a row knocks a
            // grunt down, then the grab, a blow while holding it and the
            // slam (ChooseMove). The others keep beside it without striking,
            // so that the grunt lives to be held.
            constexpr int32_t kGrappler = 0;
            if (player.controller != kGrappler)
            {
                e2e::KeepBeside(grapplerX, -1, aim);
                return true;
            }
            grapplerX = player.x;
            grappled = grappled || IsSlamming(game, player);
            const bool inLevel = e2e::AimAtTheNearestFoe(game, player, aim);
            return inLevel && e2e::ChooseMove(game, player, aim);
        }
        // Errands are the keyboard's; the pads' players keep near it, as the
        // camera holds the crew within one view.
        if (player.controller != kKeyboard)
        {
            e2e::KeepBeside(keyboardX, kClearLane, aim);
            return true;
        }
        keyboardX = player.x;
        ++errandFrames[target];
        if (!e2e::AimAtTheNamed(game, target, player, aim))
        {
            // Not made yet: things come into being as the crew nears them.
            // An archer once seen and now gone has fallen.
            archerDown = archerDown || (target == "archer" && archerSeen);
            aim.x = player.x + 3.0f;
            aim.lane = -1;
            return true;
        }
        if (target == "archer")
        {
            // The archer is to be felled, not visited.
            archerSeen = true;
            aim.strike = true;
            aim.reach = 1.2f;
            return true;
        }
        if (e2e::AimForTheErrand(target, player, aim))
        {
            reached.insert(target);
        }
        return true;
    };
    // The smith's stall must be reached (the next Escape closes its
    // store); the other errands are tried for eight seconds each at most,
    // and the census says what came of them.
    // The archer is given half a minute, and the first pad's player half a
    // minute of the fight to be hurt in; the census says what came of it.
    driver.sync = [&](const std::string& name)
    {
        if (name == "archer-down")
        {
            return archerDown || errandFrames["archer"] > 30 * 60;
        }
        if (name == "hurt")
        {
            return hurt || foeFrames > 3 * 30 * 60;
        }
        if (name == "grappled")
        {
            return grappled;
        }
        const std::string target = name.substr(name.find('-') + 1);
        return reached.count(target) != 0 || (target != "smith" && errandFrames[target] > 8 * 60);
    };
    std::string error;
    ASSERT_TRUE(driver.Load(kGalleryScript, error)) << error;
    // The switches a player starts the game with: the debug console, a
    // language (the game has English only, and says so), no XInput, and the
    // last frame kept (which the recording device cannot read back, and says).
    const e2e::PlayReport report =
        driver.Run({"-gpu", "recording", "-loglevel", "1", "-console", "-french", "-no_xinput",
                    "-lastframe", "gallery.png"});
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    ASSERT_FALSE(report.destinations.empty()) << report.Summary();
    EXPECT_EQ(report.destinations.front(), "DATA:DESTINATIONS/GALLERY.DESTINATION");
    EXPECT_TRUE(report.SawState("Online/DestinationAnnounce")) << report.Summary();
    EXPECT_TRUE(report.SawState("Online/VoyageEnd")) << report.Summary();
    EXPECT_EQ(report.PlayersAt("fight").size(), 3u) << report.Summary();
    EXPECT_EQ(report.PlayersAt("home").size(), 3u) << report.Summary();

    // The console's commands ran, each as the line named it.
    for (const e2e::CensusRow& row : report.census.Rows())
    {
        if (row.category == CensusCategory::ConsoleCommand ||
            (row.category == CensusCategory::CommandLineSwitch && row.name == "console"))
        {
            EXPECT_GT(row.run, 0) << row.Key();
        }
    }

    // A player asks the game for its switches: it lists them and ends.
    e2e::PlayDriver helpDriver;
    helpDriver.census = true;
    ASSERT_TRUE(helpDriver.Load("", error)) << error;
    const e2e::PlayReport help = helpDriver.Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0) << help.Summary();
    EXPECT_EQ(help.failure, "") << help.Summary();

    e2e::CensusTable census = report.census;
    for (const e2e::CensusRow& row : menus.census.Rows())
    {
        census.Add(row);
    }
    for (const e2e::CensusRow& row : help.census.Rows())
    {
        census.Add(row);
    }
    EXPECT_TRUE(e2e::PublishCensus(census, "gallery"));
    for (const e2e::CensusRow& row : census.Rows())
    {
        EXPECT_TRUE(row.registered) << row.Key() << " was made or run but is registered nowhere";
    }
    std::string missed;
    for (const std::string& kind :
         VoyageKindsTheGalleryMissed(census, e2e::ReadKindList(FJ_CENSUS_NOT_YET_RUN),
                                     kNeverInTheGallery, kByChanceInTheGallery))
    {
        missed += "\n  " + kind;
    }
    EXPECT_EQ(missed, "") << "kinds the voyage tours run that the gallery's tour did not run";
    std::string wrong;
    for (const std::string& kind :
         ListedKindsTheGalleryRan(census, kNeverInTheGallery, kByChanceInTheGallery))
    {
        wrong += "\n  " + kind;
    }
    EXPECT_EQ(wrong, "") << "kinds listed as never run in the gallery that were run (strike "
                            "their lines off), or that the game does not register";
}

} // namespace
