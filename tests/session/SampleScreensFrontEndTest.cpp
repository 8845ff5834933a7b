// The front end and the session's dialogs over the sample data's screens
// (the archive beside this executable), as the game meets them: nothing they
// need is missing, every option row the categories build has its widget, and
// each dialog opens, answers and closes.
#include <filesystem>

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "support/LogCapture.h"
#include "ui/frontend/DebugConsoleScreen.h"
#include "ui/widgets/Label.h"

namespace
{

using dialogtest::DialogWorld;
using dialogtest::RecordingAnswers;
using fetest::Key;
using fetest::Pad;

std::string SampleArchive()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "data.torve").string();
}

TEST(SampleScreensFrontEndTest, EverythingTheFrontEndAndItsDialogsLookUpIsThere)
{
    ASSERT_TRUE(std::filesystem::exists(SampleArchive())) << SampleArchive();
    fjtest::LogCapture log;
    {
        DialogWorld w(2, {}, "-console", SampleArchive());
        FrontEnd& frontEnd = w.frontEnd();

        // The message box: its text, its buttons, and B answering no.
        RecordingAnswers answers;
        w.InStep(
            [&]
            {
                w.general->Open(GeneralDialog::kYesNo, GeneralDialog::kNo, "Sure?", &answers,
                                GeneralDialog::kNoTimeout);
            });
        EXPECT_EQ(w.Find<Label>("GeneralDialog", "LabelText")->GetText(), "Sure?");
        w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
        EXPECT_EQ(answers.answers, (std::vector<int32_t>{GeneralDialog::kNo}));

        // The options: every kind of row finds its widget in its template,
        // and the tabs go round the four categories.
        w.InStep([&] { w.options->Open(); });
        ASSERT_TRUE(w.options->IsShown());
        w.InStep(
            [&]
            {
                EXPECT_NE(w.options->AddSlider(143, 0.5f), nullptr);
                EXPECT_NE(w.options->AddCombobox(144, {"a", "b"}, 1), nullptr);
                EXPECT_NE(w.options->AddKeyAssignment(145, 65), nullptr);
                EXPECT_NE(w.options->AddButton(153), nullptr);
                w.options->AddHeader(143);
                w.options->AddDivider();
                w.options->AddSpacer();
            });
        for (int32_t expected : {1, 2, 3, 0})
        {
            w.Step({Key(InputEventType::KeyDown, 9)});
            EXPECT_EQ(w.options->GetCurrentCategory(), expected);
        }
        w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::FaceRight)});
        EXPECT_FALSE(w.options->IsShown());

        w.InStep([&] { w.controls->Show(); });
        EXPECT_TRUE(w.controls->IsShown());
        w.Step({Key(InputEventType::KeyDown, 27)});
        EXPECT_FALSE(w.controls->IsShown());

        w.InStep([&] { w.reset->Show(kKeyboardInputId); });
        w.Step({Pad(InputEventType::ButtonPressed, ControllerButton::DPadRight, kKeyboardInputId)});
        EXPECT_EQ(w.reset->GetSelectedColumn(), 1);
        w.Step({Key(InputEventType::KeyDown, 27)});
        EXPECT_FALSE(w.reset->IsShown());

        w.Step({Key(InputEventType::KeyDown, FrontEnd::kConsoleKey)});
        ASSERT_TRUE(frontEnd.GetConsole()->IsOpen());
        w.Step();
    }
    EXPECT_EQ(log.Text().find("missing"), std::string::npos) << log.Text();
}

} // namespace
