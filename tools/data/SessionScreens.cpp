// The play session's screens: "Online" with the player panel template and
// every pane a player's strip shows (joining, character choice, the HUD,
// the stores, upgrades, achievements, notices), the connecting notice and
// the character select screen.
//
// The player panel template ("PanelPlayer", 440 x 360) is cloned three
// times by the game into "Panel2", 500 units apart along the top of the
// screen (1440 wide: the whole width of a 4:3 screen). The game keeps the
// strip's distance from the top itself (50 units on screen, far above it
// while input is blocked) and puts every pane's root at the panel's top
// left, so each pane is laid out from there: the short ones fill the strip,
// the tall ones (stores, upgrades, achievements, the character on show)
// reach down the screen below it. Each pane finds its elements below its
// root.
#include "tools/data/Effects.h"
#include "tools/data/ScreenMakers.h"

namespace tools::sample
{
namespace
{

constexpr const char* kSessionScreensStonePanel = "DATA:UI\\Textures\\Panels\\panel_stone.png";
constexpr const char* kWoodPanel = "DATA:UI\\Textures\\Panels\\panel_wood.png";
constexpr const char* kDarkPanel = "DATA:UI\\Textures\\Panels\\panel_dark.png";
const std::string kUi = "DATA:UI\\Textures\\";

// A pane's root: where the game keeps the panes not on show, above the
// screen. The game brings the pane on show to the top left of the player's
// panel; a pane this build does not drive stays up there, out of sight.
Box Waiting(int32_t width, int32_t height)
{
    return At(0, -1200, width, height);
}

ScreenElement Back(const char* texture = kSessionScreensStonePanel)
{
    return FrameAt("RenderablePanelBack", texture, Fill(), 36.0f);
}

// A portrait and the player's name along the top of a pane.
std::vector<ScreenElement> Heading()
{
    return {
        ArtAt("StaticArtPortrait", kUi + "characterselect_small_empty.png", At(16, 16, 110, 110)),
        LabelAt("LabelPlayerName", -1, At(136, 24, 290, 56), 1, 28.0f)};
}

// The money line under the name in the stores and the upgrades: coins and
// treasures at their most ("99999 coins and 999 treasures") take two lines
// in the room between the name and the tabs.
ScreenElement MoneyLine()
{
    return LabelAt("LabelTreasures", -1, At(136, 80, 290, 52), 0, 22.0f);
}

// The stats comparison panel: a description face (the name over what the
// item does) and a stats face (eight numbers, two to a row), laid out to
// fill `box`; the texts at `nameSize` and `textSize`.
ScreenElement StatsPanel(const char* name, const Box& box, float nameSize = 30.0f,
                         float textSize = 26.0f)
{
    const char* stats[] = {"LabelBaseAttack", "LabelBaseArmor",   "LabelBaseHealth",
                           "LabelBaseStam",   "LabelBaseMAttack", "LabelBaseFlaskHeal",
                           "LabelBaseLuck",   "LabelBaseSP"};
    const int32_t w = box.width;
    const int32_t h = box.height;
    const int32_t nameHeight = static_cast<int32_t>(nameSize * 2.5f);
    std::vector<ScreenElement> rows;
    for (int i = 0; i < 8; ++i)
    {
        rows.push_back(LabelAt(stats[i], -1,
                               At((i % 2) * w / 2, (i / 2) * h / 4, w / 2 - 10, h / 4 - 4), 0,
                               nameSize, 0, 1));
    }
    return PanelAt(
        name, box,
        {Shows(PanelAt("PanelDescription", Fill(),
                       {LabelAt("LabelName", -1, At(0, 0, w, nameHeight), 1, nameSize, 0, 0),
                        LabelAt("LabelDescription", -1,
                                At(0, nameHeight + 4, w, h - nameHeight - 4), 0, textSize, 0, 0)}),
               "FadeInFast"),
         Shows(PanelAt("PanelStats", Fill(), rows), "FadeInFast")});
}

// One cell of a store's grid, 110 x 120: its backgrounds, the item's puppet
// and its price, buy, equip and new marks.
ScreenElement ShopItem(bool equipment)
{
    std::vector<ScreenElement> cell = {
        ArtAt("StaticArtBG", kUi + "Buttons\\button_normal.png", Fill()),
        ArtAt("StaticArtBGSelected", kUi + "Buttons\\button_focused.png", Fill()),
    };
    if (equipment)
    {
        cell.push_back(ArtAt("StaticArtBGEquipped", kUi + "Buttons\\button_toggled.png", Fill()));
    }
    // The item under its "New!" mark, on a pale disc so that a dark item (a
    // leather belt, an iron cap) reads on the dark tile, and below it room
    // for two lines of price ("140 coins + 1 treasure"), clear of the tile's
    // rim.
    cell.push_back(
        ArtAt("StaticArtItemBacking", kUi + "store_item_backing.png", At(30, 21, 50, 50)));
    cell.push_back(PuppetAt("PuppetEquipment", "DATA:Puppets\\Items\\Sword.puppet", "Idle",
                            At(27, 20, 56, 52)));
    // An item the player cannot have yet shows a padlock in its place.
    cell.push_back(ArtAt("StaticArtNotDiscovered", kUi + "store_locked.png", At(35, 24, 40, 40)));
    cell.push_back(LabelAt("LabelCost", -1, At(6, 72, 98, 42), 0, 16.0f, 1, 1));
    if (equipment)
    {
        cell.push_back(LabelAt("LabelEquip", 127, At(6, 72, 98, 42), 0, 16.0f, 1, 1));
    }
    cell.push_back(LabelAt("LabelBuy", -1, At(6, 72, 98, 42), 0, 16.0f, 1, 1));
    cell.push_back(Tinted(LabelAt("LabelNew", 156, At(0, 0, 108, 20), 1, 17.0f, 2, 1), 0xFFFFD040));
    return PanelAt("PanelShopItem", At(0, 0, 110, 120), cell);
}

// The stores' grid of two columns of cells, two rows in sight (the grid's
// snapping keeps a row about the selected one in view), its bar and the
// stats panel beside it, from `top` down.
void ShopGrid(std::vector<ScreenElement>& pane, int32_t top, const char* stats)
{
    pane.push_back(
        GridAt("TouchItemList1", 2, 3, 110.0f, 120.0f, At(10, top, 220, 240), "ScrollBar1"));
    pane.push_back(ScrollBarAt("ScrollBar1", At(232, top, 12, 240)));
    pane.push_back(StatsPanel(stats, At(252, top, 178, 240), 20.0f, 17.0f));
}

// A store's heading, slimmer than the other panes': a small portrait, the
// player's name and under it the money line (or, for the consumables, the
// coins).
void ShopHeading(std::vector<ScreenElement>& pane, const char* money, int32_t moneyWidth)
{
    pane.push_back(
        ArtAt("StaticArtPortrait", kUi + "characterselect_small_empty.png", At(10, 8, 50, 50)));
    pane.push_back(LabelAt("LabelPlayerName", -1, At(68, 4, 362, 30), 1, 24.0f));
    pane.push_back(LabelAt(money, -1, At(68, 34, moneyWidth, 26), 0, 18.0f));
}

std::vector<ScreenElement> Panes()
{
    std::vector<ScreenElement> panes;
    // Joining: a slim bar, which shows in the level above a free seat all
    // the while one plays alone, so it keeps off the field.
    panes.push_back(
        PanelAt("PanelPlayerJoin", Waiting(440, 76),
                {Back(kDarkPanel),
                 Shows(LabelAt("Label1", 9216, Fill(8), 1, 36.0f, 1, 1), "FadeAndBlink")}));
    panes.push_back(
        PanelAt("PanelPlayerRemoteJoin", Waiting(440, 76),
                {Back(kDarkPanel), LabelAt("LabelJoining", 9217, Fill(8), 1, 36.0f, 1, 1)}));
    panes.push_back(PanelAt(
        "PanelControllerDisconnected", At(0, 0, 440, 360),
        {Back(kDarkPanel),
         PuppetAt("PuppetTimeoutControllerReconnect", "DATA:Puppets\\UI\\TimeoutCountdown.puppet",
                  "Idle", At(160, 24, 120, 120), 2),
         LabelAt("LabelMessage", 1513, At(20, 156, 400, 180), 0, 30.0f, 1, 0)}));

    // The achievements on the trophy wall.
    std::vector<ScreenElement> achievements = {Back()};
    for (ScreenElement& e : Heading())
    {
        achievements.push_back(std::move(e));
    }
    achievements.push_back(PanelAt(
        "PanelAchievement", At(0, 0, 130, 130),
        {FrameAt("RenderablePanelBGSelected", kUi + "Frames\\frame_gold.png", Fill(), 24.0f),
         ArtAt("StaticArtAchievement", kUi + "achievement_socket.png", At(25, 8, 80, 80)),
         LabelAt("LabelAchievementProgress", -1, At(0, 90, 125, 36), 1, 28.0f, 2, 1)}));
    achievements.push_back(
        GridAt("TouchItemList1", 3, 3, 130.0f, 130.0f, At(20, 140, 390, 400), "ScrollBar1"));
    achievements.push_back(ScrollBarAt("ScrollBar1", At(414, 140, 20, 400)));
    achievements.push_back(LabelAt("LabelName", -1, At(20, 556, 400, 76), 1, 30.0f, 0, 0));
    achievements.push_back(LabelAt("LabelDescription", -1, At(20, 636, 400, 200), 0, 26.0f, 0, 0));
    panes.push_back(PanelAt("PanelAchievements", Waiting(440, 860), achievements));

    // Choosing a character: in the strip, and large on the character
    // screen.
    panes.push_back(PanelAt(
        "PanelPlayerSelect", Waiting(440, 360),
        {Back(),
         PanelAt("PanelCharacter", At(145, 24, 150, 150),
                 {ArtAt("StaticArtCharacter", kUi + "characterselect_small_empty.png", Fill())}),
         ArtAt("StaticArtLeftArrow", kUi + "arrow_left.png", At(60, 75, 50, 50)),
         ArtAt("StaticArtRightArrow", kUi + "arrow_right.png", At(330, 75, 50, 50)),
         LabelAt("LabelPlayerName", -1, At(20, 184, 400, 46), 1, 34.0f, 1, 1),
         LabelAt("LabelLVL", -1, At(20, 232, 400, 38), 0, 30.0f, 1, 1),
         LabelAt("LabelMoney", -1, At(20, 270, 400, 36), 0, 24.0f, 1, 1),
         Shows(LabelAt("LabelConfirm", 9239, At(20, 308, 400, 44), 0, 28.0f, 1, 1),
               "FadeAndBlink")}));
    panes.push_back(PanelAt(
        "PanelCharacterScreenSelect", Waiting(440, 800),
        // The fighter stands on the ready mark; small enough that the weapon
        // it raises when its player is ready stays on the screen.
        {PuppetAt("PuppetCharacter", "", "Idle", At(0, 40, 440, 440), 0, 0.5f, 0.0f, -0.9f),
         ArtAt("StaticArtLeftArrow", kUi + "arrow_left.png", At(10, 230, 50, 70)),
         ArtAt("StaticArtRightArrow", kUi + "arrow_right.png", At(380, 230, 50, 70)),
         Shows(PanelAt("PanelReady", At(20, 470, 400, 70),
                       {Back(kWoodPanel), LabelAt("LabelReady", 9236, Fill(), 1, 44.0f, 1, 1)}),
               "SlamOnScreen"),
         // Where the ready mark slams in once the player has chosen: until
         // then, how to look through the fighters (the screen's own prompt
         // below says how to choose, so that the prompt shows once). The
         // game finds it below the whole player panel, and it goes with
         // this pane.
         Shows(LabelAt("LabelConfirmCharacter", 9240, At(20, 470, 400, 70), 0, 26.0f, 1, 1),
               "FadeInFast"),
         // The card: who plays, the class shown with a line of how it
         // fights, then the class's level and money.
         FrameAt("RenderablePanelBack", kSessionScreensStonePanel, At(0, 540, 440, 260), 36.0f),
         LabelAt("LabelPlayerName", -1, At(20, 548, 400, 46), 1, 34.0f, 1, 1),
         Tinted(LabelAt("LabelClassName", -1, At(20, 594, 400, 40), 1, 30.0f, 1, 1), 0xFFFFD040),
         LabelAt("LabelClassLine", -1, At(20, 634, 400, 62), 0, 22.0f, 1, 1),
         Shows(PanelAt("PanelLevel", At(20, 700, 400, 86),
                       {LabelAt("LabelLVL", -1, At(0, 0, 400, 42), 0, 30.0f, 1, 1),
                        LabelAt("LabelMoney", -1, At(0, 44, 400, 40), 0, 24.0f, 1, 1)}),
               "SlideInFromBottom")}));

    // The HUD: portrait, health and stamina, coins, keys, treasures, flask,
    // super pips, combo, revive mark and death clock.
    std::vector<ScreenElement> bars = {
        ArtAt("StaticArtPortrait", kUi + "characterselect_small_empty.png", At(10, 10, 110, 110)),
        LabelAt("LabelPlayerName", -1, At(130, 8, 300, 44), 1, 28.0f),
        // The pane masks the health bar to 180 units at full health, the
        // stamina bar to 45 units a point and the stamina frame to 95 units
        // more than that; the bars keep what lies left of the mask, so they
        // run out towards the left as they empty.
        ArtAt("StaticArtHealthbarBackground", kUi + "Bars\\bar_background.png",
              At(126, 56, 188, 30)),
        Masked(Tinted(ArtAt("StaticArtHealthChange", kUi + "Bars\\health_bar.png",
                            At(130, 58, 180, 26)),
                      0xFFFFE0E0),
               4, 180.0f),
        Masked(ArtAt("StaticArtHealthBar", kUi + "Bars\\health_bar.png", At(130, 58, 180, 26)), 4,
               180.0f),
        // The stamina frame begins 8 units into its group, where the pane's
        // cap position (maximum x 45 + 103) puts the cap at the frame's end.
        // The frame's first 95 units hold the stamina icon on its plate,
        // closed off from the points by a stop: the points run from the stop
        // to the cap, so that full stamina fills the bar between them.
        PanelAt(
            "PanelStaminaBars", At(122, 90, 318, 28),
            {Masked(ArtAt("StaticArtStaminabarBackground", kUi + "Bars\\bar_background.png",
                          At(8, 0, 365, 28)),
                    4, 230.0f),
             Masked(Tinted(ArtAt("StaticArtBackgroundStamina", kUi + "Bars\\bar_background.png",
                                 At(8, 0, 365, 28)),
                           0x80FFFFFF),
                    4, 230.0f),
             // The icon sits on a plate of its own, apart from the points.
             ArtAt("StaticArtStaminaPlate", kUi + "Buttons\\button_disabled.png",
                   At(10, 2, 79, 24)),
             ArtAt("StaticArtStaminaIcon", kUi + "equip_icon_belt.png", At(36, 2, 24, 24)),
             Masked(Tinted(ArtAt("StaticArtStamChange", kUi + "Bars\\stamina_bar.png",
                                 At(103, 4, 270, 20)),
                           0xFFC0FFC0),
                    4, 135.0f),
             Masked(ArtAt("StaticArtStamBar", kUi + "Bars\\stamina_bar.png", At(103, 4, 270, 20)),
                    4, 135.0f),
             ArtAt("StaticArtStaminabarStop", kUi + "Buttons\\button_focused.png",
                   At(91, 0, 12, 28)),
             ArtAt("StaticArtStaminabarCap", kUi + "Bars\\bar_background.png",
                   At(238, -2, 12, 32))}),
        Bumps(PanelAt("PanelCoins", At(130, 124, 150, 44),
                      {ArtAt("StaticArtIcon", kUi + "Icons\\icon_coin.png", At(0, 2, 40, 40)),
                       LabelAt("LabelCoins", -1, At(44, 0, 106, 44), 0, 32.0f)}),
              "SizeBump"),
        Bumps(PanelAt("PanelKeys", At(280, 124, 140, 44),
                      {ArtAt("StaticArtIcon", kUi + "Icons\\icon_key.png", At(0, 2, 40, 40)),
                       LabelAt("LabelKeys", -1, At(46, 0, 94, 44), 0, 32.0f)}),
              "SizeBump"),
        Bumps(PanelAt("PanelTreasures", At(130, 172, 140, 44),
                      {ArtAt("StaticArtIcon", kUi + "Icons\\icon_treasure.png", At(0, 2, 40, 40)),
                       LabelAt("LabelTreasures", -1, At(46, 0, 94, 44), 0, 32.0f)}),
              "SizeBump"),
        PuppetAt("PuppetFlask", "DATA:Puppets\\Items\\Flask.puppet", "Idle", At(14, 130, 90, 90),
                 2),
        LabelAt("LabelFlask", -1, At(70, 190, 60, 40), 1, 30.0f),
        Tinted(LabelAt("LabelDeathClock", -1, At(10, 10, 110, 110), 2, 64.0f, 1, 1), 0xFFFFFFFF),
        EffectAt("superVFX", At(280, 170, 150, 50), kFxSuperMeter),
        Bumps(Shows(LabelAt("ComboLabel", 16, At(130, 224, 300, 60), 2, 48.0f), "SlamOnScreen"),
              "SizeBump"),
        // A second wind held: a small heart in the portrait's corner, so that
        // the class's portrait stays the larger part of the picture.
        ArtAt("StaticArtRevive", kUi + "Icons\\icon_heart.png", At(90, 90, 30, 30)),
        LabelAt("LabelDebug", -1, At(0, -40, 440, 40), 0, 26.0f),
    };
    for (int i = 1; i <= 4; ++i)
    {
        bars.push_back(ArtAt("superPip" + std::to_string(i), kUi + "PIP_BACKGROUND_SELECTED.png",
                             At(280 + (i - 1) * 36, 180, 30, 30)));
    }
    panes.push_back(PanelAt(
        "PanelGame", Waiting(440, 360),
        {PanelAt("PanelHealthStamCoins", Fill(), bars),
         // Only the level, in a bar as slim as the joining bar.
         PanelAt("PanelProgress", At(0, 0, 440, 76),
                 {Back(kDarkPanel), LabelAt("LabelPlayerLevel", -1, Fill(8), 1, 40.0f, 1, 1)})}));

    // The stores: tabs, the grid of items and the stats preview, all within
    // the strip of the players' panels, so that the fighters in the level
    // below stay in sight while a player shops.
    std::vector<ScreenElement> store = {Back(kWoodPanel)};
    ShopHeading(store, "LabelTreasures", 362);
    // The pane sets a weapon's or a helmet's tab icon itself; the things
    // owned for good (the horns, the belt, the mail shirt) have none of
    // their own, and since their kind sorts first they keep the first tab's,
    // so that one is the belt's rather than a weapon's.
    const char* tabIcons[] = {"equip_icon_belt.png", "equip_icon_helmet.png",
                              "equip_icon_armor.png"};
    for (int k = 1; k <= 3; ++k)
    {
        const std::string n = std::to_string(k);
        const int32_t left = 10 + (k - 1) * 142;
        const Box tab = At(left, 64, 136, 36);
        store.push_back(ArtAt("StaticArtTabBG" + n, kUi + "Buttons\\button_normal.png", tab));
        store.push_back(
            ArtAt("StaticArtTabSelectedBG" + n, kUi + "Buttons\\button_focused.png", tab));
        // The kind's icon and its word ("Weapons"), so that a tab says what
        // it holds: the word has the rest of the tab, on one line (the
        // store's layout check measures every kind's word in it), and the
        // mark of new items sits on the icon's corner.
        store.push_back(
            ArtAt("StaticArtTabIcon" + n, kUi + tabIcons[k - 1], At(left + 4, 66, 32, 32)));
        store.push_back(LabelAt("LabelTab" + n, -1, At(left + 40, 64, 92, 36), 1, 17.0f, 0, 1));
        store.push_back(ArtAt("StaticArtTabNew" + n, kUi + "PIP_BACKGROUND_SELECTED.png",
                              At(left + 22, 66, 14, 14)));
    }
    store.push_back(ShopItem(true));
    ShopGrid(store, 106, "PanelStatsStore");
    panes.push_back(PanelAt("PanelStore", Waiting(440, 356), store));

    // The consumables store: no tabs, and the super pips beside the coins.
    std::vector<ScreenElement> consumables = {Back(kWoodPanel)};
    ShopHeading(consumables, "LabelCoins", 200);
    for (int i = 1; i <= 4; ++i)
    {
        consumables.push_back(ArtAt("superPip" + std::to_string(i),
                                    kUi + "PIP_BACKGROUND_SELECTED.png",
                                    At(290 + (i - 1) * 34, 34, 26, 26)));
    }
    consumables.push_back(ShopItem(false));
    ShopGrid(consumables, 66, "PanelStatsConsumablesStore");
    panes.push_back(PanelAt("PanelStoreConsumables", Waiting(440, 316), consumables));

    // Upgrades: three tracks of pips.
    std::vector<ScreenElement> upgrades = {Back(kWoodPanel)};
    for (ScreenElement& e : Heading())
    {
        upgrades.push_back(std::move(e));
    }
    upgrades.push_back(MoneyLine());
    upgrades.push_back(LabelAt("LabelUpgradeLevel", -1, At(20, 136, 400, 44), 1, 32.0f));
    const char* rows[] = {"PanelHealth", "PanelStamina", "PanelAttack"};
    const char* icons[] = {"Icons\\icon_heart.png", "equip_icon_belt.png", "equip_icon_weapon.png"};
    const char* fills[] = {"Bars\\health_bar.png", "Bars\\stamina_bar.png", "Bars\\boss_bar.png"};
    for (int i = 0; i < 3; ++i)
    {
        upgrades.push_back(PanelAt(
            rows[i], At(20, 190 + i * 124, 400, 116),
            {ArtAt("StaticArtBG", kUi + "PIP_BACKGROUND_UNSELECTED.png", At(0, 0, 116, 116)),
             ArtAt("StaticArtIconBGSelected", kUi + "PIP_BACKGROUND_SELECTED.png",
                   At(4, 4, 108, 108)),
             Bumps(ArtAt("StaticArtIcon", kUi + icons[i], At(20, 20, 76, 76)), "SizeBump"),
             ArtAt("StaticArtPipsBack", kUi + "Bars\\bar_background.png", At(126, 40, 270, 36)),
             Masked(Tinted(ArtAt("StaticArtPipsSelected", kUi + fills[i], At(126, 40, 270, 36)),
                           0xA0FFFFFF),
                    3, 0.0f),
             Masked(ArtAt("StaticArtPipsFilled", kUi + fills[i], At(126, 40, 270, 36)), 3, 0.0f)}));
    }
    upgrades.push_back(LabelAt("LabelStatDesc", -1, At(20, 566, 400, 90), 0, 28.0f, 0, 0));
    upgrades.push_back(StatsPanel("PanelStatsUpgrades", At(20, 664, 400, 236)));
    panes.push_back(PanelAt("PanelUpgrades", Waiting(440, 920), upgrades));

    // A notice under the strip: as tall as two lines of words (the longest
    // notice the game gives) and the confirm prompt under them, which
    // shows only on a notice that waits to be answered.
    panes.push_back(
        Shows(PanelAt("PanelPlayerNotification", At(0, 370, 440, 134),
                      {Back(kDarkPanel),
                       LabelAt("LabelNotificationMessage", -1, At(20, 14, 400, 74), 0, 30.0f, 1, 0),
                       Shows(LabelAt("LabelConfirm", 9219, At(20, 88, 400, 40), 0, 28.0f, 1, 1),
                             "FadeAndBlink")}),
              "SlideInFromBottom"));
    return panes;
}

ScreenEntry Online()
{
    // The session's messages (who joined, who left) in a narrow column at
    // the left, the newest at the foot, drawn over the players' strip: on a
    // wide screen they keep left of the first player's card and its hints
    // at the character select, however many players have joined, and a
    // long message takes two lines rather than reach them.
    std::vector<ScreenElement> top;
    for (int i = 1; i <= 8; ++i)
    {
        top.push_back(LabelAt("LabelOnlineMessage" + std::to_string(i), -1,
                              At(20, 440 + (i - 1) * 48, 210, 48), 0, 20.0f));
    }
    top.push_back(LabelAt("LabelIP", -1, FromRight(20, 20, 500, 40), 0, 28.0f, 2, 1));
    top.push_back(PanelAt("PanelOnlineDebug", FromRight(20, 70, 500, 300),
                          {FrameAt("RenderablePanelBack", kDarkPanel, Fill(), 24.0f),
                           LabelAt("LabelNetwork", -1, Fill(16), 0, 24.0f, 0, 0)}));
    // The strip of player panels spans the whole width of a 4:3 screen, so
    // it sits beside the safe zone rather than in it. The messages show
    // under it.
    return {"Online",
            {PanelAt("Panel2", Across(500, 50, 1440, 360),
                     {PanelAt("PanelPlayer", At(0, 0, 440, 360), Panes())}),
             SafeZone(top)}};
}

ScreenEntry Connecting()
{
    return {"OnlineConnecting",
            {SafeZone({Shows(
                PanelAt("PanelConnecting", Centred(500, 400, 900, 200),
                        {Back(), LoadingIconAt("LoadingIcon1", At(40, 50, 100, 100)),
                         LabelAt("LabelStatus", 1002, At(160, 40, 700, 120), 1, 44.0f, 0, 1)}),
                "FadeInFast")})}};
}

// The hall where the crew gathers: the characters stand in the player
// panels' tall panes, over a shadow each.
ScreenEntry CharacterSelect()
{
    std::vector<ScreenElement> shadows;
    for (int s = 0; s < 3; ++s)
    {
        shadows.push_back(
            Tinted(ArtAt("StaticArtShadowP" + std::to_string(s + 1),
                         "DATA:Textures\\Particles\\smoke.png", At(s * 500 + 70, 0, 300, 60)),
                   0xA0000000));
    }
    return {
        "CharacterSelect",
        {ArtAt("StaticArtBackground", kUi + "Fbrand_background_STARTSCREEN_darkjarl02.png", Fill()),
         // The player panels' strip and the characters fill the screen down
         // to 850 (the strip's top at 50, the tall pane 800 high): the
         // title, the prompt and the session's name go below, the hints
         // beside the title. A smaller safe zone only moves them further
         // down.
         // At a safe zone of 0.9 the zone ends 972 units down its panel.
         SafeZone({LabelAt("LabelTitle", 9224, Across(500, 852, 560, 44), 1, 38.0f, 1, 1),
                   LabelAt("LabelInviteFriends", 9227, At(20, 852, 340, 44), 0, 28.0f, 0, 1),
                   LabelAt("LabelMakePublic", 9228, FromRight(20, 852, 340, 44), 0, 28.0f, 2, 1),
                   Shows(LabelAt("LabelPressA", 121, Across(500, 896, 900, 44), 1, 38.0f, 1, 1),
                         "FadeInFast"),
                   LabelAt("LabelGameName", -1, Across(500, 940, 900, 32), 0, 26.0f, 1, 1)}),
         // Under the fighters' feet in the player panels' strip, as wide as
         // it.
         PanelAt("PanelShadows", Across(500, 485, 1440, 60), shadows)}};
}

// Shown for the moment a session takes to wind down.
ScreenEntry OnlineShutdown()
{
    return {"OnlineShutdown",
            {SafeZone({Shows(PanelAt("PanelLeaving", Centred(500, 400, 900, 200),
                                     {Back(), LoadingIconAt("LoadingIcon1", At(40, 50, 100, 100))}),
                             "FadeInFast")})}};
}

} // namespace

std::vector<ScreenEntry> SessionScreens()
{
    return {Online(), Connecting(), CharacterSelect(), OnlineShutdown()};
}

} // namespace tools::sample
