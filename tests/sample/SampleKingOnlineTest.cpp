// The little king of the sample data on three machines through the hub: the
// host puts it in with its skip trigger, and scripted blows on the host's
// king (its shield once a volley has fallen, its body while the shield is
// down) and on the draugar it calls take it through its four phases. Every
// machine sees it fly in, raise its shield and lose it (the host's king lies
// dazed), the draugar come, the same phases, and at the end the king gone
// and the same warriors standing; the kit's agreement check holds the king's phase and health, the
// draugar and the warriors (the host's felled ten seconds in) alike on every
// machine, frame by frame, to the end.
#include <algorithm>
#include <set>

#include <gtest/gtest.h>

#include "game/enemies/LittleKingBossExtension.h"
#include "sample/OnlineMachines.h"
#include "sample/SampleBossScripts.h"

namespace
{

using namespace sampletest;

// The king's states when its shield breaks and while it lies dazed.
constexpr int32_t kKingShieldBroken = 20;
constexpr int32_t kKingStunned = 21;
constexpr const char* kDraugrPath = "DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_MEDIUM.ENTITY";
constexpr const char* kLobberPath = "DATA:ENTITIES\\ENEMIES\\DRAUGR\\DRAUGR_LOBBER.ENTITY";

LittleKingBossExtension* KingOfCopy(Entity* entity)
{
    return entity != nullptr ? dynamic_cast<LittleKingBossExtension*>(
                                   entity->GetExtension(LittleKingBossExtension::kType))
                             : nullptr;
}

TEST_F(SampleOnlineTest, EveryMachineSeesTheLittleKingShieldBreakCallItsDraugarAndFall)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {{15.0f, 2.0f, 0.0f}, {25.0f, 4.0f, 0.0f}, {17.0f, 0.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at)) << "a machine never saw every warrior";
    const uint16_t kingId = Spawn(0, sample::LittleKingPath(), Vector3(20.0f, 4.0f, 0.0f));
    ASSERT_NE(kingId, 0);
    ASSERT_TRUE(SeenEverywhere(kingId)) << "a machine never saw the king";
    ASSERT_NE(Spawn(0, sample::BossTriggerSkipPath(), Vector3(20.0f, 4.0f, 0.0f)), 0);
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                const LittleKingBossExtension* king = KingOfCopy(On(m, kingId));
                if (king == nullptr || !king->IsActive() || !king->IsReportingHealth())
                {
                    return false;
                }
            }
            return true;
        },
        10 * kStepsPerSecond))
        << "a machine never saw the king fly in";

    KingScript script(*machines[0].simulation);
    std::set<int32_t> phases[kMachines];
    bool shieldRose[kMachines] = {};
    bool shieldBroke[kMachines] = {};
    size_t mostDraugar[kMachines] = {};
    bool hostStunned = false;
    for (int32_t i = 0; i < 300 * kStepsPerSecond && On(0, kingId) != nullptr; ++i)
    {
        // Ten seconds in, the host's warrior falls (if a volley has not
        // felled it already), and goes down on every machine.
        if (i == 10 * kStepsPerSecond)
        {
            FellOwnWarrior(0);
        }
        Entity* host = On(0, kingId);
        script.Drive(*host, *KingOfCopy(host));
        Frame();
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (const LittleKingBossExtension* king = KingOfCopy(On(m, kingId)))
            {
                phases[m].insert(king->GetPhase());
                // The copies follow the shield, not the fight's states: a
                // shield seen up and then down again was broken.
                shieldBroke[m] = shieldBroke[m] || (shieldRose[m] && !king->IsShieldUp());
                shieldRose[m] = shieldRose[m] || king->IsShieldUp();
                hostStunned = hostStunned || (m == 0 && (king->GetState() == kKingShieldBroken ||
                                                         king->GetState() == kKingStunned));
            }
            mostDraugar[m] =
                std::max(mostDraugar[m], CountOf(m, kDraugrPath) + CountOf(m, kLobberPath));
        }
    }
    EXPECT_EQ(On(0, kingId), nullptr) << "the king never fell";
    EXPECT_TRUE(hostStunned) << "the host's king never lay dazed";
    Frame(kStepsPerSecond);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(phases[m], (std::set<int32_t>{0, 1, 2, 3}));
        EXPECT_TRUE(shieldRose[m]);
        EXPECT_TRUE(shieldBroke[m]);
        EXPECT_GT(mostDraugar[m], 0u) << "no draugr came here";
        EXPECT_EQ(On(m, kingId), nullptr);
        // Its volleys may have felled a warrior: every machine agrees on who
        // still stands.
        for (uint16_t id : warriors)
        {
            EXPECT_EQ(On(m, id) != nullptr, On(0, id) != nullptr) << "warrior " << id;
        }
    }
}

} // namespace
