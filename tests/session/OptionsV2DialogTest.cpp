// The options dialog and its four categories: opening, switching, the row
// chain, the display-mode lists, previews, and the leave, save and revert
// flows.
#include "session/dialogs/OptionsV2Dialog.h"

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "core/NameHash.h"
#include "session/dialogs/OptionsCategories.h"
#include "ui/elements/ScrollPanel.h"
#include "ui/elements/SelectionBox.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"
#include "ui/widgets/Slider.h"

namespace
{

using dialogtest::Activated;
using dialogtest::DialogWorld;
using fetest::FrontEndWorld;
using fetest::Key;
using fetest::Pad;
using fetest::Received;
using uitest::SentCommands;
using Category = OptionsV2Dialog::Category;
using SettingKey = FrontEnd::SettingKey;

// Returns the option texts in list order, so a test can compare the whole list, its length and
// order included, in one check. The box is read without a null check; callers pass one they know
// exists.
std::vector<std::string> Texts(const SelectionBox* box)
{
    std::vector<std::string> texts;
    for (const auto& option : box->GetOptions())
    {
        texts.push_back(option.text);
    }
    return texts;
}

// Fixture for the options dialog, with a fresh DialogWorld for each test. Input reaches the dialog
// in two ways: Step feeds pad and key events through a whole step, while Raise hands a UI event
// straight to the dialog. The row helpers read whichever category is current at the moment of the
// call.
class OptionsV2DialogTest : public ::testing::Test
{
protected:
    // The render side's modes, with the stored settings naming the one in
    // force, as after a start of the game.
    void Modes(const std::vector<DisplayMode>& modes, int32_t current)
    {
        // `current` must be a valid index into `modes`. There is no bounds check, so an empty list
        // or -1 cannot be passed; a test that wants no modes leaves this helper out.
        const DisplayMode& mode = modes[static_cast<size_t>(current)];
        w.Store(SettingKey::Width, mode.width);
        w.Store(SettingKey::Height, mode.height);
        // The refresh rate is stored in hundredths of a hertz, rounded to the nearest whole
        // number: 144.0 becomes 14400 and 59.94 becomes 5994. Without the added 0.5 the cast would
        // cut off a product that falls just below the whole number.
        w.Store(SettingKey::Refresh, static_cast<int32_t>(mode.refreshRate * 100.0f + 0.5f));
        w.Store(SettingKey::FullScreen, mode.kind);
        // The settings have to be stored before this call, which reads them, and the list of modes
        // follows in the next step.
        w.frontEnd().LoadRenderSettings();
        w.Step({}, FrontEndWorld::ViewModes(modes, current));
        // The stored mode is already the one in force, so no mode change may be sent. Tests that
        // count SetViewModeMessage rely on starting from this quiet state.
        EXPECT_EQ(w.Step().Count("SetViewModeMessage"), 0);
    }
    void Open()
    {
        w.InStep([&] { w.options->Open(); });
        w.Step();
    }
    SentCommands Back()
    {
        // Hands back what was sent during the step of leaving, because a preview is applied in
        // that very step and a later Step would no longer show it.
        return w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
    }
    void Raise(UIEvent event)
    {
        // An event the dialog does not handle fails the test here, so a wrong element or event
        // type does not pass unnoticed as "nothing happened".
        w.InStep([&] { EXPECT_TRUE(w.options->HandleUIEvent(event)); });
    }
    void Select(SelectionBox* box, int32_t index)
    {
        // A failed ASSERT in a helper returns from the helper only. The calling test goes on,
        // without the selection having been made.
        ASSERT_NE(box, nullptr);
        // The event names the box but not the new index, so the index must be in the box before
        // the event is raised.
        box->SetSelectedIndex(index);
        Raise(UIEvent(UIEventType::SelectionChanged, box));
    }
    void Slide(Slider* slider, float value)
    {
        ASSERT_NE(slider, nullptr);
        // As with Select, the value goes in first, since the event carries only the slider.
        slider->SetValue(value);
        Raise(UIEvent(UIEventType::ValueChanged, slider));
    }
    const std::vector<ScrollPanel::Item>& Rows()
    {
        // The panel is looked up on every call because a switch of category changes its rows. The
        // options screen must exist, as the result is used unchecked.
        return w.Find<ScrollPanel>("OptionsV2Screen", "ScrollPanelItems")->GetItems();
    }
    template <class T> T* Row(size_t row, const char* child)
    {
        // `row` counts spacers and dividers too, so the first control of a category is row 1, not
        // 0. A row past the end throws from at(), and a child of another type than T gives null.
        return dynamic_cast<T*>(Rows().at(row).element->FindChild(child));
    }
    OptionsV2Dialog::VideoCategory* Video()
    {
        // Gives null once the dialog has closed, because the categories go with it. Call it again
        // after each Open instead of keeping the pointer.
        return dynamic_cast<OptionsV2Dialog::VideoCategory*>(
            w.options->GetCategory(Category::Video));
    }
    UIElement* Focused() { return w.Screen("OptionsV2Screen")->GetFocused(); }
    // The last gamma the front end sent over a number of steps.
    float SettledGamma()
    {
        // -1 stands for "no gamma was sent". It matches none of the expected values, so a test
        // that waits for a restored gamma also proves that a message really went out.
        float gamma = -1.0f;
        for (int i = 0; i < 60; ++i)
        {
            // Later messages overwrite earlier ones, so a gamma that is sent several times on its
            // way counts with its final value.
            for (const auto& sent : w.Step().All<SetGammaMessage>())
            {
                gamma = std::get<0>(sent);
            }
        }
        return gamma;
    }

