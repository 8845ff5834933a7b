// Pickups: taken by touch or attraction, paid once to the first player in the
// list, left alone while the player cannot take the consumable, aging and
// blinking only on the ground; and a shared pickup that the host announces
// with message 54 is paid once, when the message comes back, not at once.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "formats/ConsumableWriter.h"
#include "formats/EquipmentWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/enemies/ObjectSupport.h"
#include "game/simulation/LaneFloor.h"
#include "net/GameMessages.h"
#include "net/NetEvent.h"
#include "support/ObjectTestKit.h"
#include "support/RecordCacheCheck.h"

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
        magnet.lifetime = 60.0f;
        // A coin slides (nothing brakes it but its attraction) and pushes
        // nobody.
        formats::PhysicsBodyRecord sliding = ObjectBody();
        sliding.groundFriction = 0.0f;
        sliding.collisionGroup = 0;
        magnetPath = kit.AddObject("Magnet", {{22, formats::BuildPickupRecord(magnet)}},
                                   ReplicationMode::Local, true, true, sliding);
        // Taken by touch, pushes nobody, lasts: it lies still long enough to
        // sleep.
        formats::PickupRecord resting;
        resting.coins = 5;
        resting.lifetime = 60.0f;
        restingPath = kit.AddObject("RestingCoin", {{22, formats::BuildPickupRecord(resting)}},
                                    ReplicationMode::Local, true, true, sliding);
        kit.Load();
    }

    ObjectKit kit;
    std::string coinPath;
    std::string sharedPath;
    std::string potionPath;
    std::string magnetPath;
    std::string restingPath;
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

// On the host of a session a replicated pickup is paid as the host decides
// it, and message 54 tells every other peer; the host's own copy of it,
// come back, pays nothing more, while the host's word on a peer pays there.
TEST_F(PickupTest, ASharedPickupIsPaidOnTheHostAsItDecidesAndOnAPeerAsItsWordArrives)
{
    ObjectSimulation sim(kit, 0);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity* coin = sim.SpawnObject(sharedPath, Vector3(20.0f, 0.0f, 0.0f));
    sim.Step(3);
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0], std::make_pair(player.GetId(), 10));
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
    sim.LoopBack<HostSimulationPickedUp>();
    EXPECT_EQ(sim.objects.coinAwards.size(), 1u);

    // A client hears the host's word and pays the picker there.
    ObjectSimulation client(kit, 1);
    client->HandleEvent(NetEvent(0, sent[0]));
    ASSERT_EQ(client.objects.coinAwards.size(), 1u);
    EXPECT_EQ(client.objects.coinAwards[0], std::make_pair(player.GetId(), 10));
}

// A coin lying still sleeps: the physics step passes it by until something
// could move it. Each way of moving it must wake it; a touch takes it asleep
// or awake.
class RestingCoinTest : public PickupTest
{
protected:
    // Resting bodies sleep, or not, while it lives; they do again after.
    struct Sleeping
    {
        explicit Sleeping(bool allowed) { PhysicsExtension::SetSleepingForTesting(allowed); }
        ~Sleeping() { PhysicsExtension::SetSleepingForTesting(true); }
        Sleeping(const Sleeping&) = delete;
        Sleeping& operator=(const Sleeping&) = delete;
    };

    static PhysicsExtension& BodyOf(Entity& coin)
    {
        auto* body = ExtensionOf<PhysicsExtension>(&coin, ExtensionType::Physics);
        EXPECT_NE(body, nullptr);
        return *body;
    }
    // Spawned, then stepped until its body sleeps.
    Entity& SleepingCoin(ObjectSimulation& sim, const std::string& path, const Vector3& at)
    {
        Entity* coin = sim.SpawnObject(path, at);
        EXPECT_NE(coin, nullptr);
        for (int32_t i = 0; i < 120 && !BodyOf(*coin).IsAsleep(); ++i)
        {
            sim.Step();
        }
        EXPECT_TRUE(BodyOf(*coin).IsAsleep());
        return *coin;
    }
    static int32_t FloorUnder(ObjectSimulation& sim, const Entity& coin)
    {
        const int32_t handle = sim->GetLanes().FindSegment(coin.GetLane(), coin.GetPosition().x);
        EXPECT_NE(handle, -1);
        return handle;
    }
};

