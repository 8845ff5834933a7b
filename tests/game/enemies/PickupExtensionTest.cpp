// Pickups: taken by touch or attraction, paid once to the first player in the
// list, left alone while the player cannot take the consumable, aging and
// blinking only on the ground; and a shared pickup that the host announces
// with message 54 is paid once, when the message comes back, not at once.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/ConsumableWriter.h"
#include "formats/EquipmentWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "net/GameMessages.h"
#include "net/NetEvent.h"
#include "support/ObjectTestKit.h"

namespace
{

using namespace fjtest;

constexpr const char* kPotion = "DATA:Consumables\\Potion.consumable";
constexpr const char* kSword = "DATA:Equipment\\Sword.equipment";

class PickupTest : public ::testing::Test
{
protected:
    PickupTest()
    {
        kit.characters.Add("Consumables/Potion.consumable",
                           formats::BuildConsumableFile(formats::ConsumableRecord{}));
        kit.characters.Add("Equipment/Sword.equipment",
                           formats::BuildEquipmentFile(formats::EquipmentRecord{}));
        formats::PickupRecord coin;
        coin.coins = 10;
        coin.lifetime = 1.0f;
        coin.blinkTime = 0.5f;
        coin.effects = {{PoolId::Health, 0, -5.0f, 0.0f, 0}};
        coinPath =
            kit.AddObject("Coin", {{22, formats::BuildPickupRecord(coin)}}, ReplicationMode::Local);
        sharedPath = kit.AddObject("SharedCoin", {{22, formats::BuildPickupRecord(coin)}},
                                   ReplicationMode::HostOwned);
        formats::PickupRecord potion;
        potion.consumable = kPotion;
        potion.consumableCount = 2;
        potion.equipment = kSword;
        potionPath = kit.AddObject("Potion", {{22, formats::BuildPickupRecord(potion)}},
                                   ReplicationMode::Local);
        formats::PickupRecord magnet;
        magnet.coins = 1;
        magnet.attractStrength = 40.0f;
        magnet.attractRadius = 5.0f;
        magnet.pickupRadius = 0.5f;
        magnet.pickupDelay = 0.3f;
        // A coin slides (nothing brakes it but its attraction) and pushes
        // nobody.
        formats::PhysicsBodyRecord sliding = ObjectBody();
        sliding.groundFriction = 0.0f;
        sliding.collisionGroup = 0;
        magnetPath = kit.AddObject("Magnet", {{22, formats::BuildPickupRecord(magnet)}},
                                   ReplicationMode::Local, true, true, sliding);
        kit.Load();
    }

    ObjectKit kit;
    std::string coinPath;
    std::string sharedPath;
    std::string potionPath;
    std::string magnetPath;
};

TEST_F(PickupTest, ATouchPaysTheFirstPlayerOnceAndTheEffectsReachItsPools)
{
    ObjectSimulation sim(kit);
    Entity& first = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity& second = sim.RequireStanding(ObjectKit::kSecondFighter, Vector3(20.2f, 0.0f, 0.0f));
    Entity* coin = sim.SpawnObject(coinPath, Vector3(20.1f, 0.0f, 0.0f));
    sim.Step(3);
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0], std::make_pair(first.GetId(), 10));
    EXPECT_FLOAT_EQ(first.GetPools().Get(PoolId::Health, 0.0f), 95.0f);
    EXPECT_FLOAT_EQ(second.GetPools().Get(PoolId::Health, 0.0f), 100.0f);
    EXPECT_TRUE(ExtensionOf<PickupExtension>(coin)->IsPickedUp());
    EXPECT_EQ(StateOf(*coin), CharacterStateId::PickedUp);
    // PickedUp removes it two seconds later; nothing is paid again.
    const uint16_t id = coin->GetId();
    sim.Step(125);
    EXPECT_EQ(sim->GetEntity(id), nullptr);
    EXPECT_EQ(sim.objects.coinAwards.size(), 1u);
}

TEST_F(PickupTest, AConsumableThatCannotBeTakenLeavesThePickupForLater)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    sim.objects.canTake = false;
    Entity* potion = sim.SpawnObject(potionPath, Vector3(20.0f, 0.0f, 0.0f));
    sim.Step(5);
    EXPECT_FALSE(ExtensionOf<PickupExtension>(potion)->IsPickedUp());
    EXPECT_TRUE(sim.objects.gifts.empty());
    sim.objects.canTake = true;
    sim.Step(2);
    ASSERT_EQ(sim.objects.gifts.size(), 1u);
    EXPECT_EQ(sim.objects.gifts[0].player, player.GetId());
    EXPECT_EQ(sim.objects.gifts[0].consumable, FileIdOfPath(kPotion));
    EXPECT_EQ(sim.objects.gifts[0].count, 2);
    ASSERT_EQ(sim.objects.itemAwards.size(), 1u);
    EXPECT_EQ(sim.objects.itemAwards[0]->GetFilenameId(), FileIdOfPath(kSword));
}