    DialogWorld w;
};

// With no stored settings, the dialog starts on the video category. The current tab differs from
// the others in two ways, larger text and a visible background, and both are checked on all four
// tabs.
TEST_F(OptionsV2DialogTest, OpeningBuildsFourTabsSideBySideWithTheVideoRows)
{
    Open();
    EXPECT_TRUE(w.options->IsShown());
    EXPECT_EQ(w.options->GetCurrentCategory(), Category::Video);
    const auto& tabs = w.Find<ScrollPanel>("OptionsV2Screen", "ScrollPanelHeaders")->GetItems();
    ASSERT_EQ(tabs.size(), 4u);
    const char* titles[] = {"Video", "Audio", "Gameplay", "Controls"};
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(tabs[i].x, 200.0f * static_cast<float>(i));
        auto* title = dynamic_cast<Label*>(tabs[i].element->FindChild("LabelText"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(title->GetText(), titles[i]);
        EXPECT_EQ(title->GetTextSize(), i == 0 ? 26.0f : 22.0f);
        EXPECT_EQ(tabs[i].element->FindChild("Background")->IsVisible(), i == 0);
    }
    // Spacer, three display boxes, divider, anti-aliasing, three sliders;
    // each row below the last with a gap of 5.
    const auto& rows = Rows();
    ASSERT_EQ(rows.size(), 9u);
    // The steps between these values are row height plus the gap of 5: the spacer is 20 high (0 to
    // 25), a control row 40 (25 to 70) and the divider 10 (160 to 175).
    const float ys[] = {0, 25, 70, 115, 160, 175, 220, 265, 310};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        EXPECT_EQ(rows[i].y, ys[i]) << i;
    }
    EXPECT_EQ(Row<Label>(5, "LabelText")->GetText(), "S4719");
    EXPECT_EQ(Texts(Row<SelectionBox>(5, "Combobox")),
              (std::vector<std::string>{"S4704", "S4716", "S4717", "S4718"}));
    EXPECT_EQ(Row<SelectionBox>(5, "Combobox")->GetSelectedIndex(), 2);
    EXPECT_EQ(w.Find<Label>("OptionsV2Screen", "LabelLeftKeyboard")->GetText(), "[Q]");
    EXPECT_EQ(w.Find<Label>("OptionsV2Screen", "LabelRightKeyboard")->GetText(), "[E]");
}

TEST_F(OptionsV2DialogTest, LeavingWithNothingChangedRevertsAndClosesWithoutAQuestion)
{
    Open();
    // Taken after opening, so that loads made while the dialog opens do not count. The rise
    // checked below can then only come from leaving, which reloads the bindings even when nothing
    // was changed.
    const int loads = w.world.app().loadBindingCalls;
    Back();
    EXPECT_FALSE(w.options->IsShown());
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_GT(w.world.app().loadBindingCalls, loads);
    // Closing drops the categories, so pointers obtained from GetCategory or Row must not be used
    // past this point.
    EXPECT_EQ(w.options->GetCategory(Category::Video), nullptr);
    // The back button leaves the same way.
    Open();
    Raise(Activated(w.Find("OptionsV2Screen", "ButtonBack")));
    EXPECT_FALSE(w.options->IsShown());
}

TEST_F(OptionsV2DialogTest, AChangedVolumeAsksToSaveAndNoRestoresTheStoredVolume)
{
    Open();
    // Key 9 is Tab, which moves on by one category, here from video to audio.
    w.Step({Key(InputEventType::KeyDown, 9)});
    ASSERT_EQ(w.options->GetCurrentCategory(), Category::Audio);
    Slide(Row<Slider>(1, "Slider"), 0.4f);
    Back();
    ASSERT_TRUE(w.general->IsShown());
    EXPECT_EQ(w.general->GetListener() != nullptr, true);
    // The question about ordinary changes starts on yes. The one about a previewed display mode
    // starts on no, as a later test checks.
    EXPECT_EQ(w.Screen("GeneralDialog")->GetFocused(), w.Find("GeneralDialog", "ButtonYes"));
    EXPECT_EQ(w.Find<Label>("GeneralDialog", "LabelText")->GetText(), "Keep these changes?");
    // No: the stored volume is back in force and nothing was stored.
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
    EXPECT_FALSE(w.options->IsShown());
    // The volume is read only after many more steps, so a preview or a store that came late would
    // be caught too.
    for (int i = 0; i < 100; ++i)
    {
        w.Step();
    }
    EXPECT_EQ(w.frontEnd().GetMusicVolume(), 1.0f);
    // The second argument is the fallback for a setting that was never stored, so getting -1 back
    // means no volume was written at all.
    EXPECT_EQ(w.Stored(SettingKey::MusicVolume, -1), -1);

    // Yes stores it.
    Open();
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::RightShoulder)});
    Slide(Row<Slider>(1, "Slider"), 0.4f);
    Back();
    UIEvent yes = Activated(w.Find("GeneralDialog", "ButtonYes"));
    w.InStep([&] { w.general->HandleUIEvent(yes); });
    EXPECT_FALSE(w.options->IsShown());
    // Volumes are stored as whole percent: a slider at 0.4 is written as 40.
    EXPECT_EQ(w.Stored(SettingKey::MusicVolume, -1), 40);
    // And the user's data went out to the save store, not only into memory.
    EXPECT_FALSE(w.world.services().HasUnsavedChanges());
}

