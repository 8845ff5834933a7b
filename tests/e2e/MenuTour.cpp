#include "MenuTour.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "LevelLooks.h"
#include "TourScripts.h"
#include "app/PlatformServices.h"
#include "app/saves/KeyValueData.h"
#include "app/saves/KeyValueStore.h"
#include "app/shell/App.h"
#include "app/shell/Fjellbrand.h"
#include "core/ConsoleFileSystem.h"
#include "session/players/CharacterProgress.h"
#include "session/players/PlayerPanel.h"
#include "ui/frontend/FrontEnd.h"

namespace e2e
{

const std::string kMenuTourFrontEnd = R"(
wait state MainMenu
press Enter until screen MainMenuOptions
# The online page, and back to the menu.
press Down until focus ButtonOnlineGame
press Enter until screen MainMenuOnlineSteam
wait 0.5
press Escape until screen MainMenuOptions
wait 0.5
# The options open on the video tab: the window mode and resolution lists
# one step on; then from the last row up (the refresh rate's list, which a
# window has not, takes no focus): the camera shake slider down, gamma up,
# the safe area down and the anti-aliasing list one step on.
press Down until focus ButtonOptions
press Enter until screen OptionsV2Screen
wait 0.5
press Right
press Down
press Right
press Down 8
press Left 2
press Up
press Right 2
press Up
press Left 2
press Up
press Right
# Audio: both volumes a step down.
press Tab
wait 0.3
press Left
press Down
press Left
# Gameplay: each switch and the glyph set the other way; then the reset of
# a fighter's progress is opened, another fighter chosen, and cancelled.
press Tab
wait 0.3
press Right
press Down
press Right
press Down
press Right
press Down
press Right
press Down
press Right
press Down 2
press Enter
wait screen ProgressReset
wait 0.3
press Right
wait 0.3
press Escape
wait 0.5
# Controls: the first action's key is pressed anew through the prompt, and
# the defaults put every key back as the tours play them.
press Tab
wait 0.3
press Enter
wait screen OptionsKeyboardPressKeyScreen
wait 0.3
press P
wait 0.3
press Down until focus Button
press Enter
wait 0.3
# Leaving asks whether to keep the new window mode (or the changes): yes.
press Escape
wait screen GeneralDialog
press Left until focus ButtonYes
press Enter
wait 1
press Up until focus ButtonStartGame
)";

const std::string kMenuTourInLevel = R"(
pad 1 press A
wait 1
pad 1 press DpRight
wait 0.5
pad 1 press A
wait 1
sample joined
press Escape until screen InGameMenuOptions
press Down until focus ButtonControls
press Enter
wait screen ControlsScreen
wait 0.5
press Escape
wait 0.5
press Escape
wait 0.5
)";

namespace
{

// The keyboard's player walks to home's `stall`, uses it (K), plays `inside`
// in its pane and steps out of it again (Escape).
std::string AtTheStall(const std::string& stall, const std::string& inside)
{
    return "steer " + stall + " until sync at-" + stall + "\nwait 0.3\npress K\nwait 1\n" + inside +
           "press Escape\nwait 1\n";
}

} // namespace

const std::string kMenuTourAtHome =
    "\n" + AtTheStall("trophies", "sample trophies\n") +
    AtTheStall("smithy", "press E\nwait 0.5\npress E\nwait 1\nsample smithy\n") +
    AtTheStall("brewer", "sample brewer\n") + AtTheStall("statue", "sample statue\n");

// The menu tour's own errands at home, after the home's piece (which leaves
// the keyboard's player at the statue): the statue sells an upgrade for the
// treasure the profile holds; the brewer refuses a draught the profile has
// no coins for; the smith equips the fighter's own first item again, then,
// on the helmets' tab, refuses the dearest; and on the trophy wall the
// selection moves onto a won trophy, to the bard's strum. Sample: upgraded.
const std::string kMenuTourErrands =
    AtTheStall("statue", "press Enter\nwait 0.5\nsample upgraded\n") +
    AtTheStall("brewer", "press Enter\nwait 0.5\n") +
    AtTheStall("smithy", "press Enter\nwait 0.5\npress E\nwait 0.5\npress E\nwait 0.5\n"
                         "press Down 3\npress Right 3\npress Enter\nwait 0.5\n") +
    AtTheStall("trophies", "press Right\nwait 0.5\n");