TEST_F(PickupTest, OnlyTheGroundAgesAPickupAndItsLastSecondsBlinkThreeStepsInFive)
{
    ObjectSimulation sim(kit);
    Entity* coin = sim.SpawnObject(coinPath, Vector3(30.0f, 0.0f, 4.0f));
    const auto* pickup = ExtensionOf<PickupExtension>(coin);
    ASSERT_FALSE(objects::FindPhysicsOf(coin)->IsOnGround());
    EXPECT_FLOAT_EQ(pickup->GetRemainingLifetime(), 1.0f);
    while (!objects::FindPhysicsOf(coin)->IsOnGround())
    {
        EXPECT_FLOAT_EQ(pickup->GetRemainingLifetime(), 1.0f);
        sim.Step();
    }
    while (!pickup->IsBlinking())
    {
        sim.Step();
    }
    EXPECT_LT(pickup->GetRemainingLifetime(), 0.5f);
    const VisualsExtension* visuals = VisualsOf(*coin);
    int32_t shown = 0;
    for (int32_t i = 0; i < 10; ++i)
    {
        sim.Step();
        shown += visuals->GetAlpha() > 0.5f ? 1 : 0;
    }
    EXPECT_EQ(shown, 6);
    const uint16_t id = coin->GetId();
    sim.Step(30);
    EXPECT_EQ(sim->GetEntity(id), nullptr);
}

TEST_F(PickupTest, AnAttractingPickupWaitsForItsDelayThenFliesToTheNearestPlayer)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity* magnet = sim.SpawnObject(magnetPath, Vector3(23.0f, 0.0f, 0.0f));
    const float start = magnet->GetPosition().x;
    sim.Step(10);
    EXPECT_NEAR(magnet->GetPosition().x, start, 0.01f);
    int32_t steps = 0;
    while (!ExtensionOf<PickupExtension>(magnet)->IsPickedUp() && steps < 240)
    {
        sim.Step();
        ++steps;
    }
    EXPECT_LT(steps, 240);
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0].first, player.GetId());
}

TEST_F(PickupTest, AnAttractingPickupLeavesAPlayerBeyondItsRadiusAlone)
{
    ObjectSimulation sim(kit);
    sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    // 5.5 away, half a unit beyond the attraction radius of 5.
    Entity* magnet = sim.SpawnObject(magnetPath, Vector3(25.5f, 0.0f, 0.0f));
    const float start = magnet->GetPosition().x;
    sim.Step(120);
    EXPECT_NEAR(magnet->GetPosition().x, start, 0.01f);
    EXPECT_FALSE(ExtensionOf<PickupExtension>(magnet)->IsPickedUp());
    EXPECT_TRUE(sim.objects.coinAwards.empty());
}

// On the host of a session a replicated pickup pays nothing by itself: it
// broadcasts message 54, and the reward is paid when the message comes back
// (as it does to every peer), exactly once.
TEST_F(PickupTest, ASharedPickupIsPaidWhenTheHostsMessageArrives)
{
    ObjectSimulation sim(kit, 0);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity* coin = sim.SpawnObject(sharedPath, Vector3(20.0f, 0.0f, 0.0f));
    sim.Step(3);
    EXPECT_TRUE(sim.objects.coinAwards.empty());
    std::vector<std::shared_ptr<NetMessage>> sent;
    for (const auto& record : sim.manager->sent)
    {
        if (record.message->GetTypeId() == HostSimulationPickedUp::kTypeId)
        {
            sent.push_back(record.message);
        }
    }
    ASSERT_EQ(sent.size(), 1u);
    const auto& message = static_cast<const HostSimulationPickedUp&>(*sent[0]);
    EXPECT_EQ(message.GetContextId(), sim->GetSimulationId());
    EXPECT_EQ(message.GetPickerEntityId(), player.GetId());
    EXPECT_EQ(message.GetItemTemplateId(), FileIdOfPath(sharedPath.c_str()));
    EXPECT_EQ(message.GetPickupEntityId(), coin->GetId());
    sim->HandleEvent(NetEvent(0, sent[0]));
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0], std::make_pair(player.GetId(), 10));
}

} // namespace