TEST_F(OptionsV2DialogTest, APreviewedResolutionIsRevertedAfterTenSecondsAndTheOptionsStay)
{
    Modes({{1280, 720, 60.0f, 2}, {1920, 1080, 60.0f, 2}}, 1);
    Open();
    // Choosing a resolution moves only the edited mode to 0. The accepted mode stays at 1 and is
    // what the dialog goes back to if the preview is not kept.
    Select(Video()->GetResolutionBox(), 0);
    EXPECT_EQ(Video()->GetEditedMode(), 0);
    EXPECT_EQ(Video()->GetAcceptedMode(), 1);
    const SentCommands leave = Back();
    // Applied at once, asked with the focus on no.
    EXPECT_EQ(w.frontEnd().GetWantedDisplay(), (DisplayMode{1280, 720, 60.0f, 2}));
    ASSERT_TRUE(w.general->IsShown());
    EXPECT_EQ(w.Screen("GeneralDialog")->GetFocused(), w.Find("GeneralDialog", "ButtonNo"));
    // Gathers the mode indices in the order sent, from the leaving step and the 600 steps after
    // it. Exactly two are expected: 0 for the preview and 1 for the return. A repeated or missing
    // send would change the list.
    std::vector<int32_t> modesSent;
    for (const auto& mode : leave.All<SetViewModeMessage>())
    {
        modesSent.push_back(std::get<0>(mode));
    }
    // The question's clock started with the step that asked it.
    for (int i = 0; i < 600; ++i)
    {
        for (const auto& mode : w.Step().All<SetViewModeMessage>())
        {
            modesSent.push_back(std::get<0>(mode));
        }
    }
    EXPECT_EQ(modesSent, (std::vector<int32_t>{0, 1}));
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_TRUE(w.options->IsShown());
    // The return must reach the edited mode and the box as well as the display. Otherwise the next
    // leave would see a difference and ask again.
    EXPECT_EQ(Video()->GetEditedMode(), 1);
    EXPECT_EQ(Video()->GetResolutionBox()->GetSelectedIndex(), 1);

    // Nothing else changed: the second leave closes without a question.
    Back();
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_FALSE(w.options->IsShown());
    EXPECT_EQ(w.Step().Count("SetViewModeMessage"), 0);
}

