/*
 * Drives the debug console through a running front end, by key events or by whole lines given to
 * ExecuteLine. What comes of it is read from the command line, the log's newest lines and the
 * screen's labels. The log is shared by the whole process, so the fixture resets it before and
 * after each test. Opening and closing happen inside a front end step, and the log level set by a
 * line takes effect only at the next step.
 */
#include "ui/frontend/DebugConsoleScreen.h"

#include <set>

#include <gtest/gtest.h>

#include "FrontEndTestKit.h"
#include "core/Log.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

using fetest::FrontEndWorld;
using fetest::Received;

// Shift counts as held from its key down to its key up: C and 1 typed in between come out as "C!",
// and without it as "c1".
constexpr int32_t kShift = 160;

// Keeps the arguments of each call, so a call without any still shows up, as an empty list.
class RecordingFunction : public ConsoleFunction
{
public:
    RecordingFunction() : ConsoleFunction("Spawn") {}
    void Execute(const std::vector<std::string>& arguments) override { calls.push_back(arguments); }
    std::vector<std::vector<std::string>> calls;
};

class DebugConsoleScreenTest : public ::testing::Test
{
protected:
    // The log history has to exist before the front end starts and the console writes to it. The
    // world member is already built when this body runs, but it is started only after the log is
    // ready.
    DebugConsoleScreenTest()
    {
        ResetLogForTesting();
        CreateLogHistory();
        world.Start(1);
        world.Step();
        console = world.frontEnd().GetConsole();
        screen = world.frontEnd().GetScreenIndex("DebugConsole");
        world.InStep([&] { console->Open(); });
    }
    ~DebugConsoleScreenTest() override { ResetLogForTesting(); }

    // The console must report each key as handled, even one it has no use for and merely names in
    // the log.
    void Press(int32_t key, int32_t kind = InputEventType::KeyDown)
    {
        UIEvent event = Received(fetest::Key(kind, key));
        EXPECT_TRUE(console->HandleUIEvent(event));
    }
    // Characters are sent as key codes, which match for capital letters and digits only. Letters
    // therefore have to be given in upper case, and they arrive in lower case unless Shift is
    // held.
    void Type(const std::string& keys)
    {
        for (char c : keys)
        {
            Press(static_cast<unsigned char>(c));
        }
    }
    // The newest log lines, oldest first.
    std::vector<std::string> Printed(int count)
    {
        std::vector<std::string> lines;
        GetLogLines(GetLogLineCount(), count, lines);
        // Any surplus is cut from the front, so the newest lines are the ones that stay.
        if (static_cast<int>(lines.size()) > count)
        {
            lines.erase(lines.begin(), lines.end() - count);
        }
        return lines;
    }
    std::string LabelText(const char* name)
    {
        auto* label = dynamic_cast<Label*>(world.frontEnd().FindScreenElement(screen, name));
        // A missing label gives "?", so the comparison fails with a readable text instead of
        // reading through a null pointer.
        return label != nullptr ? label->GetText() : "?";
    }

    FrontEndWorld world{{}, "-console"};
    DebugConsoleScreen* console = nullptr;
    int32_t screen = -1;
};

// While open, the console takes the keyboard's keys as typed rather than
// as a player's buttons (a bound letter would never reach it); closed, the
// keys play again.
TEST_F(DebugConsoleScreenTest, WhileOpenTheKeyboardTypesAndClosedItPlays)
{
    // This guards the back() calls, which need at least one entry. The last entry is the latest
    // setting, and the fixture has already opened the console, so it starts out false.
    ASSERT_FALSE(world.app().keyboardMapping.empty());
    EXPECT_FALSE(world.app().keyboardMapping.back());
    world.InStep([&] { console->Close(); });
    EXPECT_TRUE(world.app().keyboardMapping.back());
    world.InStep([&] { console->Open(); });
    EXPECT_FALSE(world.app().keyboardMapping.back());
}

