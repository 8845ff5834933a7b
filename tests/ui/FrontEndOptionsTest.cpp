// The front end's user options and display settings: the blends, the
// setters, the glyph sets and the choice and application of display modes.
#include <cmath>
#include <iterator>
#include <map>
#include <tuple>

#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "UITestKit.h"
#include "render/RenderThreadEvent.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "support/LogCapture.h"
#include "ui/elements/Panel.h"
#include "ui/elements/UIScreen.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/ScreenManager.h"

namespace
{

using fetest::FrontEndWorld;
using uitest::SentCommands;
using FrontEndOptionsKey = FrontEnd::SettingKey;

class FrontEndOptionsTest : public ::testing::Test
{
protected:
    // Started, with the stores' first answers taken.
    void Ready()
    {
        world.Start(1);
        world.Step();
    }
    void Store(int32_t key, int32_t value) { world.services().SetInt(world.user(), key, value); }
    // The single float a kind of command carried in each of `steps` steps
    // (steps without one are skipped).
    template <class Command> std::vector<float> Values(int steps)
    {
        std::vector<float> values;
        for (int i = 0; i < steps; ++i)
        {
            for (const auto& payload : world.Step().All<Command>())
            {
                values.push_back(std::get<0>(payload));
            }
        }
        return values;
    }