TEST_F(OptionsV2DialogTest, KeepingAPreviewedModeStoresItWithSixtyHertz)
{
    Modes({{1280, 720, 60.0f, 2}, {1920, 1080, 144.0f, 2}}, 0);
    Open();
    Select(Video()->GetResolutionBox(), 1);
    Back();
    UIEvent yes = Activated(w.Find("GeneralDialog", "ButtonYes"));
    w.InStep([&] { w.general->HandleUIEvent(yes); });
    EXPECT_FALSE(w.options->IsShown());
    EXPECT_EQ(w.Stored(SettingKey::Width, 0), 1920);
    EXPECT_EQ(w.Stored(SettingKey::Height, 0), 1080);
    // The stored rate does not follow the kept mode: 144 Hz would be 14400, but 6000 is expected.
    // The display in force still runs at 144 Hz, as the last check shows.
    EXPECT_EQ(w.Stored(SettingKey::Refresh, 0), 6000);
    EXPECT_EQ(w.Stored(SettingKey::FullScreen, 0), 2);
    EXPECT_EQ(w.frontEnd().GetWantedDisplay(), (DisplayMode{1920, 1080, 144.0f, 2}));
}

TEST_F(OptionsV2DialogTest, ClosingWithoutAnAnswerRevertsThePreviewedModeAndSettings)
{
    Modes({{1280, 720, 60.0f, 2}, {1920, 1080, 60.0f, 2}}, 1);
    Open();
    Select(Video()->GetResolutionBox(), 0);
    // The gamma slider at 0 gives 1.0 - (0 - 50) / 100 * 1.2 = 1.6. This leaves two unsaved
    // changes, the mode and a setting, and both must be undone.
    Slide(Row<Slider>(7, "Slider"), 0.0f);
    EXPECT_NEAR(SettledGamma(), 1.6f, 1e-6f);
    Back();
    ASSERT_TRUE(w.general->IsShown());
    // A state change through loading closes every dialog unanswered.
    w.InStep([&] { w.frontEnd().ChangeState(3, true); });
    EXPECT_FALSE(w.options->IsShown());
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_EQ(w.frontEnd().GetWantedDisplay(), (DisplayMode{1920, 1080, 60.0f, 2}));
    // Closing has to send the old gamma again; had it stayed silent, SettledGamma would return -1
    // and fail here.
    EXPECT_NEAR(SettledGamma(), 1.0f, 1e-6f);
    EXPECT_EQ(w.Stored(SettingKey::Gamma, -1), -1);
}

TEST_F(OptionsV2DialogTest, TabWrapsWhileShouldersStopAtTheEndsAndTabsSwitchByActivation)
{
    Open();
    // The inputs build on each other: each expected category follows from the one before, starting
    // at video (0). The left shoulder and left trigger stay at 0 and the right shoulder stays at
    // 3, while Tab goes from 3 round to 0. Repeats count like first presses.
    const std::vector<std::pair<InputEvent, int32_t>> inputs = {
        {Pad(InputEventType::ButtonPressed, ControllerButton::LeftShoulder), 0},
        {Pad(InputEventType::ButtonPressed, ControllerButton::RightTrigger), 1},
        {Pad(InputEventType::ButtonRepeat, ControllerButton::RightShoulder), 2},
        {Key(InputEventType::KeyDown, 9), 3},
        {Pad(InputEventType::ButtonPressed, ControllerButton::RightShoulder), 3},
        {Key(InputEventType::KeyRepeat, 9), 0},
        {Pad(InputEventType::ButtonPressed, ControllerButton::LeftTrigger), 0},
    };
    for (const auto& [input, category] : inputs)
    {
        w.Step({input});
        EXPECT_EQ(w.options->GetCurrentCategory(), category);
    }
    const auto& tabs = w.Find<ScrollPanel>("OptionsV2Screen", "ScrollPanelHeaders")->GetItems();
    // A tab can be reached directly: this goes from category 0 to 2 without passing through 1.
    Raise(Activated(tabs[2].element->FindChild("ButtonCategory")));
    EXPECT_EQ(w.options->GetCurrentCategory(), Category::Gameplay);
    EXPECT_TRUE(tabs[2].element->FindChild("Background")->IsVisible());
    EXPECT_FALSE(tabs[0].element->FindChild("Background")->IsVisible());
}

