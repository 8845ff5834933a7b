/*
 * Checks how a matchmaking filter appears in the log and what a default-constructed settings
 * object holds. The fixture points the log at a file in a temporary directory; a helper empties
 * that file, lets one filter write itself and returns what follows the log prefix. A table of
 * filters then runs through that helper.
 */
#include "net/ConnectionSettings.h"

#include <string>

#include <gtest/gtest.h>

#include "core/Log.h"
#include "support/TempDir.h"

namespace
{

class ConnectionSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The log is reached through free functions, so its state outlives the fixture; it is
        // reset here as well as in TearDown.
        ResetLogForTesting();
        m_path = m_dir.File("Log.txt");
        OpenLogFile(m_path.c_str(), kLogVerbose, kLogAll);
        formats::WriteFile(m_path, {});
    }
    void TearDown() override { ResetLogForTesting(); }

    // The text after the "hh:mm.ss-L2-Steam: " prefix of each line.
    std::string Logged(const MatchMakingVariable& filter)
    {
        // Emptying the file leaves only this filter's output, so a filter that logs nothing yields
        // an empty string, as both out-of-range comparisons expect.
        formats::WriteFile(m_path, {});
        filter.WriteToLog();
        auto bytes = formats::ReadFile(m_path);
        std::string text(bytes.begin(), bytes.end());
        const size_t prefix = text.find("Steam: ");
        return prefix == std::string::npos ? text : text.substr(prefix + 7);
    }

    fjtest::TempDir m_dir;
    std::string m_path;
};

TEST_F(ConnectionSettingsTest, FilterLogLines)
{
    using M = MatchMakingVariable;
    // Non-empty text wins over the number in the ordinary comparisons. kNearestTo prints the
    // number even when text is set, and kFreeSlotsAtLeast also prints NrSlots in place of the
    // filter's own name.
    const struct
    {
        MatchMakingVariable filter;
        const char* line;
    } cases[] = {
        {{"level", "", M::kEqual, 3}, "MatchMakingVariable level == 3\n"},
        {{"level", "abc", M::kEqual, 3}, "MatchMakingVariable level == abc\n"},
        {{"mode", "", M::kAtMost, -4}, "MatchMakingVariable mode <= -4\n"},
        {{"mode", "x", M::kLess, 0}, "MatchMakingVariable mode < x\n"},
        {{"mode", "", M::kGreater, 1}, "MatchMakingVariable mode > 1\n"},
        {{"mode", "", M::kAtLeast, 1}, "MatchMakingVariable mode >= 1\n"},
        {{"mode", "y", M::kNotEqual, 1}, "MatchMakingVariable mode != y\n"},
        {{"level", "text", M::kNearestTo, 9}, "MatchMakingVariable level near 9\n"},
        {{"anything", "t", M::kFreeSlotsAtLeast, 2}, "MatchMakingVariable NrSlots >= 2\n"},
        {{"level", "", static_cast<M::Comparison>(8), 2}, ""},
        {{"level", "", static_cast<M::Comparison>(-1), 2}, ""},
        // Outside text is an argument, never the format.
        {{"%s%n", "", M::kEqual, 1}, "MatchMakingVariable %s%n == 1\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Logged(c.filter), c.line);
    }
}

TEST_F(ConnectionSettingsTest, DefaultsLeaveTheModeUnset)
{
    const ConnectionSettings settings;
    EXPECT_EQ(settings.connectionMode, ConnectionSettings::kModeUnset);
    EXPECT_FALSE(settings.lobbyId.IsValid());
    EXPECT_TRUE(settings.filters.empty());
}

} // namespace
