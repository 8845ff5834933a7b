// The yeti of the sample data on three machines through the hub: the host
// puts it in with a boss trigger, every machine sees it break out, and
// scripted hits on the host's yeti (its hands while they are out, its head
// while it is open) take it through its three phases; every machine sees
// the same phases and hand breaks, and at the end the yeti gone and the
// same warriors standing.
#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/enemies/YetiBossExtension.h"
#include "sample/OnlineMachines.h"
#include "tools/data/VoyageData.h"

namespace
{

using namespace sampletest;

YetiBossExtension* YetiOf(Entity* entity)
{
    return entity != nullptr
               ? dynamic_cast<YetiBossExtension*>(entity->GetExtension(YetiBossExtension::kType))
               : nullptr;
}

TEST_F(SampleOnlineTest, EveryMachineSeesTheYetiBreakOutAndFallThroughItsPhases)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {{14.0f, 0.0f, 0.0f}, {15.0f, 2.0f, 0.0f}, {13.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at)) << "a machine never saw every warrior";
    const uint16_t yetiId = Spawn(0, sample::kYetiPath, Vector3(20.0f, 8.0f, 0.0f));
    ASSERT_NE(yetiId, 0);
    ASSERT_TRUE(SeenEverywhere(yetiId)) << "a machine never saw the yeti";
    ASSERT_NE(Spawn(0, sample::BossTriggerPath(), Vector3(20.0f, 2.0f, 0.0f)), 0);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const YetiBossExtension* yeti = YetiOf(On(m, yetiId));
                if (yeti == nullptr || !yeti->IsReportingHealth())
                {
                    return false;
                }
            }
            return true;
        },
        20 * kStepsPerSecond))
        << "a machine never saw the yeti break out";

    // Scripted hits on the host's yeti: a hand that is out every half
    // second, the open head every quarter; the grunts it calls are struck
    // down a second after they come.
    std::set<int32_t> phases[kMachines];
    int32_t breaks[kMachines] = {};
    std::map<uint16_t, int32_t> minionAges;
    int32_t steps = 0;
    for (int32_t i = 0; i < 300 * kStepsPerSecond && On(0, yetiId) != nullptr; ++i)
    {
        Entity* host = On(0, yetiId);
        YetiBossExtension* yeti = YetiOf(host);
        ++steps;
        if (!host->IsDead() && yeti->IsReportingHealth())
        {
            if (yeti->IsHeadOpen() && steps % 15 == 0)
            {
                HitBody(*host, 3, 1.0f, kDamageEdge);
            }
            for (int32_t hand = 0; hand < 2; ++hand)
            {
                if (yeti->GetHand(hand).IsBusy() && yeti->GetHitsLeft(hand) > 0 && steps % 30 == 0)
                {
                    HitBody(*host, hand + 1, 1.0f, kDamageEdge);
                }
            }
        }
        for (uint16_t id : yeti->GetMinions())
        {
            Entity* minion = On(0, id);
            if (minion != nullptr && !minion->IsDead() && ++minionAges[id] > kStepsPerSecond)
            {
                HitBody(*minion, 1, 100.0f, kDamageEdge);
            }
        }
        Frame();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const YetiBossExtension* seen = YetiOf(On(m, yetiId)))
            {
                phases[m].insert(seen->GetPhase());
                breaks[m] = std::max(breaks[m], seen->GetHandBreaks());
            }
        }
    }
    EXPECT_EQ(On(0, yetiId), nullptr);
    Frame(kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(phases[m], (std::set<int32_t>{0, 1, 2}));
        EXPECT_EQ(breaks[m], breaks[0]);
        EXPECT_GT(breaks[m], 0);
        EXPECT_EQ(On(m, yetiId), nullptr);
        // Its blows may have felled a warrior: every machine agrees on who
        // still stands.
        for (uint16_t id : warriors)
        {
            EXPECT_EQ(On(m, id) != nullptr, On(0, id) != nullptr) << "warrior " << id;
        }
    }
}

} // namespace
