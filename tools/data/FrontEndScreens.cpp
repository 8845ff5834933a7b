// The front end's own screens: the saving mark, the debug line, the loading
// screen, the debug console, the intro and the goodbye. Their elements are
// the ones ScreenLookups.cpp names; the rest is decoration.
#include "tools/data/ScreenMakers.h"

namespace tools::sample
{
namespace
{

constexpr const char* kFrontEndScreensWhite = "DATA:UI\\Textures\\White.png";
constexpr const char* kFrontEndScreensDarkPanel = "DATA:UI\\Textures\\Panels\\panel_dark.png";
constexpr const char* kTitleBackground =
    "DATA:UI\\Textures\\Fbrand_background_STARTSCREEN_darkjarl02.png";

ScreenEntry FrontEndScreensSaving()
{
    return {"Saving",
            // Above the main menu's version line, which ends 50 units over
            // the safe zone's bottom.
            {SafeZone({PuppetAt("PuppetSaving", "DATA:Puppets\\UI\\Saving.puppet", "Idle",
                                BottomRight(20, 60, 140, 140))})}};
}

ScreenEntry Debug()
{
    return {"Debug", {SafeZone({LabelAt("LabelDebug", -1, At(20, 20, 1200, 40), 0, 28.0f)})}};
}

// The rune that turns in the corner while a state loads (UISprites.cpp).
constexpr const char* kLoadingRune = "DATA:Sprites\\UI\\LoadingRune.sprite";

ScreenEntry Loading()
{
    return {
        "Loading",
        {Tinted(ArtAt("StaticArtBackground", kFrontEndScreensWhite, Fill()), 0xFF101418),
         SafeZone({LoadingIconAt("LoadingIcon1", BottomRight(40, 40, 120, 120)),
                   LabelAt("LabelLoading", 9229, BottomRight(180, 50, 400, 100), 1, 48.0f, 2, 1),
                   // How much of the batch has arrived (the loading state sets it).
                   ProgressBarAt("ProgressBarLoading", BottomRight(180, 24, 400, 20)),
                   SpriteAt("SpriteRune", kLoadingRune, "Turn", BottomLeft(40, 40, 120, 120))})}};
}

// Thirty-five lines of output and the command line over the top of the
// screen.
ScreenEntry DebugConsole()
{
    std::vector<ScreenElement> lines = {
        FrameAt("RenderablePanelBack", kFrontEndScreensDarkPanel, Fill(), 24.0f)};
    for (int i = 1; i <= 35; ++i)
    {
        lines.push_back(LabelAt("LabelLine" + std::to_string(i), -1,
                                {3, 20, 20, 1, 8 + (i - 1) * 26, 26}, 0, 22.0f));
    }
    lines.push_back(
        Tinted(LabelAt("LabelCommandLine", -1, {3, 20, 20, 1, 930, 34}, 0, 28.0f), 0xFFFFE080));
    return {"DebugConsole", {PanelAt("PanelConsole", {3, 0, 0, 1, 0, 980}, lines)}};
}

ScreenEntry Intro()
{
    return {"Intro",
            {ArtAt("StaticArtBackground", kTitleBackground, Fill()),
             SafeZone({PuppetAt("PuppetLogo", "DATA:Puppets\\TitleScreen\\Torve.Puppet", "Intro",
                                Centred(500, 450, 620, 620)),
                       LoadingIconAt("LoadingIcon1", BottomRight(40, 40, 120, 120))})}};
}

ScreenEntry Shutdown()
{
    return {"Shutdown",
            {Tinted(ArtAt("StaticArtBackground", kFrontEndScreensWhite, Fill()), 0xFF101418),
             SafeZone({Shows(
                 LabelAt("LabelFarewell", 9230, Centred(500, 500, 1200, 120), 2, 80.0f, 1, 1),
                 "FadeInSlow")})}};
}

} // namespace

std::vector<ScreenEntry> FrontEndScreens()
{
    return {FrontEndScreensSaving(), Debug(), Loading(), DebugConsole(), Intro(), Shutdown()};
}

} // namespace tools::sample
