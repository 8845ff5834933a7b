// Every element that the front end, its states, the player panes and the
// dialogs look up by name, with the type they use it as. The sample screens
// must hold each of them (the screens test loads the archive's screens and
// resolves every entry). A path names the elements from the outside in:
// the player panes look their elements up below their own root, which sits
// in the player panel's template; rows of a grid or list are clones of a
// template that the screen holds once.
//
// To add a lookup: add the screen, the path and the type; then give the
// screen the element in its *Screens.cpp file. An empty path asks only for
// the screen.
#include <string>

#include "tools/data/SampleData.h"

namespace tools::sample
{
namespace
{

using T = formats::UIType;

// Adds the screen's elements below `under` (a path, "" for the top).
struct Adder
{
    // The caller's own vector, held by reference, so several Adders made one after another append
    // to one list, in the order in which the calls run.
    std::vector<ScreenLookup>& out;
    const char* screen;
    // Written without a slash at either end, since the join puts one in. No method changes it, so
    // each deeper level of a screen gets an Adder of its own.
    std::string under;

    // The screen alone, for screens nothing is looked up in.
    Adder& Screen()
    {
        // Leaves `under` out of account: the entry has the empty path whatever the Adder was made
        // with, and the 0 only fills the type field, as there is no element to have one.
        out.push_back({screen, "", 0});
        // Returning the Adder itself lets calls be chained on a temporary. The temporary lives
        // until the end of the full statement, so a chain is fine, but the returned reference must
        // not be kept beyond it.
        return *this;
    }
    // All names in one call share one type, so a screen with panels and labels takes one call for
    // each. The braces are needed even around a single name.
    Adder& Add(int32_t type, std::initializer_list<std::string> names)
    {
        // Entries keep the order of the names. An empty list adds nothing, and a name given twice
        // is added twice, as nothing here looks for duplicates.
        for (const std::string& name : names)
        {
            // With `under` "PanelPlayer" the name "PanelGame" becomes "PanelPlayer/PanelGame".
            // With `under` empty the name stands alone, because joining would put a slash in front
            // of it.
            out.push_back({screen, under.empty() ? name : under + "/" + name, type});
        }
        return *this;
    }
    // Names formed from a pattern with %d, for first to last.
    Adder& Numbered(int32_t type, const std::string& pattern, int first, int last)
    {
        // Both ends are included: "superPip%d" from 1 to 4 gives superPip1, superPip2, superPip3
        // and superPip4. If `last` is below `first`, nothing is added.
        for (int i = first; i <= last; ++i)
        {
            // A fresh copy for each number, because the replacement uses up the %d and the next
            // turn needs it again.
            std::string name = pattern;
            // Swaps the two characters of the first %d for the plain number, without padding: in
            // "LabelLine%d" the %d is at index 9, so 35 gives "LabelLine35". The pattern must
            // contain %d, or find returns npos and replace throws std::out_of_range. A second %d
            // would stay in the name.
            name.replace(name.find("%d"), 2, std::to_string(i));
            out.push_back({screen, under.empty() ? name : under + "/" + name, type});
        }
        return *this;
    }
};

// The stats comparison panel's two faces, below its container.
void ScreenLookupsStatsPanel(std::vector<ScreenLookup>& out, const std::string& container)
{
    // `container` is the full path from the top of the screen, such as
    // "PanelPlayer/PanelStore/PanelStatsStore". The container itself is not added here, so each
    // caller lists it as a panel of its own. One call adds 12 entries: the two faces, two labels
    // below the first and eight below the second.
    Adder stats{out, "Online", container};
    stats.Add(T::Panel, {"PanelDescription", "PanelStats"});
    Adder{out, "Online", container + "/PanelDescription"}.Add(T::Label,
                                                              {"LabelName", "LabelDescription"});
    Adder{out, "Online", container + "/PanelStats"}.Add(
        T::Label, {"LabelBaseAttack", "LabelBaseArmor", "LabelBaseHealth", "LabelBaseStam",
                   "LabelBaseMAttack", "LabelBaseFlaskHeal", "LabelBaseLuck", "LabelBaseSP"});
}

// The panes of the player panel, each below its root in the template.
void PlayerPanes(std::vector<ScreenLookup>& out)
{
    // Every path of the panes below starts with this string. The next statement spells the same
    // name out as an element, so the two have to be changed together.
    const std::string player = "PanelPlayer";
    Adder{out, "Online", ""}.Add(T::Panel, {"Panel2", "PanelPlayer", "PanelOnlineDebug"});
    // Lists the panes themselves as panels. What is looked up inside a pane follows in further
    // Adders whose path goes one step deeper, so a renamed pane has to be changed here and in
    // those paths.
    Adder{out, "Online", player}
        .Add(T::Panel,
             {"PanelPlayerJoin", "PanelPlayerRemoteJoin", "PanelControllerDisconnected",
              "PanelAchievements", "PanelPlayerSelect", "PanelCharacterScreenSelect", "PanelGame",
              "PanelStore", "PanelStoreConsumables", "PanelUpgrades", "PanelPlayerNotification"})
        .Add(T::Label, {"LabelConfirmCharacter"});
    Adder{out, "Online", player + "/PanelPlayerJoin"}
        .Add(T::Label, {"Label1"})
        .Add(T::RenderablePanel, {"RenderablePanelBack"});
    Adder{out, "Online", player + "/PanelControllerDisconnected"}
        .Add(T::Puppet, {"PuppetTimeoutControllerReconnect"})
        .Add(T::Label, {"LabelMessage"});
    Adder{out, "Online", player + "/PanelPlayerNotification"}.Add(
        T::Label, {"LabelNotificationMessage", "LabelConfirm"});

    const std::string achievements = player + "/PanelAchievements";
    Adder{out, "Online", achievements}
        .Add(T::Panel, {"PanelAchievement"})
        .Add(T::TouchItemList, {"TouchItemList1"})
        .Add(T::ScrollBar, {"ScrollBar1"})
        .Add(T::StaticArt, {"StaticArtPortrait"})
        .Add(T::Label, {"LabelPlayerName", "LabelName", "LabelDescription"});
    // The entry that the list of achievements is filled from: it is asked for once as a panel
    // above, and its contents here.
    Adder{out, "Online", achievements + "/PanelAchievement"}
        .Add(T::StaticArt, {"StaticArtAchievement"})
        .Add(T::Label, {"LabelAchievementProgress"})
        .Add(T::RenderablePanel, {"RenderablePanelBGSelected"});

    Adder{out, "Online", player + "/PanelPlayerSelect"}
        .Add(T::StaticArt, {"StaticArtLeftArrow", "StaticArtRightArrow"})
        .Add(T::Panel, {"PanelCharacter"})
        .Add(T::Label, {"LabelLVL", "LabelPlayerName", "LabelMoney", "LabelConfirm"});
    Adder{out, "Online", player + "/PanelPlayerSelect/PanelCharacter"}.Add(T::StaticArt,
                                                                           {"StaticArtCharacter"});
    Adder{out, "Online", player + "/PanelCharacterScreenSelect"}
        .Add(T::StaticArt, {"StaticArtLeftArrow", "StaticArtRightArrow"})
        .Add(T::Panel, {"PanelLevel", "PanelReady"})
        .Add(T::Puppet, {"PuppetCharacter"})
        .Add(T::Label,
             {"LabelPlayerName", "LabelLVL", "LabelMoney", "LabelClassName", "LabelClassLine"});

    const std::string game = player + "/PanelGame";
    // The pane's direct children. LabelPlayerLevel, LabelCoins, LabelKeys and LabelTreasures are
    // asked for here and once more inside the smaller panels below. Those are different paths, so
    // they make separate entries, and removing one does not cover for the other.
    Adder{out, "Online", game}
        .Add(T::Panel,
             {"PanelHealthStamCoins", "PanelProgress", "PanelCoins", "PanelKeys", "PanelTreasures"})
        .Add(T::StaticArt,
             {"StaticArtHealthBar", "StaticArtHealthChange", "StaticArtHealthbarBackground",
              "StaticArtStamBar", "StaticArtStamChange", "StaticArtStaminabarBackground",
              "StaticArtBackgroundStamina", "StaticArtStaminabarCap", "StaticArtPortrait",
              "StaticArtRevive"})
        .Numbered(T::StaticArt, "superPip%d", 1, 4)
        .Add(T::VisualEffect, {"superVFX"})
        .Add(T::Puppet, {"PuppetFlask"})
        .Add(T::Label,
             {"LabelPlayerLevel", "LabelPlayerName", "LabelCoins", "LabelKeys", "LabelTreasures",
              "LabelFlask", "LabelDeathClock", "ComboLabel", "LabelDebug"});
    // The second set of the same label names, one in each of four small panels: here
    // "PanelPlayer/PanelGame/PanelProgress/LabelPlayerLevel", next to the
    // "PanelPlayer/PanelGame/LabelPlayerLevel" added above.
    Adder{out, "Online", game + "/PanelProgress"}.Add(T::Label, {"LabelPlayerLevel"});
    Adder{out, "Online", game + "/PanelCoins"}.Add(T::Label, {"LabelCoins"});
    Adder{out, "Online", game + "/PanelKeys"}.Add(T::Label, {"LabelKeys"});
    Adder{out, "Online", game + "/PanelTreasures"}.Add(T::Label, {"LabelTreasures"});

    // The stores and the upgrades, and the shop entry they clone.
    const std::string store = player + "/PanelStore";
    Adder{out, "Online", store}
        .Add(T::Label, {"LabelTreasures", "LabelPlayerName"})
        .Add(T::StaticArt, {"StaticArtPortrait"})
        .Add(T::Panel, {"PanelShopItem", "PanelStatsStore"})
        .Add(T::TouchItemList, {"TouchItemList1"})
        .Add(T::ScrollBar, {"ScrollBar1"});
    // The tabs are looked up directly below the player panel, not inside a store's pane, so they
    // are listed once. Five patterns for three tabs give 15 entries.
    Adder{out, "Online", player}
        .Numbered(T::StaticArt, "StaticArtTabBG%d", 1, 3)
        .Numbered(T::StaticArt, "StaticArtTabSelectedBG%d", 1, 3)
        .Numbered(T::StaticArt, "StaticArtTabIcon%d", 1, 3)
        .Numbered(T::Label, "LabelTab%d", 1, 3)
        .Numbered(T::StaticArt, "StaticArtTabNew%d", 1, 3);
    // This entry has a LabelEquip and a StaticArtBGEquipped, which the one of the consumables does
    // not, so the two lists can't simply be merged.
    Adder{out, "Online", store + "/PanelShopItem"}
        .Add(T::StaticArt, {"StaticArtNotDiscovered", "StaticArtBG", "StaticArtBGSelected",
                            "StaticArtBGEquipped"})
        .Add(T::Label, {"LabelCost", "LabelEquip", "LabelBuy", "LabelNew"})
        .Add(T::Puppet, {"PuppetEquipment"});
    // Fills in what is below PanelStatsStore, which the store's own block has already listed as a
    // panel.
    ScreenLookupsStatsPanel(out, store + "/PanelStatsStore");

    const std::string consumables = player + "/PanelStoreConsumables";
    Adder{out, "Online", consumables}
        .Add(T::Label, {"LabelCoins", "LabelPlayerName"})
        .Add(T::StaticArt, {"StaticArtPortrait"})
        .Numbered(T::StaticArt, "superPip%d", 1, 4)
        .Add(T::Panel, {"PanelShopItem", "PanelStatsConsumablesStore"})
        .Add(T::TouchItemList, {"TouchItemList1"})
        .Add(T::ScrollBar, {"ScrollBar1"});
    Adder{out, "Online", consumables + "/PanelShopItem"}
        .Add(T::StaticArt, {"StaticArtNotDiscovered", "StaticArtBG", "StaticArtBGSelected"})
        .Add(T::Label, {"LabelCost", "LabelBuy", "LabelNew"})
        .Add(T::Puppet, {"PuppetEquipment"});
    ScreenLookupsStatsPanel(out, consumables + "/PanelStatsConsumablesStore");

    const std::string upgrades = player + "/PanelUpgrades";
    Adder{out, "Online", upgrades}
        .Add(T::StaticArt, {"StaticArtPortrait"})
        .Add(T::Label, {"LabelPlayerName", "LabelStatDesc", "LabelTreasures", "LabelUpgradeLevel"})
        .Add(T::Panel, {"PanelStatsUpgrades", "PanelHealth", "PanelStamina", "PanelAttack"});
    // The three rows hold the same five element names, so the loop adds 15 entries that differ
    // only in the row's part of the path. Each row name must also be among the panels listed just
    // above.
    for (const char* row : {"PanelHealth", "PanelStamina", "PanelAttack"})
    {
        Adder{out, "Online", upgrades + "/" + row}.Add(
            T::StaticArt, {"StaticArtBG", "StaticArtPipsSelected", "StaticArtPipsFilled",
                           "StaticArtIconBGSelected", "StaticArtIcon"});
    }
    ScreenLookupsStatsPanel(out, upgrades + "/PanelStatsUpgrades");
}

// Builds the whole list screen by screen. Nothing is kept between calls, and each block stands
// alone, so a screen can be added or dropped without touching the others.
std::vector<ScreenLookup> Make()
{
    std::vector<ScreenLookup> out;
    // The front end's own screens.
    Adder{out, "Saving", ""}.Add(T::Puppet, {"PuppetSaving"});
    Adder{out, "Debug", ""}.Add(T::Label, {"LabelDebug"});
    Adder{out, "Loading", ""}.Add(T::ProgressBar, {"ProgressBarLoading"});
    // Lines are numbered from 1 here, 35 of them, and the command line is a label apart from them.
    // Other screens count from 0, so check the first number when copying a block.
    Adder{out, "DebugConsole", ""}
        .Numbered(T::Label, "LabelLine%d", 1, 35)
        .Add(T::Label, {"LabelCommandLine"});
    Adder{out, "Intro", ""}.Add(T::LoadingIcon, {"LoadingIcon1"});
    // The main menu.
    Adder{out, "MainMenuBackground", ""}.Add(T::Label, {"LabelVersion", "LabelNote"});
    Adder{out, "MainMenuForeground", ""}.Add(T::Puppet, {"fj_logo"});
    Adder{out, "MainMenuPressStart", ""}
        .Add(T::Label, {"LabelPressA"})
        .Add(T::Panel, {"PanelSaving"});
    Adder{out, "MainMenuOptions", ""}
        .Add(T::Button,
             {"ButtonStartGame", "ButtonOnlineGame", "ButtonOptions", "ButtonExitToDesktop"})
        .Add(T::Panel, {"PanelMenu"});
    Adder{out, "MainMenuOnlineSteam", ""}.Add(
        T::Button, {"ButtonQuickMatch", "ButtonPlayWithFriends", "ButtonBack"});
    Adder{out, "InvitePressA", ""}.Add(T::Puppet, {"PuppetTimeout"});
    // The session, its player panel and panes.
    Adder{out, "Online", ""}
        .Numbered(T::Label, "LabelOnlineMessage%d", 1, 8)
        .Add(T::Label, {"LabelIP"});
    // Goes on with the same screen, "Online", so the panes' entries follow the nine labels just
    // added.
    PlayerPanes(out);
    Adder{out, "OnlineConnecting", ""}.Add(T::Label, {"LabelStatus"});
    // Without this call the Adder would add nothing, and the screen would be missing from the
    // list.
    Adder{out, "OnlineShutdown", ""}.Screen();
    Adder{out, "CharacterSelect", ""}
        .Add(T::Label, {"LabelPressA", "LabelGameName", "LabelInviteFriends", "LabelMakePublic"})
        .Add(T::StaticArt, {"StaticArtShadowP1", "StaticArtShadowP2", "StaticArtShadowP3"});
    Adder{out, "VoyageStart", ""}.Add(T::Puppet, {"PuppetSkip"}).Add(T::Scene, {"Scene3D"});
    Adder{out, "DestinationAnnounce", ""}
        .Add(T::Panel, {"PanelDestinationName"})
        .Add(T::Puppet, {"PuppetDestination", "Puppet1", "Puppet2", "Puppet3"});
    Adder{out, "DestinationAnnounce", "PanelDestinationName"}.Add(T::Label,
                                                                  {"LabelDestinationName"});
    // Counted from 0 to 14, both included, which makes 15 labels.
    Adder{out, "Credits", ""}
        .Add(T::Puppet, {"PuppetSkip"})
        .Add(T::Scene, {"Scene3D"})
        .Numbered(T::Label, "LabelCredits%d", 0, 14);
    Adder{out, "OverworldMap", ""}
        .Add(T::Label, {"LabelZoneTitle", "LabelLocked"})
        .Add(T::StaticArt, {"StaticArtNewGamePlus"})
        .Add(T::Scene, {"Scene3D"});
    // In the level.
    Adder{out, "Game", ""}.Add(T::Scene, {"Scene3D"}).Add(T::StaticArt, {"StaticArtFader"});
    Adder{out, "GameMain", ""}
        .Add(T::Panel, {"PanelGoAhead", "PanelBossHealth"})
        .Add(T::Label, {"Label1", "Label2"});
    Adder{out, "GameMain", "PanelBossHealth"}
        .Add(T::StaticArt, {"StaticArtBossHealthBar", "StaticArtBossHealthChange"})
        .Add(T::Label, {"LabelBossName"});
    Adder{out, "GameDeath", ""}.Add(T::Label, {"LabelPressA"});
    Adder{out, "GameFadeOut", ""}.Screen();
    Adder{out, "GameAwardItem", ""}.Add(T::Panel, {"PanelItem"});
    Adder{out, "GameAwardItem", "PanelItem"}
        .Add(T::Label, {"LabelItem"})
        .Add(T::Puppet, {"PuppetItem"});
    // The award and boss screens all call their box PanelItem, but its contents differ from screen
    // to screen, so each has its own pair of blocks.
    Adder{out, "GameAwardTreasure", ""}.Add(T::Panel, {"PanelItem"});
    Adder{out, "GameAwardTreasure", "PanelItem"}
        .Add(T::Label, {"LabelTreasureName", "LabelTreasureDescription"})
        .Add(T::Puppet, {"PuppetTreasure"});
    Adder{out, "GameBossIntro", ""}.Add(T::Panel, {"PanelItem"});
    Adder{out, "GameBossIntro", "PanelItem"}
        .Add(T::Label, {"LabelBossName"})
        .Add(T::Puppet, {"PuppetBoss"});
    // The end of a voyage.
    Adder{out, "VoyageEnd", ""}
        .Add(T::Panel, {"PanelTreasures", "PanelPlayers", "PanelPlayer"})
        .Add(T::Label, {"LabelTotal", "LabelTotalTreasuresValue", "LabelNoTreasure"})
        .Add(T::Scene, {"Scene3D"});
    // Every step of a nested path is listed as an element too: PanelTreasures, then PanelTreasure
    // in it, then the puppet in that.
    Adder{out, "VoyageEnd", "PanelTreasures"}.Add(T::Panel, {"PanelTreasure"});
    Adder{out, "VoyageEnd", "PanelTreasures/PanelTreasure"}.Add(T::Puppet, {"PuppetTreasure"});
    // PanelPlayer, not PanelPlayers, which is listed above as a panel of its own. It shares its
    // name with the panel of the "Online" screen, but the screen is part of each entry, so the two
    // don't mix.
    Adder{out, "VoyageEnd", "PanelPlayer"}
        .Add(T::Panel, {"PanelRewards"})
        .Add(T::Label, {"LabelPlayerName"})
        .Add(T::StaticArt, {"StaticArtPlayerPortrait"});
    Adder{out, "VoyageEnd", "PanelPlayer/PanelRewards"}
        .Add(T::Label, {"LabelPressA", "LabelPlayerLevel", "LabelCoins", "LabelKills"})
        .Add(T::Puppet, {"PuppetKillPile", "PuppetCoinPile"});
    Adder{out, "Shutdown", ""}.Screen();
    // The dialogs.
    Adder{out, "GeneralDialog", ""}
        .Add(T::Label, {"LabelText"})
        .Add(T::Button, {"ButtonYes", "ButtonNo", "ButtonOk"})
        .Add(T::Puppet, {"PuppetTimeout"});
    // Eight templates are asked for as panels. Six of them have blocks below for their contents;
    // the divider and the spacer have none, so only the panels themselves must be there.
    Adder{out, "OptionsV2Screen", ""}
        .Add(T::ScrollPanel, {"ScrollPanelHeaders", "ScrollPanelItems"})
        .Add(T::Panel, {"PanelCategoryTemplate", "PanelHeaderTemplate",
                        "PanelKeyAssignmentTemplate", "PanelDividerTemplate", "PanelSliderTemplate",
                        "PanelComboboxTemplate", "PanelButtonTemplate", "PanelSpacerTemplate"})
        .Add(T::Label, {"LabelLeftKeyboard", "LabelRightKeyboard"})
        .Add(T::Button, {"ButtonBack"});
    Adder{out, "OptionsV2Screen", "PanelCategoryTemplate"}
        .Add(T::Label, {"LabelText"})
        .Add(T::StaticArt, {"Background"})
        .Add(T::Button, {"ButtonCategory"});
    Adder{out, "OptionsV2Screen", "PanelHeaderTemplate"}.Add(T::Label, {"LabelHeader"});
    Adder{out, "OptionsV2Screen", "PanelKeyAssignmentTemplate"}
        .Add(T::Label, {"LabelText"})
        .Add(T::Button, {"ButtonKey"});
    Adder{out, "OptionsV2Screen", "PanelSliderTemplate"}
        .Add(T::Label, {"LabelText"})
        .Add(T::Slider, {"Slider"});
    // The element called Combobox is used as a SelectionBox; the type given here is what counts,
    // not the name.
    Adder{out, "OptionsV2Screen", "PanelComboboxTemplate"}
        .Add(T::Label, {"LabelText"})
        .Add(T::SelectionBox, {"Combobox"});
    Adder{out, "OptionsV2Screen", "PanelButtonTemplate"}.Add(T::Button, {"Button"});
    Adder{out, "InGameMenuOptions", ""}.Add(
        T::Button,
        {"ButtonResume", "ButtonOptions", "ButtonHostOptions", "ButtonQuit", "ButtonControls"});
    // Four patterns numbered 0 to 2 give 12 entries, three of each kind, besides the one label.
    Adder{out, "OnlineMenu", ""}
        .Add(T::Label, {"LabelMakePublic"})
        .Numbered(T::StaticArt, "Background%d", 0, 2)
        .Numbered(T::Label, "LabelPlayerName%d", 0, 2)
        .Numbered(T::Label, "LabelInviteKick%d", 0, 2)
        .Numbered(T::StaticArt, "StaticArtCharacter%d", 0, 2);
    // The two elements with StaticArt names are used as panels, so they must be asked for as such.
    // There are eleven key labels and, counted from 0 to 10, eleven captions.
    Adder{out, "ControlsScreen", ""}
        .Add(T::Panel, {"StaticArtXBox", "StaticArtPS4"})
        .Add(T::Label,
             {"LabelMoveKeys", "LabelJumpKeys", "LabelLightAttackKeys", "LabelHeavyAttackKeys",
              "LabelSpecialKeys", "LabelGrabKeys", "LabelBlockKeys", "LabelFlaskKeys",
              "LabelSuperKeys", "LabelTauntKeys", "LabelWarStompKeys"})
        .Numbered(T::Label, "LabelCaption%d", 0, 10);
    Adder{out, "OptionsKeyboardPressKeyScreen", ""}.Add(T::Label, {"LabelAction"});
    Adder{out, "ProgressReset", ""}
        .Add(T::Panel, {"PanelCharacter"})
        .Add(T::TouchItemList, {"TouchItemList1"});
    Adder{out, "ProgressReset", "PanelCharacter"}
        .Add(T::StaticArt, {"Background", "StaticArtCharacter"})
        .Add(T::Label, {"LabelLevel", "LabelGoldTreasures", "LabelGameTime"});
    return out;
}

} // namespace

// The one function here visible outside the file. Each call builds a new list and hands it over by
// value, so a caller may change or sort its own copy without affecting another's.
std::vector<ScreenLookup> ScreenLookups()
{
    return Make();
}

} // namespace tools::sample
