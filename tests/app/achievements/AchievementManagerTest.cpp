/*
 * Checks achievement progress in two layers: the local bookkeeping of the base manager, and the
 * manager that passes progress on to the platform's statistics. The platform tests run against a
 * hub whose script can make requests fail or not go out. An update sends a request, the callback
 * pump delivers the answer, progress set before that answer is then applied, and a later update
 * sends the store. Local percentages do not depend on any of this and work without a hub.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/achievements/AchievementManagerSteam.h"
#include "platform/online/CallbackPump.h"
#include "platform/online/Hub.h"
#include "support/TempDir.h"

namespace
{

// Records what the base class passes on.
class RecordingManager : public AchievementManager
{
public:
    // Flattens one report into a string such as "0:5:ACH_FIVE:stat_five:8/10", so a test can
    // compare the whole sequence at once. A null statName becomes "-", because a std::string must
    // not be built from a null pointer.
    void ReportProgress(int32_t inputId, int32_t achievementId, const char* platformName,
                        const char* statName, int32_t value, int32_t target) override
    {
        reports.push_back(std::to_string(inputId) + ":" + std::to_string(achievementId) + ":" +
                          platformName + ":" + (statName ? statName : "-") + ":" +
                          std::to_string(value) + "/" + std::to_string(target));
    }
    std::vector<std::string> reports;
};

TEST(AchievementManagerTest, PercentOfTarget)
{
    AchievementManager manager;
    manager.Register(1, "ACH_ONE", nullptr, 4, 10, 11, 12, 100, 101);
    manager.Register(2, "ACH_ZERO", nullptr, 0, 0, 0, 0, 0, 0);
    struct Case
    {
        int32_t id;
        int32_t progress;
        float percent;
    };
    // Percentages stay within 0 to 100: 9 of 4 would be 225 but gives 100, and -3 gives 0. A
    // target of zero cannot be divided by, so progress 0 already counts as complete there, while
    // -1 still gives 0.
    const Case cases[] = {{1, 1, 25.0f}, {1, 4, 100.0f}, {1, 9, 100.0f},
                          {1, -3, 0.0f}, {2, 0, 100.0f}, {2, -1, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.progress);
        manager.SetProgress(0, c.id, c.progress, false);
        EXPECT_FLOAT_EQ(manager.GetPercent(0, c.id), c.percent);
    }
    EXPECT_EQ(manager.GetPercent(1, 1), 0.0f); // no progress for that player
    // An id that was never registered gives 0 rather than an error.
    EXPECT_EQ(manager.GetPercent(0, 99), 0.0f);
}

TEST(AchievementManagerTest, ProgressIsPerPlayerAndReportedOnlyWhenAsked)
{
    RecordingManager manager;
    manager.Register(5, "ACH_FIVE", "stat_five", 10, 1, 2, 3, 4, 5);
    // A second registration of the same id is ignored. Had it won, the target would be 1 and the
    // reports below would name ACH_DUPLICATE.
    manager.Register(5, "ACH_DUPLICATE", nullptr, 1, 0, 0, 0, 0, 0);
    manager.SetProgress(0, 5, 8, true);
    // Without the report flag the value is still kept: no report appears for player 1, yet 6 of 10
    // reads as 60 percent below.
    manager.SetProgress(1, 5, 6, false);
    manager.SetProgress(0, 5, 2, true); // lower values replace higher ones
    manager.SetProgress(0, 99, 1, true);
    EXPECT_EQ(manager.reports, (std::vector<std::string>{"0:5:ACH_FIVE:stat_five:8/10",
                                                         "0:5:ACH_FIVE:stat_five:2/10"}));
    EXPECT_FLOAT_EQ(manager.GetPercent(0, 5), 20.0f);
    manager.RemoveUser(0);
    EXPECT_EQ(manager.GetPercent(0, 5), 0.0f);
    EXPECT_FLOAT_EQ(manager.GetPercent(1, 5), 60.0f);
}

TEST(AchievementManagerTest, InfoByIndex)
{
    AchievementManager manager;
    manager.Register(7, "ACH", nullptr, 1, 10, 11, 12, 100, 101);
    EXPECT_EQ(manager.GetCount(), 1);
    int32_t id = -1, title = -1, locked = -1, unlocked = -1;
    uint32_t socket = 0, icon = 0;
    manager.GetInfo(0, id, title, locked, unlocked, socket, icon);
    EXPECT_EQ(std::vector<int32_t>({id, title, locked, unlocked}),
              std::vector<int32_t>({7, 10, 11, 12}));
    EXPECT_EQ(socket, 100u);
    EXPECT_EQ(icon, 101u);
    // Resetting id shows that an index past the end or below zero leaves the outputs untouched.
    id = -1;
    manager.GetInfo(1, id, title, locked, unlocked, socket, icon);
    manager.GetInfo(-1, id, title, locked, unlocked, socket, icon);
    EXPECT_EQ(id, -1);
}

// Counts the statistics answers the hub sends.
class AnswerCounter
{
public:
    AnswerCounter()
        : received(this, &AnswerCounter::OnReceived), stored(this, &AnswerCounter::OnStored)
    {
    }
    void OnReceived(const online::StatsReceived&) { ++answers; }
    void OnStored(const online::StatsStored&) { ++stores; }
    online::CallbackRegistration<online::StatsReceived, AnswerCounter> received;
    online::CallbackRegistration<online::StatsStored, AnswerCounter> stored;
    int answers = 0;
    int stores = 0;
};

// Starts a hub on a temporary directory for each test and connects a manager to it. The manager
// takes the hub's pointer, so the hub has to be started first. ACH_BEEFY has a statistic and a
// target of 3; ACH_FIRST has no statistic and is complete at 1.
class AchievementManagerSteamTest : public testing::Test
{
protected:
    AchievementManagerSteamTest()
    {
        online::Settings settings;
        settings.userId = 9001;
        settings.preferenceDirectory = m_dir.Path();
        online::Hub::Start(settings);
        m_hub = online::Hub::Get();
        m_manager = std::make_unique<AchievementManagerSteam>(m_hub);
        m_manager->Register(1, "ACH_BEEFY", "ach_beefy", 3, 0, 0, 0, 0, 0);
        m_manager->Register(2, "ACH_FIRST", nullptr, 1, 0, 0, 0, 0, 0);
    }
    ~AchievementManagerSteamTest() override
    {
        // The manager holds a pointer to the hub, so it goes before the hub stops. The counter is
        // a member and is destroyed only after this body has run.
        m_manager.reset();
        online::Hub::Stop();
    }

    // One front-end update followed by the frame's callback pump.
    void Step()
    {
        // Updating before pumping lets a request be sent and answered within one step. Anything
        // the answer sets in motion, such as a store, waits for the update of the next step.
        m_manager->Update();
        online::Hub::RunCallbacks();
    }
    int32_t Stat(const char* name)
    {
        // Starts at -1 so that a failed lookup cannot pass for a real value of 0.
        int32_t value = -1;
        EXPECT_TRUE(m_hub->GetStats().GetStat(name, value));
        return value;
    }
    bool Achieved(const char* name)
    {
        bool achieved = false;
        EXPECT_TRUE(m_hub->GetStats().GetAchievement(name, achieved));
        return achieved;
    }

    fjtest::TempDir m_dir;
    online::Hub* m_hub = nullptr;
    AnswerCounter m_counter;
    std::unique_ptr<AchievementManagerSteam> m_manager;
};

TEST_F(AchievementManagerSteamTest, ProgressBeforeTheStatisticsArriveIsReportedWhenTheyDo)
{
    m_manager->SetProgress(0, 1, 2, true);
    m_manager->SetProgress(1, 1, 3, true); // another local player, same platform user
    // The reports are 2, 3 and 1, and the statistic must end at 3: the highest value counts, not
    // the last one.
    m_manager->SetProgress(0, 1, 1, true);
    m_manager->SetProgress(0, 2, 1, false); // restored progress is not reported
    EXPECT_FALSE(m_manager->IsReceived());
    Step();
    ASSERT_TRUE(m_manager->IsReceived());
    EXPECT_EQ(Stat("ach_beefy"), 3);
    EXPECT_TRUE(Achieved("ACH_BEEFY"));
    EXPECT_FALSE(Achieved("ACH_FIRST"));
    // The answer came from the pump, after this step's update had run, so the store is only
    // requested so far.
    EXPECT_TRUE(m_manager->IsStoreRequested());

    Step(); // the store goes out
    EXPECT_FALSE(m_manager->IsDirty());
    EXPECT_EQ(m_counter.stores, 1);

    // Stored on the platform: a fresh run sees it.
    m_manager.reset();
    // The manager was released first because it points into this hub. The fixture's destructor
    // later stops the second hub in its place.
    online::Hub::Stop();
    online::Settings settings;
    settings.userId = 9001;
    settings.preferenceDirectory = m_dir.Path();
    online::Hub::Start(settings);
    m_hub = online::Hub::Get();
    // This asks the hub directly, with no manager involved, so the values read below can only come
    // from what the first run stored.
    m_hub->GetStats().RequestCurrentStats();
    EXPECT_EQ(Stat("ach_beefy"), 3);
    EXPECT_TRUE(Achieved("ACH_BEEFY"));
}

TEST_F(AchievementManagerSteamTest, StatisticsOnlyGrowAndAchievementsAreSetOnce)
{
    Step();
    // The statistic is put above the coming progress. Reporting 5 must not lower it from 10, but 5
    // still passes the target of 3 and unlocks the achievement.
    m_hub->GetStats().SetStat("ach_beefy", 10);
    m_manager->SetProgress(0, 1, 5, true);
    EXPECT_EQ(Stat("ach_beefy"), 10);
    EXPECT_TRUE(Achieved("ACH_BEEFY"));
    EXPECT_TRUE(m_manager->IsStoreRequested());
    Step();
    EXPECT_FALSE(m_manager->IsStoreRequested());
    // Repeating the same progress changes neither the statistic nor the achievement, so no new
    // store may be requested.
    m_manager->SetProgress(0, 1, 5, true);
    EXPECT_FALSE(m_manager->IsStoreRequested());
    EXPECT_FALSE(m_manager->IsDirty());
    // Asked to store with nothing changed: the request just lapses.
    m_manager->StoreStats();
    Step();
    EXPECT_FALSE(m_manager->IsStoreRequested());
    EXPECT_EQ(m_counter.stores, 1);
}

TEST_F(AchievementManagerSteamTest, AFailedStatisticsRequestIsRetriedABoundedNumberOfTimes)
{
    m_hub->GetScript().statsReceivedResult = online::kResultFail;
    // The number of steps has to exceed the retry limit, or the count would only show how long the
    // loop ran. The expected total is the first request plus the retries.
    for (int update = 0; update < 20; ++update)
    {
        Step();
    }
    EXPECT_EQ(m_counter.answers, 1 + AchievementManagerSteam::kMaxStatsRetries);
    EXPECT_FALSE(m_manager->IsReceived());
}

TEST_F(AchievementManagerSteamTest, ARetriedRequestCanSucceed)
{
    m_hub->GetScript().statsReceivedResult = online::kResultFail;
    // Set before the failing answer, this progress has to survive the failure and be applied once
    // a retry succeeds.
    m_manager->SetProgress(0, 2, 1, true);
    Step();
    EXPECT_FALSE(m_manager->IsReceived());
    m_hub->GetScript().statsReceivedResult = online::kResultOk;
    Step();
    EXPECT_TRUE(m_manager->IsReceived());
    EXPECT_TRUE(Achieved("ACH_FIRST"));
}

TEST_F(AchievementManagerSteamTest, RequestsAndStoresThatDoNotGoOutAreTriedAgain)
{
    m_hub->GetScript().statsRequestGoesOut = false;
    Step();
    Step();
    // A request that did not go out is not marked as requested, which is what lets the next update
    // try again.
    EXPECT_FALSE(m_manager->IsRequested());
    m_hub->GetScript().statsRequestGoesOut = true;
    Step();
    EXPECT_TRUE(m_manager->IsReceived());

    m_hub->GetScript().storeGoesOut = false;
    m_manager->SetProgress(0, 2, 1, true);
    Step();
    Step();
    // Both flags stay set while the store cannot go out, so the change is not lost and leaves with
    // a later update.
    EXPECT_TRUE(m_manager->IsStoreRequested());
    EXPECT_TRUE(m_manager->IsDirty());
    m_hub->GetScript().storeGoesOut = true;
    Step();
    EXPECT_FALSE(m_manager->IsDirty());
    EXPECT_EQ(m_counter.stores, 1);
}

TEST_F(AchievementManagerSteamTest, CallbacksOfAnotherGameAreIgnored)
{
    // The result and the user id are the ones a real answer would carry, so only the game id can
    // cause the rejection.
    online::CallbackPump::Instance().Post(
        online::StatsReceived{m_hub->GetGameId() + 1, online::kResultOk, 9001});
    online::Hub::RunCallbacks();
    EXPECT_FALSE(m_manager->IsReceived());
    // A store whose values partly failed to validate counts as fresh values.
    online::CallbackPump::Instance().Post(
        online::StatsStored{m_hub->GetGameId(), online::kResultInvalidParam});
    online::Hub::RunCallbacks();
    // No update has run in this test, so no request was sent and the received state can only come
    // from the posted store answer.
    EXPECT_TRUE(m_manager->IsReceived());
}

TEST(AchievementManagerSteamNoHubTest, WithoutThePlatformProgressStaysLocal)
{
    // With a null hub the first update still marks the request as made, but no answer ever
    // arrives. Setting progress and storing must cope with that, and the percentage comes from
    // local data alone.
    AchievementManagerSteam manager(nullptr);
    manager.Register(1, "ACH", nullptr, 1, 0, 0, 0, 0, 0);
    manager.Update();
    EXPECT_TRUE(manager.IsRequested());
    EXPECT_FALSE(manager.IsReceived());
    manager.SetProgress(0, 1, 1, true);
    manager.StoreStats();
    manager.Update();
    EXPECT_EQ(manager.GetPercent(0, 1), 100.0f);
}

} // namespace
