/*
 * Runs a text console: key events edit a command line, Enter executes it against registered
 * variables and functions, and the log is shown in a fixed set of labels. HandleUIEvent passes
 * keys to HandleKey, which changes m_commandLine and m_cursor or goes through RunCommandLine to
 * ExecuteLine. Results are written only to the log, and RefreshLines brings them to the labels.
 * RefreshLines also drives the cursor's blinking, so it has to be called regularly while the
 * console is open. Variables and functions sit in two maps keyed by the hash of their upper-cased
 * name.
 */
#include "ui/frontend/DebugConsoleScreen.h"

#include <algorithm>
#include <cstdio>

#include "app/input/InputEvent.h"
#include "core/Census.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/StringUtil.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/Label.h"

namespace
{

constexpr const char* kBlanks = " \t";

// Virtual-key codes the console reads.
struct Key
{
    enum : int32_t
    {
        Backspace = 8,
        Tab = 9,
        Enter = 13,
        Shift = 16,
        Space = 32,
        PageUp = 33,
        PageDown = 34,
        End = 35,
        Home = 36,
        Left = 37,
        Up = 38,
        Right = 39,
        Down = 40,
        Delete = 46,
        Digit0 = 48,
        Digit9 = 57,
        LetterA = 65,
        LetterZ = 90,
        LeftShift = 160,
        RightShift = 161,
        Semicolon = 186,
        Slash = 191,
        Grave = 192,
        OpenBracket = 219,
        Quote = 222,
        Oem8 = 223,
    };
};

// Indexed by the digit, so the character for Shift+0 comes first: Shift+1 takes index 1, '!'.
constexpr const char kShiftedDigits[] = ")!@#$%^&*(";
// Indexed by key code minus 186, in key-code order, and paired with the shifted table below: code
// 189 gives index 3, '-' or '_'. Both tables need one entry for each code from Semicolon to Slash.
constexpr const char kPunctuation[] = ";=,-./";
constexpr const char kShiftedPunctuation[] = ":+<_>?";
// The same scheme for codes 219 to 222: code 220 gives index 1, a backslash or '|'.
constexpr const char kBrackets[] = "[\\]'";
constexpr const char kShiftedBrackets[] = "{|}\"";

bool DebugConsoleScreenIsShiftKey(int32_t key)
{
    return key == Key::Shift || key == Key::LeftShift || key == Key::RightShift;
}

} // namespace

void DebugConsoleScreen::HelpFunc::Execute(const std::vector<std::string>& /*arguments*/)
{
    m_console->PrintHelp();
}

// The front end is used already in the initializer list, so it must not be null.
DebugConsoleScreen::DebugConsoleScreen(FrontEnd* frontEnd)
    : m_frontEnd(frontEnd), m_screen(frontEnd->FindRequiredScreen("DebugConsole"))
{
    m_frontEnd->SetScreenLayer(m_screen, kScreenLayer);
    m_frontEnd->SetScreenListener(m_screen, this);
    for (int i = 0; i < kLineCount; ++i)
    {
        char name[32];
        // The labels are numbered from 1 and the array from 0: "LabelLine1" goes to index 0, the
        // top line.
        std::snprintf(name, sizeof(name), "LabelLine%d", i + 1);
        m_lineLabels[static_cast<size_t>(i)] =
            m_frontEnd->FindRequiredElement<Label>(m_screen, name);
    }
    m_commandLabel = m_frontEnd->FindRequiredElement<Label>(m_screen, "LabelCommandLine");
    // HelpFunc calls back into this console through a plain pointer. It is registered like any
    // other function and so appears in its own listing.
    m_helpFunction = std::make_shared<HelpFunc>(this);
    RegisterFunction(m_helpFunction);
}

DebugConsoleScreen::~DebugConsoleScreen()
{
    UnregisterFunction(m_helpFunction);
}

void DebugConsoleScreen::Open()
{
    // The m_open test here and in Close pairs each switching off of the keyboard mapping with one
    // switching on, however often either is called.
    if (m_open)
    {
        return;
    }
    m_open = true;
    m_frontEnd->ShowScreen(m_screen);
    // The console takes every key as typed: left mapped to a player's
    // buttons, the bound letters (the L of LOGLEVEL) would never reach it.
    m_frontEnd->SetKeyboardMappingEnabled(false);
    // Not forced: the log labels are rewritten only if the log has grown since the last refresh,
    // while the command line is redrawn in any case.
    RefreshLines(false);
}

