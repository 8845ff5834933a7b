// The menu tour (MenuTour.h) as CI plays it: the online page, the options
// with every tab and the prompts and dialogs they open, a pad joining in a
// level, the pause menu's controls, home's panes and its sea gate; then what
// the run made and what the player's settings hold afterwards.
#include "MenuTour.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "PlayDriver.h"
#include "app/saves/KeyValueData.h"
#include "app/saves/KeyValueStore.h"
#include "session/players/PlayerPanel.h"
#include "ui/frontend/FrontEnd.h"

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

TEST(MenuTourTest, ThePlayerWalksTheMenusOptionsDialogsAndPanes)
{
    e2e::PlayDriver driver;
    driver.timeoutSeconds = 60.0;
    std::map<int32_t, int32_t> settings;
    driver.onFinished = [&](const std::string& preferences)
    { settings = ReadSavedSettings(preferences); };
    const e2e::PlayReport report = e2e::RunMenuTour(driver);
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