namespace
{

// The settings the run's profile saved, by key; empty when none were saved.
std::map<int32_t, int32_t> ReadSavedSettings(const std::string& preferences)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(preferences, error))
    {
        const std::filesystem::path file = entry.path() / "settings.dat";
        std::ifstream in(file, std::ios::binary);
        if (!entry.is_directory() || !in)
        {
            continue;
        }
        std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                                   std::istreambuf_iterator<char>());
        const std::string name = entry.path().filename().string() + "/settings.dat";
        KeyValueData data;
        if (KeyValueStore::DecodeFile(name, bytes, data) == KeyValueStore::kStatusLoaded)
        {
            return data.ints;
        }
        ADD_FAILURE() << file << " cannot be read back";
    }
    return {};
}

// What the tour is there to make: the dialogs, the online page, the panes a
// player meets, the widgets of the options and of the reset of progress, and
// what the options and the frame statistics send.
const char* const kMeantToMake[] = {
    "Dialog/OptionsV2Dialog",
    "Dialog/PressKeyForActionDialog",
    "Dialog/ProgressResetDialog",
    "Dialog/GeneralDialog",
    "Dialog/InGameMenuDialog",
    "Dialog/ControlsDialog",
    "MainMenuPage/MainMenuOnlineSteamSubState",
    "Pane/SelectCharacterPane",
    "Pane/AchievementPane",
    "Pane/StoreConsumablesPane",
    "Pane/UpgradePane",
    "Pane/StorePane",
    "EntityState/SwitchDestinationActivate",
    "RenderCommand/SetUIPuppetSkinMessage",
    "RenderCommand/SpawnSliderMessage",
    "RenderCommand/UpdateSliderMessage",
    "RenderCommand/RemoveSliderMessage",
    "RenderCommand/SpawnSelectionBoxMessage",
    "RenderCommand/UpdateFullSelectionBoxMessage",
    "RenderCommand/RemoveSelectionBoxMessage",
    "RenderCommand/SpawnTextBoxMessage",
    "RenderCommand/UpdateFullTextBoxMessage",
    "RenderCommand/RemoveTextBoxMessage",
    "RenderCommand/SpawnStatsButtonMessage",
    "RenderCommand/UpdateFullStatsButtonMessage",
    "RenderCommand/RemoveStatsButtonMessage",
    "RenderCommand/SetGammaMessage",
    "RenderCommand/SetCameraShakeGlobalStrengthMessage",
    "RenderCommand/SetMusicVolumeMessage",
    "RenderCommand/SetSoundEffectsVolumeMessage",
    "RenderCommand/UpdateLabelTextMessage",
};

constexpr int32_t kKeyboard = 8;
// The trinket that lets a warrior carry flasks.
constexpr const char* kDrinkingHorn = "DATA:Equipment\\Trinkets\\Flask_Horn.equipment";
// Past the target of every trophy: the trophy counts as won.
constexpr int32_t kWonTrophy = 1 << 24;
// The progress bits of the tutorial played (the shore open) and the shore
// cleared (the fjord open).
constexpr uint32_t kShoreAndFjordOpen = 0x3u;
constexpr int32_t kWalkingLane = 1;
// Where the keyboard's player steps back to a stall approached from its
// right, and how far the others keep to its left.
constexpr float kBesideStall = 1.0f;
constexpr float kCompanyDistance = 2.5f;

// A stop of the home's piece: what its template's file is called, and
// whether the way to it is from its right, up from the open lane (the
// statue stands behind the treasure rack, beside the treasure-o-matic).
struct HomeStop
{
    const char* target;
    const char* file;
    bool fromTheRight;
};
constexpr HomeStop kHomeStops[] = {
    {"trophies", "TROPHYWALL.ENTITY", false}, {"smithy", "SMITH.ENTITY", false},
    {"seagate", "SEAGATE.ENTITY", false},     {"brewer", "BREWER.ENTITY", false},
    {"statue", "UPGRADESTATUE.ENTITY", true},
};

} // namespace

bool SteerToHome(App& game, const std::string& target, const PlayerSample& player, SteerAim& aim,
                 bool& there)
{
    const HomeStop* stop = nullptr;
    for (const HomeStop& s : kHomeStops)
    {
        stop = target == s.target ? &s : stop;
    }
    if (stop == nullptr || !AimAtTheNamed(game, stop->file, player, aim))
    {
        return false;
    }
    const float objectX = aim.x;
    const int32_t objectLane = aim.lane;
    // Close enough to use it, which holds before the walk would end.
    aim.reach = 0.3f;
    if (player.controller != kKeyboard)
    {
        // The others keep the keyboard's player company (the camera keeps
        // a crew within one screen), out of their way.
        aim.x -= kCompanyDistance;
        aim.lane = kWalkingLane;
        return true;
    }
    there = player.lane == objectLane && std::fabs(player.x - objectX) < 0.6f;
    if (stop->fromTheRight && player.lane != objectLane)
    {
        aim.x = objectX + kBesideStall;
        aim.lane = std::fabs(player.x - aim.x) < 0.4f ? objectLane : kWalkingLane;
    }
    return true;
}

