/*
 * Drives the general dialog through a small front-end world and checks which answer code reaches
 * its listener. A test opens the dialog with a set of button bits, a focus and an optional
 * time-out, then feeds it input, an activation or plain steps, and reads what the recording
 * listener collected. Dialog calls that open, answer or close run inside a world step, through
 * InStep or Step. An answer closes the dialog and releases its listener, while closing it from
 * outside reports nothing.
 */
#include "session/dialogs/GeneralDialog.h"

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "support/LogCapture.h"
#include "ui/elements/Puppet.h"
#include "ui/elements/UIScreen.h"
#include "ui/widgets/Button.h"
#include "ui/widgets/Label.h"

namespace
{

using dialogtest::Activated;
using dialogtest::DialogWorld;
using dialogtest::RecordingAnswers;
using fetest::Key;
using fetest::Pad;
using fetest::Received;

class GeneralDialogTest : public ::testing::Test
{
public:
    // A negative timeout means the question waits without limit and the indicator stays hidden.
    // The listener is held by pointer, so it has to live until the dialog answers, closes or is
    // opened with another one.
    void Open(int32_t buttons, int32_t focus, GeneralDialogActivationListener* listener,
              float timeout = -1.0f)
    {
        w.InStep([&] { w.general->Open(buttons, focus, "Are you sure?", listener, timeout); });
    }
    Button* Yes() { return w.Find<Button>("GeneralDialog", "ButtonYes"); }
    Button* No() { return w.Find<Button>("GeneralDialog", "ButtonNo"); }
    Button* Ok() { return w.Find<Button>("GeneralDialog", "ButtonOk"); }
    Puppet* Indicator() { return w.Find<Puppet>("GeneralDialog", "PuppetTimeout"); }

