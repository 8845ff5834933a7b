// The main menu: the title art behind, the logo in front, and the three
// pages (press start, the menu, playing online), and the prompt that an
// accepted invite shows.
#include "tools/data/ScreenMakers.h"

namespace tools::sample
{
namespace
{

// Stone backs the two menu pages and the invite prompt; the dark panel below backs only the saving
// notice.
constexpr const char* kStonePanel = "DATA:UI\\Textures\\Panels\\panel_stone.png";
constexpr const char* kMainMenuScreensDarkPanel = "DATA:UI\\Textures\\Panels\\panel_dark.png";
// File names are appended to this directly, so it has to end in a separator.
constexpr const char* kMainMenuScreensTextures = "DATA:UI\\Textures\\";

ScreenEntry Background()
{
    // A std::string, because two C strings cannot be joined with +.
    const std::string t = kMainMenuScreensTextures;
    // The art fills the whole screen and so stays outside the safe zone, which holds the two
    // corner labels. Both pass -1 where the other labels here pass a number such as 9206. Their
    // tint is white at alpha 0xC0, 192 of 255 or about three quarters.
    return {
        "MainMenuBackground",
        {ArtAt("StaticArtBackground", t + "Fbrand_background_STARTSCREEN_darkjarl02.png", Fill()),
         SafeZone({Tinted(LabelAt("LabelVersion", -1, BottomRight(10, 10, 560, 40), 0, 26.0f, 2, 1),
                          0xC0FFFFFF),
                   Tinted(LabelAt("LabelNote", -1, BottomLeft(10, 10, 600, 40), 0, 26.0f),
                          0xC0FFFFFF)})}};
}

ScreenEntry Foreground()
{
    return {"MainMenuForeground",
            {SafeZone({PuppetAt("fj_logo", "DATA:Puppets\\TitleScreen\\Torve.Puppet", "Idle",
                                Across(500, 10, 460, 460))})}};
}

ScreenEntry PressStart()
{
    // The saving panel is 160 high: the mark sits at 25 and is 110 tall, leaving 25 below. The
    // label starts at 160, clear of the mark's right edge at 30 + 110 = 140.
    return {
        "MainMenuPressStart",
        {SafeZone(
            {Shows(LabelAt("LabelPressA", 9206, AcrossBottom(500, 400, 1000, 80), 1, 56.0f, 1, 1),
                   "FadeInFast"),
             Shows(
                 PanelAt("PanelSaving", AcrossBottom(500, 260, 1100, 160),
                         {FrameAt("RenderablePanelBack", kMainMenuScreensDarkPanel, Fill(), 32.0f),
                          ArtAt("StaticArtSavingMark",
                                std::string(kMainMenuScreensTextures) + "loading_shield.png",
                                At(30, 25, 110, 110)),
                          LabelAt("LabelSaving", 9207, At(160, 20, 900, 120), 0, 34.0f, 0, 1)}),
                 "FadeInFast")})}};
}

ScreenEntry MainMenuScreensOptions()
{
    std::vector<ScreenElement> panel = {FrameAt("RenderablePanelBack", kStonePanel, Fill(), 40.0f)};
    // The column has to fit the panel made below: four buttons of 72 with gaps of 18, starting at
    // 44, end at 44 + 288 + 54 = 386, which leaves 44 of the panel's 430. One more button needs
    // another 90.
    for (ScreenElement& button : ButtonColumn({{"ButtonStartGame", 9200},
                                               {"ButtonOnlineGame", 9201},
                                               {"ButtonOptions", 9202},
                                               {"ButtonExitToDesktop", 9203}},
                                              500, 44, 440, 72, 18))
    {
        // Moving is fine here, as the column is a temporary that nothing reads after the loop.
        panel.push_back(std::move(button));
    }
    return {"MainMenuOptions",
            // The menu ends above the version line at the bottom right, which
            // a square screen brings under it.
            {SafeZone({Shows(PanelAt("PanelMenu", AcrossBottom(500, 500, 520, 430), panel),
                             "SlideInFromBottom"),
                       MenuHelpBar()})}};
}

// Playing online: the two ways to find a crew, and the way back to the menu
// (the back action does the same; the button shows there is one).
ScreenEntry OnlineSteam()
{
    std::vector<ScreenElement> panel = {FrameAt("RenderablePanelBack", kStonePanel, Fill(), 40.0f)};
    // Three buttons of 80 with gaps of 22 end at 44 + 240 + 44 = 328, inside the panel's 392.
    for (ScreenElement& button : ButtonColumn(
             {{"ButtonQuickMatch", 9204}, {"ButtonPlayWithFriends", 9205}, {"ButtonBack", 9211}},
             500, 44, 460, 80, 22))
    {
        panel.push_back(std::move(button));
    }
    // This reaches the back button by its place, so ButtonBack must stay last in the list above; a
    // button added after it would take the back sound instead.
    panel.back() = Cued(std::move(panel.back()), "event:/ui/ui_main_back");
    return {"MainMenuOnlineSteam",
            {SafeZone({Shows(PanelAt("PanelMenu", AcrossBottom(500, 432, 560, 392), panel),
                             "SlideInFromBottom"),
                       MenuHelpBar()})}};
}

ScreenEntry InvitePressA()
{
    // The label ends at 40 + 660 = 700 and the countdown starts at 720, ending at 860, so both
    // sides of the 900 wide panel keep a margin of 40.
    return {"InvitePressA",
            {SafeZone({Shows(
                PanelAt("PanelInvite", Centred(500, 500, 900, 300),
                        {FrameAt("RenderablePanelBack", kStonePanel, Fill(), 40.0f),
                         LabelAt("LabelInvite", 9216, At(40, 60, 660, 180), 1, 52.0f, 1, 1),
                         PuppetAt("PuppetTimeout", "DATA:Puppets\\UI\\TimeoutCountdown.puppet",
                                  "Idle", At(720, 80, 140, 140), 2)}),
                "SlamOnScreen")})}};
}

} // namespace

std::vector<ScreenEntry> MainMenuScreens()
{
    // The two pages built with a MenuHelpBar are the ones wrapped in WithHelp; keep the two
    // together. The first menu has no back button and gets the select hint alone.
    return {Background(),
            Foreground(),
            PressStart(),
            WithHelp(MainMenuScreensOptions(), {{kHelpFaceDown, kHelpSelectText}}),
            WithHelp(OnlineSteam(),
                     {{kHelpFaceDown, kHelpSelectText}, {kHelpFaceRight, kHelpBackText}}),
            InvitePressA()};
}

} // namespace tools::sample