TEST_F(OptionsV2DialogTest, TheFirstRowTakesTheFocusAndDownWalksTheRowsInOrder)
{
    Open();
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::RightShoulder)});
    EXPECT_EQ(Focused(), Row<Slider>(1, "Slider"));
    w.Step({Key(InputEventType::KeyDown, 40)});
    EXPECT_EQ(Focused(), Row<Slider>(2, "Slider"));
    // Key 40 is the down arrow and 38 the up arrow. Row 3 takes no focus, so the walk goes from
    // row 2 to row 4, and the next press stays there because the chain does not wrap.
    w.Step({Key(InputEventType::KeyDown, 40)});
    EXPECT_EQ(Focused(), Row<Button>(4, "Button"));
    w.Step({Key(InputEventType::KeyDown, 40)});
    EXPECT_EQ(Focused(), Row<Button>(4, "Button"));
    w.Step({Key(InputEventType::KeyDown, 38)});
    EXPECT_EQ(Focused(), Row<Slider>(2, "Slider"));

    // Every category starts at its first focusable row.
    const std::pair<int32_t, const char*> firsts[] = {{Category::Video, "Combobox"},
                                                      {Category::Gameplay, "Combobox"},
                                                      {Category::Controls, "ButtonKey"}};
    for (const auto& [category, child] : firsts)
    {
        // Audio is current at first, and video comes before it, so this loop ends only because Tab
        // wraps: 1, 2, 3, 0.
        while (w.options->GetCurrentCategory() != category)
        {
            w.Step({Key(InputEventType::KeyDown, 9)});
        }
        EXPECT_EQ(Focused(), Rows().at(1).element->FindChild(child)) << category;
    }
}

TEST_F(OptionsV2DialogTest, TheModeListsFollowTheEditedMode)
{
    // The last value of each mode is its kind. The window-mode box shows one entry per kind
    // present, in order of kind: S4725 for 0, S4726 for 1 and S4727 for 2. Here kinds 1 and 2
    // exist, so mode 2, of kind 2, sits at index 1.
    Modes(
        {{1280, 720, 60.0f, 2}, {1920, 1080, 60.0f, 2}, {1920, 1080, 144.0f, 2}, {0, 0, 60.0f, 1}},
        2);
    Open();
    auto* video = Video();
    EXPECT_EQ(video->GetEditedMode(), 2);
    EXPECT_EQ(Texts(video->GetWindowModeBox()), (std::vector<std::string>{"S4726", "S4727"}));
    EXPECT_EQ(video->GetWindowModeBox()->GetSelectedIndex(), 1);
    // Two modes share 1920 x 1080 and differ only in rate, so the size is listed once and the
    // refresh box tells them apart.
    EXPECT_EQ(Texts(video->GetResolutionBox()),
              (std::vector<std::string>{"1280 x 720", "1920 x 1080"}));
    EXPECT_EQ(video->GetResolutionBox()->GetSelectedIndex(), 1);
    EXPECT_EQ(Texts(video->GetRefreshBox()), (std::vector<std::string>{"60.0Hz", "144.0Hz"}));
    EXPECT_EQ(video->GetRefreshBox()->GetSelectedIndex(), 1);
    EXPECT_TRUE(video->GetRefreshBox()->IsEnabled());

    // Entry 0 is kind 1, whose sole mode is index 3. Its size is 0 x 0, so the resolution box
    // shows a text in place of numbers but stays enabled, while the refresh box is disabled.
    Select(video->GetWindowModeBox(), 0);
    EXPECT_EQ(video->GetEditedMode(), 3);
    EXPECT_EQ(Texts(video->GetResolutionBox()), (std::vector<std::string>{"S4729"}));
    EXPECT_TRUE(video->GetResolutionBox()->IsEnabled());
    EXPECT_EQ(Texts(video->GetRefreshBox()), (std::vector<std::string>{"S4728"}));
    EXPECT_FALSE(video->GetRefreshBox()->IsEnabled());
}

