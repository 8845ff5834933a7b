/*
 * Exercises the hub as a caller sees it: starting and stopping it, the user served from its
 * settings, statistics and achievements, and users added beside the local one. Settings are handed
 * over at the start, so a test changes them in the fixture first and then starts the hub. Records
 * reach the recorder only when callbacks are run, hence the pattern of asking, pumping and
 * comparing the logged lines. Statistics live in a text file below a temporary directory, which
 * lets a test write that file beforehand or start a second hub on it.
 */
#include "platform/online/Hub.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/online/CallbackPump.h"
#include "platform/online/Callbacks.h"
#include "platform/online/User.h"
#include "support/TempDir.h"

namespace
{
using online::Hub;

// Global because the warning hook is a plain function pointer with no room for context. The
// fixture's constructor empties it, so one test's warnings don't count in the next.
std::vector<std::string> g_warnings;

void RecordWarning(int32_t /*severity*/, const char* text)
{
    g_warnings.push_back(text);
}

// Collects everything the hub reports through the pump.
class Recorder
{
public:
    Recorder()
        : received(this, &Recorder::OnReceived), stored(this, &Recorder::OnStored),
          achievement(this, &Recorder::OnAchievement), shutdown(this, &Recorder::OnShutdown)
    {
    }
    void OnReceived(const online::StatsReceived& record)
    {
        // Logs the numeric result, so the tests below see 1 for kResultOk and 2 for kResultFail.
        log.push_back("received " + std::to_string(record.result));
    }
    void OnStored(const online::StatsStored& record)
    {
        log.push_back("stored " + std::to_string(record.result));
    }
    void OnAchievement(const online::AchievementStored& record)
    {
        log.push_back(std::string("achievement ") + record.name);
    }
    void OnShutdown(const online::ShutdownRequested&) { log.push_back("shutdown"); }

    online::CallbackRegistration<online::StatsReceived, Recorder> received;
    online::CallbackRegistration<online::StatsStored, Recorder> stored;
    online::CallbackRegistration<online::AchievementStored, Recorder> achievement;
    online::CallbackRegistration<online::ShutdownRequested, Recorder> shutdown;
    std::vector<std::string> log;
};

class HubTest : public testing::Test
{
protected:
    // Fills in the settings without starting the hub, which leaves each test free to change them
    // first.
    HubTest()
    {
        m_settings.userId = 76543;
        m_settings.personaName = "Sigrid";
        m_settings.preferenceDirectory = m_dir.Path();
        g_warnings.clear();
    }
    // The body runs before the members are destroyed, so the hub stops while the recorder and the
    // directory still exist.
    ~HubTest() override { Hub::Stop(); }

    // May be called again after Hub::Stop; the unchanged settings then lead the new hub to the
    // same directory.
    Hub& Start()
    {
        EXPECT_TRUE(Hub::Start(m_settings));
        return *Hub::Get();
    }
    std::vector<std::string> Pump()
    {
        Hub::RunCallbacks();
        std::vector<std::string> log;
        // Swapping leaves the recorder's log empty, so each pump returns just the records that
        // came since the previous one.
        log.swap(m_recorder.log);
        return log;
    }