TEST_F(DebugConsoleScreenTest, KeysEditTheCommandLine)
{
    Type("AB");
    Press(kShift);
    Type("C1");
    Press(kShift, InputEventType::KeyUp);
    Type("2");
    Press(186);
    Press(kShift);
    Press(222);
    Press(kShift, InputEventType::KeyUp);
    Press(32);
    Press(219);
    EXPECT_EQ(console->GetCommandLine(), "abC!2;\" [");
    // Home, then Delete removes the "a"; Right steps over the "b" and Backspace removes it, which
    // leaves the cursor at 0.
    Press(36);
    Press(46);
    Press(39);
    Press(8);
    EXPECT_EQ(console->GetCommandLine(), "C!2;\" [");
    EXPECT_EQ(console->GetCursor(), 0);
    // End puts the cursor at 7 and Left at 6, before the "[". The typed "x" goes in there and
    // moves the cursor on to 7.
    Press(35);
    Press(37);
    Type("X");
    EXPECT_EQ(console->GetCommandLine(), "C!2;\" x[");
    EXPECT_EQ(console->GetCursor(), 7);
    // A repeat types like a press; at the ends the cursor stays.
    Press('Y', InputEventType::KeyRepeat);
    Press(36);
    Press(37);
    Press(8);
    EXPECT_EQ(console->GetCursor(), 0);
    EXPECT_EQ(console->GetCommandLine(), "C!2;\" xy[");
}

TEST_F(DebugConsoleScreenTest, ALineTakesAtMostOneHundredAndSixtyCharacters)
{
    Type(std::string(170, 'Q'));
    EXPECT_EQ(console->GetCommandLine().size(), 160u);
    // One character is freed, so the first "z" fits and the second is dropped.
    Press(8);
    Type("ZZ");
    EXPECT_EQ(console->GetCommandLine().size(), 160u);
    EXPECT_EQ(console->GetCommandLine().back(), 'z');
}

TEST_F(DebugConsoleScreenTest, UnhandledKeysAreNamedAndTheConsoleKeyCloses)
{
    Press(27);
    Press(112);
    EXPECT_EQ(Printed(2), (std::vector<std::string>{"Unknown Key 27", "Unknown Key 112"}));
    EXPECT_TRUE(console->IsOpen());
    world.InStep([&] { Press(192); });
    EXPECT_FALSE(console->IsOpen());
}

TEST_F(DebugConsoleScreenTest, LinesSetPrintAndRunWhatIsRegistered)
{
    // Each line is echoed as typed after a ">", then answered. The cases build on each other: the
    // value one line sets is what a later line prints. The one with percent signs must come back
    // unchanged, so a typed line may not be used as a format string.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"loglevel", {">loglevel", "LOGLEVEL = 0"}},
        {"loglevel = 2", {">loglevel = 2", "LOGLEVEL = 2"}},
        {"LogLevel 1", {">LogLevel 1", "LOGLEVEL = 1"}},
        {"LogLevel(2);", {">LogLevel(2);", "LOGLEVEL = 2"}},
        {"  loglevel\t", {">  loglevel\t", "LOGLEVEL = 2"}},
        {"nosuch = 1", {">nosuch = 1", "Syntax Error"}},
        {"= 1", {">= 1", "Syntax Error"}},
        {"loglevel =", {">loglevel =", "Syntax Error"}},
        {"nothing", {">nothing", "Syntax Error"}},
        {"%s%n%s", {">%s%n%s", "Syntax Error"}},
    };
    for (const auto& [line, printed] : cases)
    {
        console->ExecuteLine(line);
        EXPECT_EQ(Printed(static_cast<int>(printed.size())), printed) << line;
    }

    auto flag = std::make_shared<ConsoleVariable<bool>>("Flag", false);
    console->RegisterVariable(flag);
    console->ExecuteLine("flag = maybe");
    EXPECT_EQ(Printed(1), (std::vector<std::string>{"Syntax Error"}));
    // ConsoleVariable<bool> takes "TRUE" but refuses "true", so this works only because the
    // console changes the case before the value is parsed.
    console->ExecuteLine("flag = true");
    EXPECT_TRUE(flag->value);

    auto spawn = std::make_shared<RecordingFunction>();
    console->RegisterFunction(spawn);
    // The first blank splits before a parenthesis does.
    console->ExecuteLine("spawn(1,2,,3)");
    console->ExecuteLine("spawn = 1, 2 ,, 3");
    console->ExecuteLine("spawn");
    // The split at the blank makes "spawn(1," the name, which nothing is registered under. That is
    // why only three calls are recorded, with empty arguments left out of them.
    console->ExecuteLine("spawn(1, 2)");
    EXPECT_EQ(Printed(1), (std::vector<std::string>{"Syntax Error"}));
    EXPECT_EQ(spawn->calls,
              (std::vector<std::vector<std::string>>{{"1", "2", "3"}, {"1", "2", "3"}, {}}));
    console->UnregisterFunction(spawn);
    // Taking off a function that is already gone must do no harm.
    console->UnregisterFunction(spawn);
    console->ExecuteLine("spawn");
    EXPECT_EQ(spawn->calls.size(), 3u);

    console->ExecuteLine("help");
    const std::vector<std::string> help = Printed(5);
    EXPECT_EQ(help[0], "Variables:");
    // The variables are compared as a set because their order in the list is not promised.
    EXPECT_EQ(std::set<std::string>({help[1], help[2]}),
              (std::set<std::string>{"    FLAG = True", "    LOGLEVEL = 2"}));
    EXPECT_EQ(help[3], "Functions:");
    EXPECT_EQ(help[4], "    HELP");
}