TEST_F(OptionsV2DialogTest, RefreshRatesListInRoundedTenthsAndAWindowDisablesBoth)
{
    // 59.94 is listed as 59.9Hz. The 60 Hz of the 800 x 600 window must not appear among the
    // rates, since that mode is of another kind.
    Modes({{1280, 720, 59.94f, 2}, {1280, 720, 75.0f, 2}, {800, 600, 60.0f, 0}}, 0);
    Open();
    EXPECT_EQ(Texts(Video()->GetRefreshBox()), (std::vector<std::string>{"59.9Hz", "75.0Hz"}));
    EXPECT_EQ(Texts(Video()->GetWindowModeBox()), (std::vector<std::string>{"S4725", "S4727"}));
    Select(Video()->GetRefreshBox(), 1);
    EXPECT_EQ(Video()->GetEditedMode(), 1);
    // Entry 0 is now kind 0, the window, which is mode 2. The order of the box follows the kinds,
    // not the order of the mode list.
    Select(Video()->GetWindowModeBox(), 0);
    EXPECT_EQ(Video()->GetEditedMode(), 2);
    for (SelectionBox* box : {Video()->GetResolutionBox(), Video()->GetRefreshBox()})
    {
        EXPECT_EQ(Texts(box), (std::vector<std::string>{"S4728"}));
        EXPECT_FALSE(box->IsEnabled());
    }
}

// Modes is deliberately not called here, so the dialog opens before any list of modes has arrived.
TEST_F(OptionsV2DialogTest, WithoutDisplayModesTheThreeBoxesOfferNothing)
{
    Open();
    for (SelectionBox* box :
         {Video()->GetWindowModeBox(), Video()->GetResolutionBox(), Video()->GetRefreshBox()})
    {
        EXPECT_EQ(Texts(box), (std::vector<std::string>{"S4728"}));
        EXPECT_FALSE(box->IsEnabled());
    }
    // Even with no modes the dialog must accept the events, as Raise checks, and leave the edited
    // mode at -1. No index may be looked up in the empty list.
    Select(Video()->GetWindowModeBox(), 0);
    Select(Video()->GetResolutionBox(), 0);
    EXPECT_EQ(Video()->GetEditedMode(), -1);
    // An edited mode of -1 does not count as a change, so one press is enough to close.
    Back();
    EXPECT_FALSE(w.options->IsShown());
}

