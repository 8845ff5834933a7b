// The objects of the sample data on three machines (OnlineMachines.h): the
// pickups, the goblin's coins, the chest, a store and the key door, each
// used by a client's warrior and checked on every machine.
#include <string>

#include <gtest/gtest.h>

#include "sample/OnlineMachines.h"

namespace
{

namespace sample = tools::sample;
using namespace sampletest;

// The things on the shore's sand, on three machines. The host puts down a
// key at a client's warrior's feet, a coin beside its own and a haunch at
// the other client's wounded warrior: each is taken by the warrior that
// touches it, once, and every machine pays the same reward and sees the
// pickup go. Then the host's goblin is struck and spills coins that every
// machine sees.
TEST_F(SampleOnlineTest, PickupsAreTakenOnceAndTheGoblinsCoinsReachEveryMachine)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    // Close together, so that every machine's camera holds them all.
    ASSERT_TRUE(SpawnWarriors(
        {Vector3(14.0f, 0.0f, 0.0f), Vector3(18.0f, 2.0f, 0.0f), Vector3(22.0f, 4.0f, 0.0f)}));
    Frame(kStepsPerSecond);
    Entity* wounded = On(2, warriors[2]);
    ASSERT_NE(wounded, nullptr);
    const float full = wounded->GetPools().Get(PoolId::Health, 0.0f);
    wounded->GetPools().Set(PoolId::Health, full - 1.5f);
    const uint16_t key = Spawn(0, sample::KeyPickupPath(), Vector3(18.0f, 2.0f, 0.5f));
    const uint16_t coin = Spawn(0, sample::CoinPath(), Vector3(15.0f, 0.0f, 0.5f));
    const uint16_t haunch = Spawn(0, sample::HaunchPath(), Vector3(22.0f, 4.0f, 0.5f));
    ASSERT_NE(key, 0);
    ASSERT_NE(coin, 0);
    ASSERT_NE(haunch, 0);
    // Taken, and gone from every machine once its pick-up show is over.
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                for (uint16_t id : {key, coin, haunch})
                {
                    if (On(m, id) != nullptr)
                    {
                        return false;
                    }
                }
            }
            return true;
        },
        10 * kStepsPerSecond))
        << "a pickup was never taken, or stayed on some machine: "
        << [&]
    {
        std::string left;
        for (int32_t m = 0; m < kMachines; ++m)
        {
            for (uint16_t id : {key, coin, haunch})
            {
                if (const Entity* e = On(m, id))
                {
                    left += " m" + std::to_string(m) + ":" + std::to_string(id) + "@" +
                            std::to_string(e->GetPosition().x) + "," +
                            std::to_string(e->GetPosition().y) + "," +
                            std::to_string(e->GetPosition().z) + " s" +
                            std::to_string(StateOf(*e)) +
                            (BodyOf(*e) && BodyOf(*e)->IsOnGround() ? " ground" : " air");
                }
            }
            for (uint16_t id : warriors)
            {
                if (const Entity* e = On(m, id))
                {
                    left += " w" + std::to_string(id) + "@" + std::to_string(e->GetPosition().x) +
                            "," + std::to_string(e->GetPosition().y) + "," +
                            std::to_string(e->GetPosition().z);
                }
            }
        }
        return left;
    }();
    Frame(kStepsPerSecond);
    const uint32_t keyId = GetKeyConsumable();
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        SampleListener& listener = machines[m].listener;
        // One more key than the three a warrior holds, for the one who
        // stood on it, and none for the others.
        EXPECT_EQ(listener.GetConsumableCount(warriors[1], keyId), 4);
        EXPECT_EQ(listener.GetConsumableCount(warriors[0], keyId), 3);
        EXPECT_EQ(listener.GetConsumableCount(warriors[2], keyId), 3);
        EXPECT_EQ(listener.GetCoins(warriors[0]), 1);
        EXPECT_EQ(listener.GetCoins(warriors[1]), -1);
    }
    // The haunch healed the warrior its own machine runs (by one, which
    // no regeneration of a few seconds gives).
    EXPECT_GE(On(2, warriors[2])->GetPools().Get(PoolId::Health, 0.0f), full - 0.5f - 1e-3f);

    // The goblin, out of every warrior's reach so that nobody gathers its
    // coins at once.
    const uint16_t goblin = Spawn(0, sample::LootGoblinPath(), Vector3(9.0f, 6.0f, 0.0f));
    ASSERT_NE(goblin, 0);
    ASSERT_TRUE(SeenEverywhere(goblin));
    EXPECT_EQ(CountOf(0, sample::CoinPath()), 0u);
    DamageList damage;
    DamageEntry entry;
    entry.type = kDamageEdge;
    entry.amount = 1.0f;
    damage.entries.push_back(entry);
    On(0, goblin)->QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t(0), uint8_t(0), damage, 1));
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                if (CountOf(m, sample::CoinPath()) < 2)
                {
                    return false;
                }
            }
            return true;
        },
        5 * kStepsPerSecond))
        << "the goblin's coins never reached every machine";
}

