#pragma once
// A text console drawn with the ordinary screen "DebugConsole": the tail of
// the log history, a command line with a blinking cursor, a history of the
// lines run and completion of names, and a small language that prints and
// sets the registered console variables and runs the registered console
// functions:
//   NAME                  prints a variable, or runs a function
//   NAME = VALUE          (also "NAME VALUE" and "NAME(VALUE);") sets a
//                         variable, or runs a function with the
//                         comma-separated arguments
// Everything it prints goes to the log history (EchoLogLine), which it shows;
// typed text is always printed as an argument, never as a format.
//
// The front end opens it on the grave-accent key when the command line has
// "console". Open, its screen lies above every other and takes all input
// that reaches it. Main thread only.
#include <array>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/elements/UIEvent.h"
#include "ui/frontend/ConsoleVariable.h"

class FrontEnd;
class Label;

class DebugConsoleScreen : public UIEventListener
{
public:
    static constexpr int32_t kScreenLayer = 500000;
    static constexpr int kLineCount = 35;
    static constexpr size_t kMaxCommandLength = 160;
    static constexpr size_t kMaxHistory = 50;
    static constexpr int kPageLines = 5;
    // The cursor shows for kBlinkShown of every kBlinkPeriod refreshes.
    static constexpr int kBlinkPeriod = 40;
    static constexpr int kBlinkShown = 30;
    // The localised cursor mark.
    static constexpr int32_t kCursorStringId = 9;

    class HelpFunc : public ConsoleFunction
    {
    public:
        explicit HelpFunc(DebugConsoleScreen* console) : ConsoleFunction("Help"), m_console(console)
        {
        }
        void Execute(const std::vector<std::string>& arguments) override;

    private:
        DebugConsoleScreen* m_console;
    };

    // Binds the screen (layer kScreenLayer), its 35 "LabelLine%d" elements
    // and "LabelCommandLine", and registers "Help".
    explicit DebugConsoleScreen(FrontEnd* frontEnd);
    ~DebugConsoleScreen() override;
    DebugConsoleScreen(const DebugConsoleScreen&) = delete;
    DebugConsoleScreen& operator=(const DebugConsoleScreen&) = delete;

    void Open();
    void Close();
    bool IsOpen() const { return m_open; }
    // Re-reads the log when it grew (or when forced) and redraws the
    // command line with its cursor.
    void RefreshLines(bool force);

    // An entry with the same name hash is replaced.
    void RegisterVariable(const std::shared_ptr<ConsoleVariableBase>& variable);
    void UnregisterVariable(const std::shared_ptr<ConsoleVariableBase>& variable);
    void RegisterFunction(const std::shared_ptr<ConsoleFunction>& function);
    void UnregisterFunction(const std::shared_ptr<ConsoleFunction>& function);

    void ExecuteLine(const std::string& text);
    void PrintHelp();

    // Key handling; every event counts as handled.
    bool HandleUIEvent(UIEvent& event) override;

    const std::string& GetCommandLine() const { return m_commandLine; }
    int32_t GetCursor() const { return m_cursor; }
    int32_t GetView() const { return m_view; }
    const std::deque<std::string>& GetHistory() const { return m_history; }

private:
    void HandleKey(int32_t key);
    void Insert(const std::string& text);
    void ClampView();
    void RunCommandLine();
    void HistoryPrevious();
    void HistoryNext();
    void Complete();
    // A line named the registered variable or function and it acted:
    // counted as made and run in the census.
    static void CountRun(uint32_t hash);

    FrontEnd* m_frontEnd;
    int32_t m_screen;
    std::array<Label*, kLineCount> m_lineLabels{};
    Label* m_commandLabel = nullptr;
    bool m_open = false;
    std::vector<std::string> m_lines;
    int32_t m_view = -1;
    int32_t m_lineCount = -1;
    std::string m_commandLine;
    int32_t m_cursor = 0;
    std::string m_savedLine;
    int32_t m_savedCursor = 0;
    int32_t m_blink = 0;
    bool m_shift = false;
    std::deque<std::string> m_history;
    int32_t m_historyCursor = 0;
    std::map<uint32_t, std::shared_ptr<ConsoleVariableBase>> m_variables;
    std::map<uint32_t, std::shared_ptr<ConsoleFunction>> m_functions;
    std::shared_ptr<HelpFunc> m_helpFunction;
};
