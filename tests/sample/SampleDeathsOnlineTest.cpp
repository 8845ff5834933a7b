// Deaths and hand-overs on three machines, through lag and jitter: foes the
// host fells and warriors that fall, the clients' on the host (taken over by
// a knock-down first), leave every machine, and each machine's new warrior
// reaches all the others; a shared thing handed from machine to machine
// stays on every machine, in the same hands, whichever machine's word comes
// first. The machines hold the same replicated entities after every round,
// client to client as well as host to client, and long past the links'
// time-outs. Each case runs under a table of link seeds.
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "sample/OnlineMachines.h"
#include "support/TourLinkFaults.h"
#include "tools/data/VoyageData.h"

// A namespace of its own: the kit's names brought in here reach no other
// file compiled in the same unit.
namespace deathsonline
{

using namespace sampletest;

std::set<uint16_t> ReplicatedOn(const Simulation& simulation)
{
    std::set<uint16_t> ids;
    for (const Entity* entity : simulation.GetEntityManager().GetEntities())
    {
        if (entity->GetTemplate()->GetReplicationMode() != ReplicationMode::Local)
        {
            ids.insert(entity->GetId());
        }
    }
    return ids;
}

std::string Listed(const std::set<uint16_t>& ids)
{
    std::string text;
    for (uint16_t id : ids)
    {
        text += std::to_string(id) + " ";
    }
    return text;
}

// Each case plays under the link faults its seed draws, over a table of
// seeds: which machine hears the news first changes from seed to seed, and
// a fault that shows under one order hides under another.
class SampleDeathsOnlineTest : public SampleOnlineTest,
                               public ::testing::WithParamInterface<uint32_t>
{
protected:
    // Whether every machine holds the same replicated entities; the
    // difference for a failure's message.
    bool Agree(std::string& why) const
    {
        const std::set<uint16_t> host = ReplicatedOn(*machines[0].simulation);
        why.clear();
        for (int32_t m = 1; m < kMachines; ++m)
        {
            const std::set<uint16_t> seen = ReplicatedOn(*machines[m].simulation);
            if (seen != host)
            {
                why += "machine " + std::to_string(m) + ": " + Listed(seen) + "\n";
            }
        }
        if (!why.empty())
        {
            why = "host: " + Listed(host) + "\n" + why;
        }
        return why.empty();
    }
    // Whether every machine holds entity `id` in `owner`'s hands.
    bool OwnedEverywhereBy(uint16_t id, int32_t owner) const
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            if (On(m, id) == nullptr || On(m, id)->GetOwner() != owner)
            {
                return false;
            }
        }
        return true;
    }
};

TEST_P(SampleDeathsOnlineTest, EveryMachineKeepsTheSameEntitiesThroughManyDeaths)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {{6.0f, 0.0f, 0.0f}, {8.0f, 2.0f, 0.0f}, {10.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at));
    // Lag and jitter: a machine may hear of a hand-over from the old holder
    // before it hears the new holder's claim.
    online::PacketFaults faults;
    faults.lagMicroseconds = 20'000;
    faults.jitterMicroseconds = 300'000;
    faults.seed = GetParam();
    SetLinkFaults(faults);
    afterStep = [this, input = afterStep]
    {
        input();
        RespawnMissing();
    };

    // Each machine's warrior falls once under each seed.
    constexpr int32_t kRounds = kMachines;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE(testing::Message() << "round " << round);
        // The host's foes come and are felled.
        std::vector<uint16_t> foes;
        for (int32_t i = 0; i < 3; ++i)
        {
            foes.push_back(
                Spawn(0, sample::GruntPath(), Vector3(12.0f + 1.5f * i, 2.0f * (i % 3), 0.0f)));
            ASSERT_NE(foes.back(), 0);
        }
        for (uint16_t id : foes)
        {
            ASSERT_TRUE(SeenEverywhere(id)) << "foe " << id;
        }
        // A client's warrior falls on the host: the host takes it to knock
        // it down (a foe's blow), and it dies there. Lying down, it is not
        // its own machine's to take back. The host's own dies at home: no
        // other machine ever takes a warrior it did not make.
        const int32_t victim = round % kMachines;
        const int32_t taker = 0;
        const uint16_t fallen = warriors[victim];
        if (victim != taker)
        {
            Entity* taken = On(taker, fallen);
            ASSERT_NE(taken, nullptr);
            ASSERT_TRUE(taken->ClaimOwnership());
            taken->RequestState(CharacterStateId::KnockDown, 0.05f);
            ASSERT_TRUE(FrameUntil(
                [&]
                {
                    for (int32_t m = 0; m < kMachines; ++m)
                    {
                        if (On(m, fallen) == nullptr || On(m, fallen)->GetOwner() != taker)
                        {
                            return false;
                        }
                    }
                    return true;
                },
                3 * kStepsPerSecond))
                << "not every machine saw the host take warrior " << fallen;
        }
        for (uint16_t id : foes)
        {
            On(0, id)->Kill();
        }
        ASSERT_NE(On(taker, fallen), nullptr);
        ASSERT_TRUE(On(taker, fallen)->IsLocallyOwned());
        On(taker, fallen)->Kill();

        // Once the fallen and the foes are gone everywhere and the new
        // warrior is in, every machine holds the same entities.
        ASSERT_TRUE(FrameUntil(
            [&]
            {
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    if (On(m, fallen) != nullptr)
                    {
                        return false;
                    }
                    for (uint16_t id : foes)
                    {
                        if (On(m, id) != nullptr)
                        {
                            return false;
                        }
                    }
                }
                return warriors[victim] != fallen;
            },
            30 * kStepsPerSecond))
            << "the fallen warrior or a foe stayed somewhere: " << (On(0, fallen) ? "host " : "")
            << (On(1, fallen) ? "1 " : "") << (On(2, fallen) ? "2 " : "");
        Frame(kStepsPerSecond);
        std::string why;
        EXPECT_TRUE(Agree(why)) << why;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : warriors)
            {
                EXPECT_NE(On(m, id), nullptr) << "machine " << m << " lacks warrior " << id;
            }
        }
    }
    for (int32_t m = 0; m < kMachines; ++m)
    {
        EXPECT_GE(respawns[m], kRounds / kMachines);
    }

    // Long past the links' silence and ticket time-outs, still the same.
    Frame(40 * kStepsPerSecond);
    std::string why;
    EXPECT_TRUE(Agree(why)) << why;
    for (int32_t m = 0; m < kMachines; ++m)
    {
        EXPECT_EQ(ReplicatedOn(*machines[m].simulation),
                  (std::set<uint16_t>(std::begin(warriors), std::end(warriors))))
            << "machine " << m;
    }
}