TEST_F(OptionsV2DialogTest, SlidersPreviewAndLeavingWithoutSavingRestoresThem)
{
    Open();
    Slide(Row<Slider>(7, "Slider"), 0.37f);
    // The slider is taken as whole percent: 0.37 becomes 37, and 1.0 - (37 - 50) / 100 * 1.2 =
    // 1.156. The middle, 50, is the neutral gamma of 1.0.
    EXPECT_NEAR(SettledGamma(), 1.0f - (37 - 50) / 100.0f * 1.2f, 1e-5f);
    Slide(Row<Slider>(6, "Slider"), 0.0f);
    // The low end of the UI scale slider is 0.9, not 0, and the scale takes effect without waiting
    // for a save.
    EXPECT_FLOAT_EQ(w.frontEnd().GetUIScale(), 0.9f);
    Slide(Row<Slider>(8, "Slider"), 0.5f);
    EXPECT_EQ(std::get<0>(w.Step().Only<SetCameraShakeGlobalStrengthMessage>()), 0.5f);
    Back();
    ASSERT_TRUE(w.general->IsShown());
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
    EXPECT_NEAR(SettledGamma(), 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(w.frontEnd().GetUIScale(), 1.0f);
}

TEST_F(OptionsV2DialogTest, TheEffectsSliderPlaysItsTestCueAtMostEveryThirdOfASecond)
{
    Open();
    w.Step({Key(InputEventType::KeyDown, 9)});
    Slider* effects = Row<Slider>(2, "Slider");
    // The slider has no change cue of its own, so the cues counted below come from the category,
    // which can limit how often they play.
    EXPECT_EQ(effects->GetChangeCue(), 0u);
    const uint32_t cue = HashNameNoCase("event:/ui/ui_volume_sfx");
    int cues = 0;
    for (int i = 0; i < 36; ++i)
    {
        // Each pass sets a new value, from 0.5 up to 0.85, so each is a real change and stays
        // below the slider's end.
        Slide(effects, 0.5f + 0.01f * static_cast<float>(i));
        for (const auto& sent : w.Step().All<SpawnOneOff2DCueMessage>())
        {
            EXPECT_EQ(std::get<1>(sent), cue);
            ++cues;
        }
    }
    // 36 steps at one cue per 18 steps.
    EXPECT_EQ(cues, 2);
    Slide(Row<Slider>(1, "Slider"), 0.2f);
    EXPECT_EQ(w.Step().Count("SpawnOneOff2DCueMessage"), 0);
}

TEST_F(OptionsV2DialogTest, AudioDefaultsPutBothVolumesBackToFull)
{
    // Stored before opening, since the rows take their values from the settings: 30 percent shows
    // as 0.3.
    w.Store(SettingKey::MusicVolume, 30);
    Open();
    w.Step({Key(InputEventType::KeyDown, 9)});
    EXPECT_FLOAT_EQ(Row<Slider>(1, "Slider")->GetValue(), 0.3f);
    Raise(Activated(Row<Button>(4, "Button")));
    EXPECT_EQ(Row<Slider>(1, "Slider")->GetValue(), 1.0f);
    // The defaults change only the edited values. The stored volume is still 30, so the category
    // reports changes that wait to be saved.
    EXPECT_TRUE(w.options->GetCategory(Category::Audio)->HasChanges());
}

TEST_F(OptionsV2DialogTest, RebindingMovesAKeyFromTheButtonThatHeldIt)
{
    Open();
    // Three Tab presses in one step each count, which leads from category 0 to 3.
    w.Step({Key(InputEventType::KeyDown, 9), Key(InputEventType::KeyDown, 9),
            Key(InputEventType::KeyDown, 9)});
    ASSERT_EQ(w.options->GetCurrentCategory(), Category::Controls);
    // Rows follow the order 21, 22, 19, 20, 3, ...: jump (3) is row 5.
    EXPECT_EQ(Row<Label>(1, "LabelText")->GetText(), "S4800");
    EXPECT_EQ(Row<Button>(1, "ButtonKey")->GetText(), "A");
    EXPECT_EQ(Row<Label>(5, "LabelText")->GetText(), "S4804");
    Raise(Activated(Row<Button>(5, "ButtonKey")));
    ASSERT_TRUE(w.prompt->IsShown());
    EXPECT_EQ(w.Find<Label>("OptionsKeyboardPressKeyScreen", "LabelAction")->GetText(),
              "Press a key for S4804");
    // A is still held by button 21, shown in row 1. Giving it to button 3 must take it away there,
    // which leaves key 0, shown as "none", so no key serves two buttons.
    w.Step({Key(InputEventType::KeyDown, 'A')});
    EXPECT_FALSE(w.prompt->IsShown());
    EXPECT_EQ(Row<Button>(1, "ButtonKey")->GetText(), "none");
    EXPECT_EQ(Row<Button>(5, "ButtonKey")->GetText(), "A");
    auto* controls = dynamic_cast<OptionsV2Dialog::ControlsCategory*>(
        w.options->GetCategory(Category::Controls));
    EXPECT_EQ(KeyOfButton(controls->GetBindings(), 3), 'A');
    EXPECT_EQ(KeyOfButton(controls->GetBindings(), 21), 0);
    EXPECT_TRUE(controls->HasChanges());

    // Saved, the application takes the new bindings.
    Back();
    UIEvent yes = Activated(w.Find("GeneralDialog", "ButtonYes"));
    w.InStep([&] { w.general->HandleUIEvent(yes); });
    // Saving has to reach both the application's live bindings and the stored settings; either
    // alone would let the two disagree.
    EXPECT_EQ(KeyOfButton(w.world.app().bindings, 3), 'A');
    EXPECT_EQ(w.Stored(26, 0), 'A');
}

TEST_F(OptionsV2DialogTest, SwitchingCategoryClosesTheKeyPromptWithoutAnAnswer)
{
    Open();
    for (int i = 0; i < 3; ++i)
    {
        w.Step({Key(InputEventType::KeyDown, 9)});
    }
    Raise(Activated(Row<Button>(2, "ButtonKey")));
    ASSERT_TRUE(w.prompt->IsShown());
    // The press goes straight to the options dialog while the prompt is still open, so the switch
    // of category itself has to close the prompt.
    Raise(Received(Pad(InputEventType::ButtonPressed, ControllerButton::LeftShoulder)));
    EXPECT_FALSE(w.prompt->IsShown());
    // With the listener cleared, the closed prompt can no longer report a key to the category that
    // was just left.
    EXPECT_EQ(w.prompt->GetListener(), nullptr);
    // The keyboard mapping goes off for the prompt and must come back on when it closes, also when
    // no key was chosen.
    EXPECT_EQ(w.world.app().keyboardMapping, (std::vector<bool>{false, true}));
}

TEST_F(OptionsV2DialogTest, GameplayDefaultsAndTheResetButtonOnlyFromTheMainMenu)
{
    w.Store(SettingKey::GlyphSet, 1);
    w.Store(51, 1);
    Open();
    w.Step({Key(InputEventType::KeyDown, 9), Key(InputEventType::KeyDown, 9)});
    ASSERT_EQ(w.options->GetCurrentCategory(), Category::Gameplay);
    EXPECT_EQ(Row<SelectionBox>(5, "Combobox")->GetSelectedIndex(), 1);
    EXPECT_EQ(Row<SelectionBox>(2, "Combobox")->GetSelectedIndex(), 1);
    EXPECT_TRUE(Row<Button>(9, "Button")->IsEnabled());
    auto* gameplay = w.options->GetCategory(Category::Gameplay);
    // Showing stored values that differ from the defaults is not a change; only a difference from
    // what is stored is.
    EXPECT_FALSE(gameplay->HasChanges());

    Raise(Activated(Row<Button>(7, "Button")));
    EXPECT_EQ(Row<SelectionBox>(5, "Combobox")->GetSelectedIndex(), 0);
    EXPECT_EQ(Texts(Row<SelectionBox>(5, "Combobox"))[0], "S4723");
    // The defaults of the four switches in rows 1 to 4. Setting 51 was stored as 1 and shows in
    // row 2, so its return to 0 proves that the defaults button reached it.
    const int32_t switches[] = {1, 0, 1, 1};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ(Row<SelectionBox>(1 + i, "Combobox")->GetSelectedIndex(), switches[i]);
    }
    EXPECT_TRUE(gameplay->HasChanges());
    // Save is called directly, without the question on leaving, so the stored values can be
    // checked while the dialog stays open.
    gameplay->Save();
    EXPECT_EQ(w.Stored(SettingKey::GlyphSet, -1), 0);
    EXPECT_EQ(w.Stored(51, -1), 0);

    // From a play session the reset button is off.
    w.InStep([&] { w.options->Close(); });
    w.InStep([&] { w.frontEnd().ChangeState(3, false); });
    w.Step();
    Open();
    w.Step({Key(InputEventType::KeyDown, 9), Key(InputEventType::KeyDown, 9)});
    EXPECT_FALSE(Row<Button>(9, "Button")->IsEnabled());
}