    DialogWorld w;
    RecordingAnswers answers;
};

TEST_F(GeneralDialogTest, AYesNoQuestionShowsItsButtonsFocusesNoAndAnswersNoOnBack)
{
    Open(GeneralDialog::kYesNo, GeneralDialog::kNo, &answers);
    EXPECT_TRUE(w.general->IsShown());
    EXPECT_EQ(w.Find<Label>("GeneralDialog", "LabelText")->GetText(), "Are you sure?");
    EXPECT_TRUE(Yes()->IsVisible());
    EXPECT_TRUE(No()->IsVisible());
    EXPECT_FALSE(Ok()->IsVisible());
    EXPECT_FALSE(Indicator()->IsVisible());
    EXPECT_EQ(Indicator()->GetAnimationMode(), 2);
    EXPECT_EQ(w.Screen("GeneralDialog")->GetFocused(), No());

    // Escape is no answer; B through the screen is.
    UIEvent escape = Received(Key(InputEventType::KeyDown, 27));
    // A true result means only that the dialog consumed the event, not that it answered.
    EXPECT_TRUE(w.general->HandleUIEvent(escape));
    EXPECT_TRUE(answers.answers.empty());
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
    EXPECT_EQ(answers.answers, (std::vector<int32_t>{GeneralDialog::kNo}));
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_EQ(w.general->GetListener(), nullptr);
}

TEST_F(GeneralDialogTest, BackAnswersNoElseOkElseYes)
{
    // Each pair is the open buttons and the answer Back must give. Yes with Ok is 1 | 4 = 5: the
    // No bit is absent, so Ok wins and 4 is expected. With no buttons at all, Back still answers
    // Yes.
    const std::pair<int32_t, int32_t> cases[] = {
        {GeneralDialog::kYesNo, GeneralDialog::kNo},
        {GeneralDialog::kOk, GeneralDialog::kOk},
        {GeneralDialog::kYes, GeneralDialog::kYes},
        {GeneralDialog::kYes | GeneralDialog::kOk, 4},
        {0, GeneralDialog::kYes},
    };
    for (const auto& [buttons, expected] : cases)
    {
        for (int32_t kind : {InputEventType::ButtonPressed, InputEventType::ButtonRepeat})
        {
            for (int32_t button : {ControllerButton::FaceRight, ControllerButton::Back})
            {
                // A fresh listener for each pass keeps answers from adding up, so exactly one is
                // expected per press or repeat.
                RecordingAnswers one;
                Open(buttons, 0, &one);
                UIEvent back = Received(Pad(kind, button));
                w.InStep([&] { w.general->HandleUIEvent(back); });
                EXPECT_EQ(one.answers, (std::vector<int32_t>{expected})) << buttons;
            }
        }
    }
}

TEST_F(GeneralDialogTest, EachButtonAnswersItsCodeAndOtherElementsChangeNothing)
{
    // Member function pointers delay the element lookup until the dialog has been opened in each
    // pass.
    const std::pair<Button* (GeneralDialogTest::*)(), int32_t> cases[] = {
        {&GeneralDialogTest::Yes, 1}, {&GeneralDialogTest::No, 2}, {&GeneralDialogTest::Ok, 4}};
    for (const auto& [button, code] : cases)
    {
        RecordingAnswers one;
        // 7 is 1 | 2 | 4, so all three buttons are offered at once.
        Open(7, 0, &one);
        UIEvent event = Activated((this->*button)());
        w.InStep([&] { EXPECT_TRUE(w.general->HandleUIEvent(event)); });
        EXPECT_EQ(one.answers, (std::vector<int32_t>{code}));
    }
    Open(GeneralDialog::kYesNo, 0, &answers);
    UIEvent other = Activated(w.Find<Label>("GeneralDialog", "LabelText"));
    EXPECT_TRUE(w.general->HandleUIEvent(other));
    UIEvent none = Activated(nullptr);
    EXPECT_TRUE(w.general->HandleUIEvent(none));
    EXPECT_TRUE(answers.answers.empty());
    EXPECT_TRUE(w.general->IsShown());
    // The activate key on the focused button (the first, settled on at the
    // first show) answers through the screen.
    w.Step({Key(InputEventType::KeyDown, 13)});
    EXPECT_EQ(answers.answers, (std::vector<int32_t>{GeneralDialog::kYes}));
}

TEST_F(GeneralDialogTest, ATimeOutAnswersNoAtTheFirstStepPastItAndDrivesTheIndicator)
{
    Open(GeneralDialog::kYesNo, GeneralDialog::kNo, &answers, 10.0f);
    EXPECT_TRUE(Indicator()->IsVisible());
    int steps = 0;
    // The cap of 1000 steps ends the loop if no answer ever comes.
    while (answers.answers.empty() && steps < 1000)
    {
        w.Step();
        ++steps;
        if (steps == 300)
        {
            // Animation time is the elapsed share of the time-out: 300 of 600 steps gives 0.5.
            EXPECT_NEAR(Indicator()->GetAnimationTime(), 0.5f, 1e-3f);
        }
    }
    // Ten seconds at 60 steps a second.
    EXPECT_EQ(steps, 600);
    EXPECT_EQ(answers.answers, (std::vector<int32_t>{GeneralDialog::kNo}));
    EXPECT_FALSE(w.general->IsShown());
}

TEST_F(GeneralDialogTest, ATimeOutWithoutButtonsKeepsTheDialogOpen)
{
    Open(0, 0, &answers, 0.5f);
    // Sixty steps last one second, twice the time-out, so it has certainly run out. Unlike Back, a
    // time-out with no buttons gives no answer.
    for (int i = 0; i < 60; ++i)
    {
        w.Step();
    }
    EXPECT_TRUE(answers.answers.empty());
    EXPECT_TRUE(w.general->IsShown());
}

TEST_F(GeneralDialogTest, AListenerMayOpenTheDialogAgainFromItsAnswer)
{
    RecordingAnswers second;
    // Calls the dialog directly because the answer already arrives inside a step. The reopening
    // must survive the first question's closing: a close finishing after this call would hide the
    // new question and drop its listener.
    answers.onAnswer = [&](int32_t)
    { w.general->Open(GeneralDialog::kOk, GeneralDialog::kOk, "Again", &second, -1.0f); };
    Open(GeneralDialog::kYesNo, GeneralDialog::kYes, &answers);
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
    // One more step would expose a late close left over from the first question.
    w.Step();
    EXPECT_EQ(answers.answers.size(), 1u);
    EXPECT_TRUE(w.general->IsShown());
    EXPECT_EQ(w.general->GetListener(), &second);
    EXPECT_TRUE(Ok()->IsVisible());
    EXPECT_FALSE(Yes()->IsVisible());
}

TEST_F(GeneralDialogTest, ClosingWithoutAnAnswerTellsNobodyAndASecondOpenReplacesTheFirst)
{
    RecordingAnswers first;
    Open(GeneralDialog::kYesNo, 0, &first);
    // Replacing an open question drops its listener without an answer.
    Open(GeneralDialog::kOk, 0, &answers);
    w.InStep([&] { w.frontEnd().GetDialogs().CloseAll(); });
    EXPECT_FALSE(w.general->IsShown());
    EXPECT_TRUE(first.answers.empty());
    EXPECT_TRUE(answers.answers.empty());
    EXPECT_TRUE(w.frontEnd().GetDialogs().AreAllClosed());
}

TEST(GeneralDialogMissingTest, OpenShowsWhatExistsAndBackAnswersByIt)
{
    // Starts before the world is built, so messages about missing elements are caught whenever
    // they are logged.
    fjtest::LogCapture log;
    auto screens = fetest::StandardScreens();
    auto& elements = screens["GeneralDialog"].elements;
    // Without "ButtonNo" and "PuppetTimeout".
    elements.erase(elements.begin() + 4);
    // The higher index goes first; erasing 2 before 4 would shift the later element down to 3.
    elements.erase(elements.begin() + 2);
    DialogWorld w(2, screens);
    RecordingAnswers answers;
    w.InStep([&]
             { w.general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo, "?", &answers, 3.0f); });
    EXPECT_TRUE(w.general->IsShown());
    w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
    // No was requested but has no element, so Back falls through to Yes, the only button left.
    EXPECT_EQ(answers.answers, (std::vector<int32_t>{GeneralDialog::kYes}));
    EXPECT_NE(log.Text().find("\"ButtonNo\""), std::string::npos);
    EXPECT_NE(log.Text().find("\"PuppetTimeout\""), std::string::npos);
}

} // namespace