// A shared thing passes from hand to hand: made on one machine, taken by a
// second, then by the third. Every machine holds it all along, in the same
// hands once the news has spread, whatever order the news comes in (lag and
// jitter let the old holder's word overtake the new one's), and long past
// the links' time-outs.
TEST_P(SampleDeathsOnlineTest, ASharedThingHandedOnStaysOnEveryMachine)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {{6.0f, 0.0f, 0.0f}, {8.0f, 2.0f, 0.0f}, {10.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at));
    online::PacketFaults faults;
    faults.lagMicroseconds = 0;
    faults.jitterMicroseconds = 400'000;
    faults.seed = GetParam();
    SetLinkFaults(faults);

    struct Hands
    {
        int32_t maker, first, second;
    };
    const Hands table[] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0},
                           {2, 0, 1}, {2, 1, 0}, {1, 2, 1}, {2, 1, 2}};
    // Every order of hands three times under each seed: which machine hears
    // which word first shifts from round to round as the jitter draws on.
    constexpr int32_t kRounds = 3;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        for (const Hands& hands : table)
        {
            SCOPED_TRACE(testing::Message()
                         << "round " << round << ", made on " << hands.maker << ", taken by "
                         << hands.first << " then " << hands.second);
            const uint16_t spear =
                Spawn(hands.maker, sample::kSpearPath, Vector3(9.0f, 2.0f, 0.0f));
            ASSERT_NE(spear, 0);
            ASSERT_TRUE(FrameUntil([&] { return OwnedEverywhereBy(spear, hands.maker); },
                                   10 * kStepsPerSecond));
            ASSERT_TRUE(On(hands.first, spear)->ClaimOwnership());
            ASSERT_TRUE(FrameUntil([&] { return OwnedEverywhereBy(spear, hands.first); },
                                   10 * kStepsPerSecond));
            ASSERT_TRUE(On(hands.second, spear)->ClaimOwnership());
            // Every machine holds it at every step from here on.
            bool held = true;
            for (int32_t i = 0; i < 3 * kStepsPerSecond && held; ++i)
            {
                Frame();
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    EXPECT_NE(On(m, spear), nullptr) << "gone from machine " << m;
                    held = held && On(m, spear) != nullptr;
                }
            }
            ASSERT_TRUE(held);
            EXPECT_TRUE(OwnedEverywhereBy(spear, hands.second))
                << "held by " << +On(0, spear)->GetOwner() << " " << +On(1, spear)->GetOwner()
                << " " << +On(2, spear)->GetOwner();
            // The host puts it away, telling the others: it leaves every
            // machine, and a block the host sent before its word, come after
            // it, brings it back on none.
            machines[0].simulation->RemoveSharedEntity(spear);
            ASSERT_TRUE(On(0, spear)->ClaimOwnership());
            machines[0].simulation->RemoveEntity(spear);
            bool gone[kMachines] = {};
            const auto goneEverywhere = [&]
            {
                bool all = true;
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    EXPECT_FALSE(gone[m] && On(m, spear) != nullptr) << "back on machine " << m;
                    gone[m] = gone[m] || On(m, spear) == nullptr;
                    all = all && gone[m];
                }
                return all;
            };
            ASSERT_TRUE(FrameUntil(goneEverywhere, 10 * kStepsPerSecond))
                << "still on " << (On(0, spear) ? "host " : "") << (On(1, spear) ? "1 " : "")
                << (On(2, spear) ? "2 " : "");
            for (int32_t i = 0; i < kStepsPerSecond; ++i)
            {
                Frame();
                goneEverywhere();
            }
        }
    }
    Frame(40 * kStepsPerSecond);
    std::string why;
    EXPECT_TRUE(Agree(why)) << why;
}

