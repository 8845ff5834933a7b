// The screens of a level: the 3D scene with its fader, the main overlay
// (boss bar, go-ahead sign), the defeat screen, the fade-out, and the cards
// that award items and treasures or introduce a boss. The players' strip of
// the session's screen runs along the top, so what a level adds keeps below
// it: the boss bar and the notices at the bottom, the cards in the middle.
#include "tools/data/ScreenMakers.h"

namespace tools::sample
{
namespace
{

constexpr const char* kGameScreensWhite = "DATA:UI\\Textures\\White.png";
constexpr const char* kGameScreensWoodPanel = "DATA:UI\\Textures\\Panels\\panel_wood.png";
const std::string kGameScreensUi = "DATA:UI\\Textures\\";
// The turning rune of the loading screen, over the fallen crew too.
constexpr const char* kRune = "DATA:Sprites\\UI\\LoadingRune.sprite";

ScreenEntry Game()
{
    // The fader starts clear; the game darkens it.
    return {"Game",
            {SceneAt("Scene3D", Fill()),
             // The post effects take the scene and leave the screens above it.
             PostEffectsMarker(),
             Tinted(ArtAt("StaticArtFader", kGameScreensWhite, Fill()), 0x00000000)}};
}

ScreenEntry Main()
{
    return {
        "GameMain",
        {SafeZone(
            {Shows(PanelAt(
                       // Below the cards that slam in mid-screen (awards, the
                       // boss's card), which a square screen brings over it.
                       "PanelGoAhead", FromRight(40, 820, 300, 140),
                       {FrameAt("RenderablePanelBack", kGameScreensWoodPanel, Fill(), 32.0f),
                        ArtAt("StaticArtArrow", kGameScreensUi + "Buttons\\pad_start.png",
                              At(20, 40, 80, 60)),
                        LabelAt("LabelGoAhead", 9218, At(100, 20, 190, 100), 2, 38.0f, 1, 1)}),
                   "FadeAndBlink"),
             Shows(
                 PanelAt("PanelBossHealth", AcrossBottom(500, 108, 600, 84),
                         {ArtAt("StaticArtBossHealthBackground",
                                kGameScreensUi + "Bars\\bar_background.png", At(40, 40, 520, 28)),
                          Masked(Tinted(ArtAt("StaticArtBossHealthChange",
                                              kGameScreensUi + "Bars\\boss_bar.png",
                                              At(40, 40, 520, 28)),
                                        0xFFFFE0FF),
                                 4, 520.0f),
                          Masked(ArtAt("StaticArtBossHealthBar",
                                       kGameScreensUi + "Bars\\boss_bar.png", At(40, 40, 520, 28)),
                                 4, 520.0f),
                          // The boss's name over its bar.
                          LabelAt("LabelBossName", -1, At(40, 0, 520, 40), 1, 32.0f, 1, 1)}),
                 "SlideInFromBottom"),
             // Narrow enough to keep left of the go-ahead panel on a square
             // screen.
             LabelAt("Label1", -1, AcrossBottom(500, 230, 600, 50), 0, 36.0f, 1, 1),
             LabelAt("Label2", -1, AcrossBottom(500, 176, 600, 50), 0, 36.0f, 1, 1)})}};
}

ScreenEntry Death()
{
    return {
        "GameDeath",
        {Shows(Tinted(ArtAt("StaticArtDim", kGameScreensWhite, Fill()), 0x90000000), "FadeInSlow"),
         SafeZone({Shows(SpriteAt("SpriteRune", kRune, "Turn", Centred(500, 270, 110, 110)),
                         "FadeInSlow"),
                   Shows(LabelAt("LabelFallen", 9220, Centred(500, 420, 1200, 130), 2, 90.0f, 1, 1),
                         "SlamOnScreen"),
                   Shows(LabelAt("LabelPressA", 9219, Centred(500, 600, 1000, 70), 1, 48.0f, 1, 1),
                         "FadeAndBlink")})}};
}

ScreenEntry FadeOut()
{
    // The fade itself is the level screen's fader; this screen only marks
    // the sub-state.
    return {"GameFadeOut", {SafeZone({})}};
}

// A card that slams in, under the players' strip.
ScreenElement Card(std::vector<ScreenElement> content, int32_t height)
{
    std::vector<ScreenElement> children = {
        FrameAt("RenderablePanelBack", kGameScreensWoodPanel, Fill(), 40.0f)};
    for (ScreenElement& e : content)
    {
        children.push_back(std::move(e));
    }
    return Shows(PanelAt("PanelItem", Across(500, 400, 1000, height), children), "SlamOnScreen");
}

ScreenEntry AwardItem()
{
    return {"GameAwardItem",
            {SafeZone({Card({PuppetAt("PuppetItem", "DATA:Puppets\\Items\\Sword.puppet", "Idle",
                                      At(30, 30, 240, 240)),
                             LabelAt("LabelItem", -1, At(290, 40, 680, 220), 1, 44.0f, 0, 1)},
                            300)})}};
}

ScreenEntry AwardTreasure()
{
    return {"GameAwardTreasure",
            {SafeZone({Card(
                {PuppetAt("PuppetTreasure", "DATA:Puppets\\Items\\Treasure.puppet", "Idle",
                          At(30, 30, 240, 240)),
                 LabelAt("LabelTreasureName", -1, At(290, 30, 680, 70), 2, 56.0f),
                 LabelAt("LabelTreasureDescription", -1, At(290, 110, 680, 160), 0, 34.0f, 0, 0)},
                300)})}};
}

ScreenEntry GameScreensBossIntro()
{
    return {"GameBossIntro",
            {SafeZone({Card({PuppetAt("PuppetBoss", "DATA:Puppets\\UI\\BossIntro_Crab.puppet",
                                      "Idle", At(30, 30, 360, 360)),
                             LabelAt("LabelBossName", -1, At(420, 140, 560, 140), 2, 64.0f, 0, 1)},
                            420)})}};
}

} // namespace

std::vector<ScreenEntry> GameScreens()
{
    return {
        Game(), Main(), Death(), FadeOut(), AwardItem(), AwardTreasure(), GameScreensBossIntro()};
}

} // namespace tools::sample
