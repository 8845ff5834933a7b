// The screens around a voyage: the cut scene at its start, the announce of
// a destination, the overworld map, the voyage's end with its treasure
// table and rewards, and the credits.
#include "tools/data/ScreenMakers.h"

namespace tools::sample
{
namespace
{

constexpr const char* kVoyageScreensStonePanel = "DATA:UI\\Textures\\Panels\\panel_stone.png";
constexpr const char* kSkip = "DATA:Puppets\\UI\\SkipHold.puppet";
const std::string kVoyageScreensUi = "DATA:UI\\Textures\\";

ScreenEntry VoyageScreensVoyageStart()
{
    return {"VoyageStart",
            {SceneAt("Scene3D", Fill()),
             SafeZone({PuppetAt("PuppetSkip", kSkip, "Idle", BottomRight(30, 30, 200, 200), 2)})}};
}

// A fighter's puppet in a square box: feet near the bottom.
ScreenElement Fighter(const std::string& name, const Box& box)
{
    return PuppetAt(name, "", "Run", box, 0, 0.55f, 0.0f, -0.42f);
}

ScreenEntry DestinationAnnounce()
{
    return {
        "DestinationAnnounce",
        {ArtAt("StaticArtBackground", "DATA:Textures\\Backgrounds\\sky_dusk.png", Fill()),
         SafeZone({Shows(PanelAt("PanelDestinationName", Across(500, 100, 1200, 150),
                                 {FrameAt("RenderablePanelBack", kVoyageScreensStonePanel, Fill(),
                                          40.0f),
                                  LabelAt("LabelDestinationName", -1, Fill(20), 2, 80.0f, 1, 1)}),
                         "BannerTransitionIn"),
                   PuppetAt("PuppetDestination", "", "Idle", Centred(500, 480, 360, 360)),
                   Fighter("Puppet1", AcrossBottom(250, 400, 360, 360)),
                   Fighter("Puppet2", AcrossBottom(500, 400, 360, 360)),
                   Fighter("Puppet3", AcrossBottom(750, 400, 360, 360))})}};
}

ScreenEntry VoyageScreensCredits()
{
    std::vector<ScreenElement> lines;
    for (int i = 0; i <= 14; ++i)
    {
        lines.push_back(LabelAt("LabelCredits" + std::to_string(i), -1,
                                Across(500, 60 + i * 58, 1200, 56), 1, 40.0f, 1, 1));
    }
    lines.push_back(PuppetAt("PuppetSkip", kSkip, "Idle", BottomRight(30, 30, 200, 200), 2));
    return {"Credits", {SceneAt("Scene3D", Fill()), SafeZone(lines)}};
}

ScreenEntry VoyageScreensOverworldMap()
{
    return {
        "OverworldMap",
        {SceneAt("Scene3D", Fill()),
         // The title below the strip of the players' panels (50 units
         // down, their level bars 76 high).
         SafeZone(
             {Shows(LabelAt("LabelZoneTitle", -1, Across(500, 170, 1200, 100), 2, 72.0f, 1, 1),
                    "SlideInFromTop"),
              // Why the other islands cannot be chosen yet: the next to open,
              // and what opens it, above the prompt to sail.
              Shows(LabelAt("LabelLocked", -1, AcrossBottom(500, 180, 1200, 56), 0, 34.0f, 1, 1),
                    "FadeInFast"),
              ArtAt("StaticArtNewGamePlus", kVoyageScreensUi + "achievement_defenderofasgard.png",
                    FromRight(20, 20, 140, 140)),
              // How to sail: the host's first player moves the selector
              // and confirms.
              Shows(LabelAt("LabelSetSail", 9241, AcrossBottom(500, 110, 900, 60), 1, 40.0f, 1, 1),
                    "FadeInFast")})}};
}

// The voyage's end: treasures land on the table, then each player's
// rewards count up.
ScreenEntry VoyageEnd()
{
    // The template of a player's panel; the game clones it 500 units apart.
    ScreenElement player = PanelAt(
        "PanelPlayer", At(0, 0, 440, 460),
        {FrameAt("RenderablePanelBack", kVoyageScreensStonePanel, Fill(), 36.0f),
         ArtAt("StaticArtPlayerPortrait", kVoyageScreensUi + "characterselect_small_empty.png",
               At(20, 20, 120, 120)),
         LabelAt("LabelPlayerName", -1, At(150, 40, 280, 60), 1, 28.0f),
         Shows(PanelAt("PanelRewards", At(0, 150, 440, 310),
                       {LabelAt("LabelPlayerLevel", -1, At(20, 0, 400, 50), 1, 36.0f, 1, 1),
                        PuppetAt("PuppetCoinPile", "DATA:Puppets\\UI\\CoinPile.puppet", "Idle",
                                 At(30, 50, 170, 170), 2),
                        PuppetAt("PuppetKillPile", "DATA:Puppets\\UI\\KillPile.puppet", "Idle",
                                 At(240, 50, 170, 170), 2),
                        // The kills' count is a bare number: the heading over
                        // its pile says what it counts, as "coins" does.
                        LabelAt("LabelKillsHeading", 9238, At(230, 74, 190, 40), 1, 28.0f, 1, 1),
                        Bumps(LabelAt("LabelCoins", -1, At(20, 214, 190, 44), 1, 36.0f, 1, 1),
                              "SizeBump"),
                        Bumps(LabelAt("LabelKills", -1, At(230, 214, 190, 44), 1, 36.0f, 1, 1),
                              "SizeBump"),
                        LabelAt("LabelPressA", 9219, At(20, 262, 400, 44), 0, 30.0f, 1, 1)}),
               "SlideInFromBottom")});
    player = Bumps(std::move(player), "SlideInFromBottom");
    return {
        "VoyageEnd",
        {SceneAt("Scene3D", Fill()),
         SafeZone({
             LabelAt("LabelTitle", 9231, Across(500, 10, 1200, 80), 2, 64.0f, 1, 1),
             PanelAt("PanelTreasures", Across(500, 90, 1280, 220),
                     {PanelAt("PanelTreasure", At(0, 0, 200, 200),
                              {PuppetAt("PuppetTreasure", "DATA:Puppets\\Items\\Treasure.puppet",
                                        "Idle", Fill())})}),
             // The total's caption ends and its value begins at the middle.
             PanelAt("PanelTotal", Across(500, 320, 800, 60),
                     {LabelAt("LabelTotal", 9223, At(0, 0, 390, 60), 1, 44.0f, 2, 1),
                      Bumps(LabelAt("LabelTotalTreasuresValue", 19, At(410, 0, 390, 60), 1, 44.0f),
                            "SizeBump")}),
             Shows(LabelAt("LabelNoTreasure", 9222, Across(500, 320, 1000, 70), 1, 48.0f, 1, 1),
                   "FadeInFast"),
         }),
         // The players' panels span the width of a 4:3 screen, beside the safe
         // zone.
         PanelAt("PanelLower", AcrossBottom(500, 510, 1440, 500),
                 {PanelAt("PanelPlayers", At(0, 20, 1440, 480), {player})})}};
}

} // namespace

std::vector<ScreenEntry> VoyageScreens()
{
    return {VoyageScreensVoyageStart(), DestinationAnnounce(), VoyageScreensCredits(),
            VoyageScreensOverworldMap(), VoyageEnd()};
}

} // namespace tools::sample
