// Gods: an offering in front of the god unlocks its flag and is removed; one
// already lying there when the god starts makes it active with no activation
// and no reward; one laid later plays the activation and pays the reward
// after 2.2 s; a flag already set makes the god start active; offerings out
// of its lane or beyond half a unit are ignored.
#include <string>

#include <gtest/gtest.h>

#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

constexpr uint64_t kFlag = 1ull << 35;

class GodTest : public ::testing::Test
{
protected:
    GodTest()
    {
        offering = kit.AddObject("Gift", {}, ReplicationMode::Shared);
        formats::PickupRecord reward;
        reward.coins = 30;
        kit.AddObject("Blessing", {{22, formats::BuildPickupRecord(reward)}});
        formats::GodRecord god;
        god.progressFlag = kFlag;
        god.offerings = {offering};
        god.reward = "DATA:Entities\\Blessing.entity";
        godPath = kit.AddObject("God", {{102, formats::BuildGodRecord(god)}});
        kit.Load();
    }

    ObjectKit kit;
    std::string offering;
    std::string godPath;
};

// On the host of a session: the offering's removal is broadcast and acts
// when it comes back; the reward is paid on the host as it is decided and
// broadcast to the others, its own copy paying nothing more.
TEST_F(GodTest, AnOfferingLaidLaterActivatesTheGodAndPaysTheRewardAfterItsActivation)
{
    ObjectSimulation sim(kit, 0);
    Entity* god = sim.SpawnObject(godPath, Vector3(25.0f, 2.0f, 0.0f));
    EXPECT_EQ(StateOf(*god), ObjectStateId::GodProgress);
    // Out of its lane, and beyond half a unit (plus the gift's half width).
    Entity* wrongLane = sim.SpawnObject(offering, Vector3(25.0f, 4.0f, 0.0f));
    Entity* tooFar = sim.SpawnObject(offering, Vector3(25.95f, 2.0f, 0.0f));
    sim.Step(5);
    EXPECT_EQ(StateOf(*god), ObjectStateId::GodProgress);
    EXPECT_TRUE(sim.objects.unlocked.empty());

    Entity* gift = sim.SpawnObject(offering, Vector3(25.3f, 2.0f, 0.0f));
    const uint16_t giftId = gift->GetId();
    sim.Step(2);
    EXPECT_EQ(StateOf(*god), ObjectStateId::GodActivate);
    ASSERT_EQ(sim.objects.unlocked.size(), 1u);
    EXPECT_EQ(sim.objects.unlocked[0], kFlag);
    sim.LoopBack<HostSimulationRemoveSharedEntity>();
    EXPECT_EQ(sim->GetEntity(giftId), nullptr);
    EXPECT_NE(sim->GetEntity(wrongLane->GetId()), nullptr);
    EXPECT_NE(sim->GetEntity(tooFar->GetId()), nullptr);

    // The reward comes once, after 2.2 s, to nobody's entity (picker 0).
    sim.Step(130);
    EXPECT_TRUE(sim.Broadcasts<HostSimulationPickedUp>().empty());
    sim.Step(5);
    const auto rewards = sim.Broadcasts<HostSimulationPickedUp>();
    ASSERT_EQ(rewards.size(), 1u);
    const auto& reward = static_cast<const HostSimulationPickedUp&>(*rewards[0]);
    EXPECT_EQ(reward.GetPickerEntityId(), 0);
    EXPECT_EQ(reward.GetItemTemplateId(), FileIdOfPath("DATA:Entities\\Blessing.entity"));
    EXPECT_EQ(reward.GetPickupEntityId(), god->GetId());
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0], std::make_pair(static_cast<uint16_t>(0), 30));
    sim.LoopBack<HostSimulationPickedUp>();
    EXPECT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(StateOf(*god), ObjectStateId::GodActive);
    sim.Step(60);
    EXPECT_TRUE(sim.Broadcasts<HostSimulationPickedUp>().empty());
}

TEST_F(GodTest, AnOfferingAlreadyThereOrAFlagAlreadySetMakeItActiveWithoutAReward)
{
    ObjectSimulation sim(kit, 0);
    Entity* gift = sim.SpawnObject(offering, Vector3(25.0f, 2.0f, 0.0f));
    const uint16_t giftId = gift->GetId();
    Entity* god = sim.SpawnObject(godPath, Vector3(25.0f, 2.0f, 0.0f));
    sim.Step();
    EXPECT_EQ(StateOf(*god), ObjectStateId::GodActive);
    EXPECT_EQ(sim.objects.unlocked.size(), 1u);
    sim.LoopBack<HostSimulationRemoveSharedEntity>();
    EXPECT_EQ(sim->GetEntity(giftId), nullptr);
    sim.Step(180);
    EXPECT_TRUE(sim.Broadcasts<HostSimulationPickedUp>().empty());

    // The flag is now in the difficulty-1 masks: a new god starts active.
    const size_t tests = sim.objects.maskTests.size();
    Entity* second = sim.SpawnObject(godPath, Vector3(30.0f, 0.0f, 0.0f));
    EXPECT_EQ(StateOf(*second), ObjectStateId::GodActive);
    ASSERT_GT(sim.objects.maskTests.size(), tests);
    EXPECT_EQ(sim.objects.maskTests[tests], std::make_pair(kFlag, false));
}

} // namespace