void DebugConsoleScreen::Close()
{
    if (!m_open)
    {
        return;
    }
    m_open = false;
    m_frontEnd->HideScreen(m_screen);
    m_frontEnd->SetKeyboardMappingEnabled(true);
}

void DebugConsoleScreen::ClampView()
{
    const int32_t total = GetLogLineCount();
    const int32_t first = GetFirstLogLineNumber();
    // m_view is the log line number at which the shown page ends. With a page of 20, a first line
    // of 100 and a total of 500, 90 becomes 120 and 600 becomes 500. The upper bound is applied
    // last, so a log shorter than a page yields its total.
    m_view = std::min(std::max(m_view, first + kPageLines), total);
}

// Rewrites the log labels when the line count has changed or force is set, and the command line on
// every call.
void DebugConsoleScreen::RefreshLines(bool force)
{
    const int32_t total = GetLogLineCount();
    if (total != m_lineCount || force)
    {
        // A view at the newest line follows the log as it grows.
        if (m_view == m_lineCount)
        {
            m_view = total;
        }
        // Replaced only after the comparison above, which needs the old count: when the log grows
        // from 50 to 53 lines, a view at 50 moves to 53, while one at 40 stays unless ClampView
        // has to move it.
        m_lineCount = total;
        ClampView();
        m_lines.clear();
        GetLogLines(m_view, kLineCount, m_lines);
        const int32_t fetched = static_cast<int32_t>(m_lines.size());
        for (int32_t i = 0; i < kLineCount; ++i)
        {
            Label* label = m_lineLabels[static_cast<size_t>(i)];
            if (label == nullptr)
            {
                continue;
            }
            // Aligns a short log to the bottom. With 30 labels and 12 lines fetched, the index
            // starts at -18, so the first 18 labels are emptied and the 19th shows the first line.
            const int32_t index = fetched - kLineCount + i;
            label->SetText(index >= 0 ? m_lines[static_cast<size_t>(index)] : std::string());
        }
    }
    // The blink counts calls, not time, so its speed follows how often this method is called.
    m_blink = (m_blink + 1) % kBlinkPeriod;
    std::string text = ">" + m_commandLine;
    if (m_blink < kBlinkShown)
    {
        // The 1 skips the ">" prompt. The cursor mark goes into this copy only and never into the
        // line that is executed.
        text.insert(1 + static_cast<size_t>(m_cursor), m_frontEnd->GetString(kCursorStringId));
    }
    if (m_commandLabel != nullptr)
    {
        m_commandLabel->SetText(text);
    }
}

void DebugConsoleScreen::RegisterVariable(const std::shared_ptr<ConsoleVariableBase>& variable)
{
    if (variable)
    {
        const uint32_t hash = HashName(variable->GetName().c_str());
        CensusRegister(CensusCategory::ConsoleCommand, hash, variable->GetName().c_str());
        // Registering another variable whose name has the same hash replaces the earlier one.
        m_variables[hash] = variable;
    }
}

void DebugConsoleScreen::UnregisterVariable(const std::shared_ptr<ConsoleVariableBase>& variable)
{
    // Searched by object and not by name: if a later registration has taken over the name, the
    // former owner's call must not remove the newcomer.
    for (auto it = m_variables.begin(); it != m_variables.end(); ++it)
    {
        if (it->second == variable)
        {
            m_variables.erase(it);
            return;
        }
    }
}

void DebugConsoleScreen::RegisterFunction(const std::shared_ptr<ConsoleFunction>& function)
{
    if (function)
    {
        const uint32_t hash = HashName(function->GetName().c_str());
        CensusRegister(CensusCategory::ConsoleCommand, hash, function->GetName().c_str());
        m_functions[hash] = function;
    }
}

void DebugConsoleScreen::UnregisterFunction(const std::shared_ptr<ConsoleFunction>& function)
{
    // By object, for the same reason as with variables.
    for (auto it = m_functions.begin(); it != m_functions.end(); ++it)
    {
        if (it->second == function)
        {
            m_functions.erase(it);
            return;
        }
    }
}