// A function that takes itself off the console while it runs; the console
// holds the only other reference. Its destructor notes whether it ran
// inside its own call.
class SelfRemovingFunction : public ConsoleFunction
{
public:
    SelfRemovingFunction(DebugConsoleScreen* console, int* calls, bool* destroyedInCall)
        : ConsoleFunction("Once"), m_console(console), m_calls(calls),
          m_destroyedInCall(destroyedInCall)
    {
    }
    ~SelfRemovingFunction() override { *m_destroyedInCall = *m_destroyedInCall || m_inCall; }
    void Execute(const std::vector<std::string>& /*arguments*/) override
    {
        m_inCall = true;
        // lock() gives a reference that ends with this statement. The two lines after it still
        // touch members, so whoever runs the call must hold a reference of its own until it
        // returns.
        m_console->UnregisterFunction(m_self.lock());
        ++*m_calls;
        m_inCall = false;
    }
    // This is weak because a shared pointer to itself would keep the function alive for good, and
    // the destructor would never run.
    std::weak_ptr<ConsoleFunction> m_self;

private:
    DebugConsoleScreen* m_console;
    int* m_calls;
    bool* m_destroyedInCall;
    bool m_inCall = false;
};

TEST_F(DebugConsoleScreenTest, AFunctionThatUnregistersItselfOutlivesItsOwnCall)
{
    // The whole-line path and the path with arguments.
    for (const char* line : {"once", "once(1,2)"})
    {
        int calls = 0;
        bool destroyedInCall = false;
        {
            auto function =
                std::make_shared<SelfRemovingFunction>(console, &calls, &destroyedInCall);
            function->m_self = function;
            console->RegisterFunction(function);
        }
        console->ExecuteLine(line);
        EXPECT_EQ(calls, 1) << line;
        EXPECT_FALSE(destroyedInCall) << line;
        console->ExecuteLine(line);
        EXPECT_EQ(calls, 1) << line << ": gone after its call";
    }
}

TEST_F(DebugConsoleScreenTest, TheFrontEndAppliesTheLogLevelClamped)
{
    console->ExecuteLine("loglevel = 9");
    // The variable holds 9 as typed; it is the front end's step that brings the level into the
    // range 0 to 2.
    world.Step();
    EXPECT_EQ(GetLogLevel(), 2);
    console->ExecuteLine("loglevel = -3");
    world.Step();
    EXPECT_EQ(GetLogLevel(), 0);
}