    FrontEndWorld world;
    FrontEnd& frontEnd = world.frontEnd();
};

TEST_F(FrontEndOptionsTest, VolumesFadeInFromZeroAndLandOnTheOption)
{
    world.Start(1);
    const std::vector<float> music = Values<SetMusicVolumeMessage>(100);
    ASSERT_GT(music.size(), 10u);
    EXPECT_EQ(music.front(), 0.0f);
    for (size_t i = 1; i + 1 < music.size(); ++i)
    {
        EXPECT_NEAR(music[i], music[i - 1] + (1.0f - music[i - 1]) * 0.1f, 1e-6f) << i;
        EXPECT_GT(1.0f - music[i], 0.01f - 1e-6f) << i;
    }
    EXPECT_EQ(music.back(), 1.0f);
    EXPECT_EQ(frontEnd.GetMusicVolume(), 1.0f);
    // A steady state sends nothing.
    EXPECT_EQ(world.Step().Count("SetMusicVolumeMessage"), 0);
}

TEST_F(FrontEndOptionsTest, ScalesBlendTowardsTheScaledVolumeAndTheUIVolumeIgnoresThem)
{
    Ready();
    Values<SetMusicVolumeMessage>(100);
    frontEnd.SetMusicVolumeScale(0.5f);
    frontEnd.SetSoundEffectsVolumeScale(-3.0f);
    std::vector<float> music;
    std::vector<float> effects;
    int uiSends = 0;
    for (int i = 0; i < 300; ++i)
    {
        const SentCommands sent = world.Step();
        for (const auto& p : sent.All<SetMusicVolumeMessage>())
        {
            music.push_back(std::get<0>(p));
        }
        for (const auto& p : sent.All<SetSoundEffectsVolumeMessage>())
        {
            effects.push_back(std::get<0>(p));
        }
        uiSends += sent.Count("SetUIVolumeMessage");
    }
    // The music settles near half the option and never snaps to the option.
    ASSERT_FALSE(music.empty());
    EXPECT_NEAR(music.back(), 0.5f, 1e-4f);
    EXPECT_EQ(std::count(music.begin(), music.end(), 1.0f), 0);
    // The effects (scale clamped to 0) lose 10 % per step, each step sent.
    ASSERT_GT(effects.size(), 50u);
    EXPECT_NEAR(effects[0], 0.9f, 1e-6f);
    EXPECT_NEAR(effects[1], 0.81f, 1e-6f);
    EXPECT_EQ(uiSends, 0);

    frontEnd.SetVolumes(0.3f, 0.6f);
    const SentCommands sent = world.Step();
    EXPECT_EQ(std::get<0>(sent.Only<SetUIVolumeMessage>()), 0.6f);
}

TEST_F(FrontEndOptionsTest, GammaMapsItsPercentAndApproachesByThirtyPercentPerStep)
{
    Ready();
    const std::pair<int32_t, float> cases[] = {
        {-5, 1.6f}, {0, 1.6f}, {25, 1.3f}, {100, 0.4f}, {150, 0.4f}, {50, 1.0f},
    };
    for (const auto& [percent, target] : cases)
    {
        frontEnd.SetGammaPercent(percent);
        const std::vector<float> sent = Values<SetGammaMessage>(100);
        if (sent.empty())
        {
            continue;
        }
        EXPECT_NEAR(sent.back(), target, 1e-6f) << percent;
    }
    frontEnd.SetGammaPercent(0);
    const std::vector<float> sent = Values<SetGammaMessage>(3);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_NEAR(sent[0], 1.0f + 0.6f * 0.3f, 1e-6f);
    EXPECT_NEAR(sent[1], sent[0] + (1.6f - sent[0]) * 0.3f, 1e-6f);
}

TEST_F(FrontEndOptionsTest, StoredOptionsLoadIntoTheSetters)
{
    Ready();
    Store(FrontEndOptionsKey::SafeArea, 0);
    Store(FrontEndOptionsKey::CameraShake, 50);
    Store(FrontEndOptionsKey::AntiAlias, 7);
    frontEnd.LoadUserOptions();
    EXPECT_FLOAT_EQ(frontEnd.GetUIScale(), 0.9f);
    const SentCommands sent = world.Step();
    EXPECT_EQ(std::get<0>(sent.Only<SetCameraShakeGlobalStrengthMessage>()), 0.5f);
    EXPECT_EQ(std::get<0>(sent.Only<SetMaxAntiAliasLevelMessage>()), 0);
    EXPECT_EQ(world.Step().Count("SetMaxAntiAliasLevelMessage"), 0);

    const std::pair<int32_t, int32_t> levels[] = {{1, 1}, {3, 3}, {-1, 0}, {2, 2}};
    for (const auto& [option, sentLevel] : levels)
    {
        Store(FrontEndOptionsKey::AntiAlias, option);
        frontEnd.LoadUserOptions();
        EXPECT_EQ(std::get<0>(world.Step().Only<SetMaxAntiAliasLevelMessage>()), sentLevel);
    }
    for (const auto& [percent, scale] :
         {std::pair{-10, 0.9f}, {50, 0.95f}, {100, 1.0f}, {400, 1.0f}})
    {
        frontEnd.SetSafeAreaPercent(percent);
        EXPECT_FLOAT_EQ(frontEnd.GetUIScale(), scale) << percent;
    }
}

TEST_F(FrontEndOptionsTest, TheGlyphSetSendsItsTwelveAssignmentsWhenItChanges)
{
    // A pad beside the keyboard: the setting's icons show.
    world.services().FilterInputEvent(
        InputEvent(InputEventType::DeviceAdded, 0, ControllerButton::ButtonNone));
    world.Start(1);
    // The first step also fills the key characters (with the keys, for a
    // keyboard player's own texts); they follow the setting's twelve.
    const auto first = world.Step().All<SetButtonAssignmentMessage>();
    const std::string order = "ABXYTtUuSs><";
    const uint32_t places[] = {0, 1, 2, 3, 4, 5, 8, 9, 7, 6, 10, 11};
    ASSERT_EQ(first.size(), 24u);
    for (size_t i = 0; i < 12; ++i)
    {
        EXPECT_EQ(std::get<0>(first[i]), static_cast<int8_t>(order[i]));
        EXPECT_EQ(std::get<1>(first[i]), 0xFFF0u + places[i]);
    }
    EXPECT_EQ(world.Step().Count("SetButtonAssignmentMessage"), 0);

    Store(FrontEndOptionsKey::GlyphSet, 2);
    EXPECT_EQ(world.Step().Count("SetButtonAssignmentMessage"), 0);
    Store(FrontEndOptionsKey::GlyphSet, 1);
    const auto second = world.Step().All<SetButtonAssignmentMessage>();
    ASSERT_EQ(second.size(), 12u);
    EXPECT_EQ(std::get<1>(second[0]), 0xFFE0u);
    Store(FrontEndOptionsKey::GlyphSet, 0);
    EXPECT_EQ(world.Step().Count("SetButtonAssignmentMessage"), 12);
}

// Players on the keyboard alone are shown its keys: Enter for the bottom
// face button, Escape for Back and Start, the bound letter or digit for the
// others and the pad's icon for a button without one; a pad coming in brings
// the setting's icons back, and a binding that changes is shown at once.
TEST_F(FrontEndOptionsTest, KeyboardPlayersAreShownTheKeysBoundToTheButtons)
{
    world.app().bindings = fetest::DefaultBindingMap();
    world.Start(1);
    auto byCharacter = [](const std::vector<std::tuple<int8_t, uint32_t>>& sent)
    {
        std::map<char, uint32_t> out;
        for (const auto& [character, glyph] : sent)
        {
            out[static_cast<char>(character)] = glyph;
        }
        return out;
    };
    auto keys = byCharacter(world.Step().All<SetButtonAssignmentMessage>());
    std::map<char, uint32_t> expected = {
        {'A', 0xE00D},       {'B', 0xE000 + 'L'}, {'X', 0xE000 + 'J'}, {'Y', 0xE000 + 'I'},
        {'T', 0xE000 + 'O'}, {'t', 0xE000 + 'U'}, {'S', 0xE000 + 'E'}, {'s', 0xE000 + 'Q'},
        {'U', 0xFFF8},       {'u', 0xFFF9},       {'>', 0xE01B},       {'<', 0xE01B}};
    // The key characters name the same keys, button by button.
    for (size_t i = 0; i < std::size(kButtonIcons); ++i)
    {
        expected[FrontEnd::kKeyCharacters[i]] = expected[kButtonIcons[i].character];
    }
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(world.Step().Count("SetButtonAssignmentMessage"), 0);

    // Rebinding the right face button to P shows P; to a key without a
    // cap (Tab), the pad's icon.
    world.app().bindings[4] = 'P';
    keys = byCharacter(world.Step().All<SetButtonAssignmentMessage>());
    EXPECT_EQ(keys['B'], 0xE000u + 'P');
    EXPECT_EQ(keys['b'], 0xE000u + 'P');
    world.app().bindings[4] = 9;
    keys = byCharacter(world.Step().All<SetButtonAssignmentMessage>());
    EXPECT_EQ(keys['B'], 0xFFF1u);
    EXPECT_EQ(keys['b'], 0xFFF1u);

    // A pad comes in: the stored setting's icons, though the setting did
    // not change.
    world.services().FilterInputEvent(
        InputEvent(InputEventType::DeviceAdded, 0, ControllerButton::ButtonNone));
    keys = byCharacter(world.Step().All<SetButtonAssignmentMessage>());
    EXPECT_EQ(keys['A'], 0xFFF0u);
    EXPECT_EQ(keys['<'], 0xFFFBu);
    // The key characters keep the keys for the keyboard player's own texts.
    EXPECT_EQ(keys.count('a'), 0u);
    EXPECT_EQ(world.Step().Count("SetButtonAssignmentMessage"), 0);
    // It leaves again: the keys.
    world.services().FilterInputEvent(
        InputEvent(InputEventType::DeviceRemoved, 0, ControllerButton::ButtonNone));
    keys = byCharacter(world.Step().All<SetButtonAssignmentMessage>());
    EXPECT_EQ(keys['A'], 0xE00Du);
}

// A text written for a keyboard player names the key characters, one for
// one; written back for a pad it names the buttons again; nothing else moves.
TEST(FrontEndGlyphTextTest, ButtonEscapesNameTheKeysOrThePadsButtons)
{
    struct Case
    {
        const char* pad;
        const char* keys;
    };
    const Case cases[] = {
        {"Press \\bA to join", "Press \\ba to join"},
        {"\\bs \\bS Look", "\\bj \\bi Look"},
        {"\\b< \\b> \\bU \\bu \\bT \\bt \\bB \\bX \\bY",
         "\\bl \\bk \\bg \\bh \\be \\bf \\bb \\bc \\bd"},
        // No escape, a letter that is no button, an escape cut short.
        {"Ready!", "Ready!"},
        {"\\bQ and A", "\\bQ and A"},
        {"end \\b", "end \\b"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pad);
        EXPECT_EQ(FrontEnd::WithGlyphsOf(c.pad, true), c.keys);
        EXPECT_EQ(FrontEnd::WithGlyphsOf(c.keys, false), c.pad);
        EXPECT_EQ(FrontEnd::WithGlyphsOf(c.pad, false), c.pad);
    }
}

TEST_F(FrontEndOptionsTest, TheClosestModeScoresSizeAHundredfoldOverTenthsOfAHertz)
{
    Ready();
    world.Step({}, FrontEndWorld::ViewModes({{1280, 720, 60.0f, 0},
                                             {1280, 720, 59.0f, 0},
                                             {1920, 1080, 60.0f, 2},
                                             {1920, 1080, 60.0f, 2},
                                             {1280, 720, 59.0f, 2}}));
    EXPECT_EQ(frontEnd.FindClosestDisplayMode(1280, 720, 59.94f, 0), 0);
    EXPECT_EQ(frontEnd.FindClosestDisplayMode(1280, 720, 59.2f, 0), 1);
    // A tie goes to the first; the size counts before the rate.
    EXPECT_EQ(frontEnd.FindClosestDisplayMode(1920, 1080, 60.0f, 2), 2);
    EXPECT_EQ(frontEnd.FindClosestDisplayMode(1280, 720, 60.0f, 2), 4);
    EXPECT_EQ(frontEnd.FindClosestDisplayMode(1280, 720, 60.0f, 1), -1);
    // A rate that is no number matches no mode rather than any.
    EXPECT_EQ(frontEnd.FindClosestDisplayMode(1280, 720, NAN, 0), -1);
}

TEST_F(FrontEndOptionsTest, TheWantedDisplayModeIsAppliedOnceAndTakesTheModesValues)
{
    fjtest::LogCapture log;
    Ready();
    // The store loaded: full screen at the desktop resolution is wanted.
    EXPECT_EQ(frontEnd.GetWantedDisplay(), (DisplayMode{1920, 1080, 60.0f, 1}));
    world.Step({}, FrontEndWorld::ViewModes({{1280, 720, 60.0f, 1},
                                             {1920, 1080, 60.0f, 1},
                                             {1280, 720, 60.0f, 0},
                                             {1280, 720, 59.0f, 1}}));
    SentCommands sent = world.Step();
    EXPECT_EQ(std::get<0>(sent.Only<SetViewModeMessage>()), 1);
    EXPECT_NE(
        log.Text().find("Applying RenderSettings: mode 1, 1920x1080x60.0Hz, FullScreenState:1"),
        std::string::npos);
    EXPECT_EQ(world.Step().Count("SetViewModeMessage"), 0);

    frontEnd.SetRenderSettings(1280, 720, 59.94f, 1);
    sent = world.Step();
    EXPECT_EQ(std::get<0>(sent.Only<SetViewModeMessage>()), 0);
    EXPECT_EQ(frontEnd.GetWantedDisplay(), (DisplayMode{1280, 720, 60.0f, 1}));
    EXPECT_EQ(frontEnd.GetCurrentDisplayMode(), 0);

    // Windowed in force and wanted: another size changes nothing.
    frontEnd.SetRenderSettings(1280, 720, 60.0f, 0);
    EXPECT_EQ(std::get<0>(world.Step().Only<SetViewModeMessage>()), 2);
    frontEnd.SetRenderSettings(800, 600, 75.0f, 0);
    EXPECT_EQ(world.Step().Count("SetViewModeMessage"), 0);

    // No mode of the wanted state: nothing is sent, step after step.
    frontEnd.SetRenderSettings(1280, 720, 60.0f, 2);
    EXPECT_EQ(world.Step().Count("SetViewModeMessage"), 0);
    EXPECT_EQ(frontEnd.GetCurrentDisplayMode(), -1);
    EXPECT_EQ(world.Step().Count("SetViewModeMessage"), 0);
}

TEST_F(FrontEndOptionsTest, RenderSettingsLoadFromTheStore)
{
    Ready();
    Store(FrontEndOptionsKey::Width, 1280);
    Store(FrontEndOptionsKey::Height, 720);
    Store(FrontEndOptionsKey::Refresh, 5994);
    Store(FrontEndOptionsKey::FullScreen, 2);
    frontEnd.LoadRenderSettings();
    EXPECT_EQ(frontEnd.GetWantedDisplay(), (DisplayMode{1280, 720, 59.94f, 2}));
}

TEST(FrontEndAspectTest, TheAspectEventLaysOutEveryWidthAndAimsThePointerRay)
{
    // A panel stretched over the screen with margins 10 and 20, a child
    // stretched inside it with margins 5 and 5, and a narrow button lifted
    // 500 toward the eye, where the pointer's ray meets it at a point that
    // depends on the width of the view.
    formats::UIElementDesc wide = formats::MakeUIPanel(
        1, "PanelWide", {formats::MakeUIPanel(2, "PanelInner", {}, 5, 0, 5, 50)}, 10, 0, 20, 100);
    wide.horizontalMode = 3;
    wide.children[0].horizontalMode = 3;
    formats::UIElementDesc other = formats::MakeUIButton(3, "ButtonOther", -1, 100, 100, 200, 50);
    formats::UIElementDesc lifted = formats::MakeUIButton(4, "ButtonLifted", -1, 980, 500, 40, 80);
    lifted.depth = 500.0f;
    auto screens = fetest::StandardScreens();
    formats::UIScreenDesc screen;
    screen.elements = {wide, other, lifted};
    screens["Wide"] = screen;
    FrontEndWorld world(screens);
    FrontEnd& frontEnd = world.frontEnd();
    world.Start(1);
    const int32_t index = frontEnd.GetScreenIndex("Wide");
    world.InStep([&] { frontEnd.ShowScreen(index); });
    world.Step();
    UIElement* widePanel = frontEnd.FindScreenElement(index, "PanelWide");
    UIElement* inner = frontEnd.FindScreenElement(index, "PanelInner");
    UIElement* otherButton = frontEnd.FindScreenElement(index, "ButtonOther");
    UIElement* liftedButton = frontEnd.FindScreenElement(index, "ButtonLifted");
    ASSERT_NE(inner, nullptr);
    ASSERT_NE(liftedButton, nullptr);

    const float eye = 540.0f / std::tan(0.523599f * 0.5f);
    const float reach = eye / (eye - 500.0f);
    for (const float aspect : {4.0f / 3.0f, 21.0f / 9.0f})
    {
        SCOPED_TRACE(aspect);
        RenderThreadEventList events;
        events.push_back(std::make_unique<RenderThreadAspectRatioChangedEvent>(aspect));
        world.Step({}, events);
        world.Step();
        EXPECT_FLOAT_EQ(frontEnd.GetAspectRatio(), aspect);
        const float width = 1080.0f * aspect;
        EXPECT_NEAR(widePanel->GetLayoutWidth(), width - 30.0f, 0.01f);
        EXPECT_NEAR(inner->GetLayoutWidth(), width - 40.0f, 0.01f);
        // The pointer where the ray of this view meets the lifted button's
        // centre (1000, 540) takes the focus there.
        world.InStep([&] { frontEnd.SetScreenFocus(index, otherButton); });
        const float x = width * 0.5f + (1000.0f - width * 0.5f) * reach;
        world.Step({uitest::PointerEvent(InputEventType::MouseMove, x, 540.0f)});
        EXPECT_EQ(frontEnd.GetScreenManager().GetScreen(index)->GetFocused(), liftedButton);
    }
}

} // namespace