void DebugConsoleScreen::PrintHelp()
{
    EchoLogLine("%s", "Variables:");
    for (const auto& [hash, variable] : m_variables)
    {
        std::string value;
        variable->ToString(value);
        // The maps are keyed by hash, so the listing does not come out in alphabetical order.
        EchoLogLine("    %s = %s", variable->GetName().c_str(), value.c_str());
    }
    EchoLogLine("%s", "Functions:");
    for (const auto& [hash, function] : m_functions)
    {
        EchoLogLine("    %s", function->GetName().c_str());
    }
}

// Records a command both as used and as run. The assignment in ExecuteLine makes the two calls
// separately, so a refused value counts as a use but not as a run.
void DebugConsoleScreen::CountRun(uint32_t hash)
{
    CensusCount(CensusCategory::ConsoleCommand, hash);
    CensusRun(CensusCategory::ConsoleCommand, hash);
}

// Tries the whole line as a name first, which prints a variable or runs a function without
// arguments, and only then splits it into name and value. Lines that fit neither form are answered
// with "Syntax Error".
void DebugConsoleScreen::ExecuteLine(const std::string& text)
{
    if (text.empty())
    {
        return;
    }
    // The history keeps the text as typed, before the upper-casing, and failed lines are kept too
    // so that they can be recalled and corrected.
    m_history.push_back(text);
    if (m_history.size() > kMaxHistory)
    {
        m_history.pop_front();
    }
    // One past the newest entry means that no entry is recalled, so the next Up brings back this
    // line.
    m_historyCursor = static_cast<int32_t>(m_history.size());
    EchoLogLine(">%s", text.c_str());

    // The whole line is upper-cased, not just the name, so values and arguments reach Parse and
    // Execute in capitals.
    std::string line = ConsoleUpperCase(text);
    TrimString(line, kBlanks);
    const uint32_t whole = HashName(line.c_str());
    if (auto found = m_variables.find(whole); found != m_variables.end())
    {
        CountRun(whole);
        std::string value;
        found->second->ToString(value);
        EchoLogLine("%s = %s", found->second->GetName().c_str(), value.c_str());
        return;
    }
    if (auto found = m_functions.find(whole); found != m_functions.end())
    {
        // Hold the function: running it may unregister it.
        std::shared_ptr<ConsoleFunction> function = found->second;
        CountRun(whole);
        function->Execute({});
        return;
    }

    // The equals sign is looked for first, so "SPEED = 5" splits there and not at the blank before
    // it. "RUN(1,2);" has neither sign nor blank and splits at the parenthesis, leaving "1,2);" as
    // the value.
    size_t split = line.find('=');
    if (split == std::string::npos)
    {
        split = line.find(' ');
    }
    if (split == std::string::npos)
    {
        split = line.find('(');
    }
    if (split == std::string::npos)
    {
        EchoLogLine("%s", "Syntax Error");
        return;
    }
    std::string name = line.substr(0, split);
    std::string value = line.substr(split + 1);
    TrimString(name, kBlanks);
    TrimString(value, kBlanks);
    // The brackets are stripped whichever separator was used: "RUN (1)" splits at the blank and
    // still gives "1", and "1,2);" becomes "1,2".
    TrimLeft(value, "(");
    TrimRight(value, ");");
    if (name.empty() || value.empty())
    {
        EchoLogLine("%s", "Syntax Error");
        return;
    }
    const uint32_t hash = HashName(name.c_str());
    // Variables are looked up first, so a variable hides a function of the same name.
    if (auto found = m_variables.find(hash); found != m_variables.end())
    {
        CensusCount(CensusCategory::ConsoleCommand, hash);
        if (found->second->Parse(value))
        {
            CensusRun(CensusCategory::ConsoleCommand, hash);
            std::string shown;
            // The value is read back from the variable and not echoed as typed, so a clamped
            // number shows what was really stored.
            found->second->ToString(shown);
            EchoLogLine("%s = %s", found->second->GetName().c_str(), shown.c_str());
        }
        else
        {
            EchoLogLine("%s", "Syntax Error");
        }
        return;
    }
    if (auto found = m_functions.find(hash); found != m_functions.end())
    {
        std::vector<std::string> arguments;
        size_t start = 0;
        // "1,,2" gives "1", an empty piece that is dropped, and "2"; start then becomes 5, past
        // the size of 4, and the loop ends. When start equals the size, substr is still valid and
        // returns an empty string.
        while (start <= value.size())
        {
            size_t comma = value.find(',', start);
            if (comma == std::string::npos)
            {
                comma = value.size();
            }
            std::string piece = value.substr(start, comma - start);
            TrimString(piece, " \t,");
            if (!piece.empty())
            {
                arguments.push_back(piece);
            }
            start = comma + 1;
        }
        // Hold the function: running it may unregister it.
        std::shared_ptr<ConsoleFunction> function = found->second;
        CountRun(hash);
        function->Execute(arguments);
        return;
    }
    EchoLogLine("%s", "Syntax Error");
}