// The profile has cleared the shore, so home's sea gate stands open: the
// crew walks to it, the keyboard's player uses it (K) and it sails the crew
// to the fjord, where the tour goes on. Sample: fjord.
const std::string kBySeaGateToTheFjord = R"(
steer seagate until sync at-seagate
wait 0.3
press K
wait state DestinationAnnounce
wait state InGame
wait 3
sample fjord
)";

void SeedProgressAtTheMainMenu(PlayDriver& driver,
                               const std::function<void(PlatformServices& services)>& seed)
{
    bool seeded = false;
    const auto watching = driver.onFrame;
    driver.onFrame = [seeded, watching, seed](App& game, const PlayReport& seen) mutable
    {
        if (watching)
        {
            watching(game, seen);
        }
        FrontEnd* frontEnd = game.GetFrontEnd();
        PlatformServices* services = game.GetPlatformServices();
        if (seeded || frontEnd == nullptr || services == nullptr ||
            !frontEnd->IsCurrentState(Fjellbrand::StateId::MainMenu) ||
            services->GetActiveUser() < 0 || services->IsLoading())
        {
            return;
        }
        seed(*services);
        seeded = true;
    };
}

PlayReport RunMenuTour(PlayDriver& driver)
{
    const std::string script = kMenuTourFrontEnd + R"(
press Enter
wait state CharacterSelect
wait 1
press Enter until state InGame
wait 3
)" + kMenuTourInLevel + kMenuTourAtHome +
                               kMenuTourErrands + kBySeaGateToTheFjord +
                               PadLeavesThroughThePauseMenu(1) + kKeyboardQuitsFromThePauseMenu +
                               R"(
press Down until focus ButtonExitToDesktop
press Enter
)";
    // A profile whose first fighter has played the tutorial and cleared the
    // shore: its session starts at home, with the sea gate to the fjord open.
    const auto watching = driver.onFrame;
    SeedProgressAtTheMainMenu(driver,
                              [](PlatformServices& services)
                              {
                                  CharacterProgress played(0);
                                  played.AddUnlocks(kShoreAndFjordOpen, 0u, 1);
                                  // Enough treasure for the statue's first upgrade, and the
                                  // drinking horn to equip again.
                                  played.SetTreasures(GetUpgradeCost(1));
                                  const uint32_t horn = FilenameIdOf(kDrinkingHorn);
                                  played.AddOwned(horn);
                                  played.MarkSeen(horn);
                                  std::vector<uint8_t> bytes;
                                  played.SaveToBuffer(bytes);
                                  services.SetBlob(services.GetActiveUser(), ProgressKeyOf(0),
                                                   bytes);
                              });
    // Every trophy but the first won by the keyboard's player, held so on
    // every frame: the game sets a trophy's progress anew from the crew's
    // deeds as they change (an upgrade bought, for one).
    const auto seeding = driver.onFrame;
    driver.onFrame = [seeding](App& game, const PlayReport& seen)
    {
        seeding(game, seen);
        PlatformServices* services = game.GetPlatformServices();
        for (int32_t index = 1; services != nullptr && index < services->GetAchievementCount();
             ++index)
        {
            int32_t id = 0;
            int32_t unused = 0;
            uint32_t socket = 0;
            uint32_t icon = 0;
            services->GetAchievementInfo(index, id, unused, unused, unused, socket, icon);
            if (services->GetAchievementPercent(kKeyboard, id) < 100.0f)
            {
                services->SetAchievementProgress(kKeyboard, id, kWonTrophy);
            }
        }
    };
    std::string lastTarget;
    bool there = false;
    driver.steer =
        [&](App& game, const std::string& target, const PlayerSample& player, SteerAim& aim)
    {
        lastTarget = target;
        return SteerToHome(game, target, player, aim, there);
    };
    driver.sync = [&](const std::string& name) { return name == "at-" + lastTarget && there; };
    driver.census = true;
    PlayReport report;
    std::string error;
    if (!driver.Load(script, error))
    {
        report.failure = "the menu tour cannot be read: " + error;
        return report;
    }
    // With the frame statistics shown, as a player may ask for them.
    report = driver.Run({"-gpu", "recording", "-loglevel", "1", "-showfps"});
    driver.onFrame = watching;
    driver.steer = nullptr;
    driver.sync = nullptr;
    return report;
}