TEST_F(RestingCoinTest, ASleepingCoinIsTakenByTouch)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(10.0f, 0.0f, 0.0f));
    Entity& coin = SleepingCoin(sim, restingPath, Vector3(20.0f, 0.0f, 0.0f));
    sim.Step(30);
    EXPECT_TRUE(sim.objects.coinAwards.empty());
    player.SetPosition(Vector3(20.1f, 0.0f, 0.0f));
    sim.Step();
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0], std::make_pair(player.GetId(), 5));
    EXPECT_TRUE(ExtensionOf<PickupExtension>(&coin)->IsPickedUp());
}

TEST_F(RestingCoinTest, APlayerComingNearWakesASleepingAttractingCoin)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    // Beyond the attraction radius of 5: it lands, waits out its delay and
    // sleeps.
    Entity& coin = SleepingCoin(sim, magnetPath, Vector3(25.5f, 0.0f, 0.0f));
    sim.Step(30);
    ASSERT_TRUE(BodyOf(coin).IsAsleep());
    player.SetPosition(Vector3(22.0f, 0.0f, 0.0f));
    const float start = coin.GetPosition().x;
    sim.Step(5);
    EXPECT_FALSE(BodyOf(coin).IsAsleep());
    EXPECT_LT(coin.GetPosition().x, start - 0.01f);
    for (int32_t i = 0; i < 240 && sim.objects.coinAwards.empty(); ++i)
    {
        sim.Step();
    }
    ASSERT_EQ(sim.objects.coinAwards.size(), 1u);
    EXPECT_EQ(sim.objects.coinAwards[0].first, player.GetId());
}