// Answers true for every event. Since UIScreen::HandleInput raises InputReceived for each input it
// processes, none of that input is reported as unhandled while the console listens.
bool DebugConsoleScreen::HandleUIEvent(UIEvent& event)
{
    if (event.type != UIEventType::InputReceived)
    {
        return true;
    }
    const InputEvent& input = event.input;
    // Repeats count as presses, so a held letter or Backspace keeps working.
    if (input.kind == InputEventType::KeyDown || input.kind == InputEventType::KeyRepeat)
    {
        HandleKey(input.key);
    }
    else if (input.kind == InputEventType::KeyUp && DebugConsoleScreenIsShiftKey(input.key))
    {
        // Key codes carry no case, so Shift is remembered as a flag that HandleKey sets and the
        // release clears here.
        m_shift = false;
    }
    return true;
}

void DebugConsoleScreen::Insert(const std::string& text)
{
    // Tested before the insertion, which keeps to the limit because HandleKey inserts one
    // character at a time; longer text could run past it.
    if (m_commandLine.size() >= kMaxCommandLength)
    {
        return;
    }
    m_commandLine.insert(static_cast<size_t>(m_cursor), text);
    m_cursor += static_cast<int32_t>(text.size());
}

// Printable keys are handled by code range and return early; the switch takes the editing and
// control keys. Each branch keeps m_cursor between 0 and the length of the line, which Insert, the
// erasures and RefreshLines depend on.
void DebugConsoleScreen::HandleKey(int32_t key)
{
    const int32_t length = static_cast<int32_t>(m_commandLine.size());
    if (key >= Key::Digit0 && key <= Key::Digit9)
    {
        const int32_t digit = key - Key::Digit0;
        Insert(std::string(1, m_shift ? kShiftedDigits[digit] : static_cast<char>('0' + digit)));
        return;
    }
    if (key >= Key::LetterA && key <= Key::LetterZ)
    {
        // Code 76 is 76 - 65 = 11 letters after 'a', which gives 'l', or 'L' with Shift.
        const char letter = static_cast<char>((m_shift ? 'A' : 'a') + (key - Key::LetterA));
        Insert(std::string(1, letter));
        return;
    }
    if (key >= Key::Semicolon && key <= Key::Slash)
    {
        const int32_t i = key - Key::Semicolon;
        Insert(std::string(1, m_shift ? kShiftedPunctuation[i] : kPunctuation[i]));
        return;
    }
    if (key >= Key::OpenBracket && key <= Key::Quote)
    {
        const int32_t i = key - Key::OpenBracket;
        Insert(std::string(1, m_shift ? kShiftedBrackets[i] : kBrackets[i]));
        return;
    }
    switch (key)
    {
    case Key::Backspace:
        if (m_cursor > 0)
        {
            // Removes the character before the cursor and steps back with it; Delete below removes
            // the one at the cursor, which stays where it is.
            m_commandLine.erase(static_cast<size_t>(m_cursor - 1), 1);
            --m_cursor;
        }
        break;
    case Key::Tab:
        Complete();
        break;
    case Key::Enter:
        RunCommandLine();
        break;
    case Key::Shift:
    case Key::LeftShift:
    case Key::RightShift:
        m_shift = true;
        break;
    case Key::Space:
        Insert(" ");
        break;
    case Key::PageUp:
        m_view -= kPageLines;
        ClampView();
        // Forced, because paging leaves the log's line count unchanged and a plain refresh would
        // keep the old lines.
        RefreshLines(true);
        break;
    case Key::PageDown:
        m_view += kPageLines;
        ClampView();
        RefreshLines(true);
        break;
    case Key::End:
        m_cursor = length;
        break;
    case Key::Home:
        m_cursor = 0;
        break;
    case Key::Left:
        if (m_cursor > 0)
        {
            --m_cursor;
        }
        break;
    case Key::Up:
        HistoryPrevious();
        break;
    case Key::Right:
        if (m_cursor < length)
        {
            ++m_cursor;
        }
        break;
    case Key::Down:
        HistoryNext();
        break;
    case Key::Delete:
        if (m_cursor < length)
        {
            m_commandLine.erase(static_cast<size_t>(m_cursor), 1);
        }
        break;
    // These keys close the console and are never typed into the line.
    case Key::Grave:
    case Key::Oem8:
        Close();
        break;
    default:
        EchoLogLine("Unknown Key %d", key);
        break;
    }
}

