/*
 * Checks the log through its three outputs: the file, the debug sink and the numbered line
 * history. The log is state shared by the whole process, so the fixture resets it around each test
 * and swaps in a sink that collects the debug text in a string. Most tests open a log in a
 * temporary directory, write lines and compare the outputs; others use the history or the echo
 * call, which need no level or category.
 */
#include "core/Log.h"

#include <regex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/os/DebugOutput.h"
#include "support/TempDir.h"

namespace
{

std::string ReadText(const std::string& path)
{
    auto bytes = formats::ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

// TearDown runs before the members are destroyed, so the sink, which captures this, is replaced
// while m_debugger still exists, and the log is reset before m_dir goes away.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetLogForTesting();
        m_previousSink = os::SetDebugSink([this](const char* text) { m_debugger += text; });
        m_path = m_dir.File("Log.txt");
    }
    void TearDown() override
    {
        os::SetDebugSink(m_previousSink);
        ResetLogForTesting();
    }
    // Opens the log and forgets the "Logging to file" line it writes.
    void Open(int level, LogCategory mask = kLogAll)
    {
        OpenLogFile(m_path.c_str(), level, mask);
        // The file is emptied while the log is in use, and the next line has to land at its start.
        // The history is not emptied: the opening line stays counted, which is why tests compare
        // with a count taken beforehand.
        formats::WriteFile(m_path, {});
        m_debugger.clear();
    }

    fjtest::TempDir m_dir;
    std::string m_path;
    std::string m_debugger;
    os::DebugSink m_previousSink;
};

TEST_F(LogTest, NothingIsWrittenBeforeTheFileIsOpen)
{
    // Level 2 rules out the filter as the reason for the silence.
    SetLogLevel(2);
    Log(kLogAlways, kLogGeneral, "early");
    EXPECT_TRUE(m_debugger.empty());
    EXPECT_EQ(GetLogLineCount(), 0);
    EXPECT_FALSE(formats::FileExists(m_path));
}

TEST_F(LogTest, OpeningWritesItsOwnLineWithTheTimePrefix)
{
    OpenLogFile(m_path.c_str(), kLogAlways, kLogAll);
    std::string text = ReadText(m_path);
    std::regex line("^\\d\\d:\\d\\d\\.\\d\\d-L0-General: Logging to file .*Log\\.txt\n$");
    EXPECT_TRUE(std::regex_match(text, line)) << text;
    EXPECT_EQ(GetLogLineCount(), 1);
}

TEST_F(LogTest, AnUncreatableFileLeavesLoggingOff)
{
    std::string bad = m_dir.File("missing/dir/Log.txt");
    OpenLogFile(bad.c_str(), kLogVerbose, kLogAll);
    Log(kLogAlways, kLogGeneral, "x");
    // The debug sink needs no file, but a failed open keeps lines from it as well.
    EXPECT_TRUE(m_debugger.empty());
    EXPECT_EQ(GetLogLineCount(), 0);
}

TEST_F(LogTest, LevelAndCategoryFilter)
{
    struct Case
    {
        int current;
        LogCategory mask;
        int level;
        LogCategory category;
        bool written;
        const char* name;
    };
    // A line passes when its level is not above the current one and its category meets the mask:
    // level 2 is dropped at current 1 and written at current 2. Category values without a name of
    // their own, such as 0x3 and 0x200, still pass and are labelled Unknown.
    const Case cases[] = {
        {1, kLogAll, 2, kLogGame, false, "Game"},
        {2, kLogAll, 2, kLogGame, true, "Game"},
        {0, kLogAll, 0, kLogNetwork, true, "Network"},
        {2, kLogGame, 0, kLogNetwork, false, "Network"},
        {2, kLogInit, 0, 0x3, true, "Unknown"},
        {2, kLogAll, 0, 0x200, true, "Unknown"},
        {2, kLogAll, 0, kLogTodo, true, "Todo"},
    };
    for (const Case& c : cases)
    {
        // Opening again for each case sets the new level and mask and empties the file, so the
        // text read below belongs to this case alone.
        Open(c.current, c.mask);
        Log(c.level, c.category, "message");
        std::string text = ReadText(m_path);
        if (c.written)
        {
            EXPECT_NE(
                text.find(std::string("-L") + std::to_string(c.level) + "-" + c.name + ": message"),
                std::string::npos)
                << text;
        }
        else
        {
            EXPECT_TRUE(text.empty()) << text;
        }
    }
}