namespace
{

// Every check of a menu tour's run; `settings` are the profile's saved
// settings read back afterwards.
void CheckMenuTour(const PlayReport& report, const std::map<int32_t, int32_t>& settings)
{
    EXPECT_TRUE(e2e::PublishCensus(report.census, "menus"));
    EXPECT_EQ(report.failure, "") << report.Summary();
    EXPECT_EQ(report.exitStatus, 0) << report.Summary();
    for (const std::string& line : report.FaultLines())
    {
        ADD_FAILURE() << line;
    }
    EXPECT_EQ(report.states, (std::vector<std::string>{
                                 "Initial", "MainMenu", "Online/Connect", "Online/CharacterSelect",
                                 "Online/InGame", "Online/DestinationAnnounce", "Online/InGame",
                                 "Online/OnlineShutdown", "MainMenu", "Shutdown"}))
        << report.Summary();
    // A profile that has played the tutorial starts at home; one that has
    // cleared the shore finds the sea gate open, and it sails the crew on
    // to the fjord.
    EXPECT_EQ(report.destinations,
              (std::vector<std::string>{"DATA:DESTINATIONS/START.DESTINATION",
                                        "DATA:DESTINATIONS/ICEFLOE/ICEFLOE_2_1.DESTINATION"}))
        << report.Summary();
    EXPECT_EQ(report.PlayersAt("fjord").size(), 2u) << report.Summary();
    for (const char* screen : {"MAINMENUONLINESTEAM", "OPTIONSV2SCREEN", "PROGRESSRESET",
                               "OPTIONSKEYBOARDPRESSKEYSCREEN", "GENERALDIALOG", "CONTROLSSCREEN"})
    {
        EXPECT_TRUE(report.SawScreen(screen)) << screen << "\n" << report.Summary();
    }

    // The pad joined in the level with a fighter of its own; each of home's
    // stops showed its pane on the keyboard's player's panel.
    const std::vector<e2e::PlayerSample> joined = report.PlayersAt("joined");
    ASSERT_EQ(joined.size(), 2u) << report.Summary();
    EXPECT_NE(joined[0].character, joined[1].character);
    EXPECT_GT(joined[1].health, 0.0f);
    const std::map<std::string, int32_t> panes = {{"trophies", PaneId::Achievement},
                                                  {"smithy", PaneId::Store},
                                                  {"brewer", PaneId::ConsumablesStore},
                                                  {"statue", PaneId::Upgrade}};
    for (const auto& [stop, pane] : panes)
    {
        const std::vector<e2e::PlayerSample> at = report.PlayersAt(stop);
        if (at.empty())
        {
            ADD_FAILURE() << "no sample at " << stop;
            continue;
        }
        EXPECT_EQ(at[0].controller, 8) << stop;
        EXPECT_EQ(at[0].pane, pane) << stop;
    }

    // The census saw each kind the tour is for.
    std::set<std::string> made;
    for (const e2e::CensusRow& row : report.census.Rows())
    {
        if (row.made > 0)
        {
            made.insert(std::string(CensusCategoryName(row.category)) + "/" + row.name);
        }
    }
    for (const char* kind : kMeantToMake)
    {
        EXPECT_TRUE(made.count(kind) != 0) << kind << " was not made";
    }

    // Leaving the options with yes kept what was changed: both volumes and
    // the safe area and camera shake a step down, gamma a step up, each
    // gameplay switch the other way and the second glyph set. (The driver
    // keeps the window and anti-aliasing as its small frames need them.)
    ASSERT_FALSE(settings.empty()) << "no settings were saved";
    // -1: not stored at all.
    const auto stored = [&](int32_t key)
    {
        const auto found = settings.find(key);
        return found == settings.end() ? -1 : found->second;
    };
    for (const int32_t stepDown :
         {FrontEnd::SettingKey::MusicVolume, FrontEnd::SettingKey::EffectsVolume,
          FrontEnd::SettingKey::SafeArea, FrontEnd::SettingKey::CameraShake})
    {
        EXPECT_TRUE(stored(stepDown) >= 0 && stored(stepDown) < 100)
            << "setting " << stepDown << " holds " << stored(stepDown);
    }
    EXPECT_GT(stored(FrontEnd::SettingKey::Gamma), 50);
    EXPECT_EQ(stored(FrontEnd::SettingKey::GlyphSet), 1);
    const std::map<int32_t, int32_t> switches = {{50, 0}, {51, 1}, {52, 0}, {53, 0}};
    for (const auto& [key, value] : switches)
    {
        EXPECT_EQ(stored(key), value) << "switch " << key;
    }
}

} // namespace

PlayReport RunAndCheckMenuTour(PlayDriver& driver)
{
    driver.timeoutSeconds = 60.0;
    std::map<int32_t, int32_t> settings;
    driver.onFinished = [&](const std::string& preferences)
    { settings = ReadSavedSettings(preferences); };
    const e2e::PlayReport report = e2e::RunMenuTour(driver);
    CheckMenuTour(report, settings);
    return report;
}

} // namespace e2e