void DebugConsoleScreen::RunCommandLine()
{
    // Returns to the newest line known, so that the next refresh follows the output of the command
    // even if the user had paged up.
    m_view = m_lineCount;
    ClampView();
    if (!m_commandLine.empty())
    {
        // A copy: running the line may feed the console again.
        const std::string line = m_commandLine;
        ExecuteLine(line);
    }
    m_commandLine.clear();
    m_cursor = 0;
}

// A history cursor equal to the history's size stands for the line being typed. With three
// entries, the first Up saves that line and shows entry 2, and further steps stop at entry 0; with
// an empty history nothing happens.
void DebugConsoleScreen::HistoryPrevious()
{
    if (m_historyCursor == 0)
    {
        return;
    }
    if (m_historyCursor == static_cast<int32_t>(m_history.size()))
    {
        m_savedLine = m_commandLine;
        m_savedCursor = m_cursor;
    }
    --m_historyCursor;
    m_commandLine = m_history[static_cast<size_t>(m_historyCursor)];
    m_cursor = static_cast<int32_t>(m_commandLine.size());
}

// Steps towards the newest entry and past it to the saved line. Recalled lines are copies, so
// edits made to one are lost at the next step and the history stays as executed.
void DebugConsoleScreen::HistoryNext()
{
    if (m_historyCursor >= static_cast<int32_t>(m_history.size()))
    {
        return;
    }
    ++m_historyCursor;
    if (m_historyCursor == static_cast<int32_t>(m_history.size()))
    {
        m_commandLine = m_savedLine;
        m_cursor = std::min(m_savedCursor, static_cast<int32_t>(m_commandLine.size()));
    }
    else
    {
        m_commandLine = m_history[static_cast<size_t>(m_historyCursor)];
        m_cursor = static_cast<int32_t>(m_commandLine.size());
    }
}

void DebugConsoleScreen::Complete()
{
    // Only names are completed: once a blank or an equals sign has been typed, the name is
    // finished.
    if (m_commandLine.empty() || m_commandLine.find_first_of(" =") != std::string::npos)
    {
        return;
    }
    const std::string prefix = ConsoleUpperCase(m_commandLine);
    std::vector<std::string> matches;
    for (const auto& [hash, variable] : m_variables)
    {
        // A name shorter than the prefix compares as different, so no separate length test is
        // needed.
        if (variable->GetName().compare(0, prefix.size(), prefix) == 0)
        {
            matches.push_back(variable->GetName());
        }
    }
    for (const auto& [hash, function] : m_functions)
    {
        if (function->GetName().compare(0, prefix.size(), prefix) == 0)
        {
            matches.push_back(function->GetName());
        }
    }
    if (matches.empty())
    {
        return;
    }
    if (matches.size() == 1)
    {
        // The blank leaves the line ready for a value, and also makes a further Tab do nothing
        // because of the test at the top.
        m_commandLine = matches.front() + " ";
    }
    else
    {
        EchoLogLine("%s", "\n");
        // Starts with the first match and is cut to what each further match shares: LOGLEVEL and
        // LOGFILE leave "LOG". Every match begins with the prefix, so the line never gets shorter
        // than what was typed, though it turns to capitals.
        std::string common = matches.front();
        for (const std::string& match : matches)
        {
            EchoLogLine("%s", match.c_str());
            size_t same = 0;
            while (same < common.size() && same < match.size() && common[same] == match[same])
            {
                ++same;
            }
            common.resize(same);
        }
        m_commandLine = common;
    }
    m_cursor = static_cast<int32_t>(m_commandLine.size());
}