TEST_F(LogTest, PercentSignsInArgumentsArriveUnchanged)
{
    Open(0);
    // The percent signs are in the argument, not the format. If an output used the finished line
    // as a format again, %s and %n would be interpreted.
    Log(kLogAlways, kLogGeneral, "%s", "100% %s %n done");
    EXPECT_NE(ReadText(m_path).find("100% %s %n done\n"), std::string::npos);
    EXPECT_NE(m_debugger.find("100% %s %n done\n"), std::string::npos);
    std::vector<std::string> lines;
    // The second argument is how many lines to add before the last one, so 0 gives one line and 12
    // gives 13. The first is the end, which is itself left out.
    GetLogLines(GetLogLineCount(), 0, lines);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("100% %s %n done"), std::string::npos);
}

TEST_F(LogTest, LongTextIsCutAndSplitInTheHistory)
{
    Open(0);
    int before = GetLogLineCount();
    std::string big(5000, 'x');
    Log(kLogAlways, kLogGeneral, "%s", big.c_str());
    std::string text = ReadText(m_path);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.size(), 4095u + 1u); // the line plus its line end
    // The history saw at most 2048 characters: 12 pieces of 160 and one of 128.
    EXPECT_EQ(GetLogLineCount() - before, 13);
    std::vector<std::string> lines;
    GetLogLines(GetLogLineCount(), 12, lines);
    ASSERT_EQ(lines.size(), 13u);
    EXPECT_EQ(lines[0].size(), 160u);
    EXPECT_EQ(lines[12].size(), 128u);
}

TEST_F(LogTest, EmbeddedLineFeedsMakeOneEntryAndThreeHistoryLines)
{
    Open(0);
    int before = GetLogLineCount();
    Log(kLogAlways, kLogGeneral, "one\ntwo\nthree");
    std::string text = ReadText(m_path);
    // The time prefix appears once for the whole entry, not after each line feed.
    EXPECT_TRUE(std::regex_match(
        text, std::regex("^\\d\\d:\\d\\d\\.\\d\\d-L0-General: one\ntwo\nthree\n$")))
        << text;
    EXPECT_EQ(GetLogLineCount() - before, 3);
}

TEST_F(LogTest, HistoryKeepsTheNewest2000Lines)
{
    CreateLogHistory();
    for (int i = 0; i < 2100; ++i)
    {
        EchoLogLine("line %d", i);
    }
    EXPECT_EQ(GetLogLineCount(), 2100);
    // Line numbers are not reused: 2100 lines were added and 2000 are kept, so the oldest left is
    // number 100.
    EXPECT_EQ(GetFirstLogLineNumber(), 100);

    std::vector<std::string> lines;
    // The last line is 2099, and 35 before it is 2064.
    GetLogLines(2100, 35, lines);
    ASSERT_EQ(lines.size(), 36u);
    EXPECT_EQ(lines.front(), "line 2064");
    EXPECT_EQ(lines.back(), "line 2099");

    // An end before the oldest kept line clamps to nothing; a count larger
    // than what is kept clamps to the start.
    GetLogLines(50, 5, lines);
    EXPECT_TRUE(lines.empty());
    GetLogLines(150, 5000, lines);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front(), "line 100");
}

TEST_F(LogTest, EchoBypassesTheFilterAndTheFile)
{
    Open(0, kLogGame);
    EchoLogLine("console %d", 7);
    EXPECT_EQ(m_debugger, "console 7\n");
    EXPECT_TRUE(ReadText(m_path).empty());
}

TEST_F(LogTest, DestroyedHistoryStopsFillingButTheFileGoesOn)
{
    Open(0);
    DestroyLogHistory();
    Log(kLogAlways, kLogGeneral, "after");
    // Even the line counted when the log was opened is gone.
    EXPECT_EQ(GetLogLineCount(), 0);
    EXPECT_NE(ReadText(m_path).find("after"), std::string::npos);
}

TEST_F(LogTest, LinesFromManyThreadsNeverInterleave)
{
    Open(0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value, since the loop changes it while the threads run.
        threads.emplace_back(
            [t]
            {
                for (int i = 0; i < 200; ++i)
                {
                    Log(kLogAlways, kLogGeneral,
                        "thread %d line %d ----------------------------------", t, i);
                }
            });
    }
    for (auto& th : threads)
    {
        th.join();
    }
    std::string text = ReadText(m_path);
    std::regex line("\\d\\d:\\d\\d\\.\\d\\d-L0-General: thread \\d line \\d+ -+");
    size_t count = 0;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        // Stopping here matters: npos + 1 wraps to 0, and the scan would start again without end.
        ASSERT_NE(end, std::string::npos);
        EXPECT_TRUE(std::regex_match(text.substr(start, end - start), line));
        start = end + 1;
        ++count;
    }
    // 4 threads times 200 lines; a lost line would pass the pattern check but not this one.
    EXPECT_EQ(count, 800u);
}

} // namespace
