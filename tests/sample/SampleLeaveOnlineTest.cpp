// One client leaves a session of three while the other client's warrior is
// in play, as a player leaves through the pause menu: its level ends, its
// session says goodbye and closes once it is offline. The two that stay go
// on over a link that loses, doubles and delays packets; the client that
// stays keeps walking, and its warrior is in its own hands or the host's
// (knocked down) as the other leaves. The kit's agreement check judges every
// machine's facts frame by frame, on every link: the staying client's
// warrior never goes missing anywhere because a third machine left, and the
// leaver's warrior goes from both.
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "sample/OnlineMachines.h"
#include "support/TourLinkFaults.h"

// A namespace of its own: the kit's names brought in here reach no other
// file compiled in the same unit.
namespace leaveonline
{

using namespace sampletest;

// Who holds client 1's warrior as client 2 leaves.
enum class Holder
{
    ItsOwnMachine,
    TheHostAfterAKnockDown,
    TheHostWithTheLeaversToo,
    TheHostHoldsOnlyTheLeavers,
};

// Who holds client 1's warrior, and the link's seed.
using LeaveCase = std::tuple<Holder, uint32_t>;

std::string CaseName(const ::testing::TestParamInfo<LeaveCase>& info)
{
    static const char* const kNames[] = {"OwnHands", "HostHands", "HostHandsBoth",
                                         "HostHandsTheLeavers"};
    return kNames[static_cast<int>(std::get<0>(info.param))] + std::string("Seed") +
           std::to_string(std::get<1>(info.param));
}

class SampleLeaveOnlineTest : public SampleOnlineTest,
                              public ::testing::WithParamInterface<LeaveCase>
{
};

TEST_P(SampleLeaveOnlineTest, TheStayingClientsWarriorStaysOnEveryMachineAsTheOtherLeaves)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    const Vector3 at[kMachines] = {Vector3(20.0f, 0.0f, 0.0f), Vector3(16.0f, 2.0f, 0.0f),
                                   Vector3(24.0f, 4.0f, 0.0f)};
    ASSERT_TRUE(SpawnWarriors(at));
    // What the voyage's lossy tours play under.
    SetLinkFaults(fjtest::TourLinkFaults(std::get<1>(GetParam())));
    const uint16_t axe = warriors[1];
    const uint16_t bow = warriors[2];
    // Client 1 walks to and fro the whole time, so that its blocks change
    // every step.
    int32_t walked = 0;
    afterStep = [this, input = afterStep, axe, &walked]
    {
        if (Entity* own = On(1, axe); own != nullptr && own->IsLocallyOwned())
        {
            own->GetInput().SetStick(Vector2((walked++ / 90) % 2 == 0 ? 1.0f : -1.0f, 0.0f));
        }
        input();
    };
    // Which machine hears the goodbye first, and when, changes with the
    // seed, and so does the moment of leaving.
    const uint32_t seed = std::get<1>(GetParam());
    Frame(3 * kStepsPerSecond + static_cast<int32_t>(seed % 50));

    std::vector<uint16_t> knocked;
    const Holder holder = std::get<0>(GetParam());
    if (holder == Holder::TheHostAfterAKnockDown || holder == Holder::TheHostWithTheLeaversToo)
    {
        knocked.push_back(axe);
    }
    if (holder == Holder::TheHostWithTheLeaversToo || holder == Holder::TheHostHoldsOnlyTheLeavers)
    {
        knocked.push_back(bow);
    }
    for (const uint16_t id : knocked)
    {
        // A foe's blow on the host: the host takes the warrior to lay it
        // down, and its machine has it back once it is up.
        Entity* taken = On(0, id);
        ASSERT_NE(taken, nullptr);
        ASSERT_TRUE(taken->ClaimOwnership());
        taken->RequestState(CharacterStateId::KnockDown, 0.05f);
    }
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (const uint16_t id : knocked)
            {
                for (int32_t m = 0; m < kMachines; ++m)
                {
                    if (On(m, id) == nullptr || On(m, id)->GetOwner() != 0)
                    {
                        return false;
                    }
                }
            }
            return true;
        },
        3 * kStepsPerSecond))
        << "not every machine saw the host take what it knocked down";

    // Client 2 leaves as the pause menu's quit has it: its level ends, then
    // its session says goodbye, and it closes once offline.
    machines[2].simulation->End(Scene(), machines[2].buffer);
    machines[2].forwarder.simulation = nullptr;
    machines[2].simulation.reset();
    Frame(static_cast<int32_t>(seed % 30));
    machines[2].session->Disconnect();
    ASSERT_TRUE(
        FrameUntil([&] { return machines[2].session->GetState() == IConnectionManager::Offline; },
                   30 * kStepsPerSecond));
    machines[2].session.reset();

    // The two that stay play on, long past the link's resends and time-outs.
    for (int32_t i = 0; i < 25 * kStepsPerSecond; ++i)
    {
        Frame();
        ASSERT_NE(On(0, axe), nullptr) << "the host lost client 1's warrior at frame " << i;
        ASSERT_NE(On(1, axe), nullptr) << "client 1 lost its warrior at frame " << i;
    }
    EXPECT_TRUE(On(1, axe)->IsLocallyOwned());
    EXPECT_EQ(On(0, axe)->GetOwner(), 1);
    // The leaver's warrior is gone from both.
    EXPECT_EQ(On(0, bow), nullptr);
    EXPECT_EQ(On(1, bow), nullptr);
}

INSTANTIATE_TEST_SUITE_P(HoldersAndSeeds, SampleLeaveOnlineTest,
                         ::testing::Combine(::testing::Values(Holder::ItsOwnMachine,
                                                              Holder::TheHostAfterAKnockDown,
                                                              Holder::TheHostWithTheLeaversToo,
                                                              Holder::TheHostHoldsOnlyTheLeavers),
                                            ::testing::Values(7u, 10u, 33u, 40u)),
                         CaseName);

} // namespace leaveonline