TEST_F(DebugConsoleScreenTest, TabCompletesNamesAndListsSeveralMatches)
{
    Type("LOG");
    Press(9);
    // A single match is completed in full with a blank after it, so the cursor stands at 9 behind
    // eight letters. A second Tab adds nothing.
    EXPECT_EQ(console->GetCommandLine(), "LOGLEVEL ");
    EXPECT_EQ(console->GetCursor(), 9);
    Press(9);
    EXPECT_EQ(console->GetCommandLine(), "LOGLEVEL ");

    auto other = std::make_shared<ConsoleVariable<int>>("LogLines", 0);
    console->RegisterVariable(other);
    Press(36);
    // Nine deletes from the start empty the line of "LOGLEVEL" and its blank.
    for (int i = 0; i < 9; ++i)
    {
        Press(46);
    }
    Type("L");
    Press(9);
    // With two matches the line grows only as far as both agree, and both names go to the log.
    // Once a "=" follows, Tab leaves the line alone.
    EXPECT_EQ(console->GetCommandLine(), "LOGL");
    const std::vector<std::string> listed = Printed(2);
    EXPECT_EQ(std::set<std::string>(listed.begin(), listed.end()),
              (std::set<std::string>{"LOGLEVEL", "LOGLINES"}));
    Press(187);
    Press(9);
    EXPECT_EQ(console->GetCommandLine(), "LOGL=");
}

TEST_F(DebugConsoleScreenTest, HistoryKeepsFiftyLinesAndBrowsingRestoresTheDraft)
{
    for (int i = 0; i < 51; ++i)
    {
        console->ExecuteLine("line" + std::to_string(i));
    }
    // The 51st line pushes out the oldest, "line0".
    ASSERT_EQ(console->GetHistory().size(), 50u);
    EXPECT_EQ(console->GetHistory().front(), "line1");

    Type("DRAFT");
    // The cursor is moved off the end so that coming back from the history must restore its place,
    // 4, and not just the text.
    Press(37);
    Press(38);
    EXPECT_EQ(console->GetCommandLine(), "line50");
    Press(38);
    EXPECT_EQ(console->GetCommandLine(), "line49");
    EXPECT_EQ(console->GetCursor(), 6);
    Press(40);
    Press(40);
    EXPECT_EQ(console->GetCommandLine(), "draft");
    EXPECT_EQ(console->GetCursor(), 4);
    Press(40);
    EXPECT_EQ(console->GetCommandLine(), "draft");
    // Enter runs the line and empties it.
    Press(13);
    EXPECT_EQ(console->GetCommandLine(), "");
    EXPECT_EQ(console->GetHistory().back(), "draft");
}

TEST_F(DebugConsoleScreenTest, TheLabelsShowTheLogTailAndPagingStopsNearTheOldestLine)
{
    for (int i = 0; i < 60; ++i)
    {
        EchoLogLine("entry %d", i);
    }
    console->RefreshLines(false);
    // There are 35 line labels with the newest at the bottom, so the top one shows entry 59 - 34 =
    // 25.
    EXPECT_EQ(LabelText("LabelLine35"), "entry 59");
    EXPECT_EQ(LabelText("LabelLine1"), "entry 25");
    const int32_t total = GetLogLineCount();
    EXPECT_EQ(console->GetView(), total);

    Press(33);
    EXPECT_EQ(console->GetView(), total - 5);
    EXPECT_EQ(LabelText("LabelLine35"), "entry 54");
    // New lines do not move a view scrolled away from the newest.
    EchoLogLine("%s", "late");
    console->RefreshLines(false);
    EXPECT_EQ(console->GetView(), total - 5);
    // Forty pages of five lines are far more than the log holds here, so the view must stop by
    // itself, five lines after the oldest.
    for (int i = 0; i < 40; ++i)
    {
        Press(33);
    }
    EXPECT_EQ(console->GetView(), GetFirstLogLineNumber() + 5);
    // Enter jumps back to the newest line.
    Press(13);
    EXPECT_EQ(console->GetView(), GetLogLineCount());
    Press(34);
    EXPECT_EQ(console->GetView(), GetLogLineCount());
}

TEST_F(DebugConsoleScreenTest, TheCursorMarkBlinksThirtyOfEveryFortyRefreshes)
{
    Type("AB");
    Press(37);
    int shown = 0;
    // Forty refreshes cover one full blink, so the count is 30 wherever in the blink the loop
    // starts.
    for (int i = 0; i < 40; ++i)
    {
        console->RefreshLines(false);
        const std::string text = LabelText("LabelCommandLine");
        if (text == ">a|b")
        {
            ++shown;
        }
        else
        {
            EXPECT_EQ(text, ">ab");
        }
    }
    EXPECT_EQ(shown, 30);
}

} // namespace