TEST_F(OptionsV2DialogTest, TheResetButtonOpensTheProgressResetForItsDevice)
{
    Open();
    w.Step({Key(InputEventType::KeyDown, 9), Key(InputEventType::KeyDown, 9)});
    // The second argument is the device that pressed the button. The reset dialog takes it as its
    // owner, so 8 must arrive there unchanged.
    Raise(Activated(Row<Button>(9, "Button"), 8));
    EXPECT_TRUE(w.reset->IsShown());
    EXPECT_EQ(w.reset->GetOwner(), 8);
}

TEST_F(OptionsV2DialogTest, SwitchesAndGlyphsFollowTheirBoxes)
{
    Open();
    w.Step({Key(InputEventType::KeyDown, 9), Key(InputEventType::KeyDown, 9)});
    auto* gameplay = dynamic_cast<OptionsV2Dialog::GameplayCategory*>(
        w.options->GetCategory(Category::Gameplay));
    Select(Row<SelectionBox>(1, "Combobox"), 0);
    Select(Row<SelectionBox>(5, "Combobox"), 1);
    // Switches count from 0 and rows from 1, so row 1 is switch 0. It starts on, so choosing entry
    // 0 turns it off and makes a change.
    EXPECT_FALSE(gameplay->GetSwitch(0));
    EXPECT_EQ(gameplay->GetGlyphSet(), 1);
    EXPECT_TRUE(gameplay->HasChanges());
}

} // namespace