// What can move a resting coin, each applied to a sleeping one: the coin
// must end up where the same disturbance leaves a coin that never slept.
TEST_F(RestingCoinTest, WhateverMovesASleepingCoinWakesIt)
{
    using Disturb =
        void (*)(ObjectSimulation& sim, Entity& coin, PhysicsExtension& body, int32_t ledge);
    struct Case
    {
        const char* what;
        Disturb disturb;
    };
    const Case cases[] = {
        {"a blast pushes it along", [](ObjectSimulation&, Entity&, PhysicsExtension& body, int32_t)
         { body.SetVelocityX(4.0f); }},
        {"a blast throws it up", [](ObjectSimulation&, Entity&, PhysicsExtension& body, int32_t)
         { body.SetVelocityZ(6.0f); }},
        {"a throw launches it", [](ObjectSimulation&, Entity& coin, PhysicsExtension& body, int32_t)
         { body.LaunchToward(coin.GetPosition() + Vector3(3.0f, 0.0f, 0.0f), 0.5f); }},
        {"it is lifted", [](ObjectSimulation&, Entity& coin, PhysicsExtension&, int32_t)
         { coin.SetPosition(coin.GetPosition() + Vector3(0.0f, 0.0f, 2.0f)); }},
        {"gravity turns around", [](ObjectSimulation&, Entity&, PhysicsExtension& body, int32_t)
         { body.SetGravityFactor(-0.5f); }},
        {"its floor breaks away", [](ObjectSimulation& sim, Entity&, PhysicsExtension&,
                                     int32_t ledge) { sim->GetLanes().RemoveSegment(ledge); }},
        {"its floor rises", [](ObjectSimulation& sim, Entity&, PhysicsExtension&, int32_t ledge)
         { sim->GetLanes().UpdateSegment(ledge, 0.0f, 1.0f, 1.0f, 0); }},
        {"its floor slides away from under it",
         [](ObjectSimulation& sim, Entity&, PhysicsExtension&, int32_t ledge)
         { sim->GetLanes().UpdateSegment(ledge, 5.0f, 0.0f, 0.0f, 0); }},
        {"a higher floor slides in under it",
         [](ObjectSimulation& sim, Entity&, PhysicsExtension&, int32_t)
         { sim->GetLanes().AddSegment(0, 0.0f, 19.0f, 1.0f, 21.0f, 1.0f, 0.0f, 1.0f, 0, -1); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Vector3 ends[2];
        for (const bool sleeps : {false, true})
        {
            const Sleeping sleeping(sleeps);
            ObjectSimulation sim(kit);
            // A ledge of our own over the level's floor, from x 17 to 23,
            // that no chunk restates.
            const int32_t ledge =
                sim->GetLanes().AddSegment(0, 0.0f, 17.0f, 0.5f, 23.0f, 0.5f, 0.0f, 1.0f, 0, -1);
            Entity& coin = *sim.SpawnObject(restingPath, Vector3(20.0f, 0.0f, 0.5f));
            sim.Step(40);
            PhysicsExtension& body = BodyOf(coin);
            ASSERT_EQ(body.IsAsleep(), sleeps);
            const Vector3 before = coin.GetPosition();
            ASSERT_FLOAT_EQ(before.z, 0.5f);
            c.disturb(sim, coin, body, ledge);
            sim.Step(3);
            EXPECT_FALSE(before == coin.GetPosition());
            sim.Step(20);
            ends[sleeps ? 1 : 0] = coin.GetPosition();
        }
        EXPECT_EQ(ends[0].x, ends[1].x);
        EXPECT_EQ(ends[0].y, ends[1].y);
        EXPECT_EQ(ends[0].z, ends[1].z);
    }
}

// A coin kept inside the camera's view sleeps where it lies; when the
// view's edge comes to it (the players move on), the step that finds it at
// the edge wakes it, so that the edge holds it from then on.
TEST_F(RestingCoinTest, TheCameraEdgeComingToASleepingCoinWakesIt)
{
    ObjectSimulation sim(kit);
    Entity& player = sim.RequireStanding(CharacterKit::kFighter, Vector3(20.0f, 0.0f, 0.0f));
    Entity* coin = sim.SpawnObject(restingPath, Vector3(18.0f, 0.0f, 0.0f));
    ASSERT_NE(coin, nullptr);
    PhysicsExtension& body = BodyOf(*coin);
    body.SetKeepsInsideCameraView(true);
    for (int32_t i = 0; i < 120 && !body.IsAsleep(); ++i)
    {
        sim.Step();
    }
    ASSERT_TRUE(body.IsAsleep());
    ASSERT_EQ(body.GetCameraEdge(), PhysicsBodyStep::kEdgeNone);
    player.SetPosition(Vector3(40.0f, 0.0f, 0.0f));
    for (int32_t i = 0; i < 300 && body.GetCameraEdge() == PhysicsBodyStep::kEdgeNone; ++i)
    {
        sim.Step();
    }
    ASSERT_EQ(body.GetCameraEdge(), PhysicsBodyStep::kEdgeLeft);
    EXPECT_FALSE(body.IsAsleep());
}

// A floor restated as it was (a chunk at rest does so every step) and a
// brake on a coin that stands still leave it asleep.
TEST_F(RestingCoinTest, WhatChangesNothingLetsItSleepOn)
{
    ObjectSimulation sim(kit);
    Entity& coin = SleepingCoin(sim, restingPath, Vector3(20.0f, 0.0f, 0.0f));
    PhysicsExtension& body = BodyOf(coin);
    const int32_t handle = FloorUnder(sim, coin);
    const FloorSegment* floor = sim->GetLanes().GetSegment(handle);
    for (int32_t i = 0; i < 10; ++i)
    {
        sim->GetLanes().UpdateSegment(handle, floor->xOffset, floor->startHeightOffset,
                                      floor->endHeightOffset, floor->surfaceType);
        body.ApproachVelocity(0.0f, 0.0f, 10.0f);
        sim.Step();
        EXPECT_TRUE(body.IsAsleep());
    }
}

// A shower of coins around two players who walk through it, while a lane's
// floor breaks away, another rises and some coins are knocked: every step,
// every coin and player stands exactly where it stands in a run where
// nothing ever sleeps, and the same coins are paid.
TEST_F(RestingCoinTest, AShowerRunsTheSameWhetherRestingCoinsSleepOrNot)
{
    struct Run
    {
        explicit Run(ObjectKit& kit) : sim(kit) {}
        ObjectSimulation sim;
        std::vector<uint16_t> coins;
        std::vector<Entity*> players;
    };
    std::unique_ptr<Run> made[2] = {std::make_unique<Run>(kit), std::make_unique<Run>(kit)};
    Run* runs[2] = {made[0].get(), made[1].get()};
    for (Run* each : runs)
    {
        Run& run = *each;
        run.players = {
            &run.sim.RequireStanding(CharacterKit::kFighter, Vector3(8.0f, 0.0f, 0.0f)),
            &run.sim.RequireStanding(ObjectKit::kSecondFighter, Vector3(30.0f, 2.0f, 0.0f))};
        uint32_t seed = 7;
        for (int32_t i = 0; i < 48; ++i)
        {
            seed = seed * 1664525u + 1013904223u;
            const float x = 12.0f + static_cast<float>(seed >> 8 & 0xffff) / 65535.0f * 16.0f;
            const float y = static_cast<float>(i % 4) * 2.0f;
            const float z = static_cast<float>(seed >> 4 & 3);
            Entity* coin =
                run.sim.Spawn((i % 2 == 0 ? magnetPath : restingPath).c_str(), Vector3(x, y, z));
            ASSERT_NE(coin, nullptr);
            run.coins.push_back(coin->GetId());
        }
    }
    int32_t mostAsleep = 0;
    for (int32_t step = 0; step < 420; ++step)
    {
        for (int32_t r = 0; r < 2; ++r)
        {
            Run& run = *runs[r];
            LaneFloor& lanes = run.sim->GetLanes();
            // Both players walk across the shower and back, slowly.
            const float t = static_cast<float>(step) / 60.0f;
            run.players[0]->SetPosition(Vector3(8.0f + 2.5f * t, 0.0f, 0.0f));
            run.players[1]->SetPosition(Vector3(30.0f - 2.5f * t, 2.0f, 0.0f));
            if (step == 120)
            {
                lanes.RemoveSegment(lanes.FindSegment(3, 20.0f));
            }
            if (step == 180)
            {
                const int32_t handle = lanes.FindSegment(1, 20.0f);
                lanes.UpdateSegment(handle, lanes.GetSegment(handle)->xOffset, 0.5f, 0.5f, 0);
            }
            for (size_t i = 0; step == 240 && i < run.coins.size(); i += 3)
            {
                if (Entity* coin = run.sim->GetEntity(run.coins[i]))
                {
                    BodyOf(*coin).SetVelocityX(-3.0f);
                    BodyOf(*coin).SetVelocityZ(5.0f);
                }
            }
            const Sleeping sleeping(r == 1);
            run.sim.Step();
        }
        SCOPED_TRACE(step);
        int32_t asleep = 0;
        for (size_t i = 0; i < runs[0]->coins.size(); ++i)
        {
            Entity* awake = runs[0]->sim->GetEntity(runs[0]->coins[i]);
            Entity* resting = runs[1]->sim->GetEntity(runs[1]->coins[i]);
            ASSERT_EQ(awake == nullptr, resting == nullptr) << "coin " << i;
            if (awake == nullptr)
            {
                continue;
            }
            ASSERT_EQ(awake->GetPosition(), resting->GetPosition()) << "coin " << i;
            ASSERT_EQ(ExtensionOf<PickupExtension>(awake)->IsPickedUp(),
                      ExtensionOf<PickupExtension>(resting)->IsPickedUp())
                << "coin " << i;
            asleep += BodyOf(*resting).IsAsleep() ? 1 : 0;
        }
        for (size_t p = 0; p < 2; ++p)
        {
            ASSERT_EQ(runs[0]->players[p]->GetPosition(), runs[1]->players[p]->GetPosition());
        }
        mostAsleep = std::max(mostAsleep, asleep);
    }
    // The comparison means something only if coins did sleep.
    EXPECT_GT(mostAsleep, 10);
    ASSERT_EQ(runs[0]->sim.objects.coinAwards.size(), runs[1]->sim.objects.coinAwards.size());
    EXPECT_FALSE(runs[0]->sim.objects.coinAwards.empty());
}

// The record the writer keeps for a replicated coin follows its one flag.
TEST_F(PickupTest, TheKeptRecordFollowsTheBlinkingFlag)
{
    ObjectSimulation sim(kit);
    Entity* coin = sim.SpawnObject(sharedPath, Vector3(30.0f, 0.0f, 0.0f));
    ASSERT_NE(coin, nullptr);
    EXPECT_EQ(SweepStateBits(*coin, *ExtensionOf<PickupExtension>(coin)), 1);
}

} // namespace