    fjtest::TempDir m_dir;
    online::Settings m_settings;
    Recorder m_recorder;
};

TEST_F(HubTest, StartReportsAClientThatIsNotRunning)
{
    m_settings.clientRunning = false;
    EXPECT_FALSE(Hub::Start(m_settings));
    EXPECT_EQ(Hub::Get(), nullptr);
}

TEST_F(HubTest, ServesTheUserFromItsSettings)
{
    Hub& hub = Start();
    EXPECT_TRUE(hub.IsLoggedOn());
    EXPECT_EQ(hub.GetUserId(), 76543u);
    EXPECT_EQ(hub.GetPersonaName(), "Sigrid");
    EXPECT_EQ(hub.GetPersonaName(76543), "Sigrid");
    // An id that belongs to no user gives an empty name.
    EXPECT_EQ(hub.GetPersonaName(1), "");
    EXPECT_TRUE(hub.HasPipe());
    // The game id is expected to be the low 24 bits of the app id.
    EXPECT_EQ(hub.GetGameId(), online::Settings::kDefaultAppId & 0xFFFFFFu);
    hub.RequestShutdown();
    EXPECT_EQ(Pump(), std::vector<std::string>{"shutdown"});
    // Neither dump call has an expectation; the test only needs them to return.
    Hub::SetMiniDumpComment("Fjellbrand Build 1");
    Hub::WriteMiniDump(0xC0000005u, nullptr, 0);
}

TEST_F(HubTest, StatisticsWaitForTheirRequestsAnswer)
{
    online::StatsService& stats = Start().GetStats();
    int32_t value = -1;
    // Until the request is answered, reads and writes are both refused.
    EXPECT_FALSE(stats.GetStat("kills", value));
    EXPECT_FALSE(stats.SetStat("kills", 3));
    ASSERT_TRUE(stats.RequestCurrentStats());
    EXPECT_EQ(Pump(), std::vector<std::string>{"received 1"});
    EXPECT_TRUE(stats.GetStat("kills", value));
    // A statistic that was not stored before reads as 0; the starting value of -1 shows that the
    // call wrote it.
    EXPECT_EQ(value, 0);
    // Spaces separate the fields of a line in the statistics file, and a name containing one is
    // refused.
    EXPECT_FALSE(stats.SetStat("bad name", 1));
    EXPECT_FALSE(stats.SetStat(nullptr, 1));
}

TEST_F(HubTest, StoredStatisticsSurviveARestart)
{
    {
        // The block ends this reference's scope before the hub it came from is stopped.
        online::StatsService& stats = Start().GetStats();
        stats.RequestCurrentStats();
        Pump();
        EXPECT_TRUE(stats.SetStat("ach_beefy", 12));
        EXPECT_TRUE(stats.SetAchievement("ACH_FIRST"));
        EXPECT_TRUE(stats.SetAchievement("ACH_FIRST")); // already set: no second record
        EXPECT_TRUE(stats.StoreStats());
        // The achievement is reported with the store, after its result, and not when it is set.
        EXPECT_EQ(Pump(), (std::vector<std::string>{"stored 1", "achievement ACH_FIRST"}));
        // Storing again reports no achievement, since ACH_FIRST has already been announced.
        EXPECT_TRUE(stats.StoreStats());
        EXPECT_EQ(Pump(), std::vector<std::string>{"stored 1"});
    }
    EXPECT_TRUE(formats::FileExists(m_dir.File("online/76543/stats.txt")));
    Hub::Stop();

    online::StatsService& stats = Start().GetStats();
    // A new hub has no statistics at hand until they are requested and the answer is pumped, even
    // with the file in place.
    stats.RequestCurrentStats();
    Pump();
    int32_t value = 0;
    bool achieved = false;
    EXPECT_TRUE(stats.GetStat("ach_beefy", value));
    EXPECT_EQ(value, 12);
    EXPECT_TRUE(stats.GetAchievement("ACH_FIRST", achieved));
    EXPECT_TRUE(achieved);
    // An achievement without an entry is no error: the call succeeds and turns the flag from true
    // back to false.
    EXPECT_TRUE(stats.GetAchievement("ACH_OTHER", achieved));
    EXPECT_FALSE(achieved);
}

TEST_F(HubTest, ScriptedFailures)
{
    Hub& hub = Start();
    online::StatsService& stats = hub.GetStats();
    // This switch makes the call itself fail, so no record follows. A failing statsReceivedResult,
    // used next, lets the call succeed and puts the failure into the record.
    hub.GetScript().statsRequestGoesOut = false;
    EXPECT_FALSE(stats.RequestCurrentStats());
    EXPECT_TRUE(Pump().empty());

    hub.GetScript().statsRequestGoesOut = true;
    hub.GetScript().statsReceivedResult = online::kResultFail;
    EXPECT_TRUE(stats.RequestCurrentStats());
    EXPECT_EQ(Pump(), std::vector<std::string>{"received 2"});
    EXPECT_FALSE(stats.HasStats());
    EXPECT_FALSE(stats.StoreStats()); // nothing to store yet

    hub.GetScript().statsReceivedResult = online::kResultOk;
    stats.RequestCurrentStats();
    Pump();
    stats.SetAchievement("ACH_X");
    hub.GetScript().storeGoesOut = false;
    // A store that fails, here at the call and below in its answer, keeps ACH_X waiting; the first
    // one that succeeds announces it.
    EXPECT_FALSE(stats.StoreStats());
    hub.GetScript().storeGoesOut = true;
    hub.GetScript().storeResult = online::kResultFail;
    EXPECT_TRUE(stats.StoreStats());
    EXPECT_EQ(Pump(), std::vector<std::string>{"stored 2"});
    EXPECT_FALSE(formats::FileExists(m_dir.File("online/76543/stats.txt")));
    hub.GetScript().storeResult = online::kResultOk;
    EXPECT_TRUE(stats.StoreStats());
    EXPECT_EQ(Pump(), (std::vector<std::string>{"stored 1", "achievement ACH_X"}));
}

TEST_F(HubTest, NoLogonMeansNoStatistics)
{
    m_settings.loggedOn = false;
    Hub& hub = Start();
    EXPECT_FALSE(hub.IsLoggedOn());
    EXPECT_EQ(hub.GetUserId(), 76543u);
    EXPECT_FALSE(hub.GetStats().RequestCurrentStats());
}

TEST_F(HubTest, DamagedStatisticsLinesAreSkippedWithAWarning)
{
    // Only the first and last lines are good. The others have a slash in the name, a number beyond
    // 32 bits, a flag other than 0 or 1, an extra field and an unknown word.
    formats::WriteTextFile(m_dir.File("online/76543/stats.txt"), "stat good 5\n"
                                                                 "stat bad/name 1\n"
                                                                 "stat toolarge 99999999999\n"
                                                                 "achievement ACH_A 2\n"
                                                                 "achievement ACH_B 1 extra\n"
                                                                 "nonsense\n"
                                                                 "achievement ACH_C 1\n");
    Hub& hub = Start();
    // Set before the request, so that the warning about the damaged lines finds the hook in place.
    hub.SetWarningHook(&RecordWarning);
    online::StatsService& stats = hub.GetStats();
    stats.RequestCurrentStats();
    EXPECT_EQ(Pump(), std::vector<std::string>{"received 1"});
    // One warning stands for all five skipped lines.
    EXPECT_EQ(g_warnings.size(), 1u);
    int32_t value = 0;
    bool achieved = false;
    EXPECT_TRUE(stats.GetStat("good", value));
    EXPECT_EQ(value, 5);
    EXPECT_TRUE(stats.GetAchievement("ACH_C", achieved));
    EXPECT_TRUE(achieved);
    EXPECT_TRUE(stats.GetAchievement("ACH_B", achieved));
    // The extra field voids the whole line, although the name and flag before it are well formed.
    EXPECT_FALSE(achieved);
}

TEST_F(HubTest, WithoutAPreferenceDirectoryStatisticsStayInMemory)
{
    m_settings.preferenceDirectory.clear();
    online::StatsService& stats = Start().GetStats();
    EXPECT_EQ(stats.GetStatsPath(), "");
    stats.RequestCurrentStats();
    Pump();
    stats.SetStat("s", 1);
    EXPECT_TRUE(stats.StoreStats());
    // The store still succeeds and is answered, with no path to write to.
    EXPECT_EQ(Pump(), std::vector<std::string>{"stored 1"});
}

TEST_F(HubTest, ServesUsersBesideTheLocalOne)
{
    Hub& hub = Start();
    EXPECT_EQ(hub.GetLocalUser().GetId(), 76543u);
    // Id 0 and an id already in use are both refused with null.
    EXPECT_EQ(hub.AddUser(0, "Zero"), nullptr);
    EXPECT_EQ(hub.AddUser(76543, "Twin"), nullptr);
    online::User* added = hub.AddUser(4242, "Ragn\nhild", false);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(hub.GetUser(4242), added);
    EXPECT_FALSE(added->IsLoggedOn());
    // The line break in the given name is dropped.
    EXPECT_EQ(hub.GetPersonaName(4242), "Ragnhild");
    EXPECT_FALSE(hub.RemoveUser(76543)); // the local user stays
    EXPECT_TRUE(hub.RemoveUser(4242));
    EXPECT_FALSE(hub.RemoveUser(4242));
    EXPECT_EQ(hub.GetUser(4242), nullptr);
    EXPECT_EQ(hub.GetPersonaName(4242), "");
}

} // namespace
