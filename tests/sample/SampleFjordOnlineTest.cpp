// The yeti of the sample data on three machines through the hub: the host
// puts it in with a boss trigger, every machine sees it break out, and
// scripted hits on the host's yeti (its hands while they are out, its head
// while it is open) take it through its three phases; every machine sees
// the same phases and hand breaks, and at the end the yeti gone and the
// same warriors standing. The fjord's fish, spear and ram on three machines:
// each machine sees who rides, who holds and where each went.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/MountableObjectExtension.h"
#include "game/enemies/YetiBossExtension.h"
#include "sample/OnlineMachines.h"
#include "tools/data/VoyageData.h"

namespace
{

using namespace sampletest;

constexpr int32_t kFjordButtonGrab = 14; // the right trigger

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
        // Ten seconds in, the host's warrior falls, and goes down on every
        // machine.
        if (i == 10 * kStepsPerSecond)
        {
            FellOwnWarrior(0);
        }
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

// The host lays the fish, the ram and the spear down, each at a warrior's
// feet. The first client's warrior climbs on the ram, rides it and gets off;
// the second client's takes up the spear and throws it; the host's takes up
// the fish. Every machine, the clients seeing each other's deeds too, sees
// the same rider and holders and each thing where its owner has it, and
// still does long past the links' time-outs.
TEST_F(SampleOnlineTest, TheFjordsFishSpearAndRamAreSharedByEveryMachine)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SpawnWarriors(
        {Vector3(14.0f, 0.0f, 0.0f), Vector3(18.0f, 2.0f, 0.0f), Vector3(22.0f, 4.0f, 0.0f)}));
    Frame(kStepsPerSecond);
    const uint16_t fish = Spawn(0, sample::kFishPath, Vector3(14.6f, 0.0f, 0.3f));
    const uint16_t ram = Spawn(0, sample::kRamPath, Vector3(18.8f, 2.0f, 0.0f));
    const uint16_t spear = Spawn(0, sample::kSpearPath, Vector3(22.6f, 4.0f, 0.3f));
    for (const uint16_t id : {fish, ram, spear})
    {
        ASSERT_NE(id, 0);
        ASSERT_TRUE(SeenEverywhere(id)) << "a machine never saw entity " << id;
    }
    Frame(kStepsPerSecond / 2);
    const auto mountOn = [&](int32_t m)
    {
        Entity* entity = On(m, ram);
        return entity != nullptr ? dynamic_cast<MountableObjectExtension*>(
                                       entity->GetExtension(MountableObjectExtension::kType))
                                 : nullptr;
    };
    const auto holderOn = [&](int32_t m, uint16_t id) -> int32_t
    {
        Entity* entity = On(m, id);
        auto* grab = entity != nullptr ? dynamic_cast<GrabObjectExtension*>(
                                             entity->GetExtension(ExtensionType::GrabObject))
                                       : nullptr;
        return grab != nullptr ? grab->GetHolderId() : -1;
    };
    const auto everywhere = [&](const std::function<bool(int32_t)>& seen)
    {
        return FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    if (!seen(m))
                    {
                        return false;
                    }
                }
                return true;
            },
            3 * kStepsPerSecond);
    };
    const auto sameX = [&](uint16_t id, int32_t owner, const char* what)
    {
        ASSERT_NE(On(owner, id), nullptr) << what;
        const float x = On(owner, id)->GetPosition().x;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            ASSERT_NE(On(m, id), nullptr) << what << " on machine " << m;
            EXPECT_NEAR(On(m, id)->GetPosition().x, x, 0.5f) << what << " on machine " << m;
        }
    };

    // The ram, ridden by the first client's warrior.
    const float ramFrom = On(0, ram)->GetPosition().x;
    Use(1);
    ASSERT_TRUE(
        everywhere([&](int32_t m)
                   { return mountOn(m) != nullptr && mountOn(m)->GetRiderId() == warriors[1]; }))
        << "a machine never saw the warrior on the ram (its own machine sees rider "
        << (mountOn(1) != nullptr ? mountOn(1)->GetRiderId() : -1) << ", the host "
        << (mountOn(0) != nullptr ? mountOn(0)->GetRiderId() : -1) << ")";
    On(1, warriors[1])->GetInput().SetStick(Vector2(1.0f, 0.0f));
    Frame(kStepsPerSecond);
    On(1, warriors[1])->GetInput().SetStick(Vector2(0.0f, 0.0f));
    Frame(kStepsPerSecond);
    sameX(ram, 1, "the ridden ram");
    EXPECT_GT(On(1, ram)->GetPosition().x - ramFrom, 1.0f) << "the ram did not go";
    Use(1);
    ASSERT_TRUE(everywhere([&](int32_t m)
                           { return mountOn(m) != nullptr && mountOn(m)->GetRiderId() == 0; }))
        << "a machine never saw the warrior get off";

    // The spear, taken up and thrown by the second client's warrior.
    const float spearFrom = On(0, spear)->GetPosition().x;
    Hold(*On(2, warriors[2]), kFjordButtonGrab);
    ASSERT_TRUE(everywhere([&](int32_t m) { return holderOn(m, spear) == warriors[2]; }))
        << "a machine never saw the spear taken up";
    Hold(*On(2, warriors[2]), kButtonStrike);
    Frame();
    Release(*On(2, warriors[2]), kButtonStrike);
    Release(*On(2, warriors[2]), kFjordButtonGrab);
    ASSERT_TRUE(everywhere([&](int32_t m) { return holderOn(m, spear) == 0; }))
        << "a machine never saw the spear thrown";
    Frame(2 * kStepsPerSecond);
    sameX(spear, 2, "the thrown spear");
    EXPECT_GT(std::fabs(On(2, spear)->GetPosition().x - spearFrom), 2.0f) << "the spear stayed";

    // The fish, taken up by the host's warrior and carried.
    Hold(*On(0, warriors[0]), kFjordButtonGrab);
    ASSERT_TRUE(everywhere([&](int32_t m) { return holderOn(m, fish) == warriors[0]; }))
        << "a machine never saw the fish taken up";
    Release(*On(0, warriors[0]), kFjordButtonGrab);

    // Past the links' silence and ticket time-outs every machine still sees
    // the same: the fish's holder, the ram and spear where their owners have
    // them.
    Frame(40 * kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(holderOn(m, fish), holderOn(0, fish));
        EXPECT_EQ(holderOn(m, spear), 0);
        ASSERT_NE(mountOn(m), nullptr);
        EXPECT_EQ(mountOn(m)->GetRiderId(), 0);
    }
    sameX(ram, 1, "the ram");
    sameX(spear, 2, "the spear");
    sameX(fish, 0, "the fish");
}

} // namespace
