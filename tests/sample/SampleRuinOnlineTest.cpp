// The sentinel of the sample data on three machines through the hub: the
// host puts it in with a boss trigger, every machine sees it wake, and
// scripted hits on the host's sentinel take it through its four phases;
// every machine sees the same phases, the crystals it drops from its
// second phase on, and at the end the sentinel gone and every warrior
// still there.
#include <algorithm>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/enemies/SentinelBossExtension.h"
#include "sample/OnlineMachines.h"
#include "tools/data/VoyageData.h"

namespace
{

using namespace sampletest;

SentinelBossExtension* SentinelOf(Entity* entity)
{
    return entity != nullptr ? dynamic_cast<SentinelBossExtension*>(
                                   entity->GetExtension(SentinelBossExtension::kType))
                             : nullptr;
}

TEST_F(SampleOnlineTest, EveryMachineSeesTheSentinelWakeAndFallThroughItsPhases)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    // Each machine's warrior, away from where the sentinel stands but near
    // enough that the host's view (which the host sends by) reaches it.
    const Vector3 at[kMachines] = {{13.0f, 0.0f, 0.0f}, {14.0f, 2.0f, 0.0f}, {12.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at)) << "a machine never saw every warrior";
    const uint16_t sentinelId = Spawn(0, sample::kSentinelPath, Vector3(30.0f, 3.0f, 0.0f));
    ASSERT_NE(sentinelId, 0);
    ASSERT_TRUE(SeenEverywhere(sentinelId)) << "a machine never saw the sentinel";
    ASSERT_NE(Spawn(0, sample::BossTriggerPath(), Vector3(26.0f, 2.0f, 0.0f)), 0);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const SentinelBossExtension* sentinel = SentinelOf(On(m, sentinelId));
                if (sentinel == nullptr || !sentinel->IsReportingHealth())
                {
                    return false;
                }
            }
            return true;
        },
        15 * kStepsPerSecond))
        << "a machine never saw the sentinel wake";

    // Scripted hits on the host's sentinel: a foot every half second, from
    // its second phase on the lowered body every tenth.
    std::set<int32_t> phases[kMachines];
    bool crystal[kMachines] = {};
    float lowest[kMachines] = {100.0f, 100.0f, 100.0f};
    int32_t steps = 0;
    for (int32_t i = 0; i < 300 * kStepsPerSecond && On(0, sentinelId) != nullptr; ++i)
    {
        Entity* host = On(0, sentinelId);
        const SentinelBossExtension* sentinel = SentinelOf(host);
        if (!host->IsDead() && sentinel->IsActive())
        {
            ++steps;
            if (sentinel->GetState() == SentinelBossExtension::Lowered &&
                sentinel->GetPhase() >= 1 && steps % 6 == 0)
            {
                HitBody(*host, 1, 0.5f, kDamageEdge);
            }
            else if (steps % 30 == 0)
            {
                HitBody(*host, 2, 1.0f, kDamageEdge);
            }
        }
        Frame();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const SentinelBossExtension* seen = SentinelOf(On(m, sentinelId)))
            {
                phases[m].insert(seen->GetPhase());
            }
            crystal[m] = crystal[m] || CountOf(m, sample::kCrystalDropPath) > 0;
            lowest[m] = std::min(lowest[m], machines[m].listener.bossHealth);
        }
    }
    // Gone on the host; the others follow within a second.
    EXPECT_EQ(On(0, sentinelId), nullptr);
    Frame(kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(phases[m], (std::set<int32_t>{0, 1, 2, 3}));
        EXPECT_TRUE(crystal[m]) << "no crystal fell here";
        EXPECT_LE(lowest[m], 25.0f);
        EXPECT_EQ(On(m, sentinelId), nullptr);
        for (uint16_t id : warriors)
        {
            EXPECT_NE(On(m, id), nullptr) << "warrior " << id;
        }
    }
}

} // namespace
