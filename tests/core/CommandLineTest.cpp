/*
 * Checks how CommandLine cuts a text into named switches, converts their values and logs the
 * resulting table. The table is static state shared by the whole program, so the fixtures empty it
 * around each test. The parsing cases also go through Log, captured by a debug sink, because
 * comparing the full listing reveals entries that lookups by name would miss.
 */
#include "core/CommandLine.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "platform/os/DebugOutput.h"
#include "support/TempDir.h"

namespace
{

class CommandLineTest : public ::testing::Test
{
protected:
    void SetUp() override { CommandLine::Clear(); }
    void TearDown() override { CommandLine::Clear(); }
};

TEST_F(CommandLineTest, NamesAreCaseSensitive)
{
    CommandLine::Parse("-Console");
    EXPECT_TRUE(CommandLine::HasArgument("Console"));
    EXPECT_FALSE(CommandLine::HasArgument("console"));
    EXPECT_EQ(CommandLine::GetString("console"), nullptr);
}

struct IntCase
{
    const char* value;
    int expected;
};

TEST_F(CommandLineTest, GetIntReadsLikeStrtolBaseZero)
{
    // Base zero lets the prefix choose the base: 0x10 is 16 and 010 is 8. Reading stops at the
    // first character that does not fit, so 12abc gives 12 and 09, octal, gives 0.
    const IntCase cases[] = {
        {"2 ", 2},
        {"0x10", 16},
        {"010", 8},
        {"  42", 42},
        {"12abc", 12},
        {"", 0},
        {"abc", 0},
        {"0x", 0},
        {"09", 0},
        {"2147483647", 2147483647},
        {"99999999999", 2147483647}, // saturates as a 32-bit long would
        {"-5", -5},                  // only through Set: Parse cuts at the sign
        {"-99999999999", -2147483647 - 1},
    };
    for (const IntCase& c : cases)
    {
        SCOPED_TRACE(c.value);
        // Set stores the value without parsing, so leading blanks and minus signs reach GetInt
        // intact.
        CommandLine::Set("n", c.value);
        // No row expects -1, so a GetInt that failed to write its result would be noticed.
        int out = -1;
        // The return value only says that the switch is present; text that is no number still
        // returns true and reads as 0.
        EXPECT_TRUE(CommandLine::GetInt("n", out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST_F(CommandLineTest, ParsedLogLevelReadsAsInteger)
{
    CommandLine::Parse("-loglevel 2 -console");
    int level = 0;
    EXPECT_TRUE(CommandLine::GetInt("loglevel", level));
    EXPECT_EQ(level, 2);
}

TEST_F(CommandLineTest, AbsentSwitchesReadAsZeroAndFalse)
{
    // Starting at 7 shows that a missing switch overwrites the output with zero, so a caller's
    // default does not survive the call.
    int i = 7;
    float f = 7.0f;
    EXPECT_FALSE(CommandLine::GetInt("missing", i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(CommandLine::GetFloat("missing", f));
    EXPECT_EQ(f, 0.0f);
    EXPECT_FALSE(CommandLine::HasArgument("missing"));
    EXPECT_EQ(CommandLine::GetString("missing"), nullptr);
}

TEST_F(CommandLineTest, GetFloatReadsWithAtof)
{
    CommandLine::Parse("-scale 1.5 -bad x -half .5e1");
    float f = 0.0f;
    EXPECT_TRUE(CommandLine::GetFloat("scale", f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    EXPECT_TRUE(CommandLine::GetFloat("bad", f));
    // f held 1.5 before this call, so the zero was really written.
    EXPECT_EQ(f, 0.0f);
    EXPECT_TRUE(CommandLine::GetFloat("half", f));
    EXPECT_FLOAT_EQ(f, 5.0f);
}

TEST_F(CommandLineTest, SetStoresAndReplaces)
{
    CommandLine::Set("connect_lobby", "123");
    EXPECT_STREQ(CommandLine::GetString("connect_lobby"), "123");
    CommandLine::Set("connect_lobby", "456");
    EXPECT_STREQ(CommandLine::GetString("connect_lobby"), "456");
    // A null value is stored as an empty string, which keeps a present switch distinct from a
    // missing one, whose GetString is null.
    CommandLine::Set("empty", nullptr);
    EXPECT_TRUE(CommandLine::HasArgument("empty"));
    EXPECT_STREQ(CommandLine::GetString("empty"), "");
}

class CommandLineLogTest : public CommandLineTest
{
protected:
    void SetUp() override
    {
        CommandLineTest::SetUp();
        ResetLogForTesting();
        // The sink captures this, so TearDown must put the previous one back before the fixture is
        // destroyed.
        m_previousSink = os::SetDebugSink([this](const char* text) { m_output += text; });
        OpenLogFile(m_dir.File("Log.txt").c_str(), kLogInfo, kLogAll);
        // Drops anything logged while the file was being opened, so m_output holds only what the
        // test itself causes.
        m_output.clear();
    }
    void TearDown() override
    {
        os::SetDebugSink(m_previousSink);
        ResetLogForTesting();
        CommandLineTest::TearDown();
    }

    // The logged lines without their time and level prefix.
    std::string LoggedText() const
    {
        std::string text;
        const std::string prefix = "-L1-Init: ";
        size_t at = 0;
        while (at < m_output.size())
        {
            size_t end = m_output.find('\n', at);
            if (end == std::string::npos)
            {
                end = m_output.size();
            }
            std::string line = m_output.substr(at, end - at);
            size_t p = line.find(prefix);
            // A line without the prefix is kept whole, so unexpected output makes the comparison
            // fail instead of vanishing.
            text += (p == std::string::npos ? line : line.substr(p + prefix.size())) + "\n";
            at = end + 1;
        }
        return text;
    }

    fjtest::TempDir m_dir;
    std::string m_output;
    os::DebugSink m_previousSink;
};

struct ParseCase
{
    const char* what;
    const char* text;
    // The map sorts names bytewise, the same order in which Log lists them, so it can be walked to
    // build the expected text.
    std::map<std::string, std::string> expected;
};

// Every switch that a text yields, and nothing else: the logged table is
// compared whole.
TEST_F(CommandLineLogTest, ParseTable)
{
    // A name starts after a plus or minus and runs to the next blank or the end, so signs inside
    // it belong to it. The value then runs to the next sign, blanks included: "-name foo-bar"
    // gives name = foo, and the minus starts a switch called bar.
    const ParseCase cases[] = {
        {"value then switch keeps its blank",
         "-loglevel 2 -console",
         {{"loglevel", "2 "}, {"console", ""}}},
        {"name running to the end", "-no_xinput", {{"no_xinput", ""}}},
        {"plus starts a switch", "+console", {{"console", ""}}},
        {"mixed signs", "+a 1 -b 2", {{"a", "1 "}, {"b", "2"}}},
        {"second of two wins", "-lang de -lang fr", {{"lang", "fr"}}},
        {"negative number splits off", "-offset -5", {{"offset", ""}, {"5", ""}}},
        {"hyphenated value is cut", "-name foo-bar", {{"name", "foo"}, {"bar", ""}}},
        {"two words stored whole", "-title hello world", {{"title", "hello world"}}},
        {"trailing blanks kept", "-title hi  ", {{"title", "hi  "}}},
        {"text before first sign ignored", "game.exe junk -x 1", {{"x", "1"}}},
        {"double minus", "--verbose", {{"-verbose", ""}}},
        {"sign inside a name", "-a+b 3", {{"a+b", "3"}}},
        {"lone trailing minus", "-x 1 -", {{"x", "1 "}, {"", ""}}},
        {"blank right after the sign", "- v", {{"", "v"}}},
        {"name then blank at the end", "-x ", {{"x", ""}}},
        {"tab does not end a name", "-a\tb c", {{"a\tb", "c"}}},
        {"empty text", "", {}},
        {"no sign at all", "just words", {}},
        {"null text", nullptr, {}},
    };
    for (const ParseCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        CommandLine::Clear();
        m_output.clear();
        CommandLine::Parse(c.text);
        for (const auto& [name, value] : c.expected)
        {
            // This must stop the test on failure: GetString returns null for a missing switch, and
            // comparing null with a std::string is undefined.
            ASSERT_TRUE(CommandLine::HasArgument(name.c_str())) << "missing '" << name << "'";
            EXPECT_EQ(CommandLine::GetString(name.c_str()), value) << "switch '" << name << "'";
        }
        CommandLine::Log();
        std::string expected;
        // The heading is logged only when there is at least one entry.
        if (!c.expected.empty())
        {
            expected = "Command Line Arguments:\n";
        }
        for (const auto& [name, value] : c.expected)
        {
            expected += "\t" + name + " = " + value + "\n";
        }
        EXPECT_EQ(LoggedText(), expected);
    }
}

TEST_F(CommandLineLogTest, ListsEntriesInNameOrder)
{
    CommandLine::Parse("-loglevel 1 -console -Zeta z");
    CommandLine::Log();
    // Upper case sorts before lower case: names are compared as bytes.
    EXPECT_EQ(LoggedText(), "Command Line Arguments:\n\tZeta = z\n\tconsole = \n\tloglevel = 1 \n");
}

TEST_F(CommandLineLogTest, EmptyTableLogsNothing)
{
    CommandLine::Log();
    // Looks at the raw output, so even a lone heading would fail.
    EXPECT_TRUE(m_output.empty()) << m_output;
}

} // namespace