// Over the tours' lossy link (a quarter of the packets lost, a quarter of
// the rest doubled, jitter), the host claims back a shared thing a client
// took, and the host's blocks to the third machine are lost for a second
// and a half on end. The client stops naming the thing once it hears of the
// claim, and the third machine hears that long before the claim: it keeps
// the thing for the next holder's word, never removing it (gone and made
// again it would flicker, and anything holding it would drop it), and it
// ends in the host's hands on every machine. Each round the clients change
// places.
TEST_P(SampleDeathsOnlineTest, AThingTheHostClaimsBackStaysOnAThirdMachineThatHearsTheClaimLate)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {{6.0f, 0.0f, 0.0f}, {8.0f, 2.0f, 0.0f}, {10.0f, 4.0f, 0.0f}};
    ASSERT_TRUE(SpawnWarriors(at));
    SetLinkFaults(fjtest::TourLinkFaults(GetParam()));
    const auto hostBlock = [](const NetEvent& event)
    {
        return event.type == NetEventType::BlobChanged && event.clientId == 0 &&
               event.blobId == Simulation::kEntityBlob;
    };
    constexpr int32_t kLostSteps = 3 * kStepsPerSecond / 2;
    // What the third machine holds of the host's is that much older than
    // the link's own tolerance allows.
    ASSERT_NE(agreement, nullptr);
    agreement->SetTolerance(agreement->GetTolerance() + kLostSteps);
    constexpr int32_t kRounds = 4;
    for (int32_t round = 0; round < kRounds; ++round)
    {
        const int32_t taker = 1 + round % 2;
        const int32_t third = 3 - taker;
        SCOPED_TRACE(testing::Message() << "round " << round << ", taken by " << taker);
        const uint16_t spear = Spawn(0, sample::kSpearPath, Vector3(9.0f, 2.0f, 0.0f));
        ASSERT_NE(spear, 0);
        ASSERT_TRUE(FrameUntil([&] { return OwnedEverywhereBy(spear, 0); }, 10 * kStepsPerSecond));
        ASSERT_TRUE(On(taker, spear)->ClaimOwnership());
        ASSERT_TRUE(
            FrameUntil([&] { return OwnedEverywhereBy(spear, taker); }, 10 * kStepsPerSecond));
        ASSERT_TRUE(On(0, spear)->ClaimOwnership());
        machines[third].forwarder.drops = hostBlock;
        // Past the lost stretch, and well past the wait for the claim after.
        int32_t removals = 0;
        bool held = true;
        for (int32_t i = 0; i < 4 * kStepsPerSecond; ++i)
        {
            if (i == kLostSteps)
            {
                // The host's newest block comes through at last.
                machines[third].forwarder.drops = nullptr;
                machines[third].simulation->HandleEvent(
                    NetEvent(uint8_t{0}, Simulation::kEntityBlob));
            }
            Frame();
            const bool now = On(third, spear) != nullptr;
            removals += held && !now ? 1 : 0;
            held = now;
        }
        EXPECT_EQ(removals, 0) << "removed from machine " << third;
        EXPECT_TRUE(FrameUntil([&] { return OwnedEverywhereBy(spear, 0); }, 10 * kStepsPerSecond));
        machines[0].simulation->RemoveSharedEntity(spear);
        machines[0].simulation->RemoveEntity(spear);
        ASSERT_TRUE(FrameUntil(
            [&] {
                return On(0, spear) == nullptr && On(1, spear) == nullptr &&
                       On(2, spear) == nullptr;
            },
            10 * kStepsPerSecond));
    }
}

// Seeds 5, 7 and 8 were the only ones tried for long; the others are drawn
// at random.
INSTANTIATE_TEST_SUITE_P(Seeds, SampleDeathsOnlineTest,
                         ::testing::Values(5u, 7u, 8u, 13u, 21u, 34u, 55u, 89u),
                         [](const ::testing::TestParamInfo<uint32_t>& info)
                         { return "seed" + std::to_string(info.param); });

} // namespace deathsonline
