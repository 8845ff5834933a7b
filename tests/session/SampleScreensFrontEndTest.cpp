// The front end and the session's dialogs over the sample data's screens
// (the archive beside this executable), as the game meets them: nothing they
// need is missing, every option row the categories build has its widget, and
// each dialog opens, answers and closes. Every lookup the built code makes
// meanwhile is recorded (LookupRecorder.h): each finds its element, the
// element is of the class the code casts it to, and the table of the
// sample data's lookups holds it with that type.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <sstream>

#include <gtest/gtest.h>

#include "DialogTestKit.h"
#include "LookupRecorder.h"
#include "support/LogCapture.h"
#include "tools/data/SampleData.h"
#include "ui/frontend/DebugConsoleScreen.h"
#include "ui/widgets/Label.h"

namespace
{

using dialogtest::DialogWorld;
using dialogtest::RecordingAnswers;
using fetest::Key;
using fetest::Pad;
using lookuptest::Lookup;
using lookuptest::LookupRecording;

std::string SampleArchive()
{
    const auto folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return (folder / "data.torve").string();
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string Describe(const Lookup& lookup)
{
    std::ostringstream out;
    out << (lookup.screen.empty() ? "(below an element)" : lookup.screen) << " / "
        << (lookup.element.empty() ? "(the screen)" : lookup.element);
    if (!lookup.castTo.empty())
    {
        out << " as " << lookup.castTo;
    }
    return out.str();
}

// The lookups that found nothing or an element of another class, one a line.
std::string Faults(const std::vector<Lookup>& lookups)
{
    std::string faults;
    for (const Lookup& lookup : lookups)
    {
        if (!lookup.found)
        {
            faults += "not found: " + Describe(lookup) + "\n";
        }
        else if (lookup.castFailed)
        {
            faults += "of another class: " + Describe(lookup) + "\n";
        }
    }
    return faults;
}

// Whether the sample data's table of lookups names the element with that
// type: in its screen, or (for a lookup below an element) in any screen, as
// the last step of a path.
bool InTable(const Lookup& lookup)
{
    for (const tools::sample::ScreenLookup& entry : tools::sample::ScreenLookups())
    {
        if (!lookup.screen.empty() && Lower(entry.screen) != Lower(lookup.screen))
        {
            continue;
        }
        if (lookup.element.empty())
        {
            return true;
        }
        const size_t slash = entry.path.find_last_of('/');
        const std::string last =
            slash == std::string::npos ? entry.path : entry.path.substr(slash + 1);
        if (last == lookup.element && entry.type == lookup.type)
        {
            return true;
        }
    }
    return false;
}

TEST(SampleScreensFrontEndTest, EverythingTheFrontEndAndItsDialogsLookUpIsThere)
{
    ASSERT_TRUE(std::filesystem::exists(SampleArchive())) << SampleArchive();
    fjtest::LogCapture log;
    LookupRecording recording;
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

    ASSERT_TRUE(LookupRecording::IsWired()) << "the lookups are not routed through the recorder";
    EXPECT_GT(recording.Lookups().size(), 40u);
    EXPECT_EQ(Faults(recording.Lookups()), "");
    for (const Lookup& lookup : recording.Lookups())
    {
        EXPECT_TRUE(!lookup.found || InTable(lookup))
            << "the code looks up " << Describe(lookup) << " (type " << lookup.type
            << "), which the table of lookups lacks";
    }
}

// Changes the element of that name wherever it is: removed, or made a
// panel.
bool Break(std::vector<formats::UIElementDesc>& elements, const std::string& name, bool remove)
{
    for (auto it = elements.begin(); it != elements.end(); ++it)
    {
        if (it->name == name)
        {
            if (remove)
            {
                elements.erase(it);
            }
            else
            {
                it->type = formats::UIType::Panel;
            }
            return true;
        }
        if (Break(it->children, name, remove))
        {
            return true;
        }
    }
    return false;
}

// The recording on screens broken on purpose: a dialog's button gone and
// its text label turned into a panel are both caught, by name and class.
TEST(SampleScreensFrontEndTest, TheRecordingCatchesMissingAndMistypedElements)
{
    auto screens = fetest::StandardScreens();
    ASSERT_TRUE(Break(screens["GeneralDialog"].elements, "ButtonOk", true));
    ASSERT_TRUE(Break(screens["GeneralDialog"].elements, "LabelText", false));
    fjtest::LogCapture log;
    LookupRecording recording;
    {
        DialogWorld w(2, screens);
    }
    ASSERT_TRUE(LookupRecording::IsWired());
    const std::string faults = Faults(recording.Lookups());
    EXPECT_NE(faults.find("not found: GENERALDIALOG / ButtonOk\n"), std::string::npos) << faults;
    EXPECT_NE(faults.find("of another class: GENERALDIALOG / LabelText as Label"),
              std::string::npos)
        << faults;
    EXPECT_EQ(std::count(faults.begin(), faults.end(), '\n'), 2) << faults;
}

} // namespace