// A chest and a store on three machines. A client's warrior opens the
// host's chest: it opens on every machine and its coins fly to the warriors
// around it, every machine paying the same coins to the same warriors. The
// other client's warrior uses the smithy every machine put up for itself:
// the store opens on that machine only, offering what the smith sells.
TEST_F(SampleOnlineTest, TheChestOpensForAClientAndTheStoreOpensOnItsMachine)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SpawnWarriors(
        {Vector3(10.0f, 4.0f, 0.0f), Vector3(20.0f, 2.0f, 0.0f), Vector3(30.0f, 4.0f, 0.0f)}));
    const uint16_t chest = Spawn(0, sample::ChestPath(), Vector3(21.0f, 2.0f, 1.0f));
    ASSERT_NE(chest, 0);
    ASSERT_TRUE(SeenEverywhere(chest));
    // Down and ready to be opened.
    Frame(2 * kStepsPerSecond);
    ASSERT_TRUE(On(0, chest)->IsInState(32));
    Use(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(FrameUntil(
        [&]
        {
            for (int32_t m = 0; m < kMachines; ++m)
            {
                if (On(m, chest) != nullptr)
                {
                    return false;
                }
            }
            return true;
        },
        10 * kStepsPerSecond))
        << "the chest never opened for the client's warrior";
    // The spilled coins settle and fly to the warrior beside the chest.
    ASSERT_TRUE(
        FrameUntil([&] { return CountOf(0, sample::CoinPath()) == 0; }, 20 * kStepsPerSecond))
        << "some of the chest's coins were never taken";
    Frame(kStepsPerSecond);
    EXPECT_GE(machines[0].listener.GetCoins(warriors[1]), 1);
    for (int32_t m = 0; m < kMachines; ++m)
    {
        SCOPED_TRACE(testing::Message() << "machine " << m);
        EXPECT_EQ(machines[m].listener.coins, machines[0].listener.coins);
        EXPECT_EQ(CountOf(m, sample::CoinPath()), 0u);
    }

    // Each machine's own smithy, beside the third warrior.
    uint16_t smithy[kMachines] = {};
    for (int32_t m = 0; m < kMachines; ++m)
    {
        smithy[m] = Spawn(m, sample::SmithPath(), Vector3(30.8f, 4.0f, 0.0f));
        ASSERT_NE(smithy[m], 0);
    }
    Frame(kStepsPerSecond);
    Use(2);
    ASSERT_FALSE(HasFatalFailure());
    Frame(10);
    EXPECT_TRUE(machines[0].listener.storesOpened.empty());
    EXPECT_TRUE(machines[1].listener.storesOpened.empty());
    ASSERT_EQ(machines[2].listener.storesOpened.size(), 1u);
    EXPECT_EQ(machines[2].listener.storesOpened[0].first, warriors[2]);
    const auto* store =
        dynamic_cast<const StoreExtensionTemplate*>(machines[2].listener.storesOpened[0].second);
    ASSERT_NE(store, nullptr);
    size_t sold = 0;
    for (const sample::EquipmentEntry& item : sample::Equipment())
    {
        sold += item.record.storeFlag != 0 ? 1 : 0;
    }
    EXPECT_EQ(store->equipment.size(), sold);
}

// The key door on three machines, used by a client's warrior: without a key
// it stays shut on every machine; with one the key is spent and the door
// unlocks everywhere; used again, it sends the host's level on to the
// voyage's destination.
TEST_F(SampleOnlineTest, TheKeyDoorOpensForAClientWithAKeyAndLeadsToTheVoyage)
{
    Join();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(SpawnWarriors(
        {Vector3(10.0f, 0.0f, 0.0f), Vector3(20.0f, 2.0f, 0.0f), Vector3(30.0f, 4.0f, 0.0f)}));
    const uint16_t door = Spawn(0, sample::KeyDoorPath(), Vector3(21.0f, 2.0f, 0.0f));
    ASSERT_NE(door, 0);
    ASSERT_TRUE(SeenEverywhere(door));
    Frame(kStepsPerSecond);
    const uint32_t keyId = GetKeyConsumable();
    auto lockedEverywhere = [&](bool locked)
    {
        for (int32_t m = 0; m < kMachines; ++m)
        {
            const ContextTargetExtension* target = TargetOf(On(m, door));
            if (target == nullptr || target->locked != locked)
            {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(lockedEverywhere(true));
    machines[1].listener.counts[{warriors[1], keyId}] = 0;
    Use(1);
    ASSERT_FALSE(HasFatalFailure());
    Frame(kStepsPerSecond);
    EXPECT_TRUE(lockedEverywhere(true)) << "the door opened without a key";

    machines[1].listener.counts[{warriors[1], keyId}] = 1;
    Use(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(FrameUntil([&] { return lockedEverywhere(false); }, 5 * kStepsPerSecond))
        << "the key never opened the door on every machine";
    EXPECT_EQ(machines[1].listener.GetConsumableCount(warriors[1], keyId), 0);
    EXPECT_EQ(machines[0].simulation->GetResult(), Simulation::Running);

    // Unlocked, it waits to be used; used, it sails the party on.
    Frame(kStepsPerSecond);
    Use(1);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(FrameUntil(
        [&] { return machines[0].simulation->GetResult() == Simulation::SwitchDestination; },
        5 * kStepsPerSecond));
    EXPECT_EQ(machines[0].simulation->GetSwitchDestination(),
              SampleData::Loader().GetTemplate(TemplateType::Destination,
                                               SampleData::IdOf(sample::kShoreDestination)));
}

} // namespace
