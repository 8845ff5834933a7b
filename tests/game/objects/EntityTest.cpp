/*
 * Drives whole entities through their life and checks the order in which extensions, states and
 * effects are called. A test loads a template from a written record, makes an entity from it and
 * then calls the entity as its manager would: Activate, Spawn, PreUpdate and PostUpdate, Despawn,
 * Deactivate. The test extensions and states write each call into a shared journal, while effect
 * commands gather in a recording buffer, so order can be compared as plain lists. Further tests
 * cover queued events, damage, killing, remote copies, the network record and changes of
 * ownership. Whether an entity is local follows from its owner and the world's local client id.
 */
#include "game/objects/Entity.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/DamageListWriter.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

const ObjectId kEntityScene(1);

// The fixture entity: visuals (1), physics (2), health (6, listens, gives
// the base stats), context action (10, listens, registers state 8) and combo
// (12, not in the update order), plus a lifetime event that keeps an effect
// running.
class EntityTest : public ::testing::Test
{
protected:
    // The context must point at the world before a test makes an entity from it. The journal
    // outlives a single test, so it is emptied here to keep one test's calls out of the next one's
    // list.
    void SetUp() override
    {
        context.world = &world;
        Journal().clear();
    }

    // Requiring the whole file to be consumed catches a fixture that stopped early, which would
    // otherwise show up later as missing extensions. The caller owns the template and has to keep
    // it for as long as an entity made from it, since the entity is given its address.
    std::unique_ptr<EntityTemplate> Load(const EntityRecord& record)
    {
        const Bytes bytes = BuildEntityFile(record);
        int32_t consumed = 0;
        auto entityTemplate = LoadEntityTemplate(bytes, &consumed);
        EXPECT_EQ(consumed, static_cast<int32_t>(bytes.size()));
        return entityTemplate;
    }

    // The extensions are written out of order (12, 10, 2, 6, 1), so the ascending order seen in
    // the journals must come from the code under test. Health has to stay at index 3, because the
    // kill test erases it by position. Its third factor, 0.5, becomes stat 22 in the damage test.
    EntityRecord Fixture(uint8_t replicationMode = 1)
    {
        EntityRecord record;
        record.extensions = {{12, TestExtensionBody(0)},
                             {10, TestExtensionBody(0, "", true, 8)},
                             {2, TestExtensionBody(0)},
                             {6, TestHealthBody(100, 0, 1, 50, {1, 1, 0.5f, 1, 1})},
                             {1, TestExtensionBody(0)}};
        record.events =
            EventContainerWriter(6).Event(1, {VisFXAction(1, "DATA:VisFX\\Aura.visfx")}).Build();
        record.replicationMode = replicationMode;
        return record;
    }

    // Owner 0 is the local peer unless a test changes the world's client id. The final 10 is the
    // starting ownership sequence from which the ownership tests count.
    std::unique_ptr<Entity> Make(const EntityTemplate& entityTemplate, uint8_t owner = 0,
                                 const Vector3& at = {2.0f, 4.0f, 0.0f})
    {
        return std::make_unique<Entity>(&context, &entityTemplate, at, 21, owner, 10);
    }

    // Registrations, world and context belong to the fixture and so outlive the entities, which
    // are locals of the tests. The world is declared ahead of the context that points to it and is
    // therefore destroyed after it.
    ScopedCoreStates coreStates;
    ScopedExtensionTemplate visuals{1, &CreateTestExtensionTemplate<1>};
    ScopedExtensionTemplate physics{2, &CreateTestExtensionTemplate<2>};
    ScopedExtensionTemplate health{6, &CreateTestHealthTemplate};
    ScopedExtensionTemplate action{10, &CreateTestExtensionTemplate<10>};
    ScopedExtensionTemplate combo{12, &CreateTestExtensionTemplate<12>};
    FakeEntityWorld world;
    SimulationContext context;
    RecordingRenderBuffer buffer;
};

TEST_F(EntityTest, ALifeFromTemplateToDestruction)
{
    auto entityTemplate = Load(Fixture());
    auto entity = Make(*entityTemplate);
    // All five extensions exist, even the combo that is left out of the update order. State 8 is
    // present because extension 10 registered it during construction.
    EXPECT_EQ(entity->GetExtensions().size(), 5u);
    EXPECT_TRUE(entity->HasState(EntityStateId::kIdle));
    EXPECT_TRUE(entity->HasState(EntityStateId::kGhost));
    EXPECT_TRUE(entity->HasState(8));
    EXPECT_FALSE(entity->IsActive());

    // Extensions are activated before the first state is entered, so a state's OnEnter can count
    // on active extensions. Spawn below keeps the same order.
    entity->Activate();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"1:OnActivate", "2:OnActivate", "6:OnActivate",
                                        "10:OnActivate", "12:OnActivate", "state 0:OnEnter"}));
    EXPECT_TRUE(entity->IsActive());

    Journal().clear();
    entity->Spawn(kEntityScene, buffer, nullptr);
    EXPECT_EQ(Journal(), (std::vector<std::string>{"1:OnSpawn", "2:OnSpawn", "6:OnSpawn",
                                                   "10:OnSpawn", "12:OnSpawn", "state 0:OnSpawn"}));
    // Listeners are gathered by Spawn, ascending by type, from the extensions that ask for events;
    // the other three are left out.
    ASSERT_EQ(entity->GetEventListeners().size(), 2u);
    EXPECT_EQ(entity->GetEventListeners()[0]->GetType(), 6);
    EXPECT_EQ(entity->GetEventListeners()[1]->GetType(), 10);
    EXPECT_TRUE(buffer.Commands().empty()); // the lifetime event starts at the next update

    // One step as the entity manager drives it (the extension updates in
    // between are the manager's).
    Journal().clear();
    entity->PreUpdate(kEntityScene, buffer, nullptr);
    // The request is merely noted here and carried out in PostUpdate. As the entity is spawned,
    // the old state gets OnDespawn before OnExit and the new one OnEnter before OnSpawn, followed
    // by its first Update in the same step.
    entity->RequestState(8, 0.3f);
    entity->PostUpdate(kEntityScene, buffer, nullptr);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"state 0:OnDespawn", "state 0:OnExit", "state 8:OnEnter",
                                        "state 8:OnSpawn", "state 8:Update"}));
    ASSERT_EQ(buffer.Count("SpawnVisFXMessage"), 1);
    // Element 12 of the transform is the x translation, so the effect has to start at the entity's
    // spawn x of 2.0.
    EXPECT_FLOAT_EQ(buffer.Named("SpawnVisFXMessage")[0].transform.m[12], 2.0f);
    EXPECT_TRUE(entity->GetEventPlayer().IsEventRunning(Entity::kLifetimeEvent, 0));

    // The lifetime event follows the entity.
    entity->SetPosition({3.0f, 4.0f, 0.0f});
    entity->PostUpdate(kEntityScene, buffer, nullptr);
    EXPECT_FLOAT_EQ(buffer.Named("UpdateVisFXMessage").back().transform.m[12], 3.0f);

    Journal().clear();
    buffer.Clear();
    // Teardown reverses the relation between state and extensions: the state is told first, while
    // the extensions are still there for it. The running effect is removed through the buffer, and
    // the listener list is emptied.
    entity->Despawn(kEntityScene, buffer);
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"state 8:OnDespawn", "1:OnDespawn", "2:OnDespawn",
                                        "6:OnDespawn", "10:OnDespawn", "12:OnDespawn"}));
    EXPECT_EQ(buffer.Names(), (std::vector<std::string>{"RemoveVisFXMessage"}));
    EXPECT_TRUE(entity->GetEventListeners().empty());
    EXPECT_FALSE(entity->IsSpawned());
    EXPECT_EQ(entity->GetEventPlayer().GetRunningCount(), 0);

    Journal().clear();
    // State 8 got its OnDespawn above but gets OnExit just now, so leaving the scene and leaving
    // the state are separate steps. Afterwards the machine rests in the stopped state.
    entity->Deactivate();
    EXPECT_EQ(Journal(),
              (std::vector<std::string>{"state 8:OnExit", "1:OnDeactivate", "2:OnDeactivate",
                                        "6:OnDeactivate", "10:OnDeactivate", "12:OnDeactivate"}));
    EXPECT_TRUE(entity->GetStateMachine().IsInState(EntityStateId::kStopped));

    Journal().clear();
    entity.reset();
    EXPECT_EQ(Journal(), (std::vector<std::string>{"1:~", "2:~", "6:~", "10:~", "12:~"}));
}

TEST_F(EntityTest, EventsReachTheListenersInTheNextPreUpdate)
{
    auto entityTemplate = Load(Fixture());
    auto entity = Make(*entityTemplate);
    entity->Activate();
    entity->Spawn(kEntityScene, buffer, nullptr);
    MemoryPool& pool = GetEntityEventPool();
    // Only the difference from this count matters, since the pool is reached through a global
    // accessor and may already hold blocks.
    const int before = pool.InUse();

    // Makes extension 10 queue one more event while it is handling the others, to exercise a queue
    // that grows during its own delivery.
    TestExtensionOf(*entity, 10)->requeueActivate = true;
    DamageList list;
    list.entries = {{12, 0, 10.0f, 0.0f, 0}};
    entity->QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t{3}, uint8_t{1}, list, 0));
    entity->QueueEvent(MakeEntityEvent<EntityEventEffect>(uint16_t{5}, nullptr, Vector3(1, 2, 3),
                                                          Vector3(4, 5, 6), 0.5f));
    entity->QueueEvent(MakeEntityEvent<EntityEventTarget>(uint16_t{21}, uint16_t{4}));
    // Queueing delivers nothing by itself; the events wait for the next PreUpdate.
    EXPECT_EQ(entity->GetQueuedEventCount(), 3);
    EXPECT_TRUE(TestExtensionOf(*entity, 6)->received.empty());

    entity->PreUpdate(kEntityScene, buffer, nullptr);
    // Hit, effect and target in queue order, then the activation queued
    // while the queue drained; listeners only, ascending by type.
    const std::vector<int32_t> expected = {EntityEventKind::Hit, EntityEventKind::Effect,
                                           EntityEventKind::Target, EntityEventKind::Activate};
    // Four events arrive though three were queued from outside: the one added during the drain is
    // delivered in the same pass, after the rest. Extension 2 does not listen and sees none of
    // them.
    EXPECT_EQ(TestExtensionOf(*entity, 6)->received, expected);
    EXPECT_EQ(TestExtensionOf(*entity, 10)->received, expected);
    EXPECT_TRUE(TestExtensionOf(*entity, 2)->received.empty());
    EXPECT_EQ(TestExtensionOf(*entity, 6)->lastTarget, 4);
    EXPECT_EQ(entity->GetQueuedEventCount(), 0);
    // Delivered events go back to the pool, so handing an event to QueueEvent also hands over its
    // ownership.
    EXPECT_EQ(pool.InUse(), before);

    // Events still queued when the entity goes are destroyed with it.
    entity->QueueEvent(MakeEntityEvent<EntityEventHit>(uint16_t{3}, uint8_t{1}, list, 0));
    entity->QueueEvent(MakeEntityEvent<EntityEventActivate>(uint16_t{3}));
    EXPECT_EQ(pool.InUse(), before + 2);
    entity.reset();
    EXPECT_EQ(pool.InUse(), before);
    // Blocks have one size for all event kinds, so a block has to be large enough for a hit event.
    EXPECT_GE(pool.GetBlockSize(), sizeof(EntityEventHit));
}

TEST_F(EntityTest, DamageListsScaleDamageTypesByStatsAndPools)
{
    auto entityTemplate = Load(Fixture());
    auto entity = Make(*entityTemplate);
    entityTemplate->BuildBaseStats(entity->GetStats(), 1.0f); // stat 22 = 0.5
    ResourcePools& pools = entity->GetPools();
    // The arguments after the id are minimum, maximum and current value. Health may fall below
    // zero here, down to -10.
    pools.AddPool(PoolId::Health, -10.0f, 999.0f, 100.0f);
    pools.AddPool(PoolId::Stamina, 0.0f, 150.0f, 50.0f);

    DamageList list;
    list.entries = {{12, 0, 10.0f, 0.0f, 0}};
    // The entry of type 12 takes its 10 points times stat 22, 10 * 0.5 = 5, from 100 health.
    // ComputeDamage returns the resulting pool value, not the loss.
    EXPECT_FLOAT_EQ(entity->ComputeDamage(PoolId::Health, list), 95.0f);
    EXPECT_FLOAT_EQ(pools.Get(PoolId::Health, 0.0f), 100.0f); // nothing stored
    entity->ApplyDamageList(list);
    EXPECT_FLOAT_EQ(pools.Get(PoolId::Health, 0.0f), 95.0f);

    // With pool 22 and the overall factor 60: 10 * 0.5 * 2 * 1.5.
    pools.AddPool(22, 0.0f, 2.0f, 2.0f);
    pools.AddPool(PoolId::DamageFactorAll, 0.0f, 2.0f, 1.5f);
    DamageList mixed;
    // The first entry costs 15 health, 95 - 15 = 80. The second has mode 1, a percentage of the
    // current value: 50 less 50% is 25, untouched by the 1.5 factor. The third names a pool the
    // entity lacks, which must give 0 and not create it.
    mixed.entries = {{12, 0, 10.0f, 0.0f, 0}, {2, 1, -50.0f, 0.0f, 0}, {30, 0, 5.0f, 0.0f, 0}};
    EXPECT_FLOAT_EQ(entity->ComputeDamage(PoolId::Health, mixed), 80.0f);
    EXPECT_FLOAT_EQ(entity->ComputeDamage(PoolId::Stamina, mixed), 25.0f);
    EXPECT_FLOAT_EQ(entity->ComputeDamage(30, mixed), 0.0f); // absent pool
    entity->ApplyDamageList(mixed);
    EXPECT_FLOAT_EQ(pools.Get(PoolId::Health, 0.0f), 80.0f);
    EXPECT_FLOAT_EQ(pools.Get(PoolId::Stamina, 0.0f), 25.0f);
    EXPECT_FALSE(entity->IsDead());
    // Zero already counts as dead, even though the pool could go lower.
    pools.Set(PoolId::Health, 0.0f);
    EXPECT_TRUE(entity->IsDead());

    EntityTemplate bare;
    // An entity without a health pool cannot be dead; a missing pool must not be taken for an
    // empty one.
    Entity noHealth(&context, &bare, Vector3::Zero, 2, 0, 0);
    EXPECT_FALSE(noHealth.IsDead());
}

TEST_F(EntityTest, KillRequestsDeathOnlyWhereNoHealthExtensionReacts)
{
    EntityRecord withoutHealth = Fixture();
    // Index 3 is the health record in the fixture's list.
    withoutHealth.extensions.erase(withoutHealth.extensions.begin() + 3);
    auto noHealthTemplate = Load(withoutHealth);
    auto healthTemplate = Load(Fixture());

    auto plain = Make(*noHealthTemplate);
    plain->GetPools().AddPool(PoolId::Health, -10.0f, 999.0f, 50.0f);
    plain->Activate();
    // Kill sets health to -1. With no health extension to react to that, the entity itself has to
    // request state 8.
    plain->Kill();
    EXPECT_FLOAT_EQ(plain->GetPools().Get(PoolId::Health, 0.0f), -1.0f);
    EXPECT_EQ(plain->GetStateMachine().GetPendingId(), 8);

    auto guarded = Make(*healthTemplate);
    guarded->GetPools().AddPool(PoolId::Health, -10.0f, 999.0f, 50.0f);
    guarded->Activate();
    guarded->Kill();
    EXPECT_FLOAT_EQ(guarded->GetPools().Get(PoolId::Health, 0.0f), -1.0f);
    // With a health extension present, the change of state is left to it. The test double does not
    // request one, so nothing may be pending.
    EXPECT_FALSE(guarded->GetStateMachine().HasPending());

    // Owned by peer 1 and so not local: Kill must leave the health at 50, since the owner decides
    // about it.
    auto remote = Make(*noHealthTemplate, 1);
    remote->GetPools().AddPool(PoolId::Health, -10.0f, 999.0f, 50.0f);
    remote->Kill();
    EXPECT_FLOAT_EQ(remote->GetPools().Get(PoolId::Health, 0.0f), 50.0f);
}

TEST_F(EntityTest, RemoteCopiesFollowTheirOwner)
{
    auto entityTemplate = Load(Fixture());
    auto remote = Make(*entityTemplate, 2);
    EXPECT_FALSE(remote->IsLocallyOwned());
    // Who owns the entity already matters at construction: a remote one starts out with Ghost
    // pending.
    EXPECT_EQ(remote->GetStateMachine().GetPendingId(), EntityStateId::kGhost);
    remote->Activate();
    EXPECT_TRUE(remote->GetStateMachine().IsInState(EntityStateId::kGhost));
    // Local requests are dropped on a remote copy, as its state comes from the owner. IsInState on
    // the entity answers for that received state, whereas the state machine reports the local
    // Ghost, so the two may disagree.
    remote->RequestState(8, 0.05f);
    EXPECT_FALSE(remote->GetStateMachine().HasPending());
    EXPECT_TRUE(remote->IsInState(EntityStateId::kStopped)); // nothing received yet
    EXPECT_FALSE(remote->IsInState(EntityStateId::kGhost));

    // With no record yet it is pulled toward its spawn position.
    remote->SetPosition({2.5f, 4.0f, 0.0f});
    remote->PreUpdate(kEntityScene, buffer, nullptr);
    // Each step covers 15/60, a quarter, of the remaining gap. The gap is 0.5, so x moves by 0.125
    // from 2.5 to 2.375.
    EXPECT_FLOAT_EQ(remote->GetPosition().x, 2.5f - 0.5f * 15.0f / 60.0f);

    // A mode-0 entity has no Ghost; the pending 62 still becomes the id.
    auto localOnly = Load(Fixture(0));
    auto copy = Make(*localOnly, 2);
    EXPECT_FALSE(copy->HasState(EntityStateId::kGhost));
    copy->Activate();
    EXPECT_EQ(copy->GetStateMachine().GetCurrentId(), EntityStateId::kGhost);
    // The id is set although no state object stands behind it, so the current state may be null
    // even on an active entity.
    EXPECT_EQ(copy->GetCurrentState(), nullptr);
}

TEST_F(EntityTest, NetworkStateRoundTrip)
{
    // Gives chunk 2 an origin that is not zero, so that the check on the position below would
    // notice if the offset were left out.
    world.chunkX[2] = 40.0f;
    auto entityTemplate = Load(Fixture());
    auto owner = Make(*entityTemplate, 0);
    owner->GetPools().AddPool(PoolId::Health, -10.0f, 999.0f, 500.0f);
    owner->Activate();
    owner->RequestState(8, 0.05f);
    owner->PostUpdate(kEntityScene, buffer, nullptr);
    TestExtensionOf(*owner, 6)->netValue = 77;
    TestExtensionOf(*owner, 1)->netValue = 12;
    TestExtensionOf(*owner, 12)->netValue = 99; // not in the quick-index table

    MemoryStream stream;
    {
        BitStreamWriter writer(stream);
        owner->WriteNetState(writer);
        // This marker sits right behind the record. Reading it back intact proves that the reader
        // took as many bits as the writer produced, which later records in the same stream depend
        // on.
        writer.WriteUInt(0x5A, 8); // what follows the record
    }

    // This has to come after the owner has written and before the copy is made. From here on owner
    // 0 is somebody else, so the copy is treated as remote.
    world.localClientId = 1; // the same template seen from peer 1
    auto copy = Make(*entityTemplate, 0);
    copy->GetPools().AddPool(PoolId::Health, -10.0f, 999.0f, 1.0f);
    copy->Activate();
    {
        MemoryStream in(stream.GetBuffer(), stream.GetLength());
        BitStreamReader reader(in);
        copy->ReadNetState(reader, {1.0f, 4.0f, 0.0f}, 2, 0);
        EXPECT_EQ(reader.ReadUInt32(8), 0x5Au) << "read exactly what was written";
    }
    EXPECT_EQ(copy->GetRemoteStateId(), 8);
    EXPECT_TRUE(copy->IsInState(8));
    // Health does not travel at full precision; the tolerance is one of 65535 steps over 999,
    // about 0.015.
    EXPECT_NEAR(copy->GetPools().Get(PoolId::Health, 0.0f), 500.0f, 999.0f / 65535.0f);
    EXPECT_EQ(TestExtensionOf(*copy, 6)->netValue, 77u);
    EXPECT_EQ(TestExtensionOf(*copy, 1)->netValue, 12u);
    // Extension 12 was set to 99 at the owner but is not part of the record, so the copy keeps 0.
    EXPECT_EQ(TestExtensionOf(*copy, 12)->netValue, 0u);
    EXPECT_EQ(copy->GetRemoteChunk(), 2);

    // The position is relative to chunk 2: 41 is more than 2 away, so it snaps.
    copy->PreUpdate(kEntityScene, buffer, nullptr);
    EXPECT_EQ(copy->GetPosition(), Vector3(41.0f, 4.0f, 0.0f));

    // A record from a peer that does not own the copy is not read.
    MemoryStream in(stream.GetBuffer(), stream.GetLength());
    BitStreamReader reader(in);
    copy->ReadNetState(reader, {0, 0, 0}, -1, 3);
    // The record opens with the state id in six bits. Getting 8 here means the reader still stands
    // at the start; the chunk staying at 2 shows that the other arguments were ignored too.
    EXPECT_EQ(reader.ReadUInt32(6), 8u) << "nothing consumed";
    EXPECT_EQ(copy->GetRemoteChunk(), 2);
}

struct OwnerCase
{
    const char* what;
    uint8_t peer;
    uint16_t sequence;
    uint8_t expectedOwner;
    uint16_t expectedSequence;
};

TEST_F(EntityTest, OwnershipChangesByWrappingSequenceThenLowerPeer)
{
    auto shared = Load(Fixture(2));
    // Each case starts from owner 2 with sequence 10. Sequences are compared by their wrapped
    // 16-bit difference: 30010 is 30000 ahead and counts as newer, while 10 - 30000 wraps to 35546
    // and counts as 30000 behind. On a tie the lower peer wins, so that all sides settle on the
    // same owner.
    const OwnerCase cases[] = {
        {"newer sequence", 3, 11, 3, 11},
        {"equal sequence, lower peer", 1, 10, 1, 10},
        {"equal sequence, higher peer", 3, 10, 2, 10},
        {"older sequence", 0, 9, 2, 10},
        {"newer across the wrap", 3, 10 + 30000, 3, 10 + 30000},
        {"older across the wrap", 0, static_cast<uint16_t>(10 - 30000), 2, 10},
    };
    for (const OwnerCase& c : cases)
    {
        // A fresh entity per case keeps an accepted change from shifting the start of the next
        // one.
        auto entity = Make(*shared, 2); // owned by peer 2, sequence 10
        entity->Activate();
        entity->SetOwner(c.peer, c.sequence);
        EXPECT_EQ(entity->GetOwner(), c.expectedOwner) << c.what;
        EXPECT_EQ(entity->GetOwnershipSequence(), c.expectedSequence) << c.what;
    }
    // Gaining the entity steers it to Idle; losing it, to Ghost.
    auto gained = Make(*shared, 2);
    gained->SetOwner(0, 11);
    EXPECT_EQ(gained->GetStateMachine().GetPendingId(), EntityStateId::kIdle);
    EXPECT_FLOAT_EQ(gained->GetStateMachine().GetPendingParam(), 0.05f);
    auto lost = Make(*shared, 0);
    lost->Activate();
    lost->SetOwner(1, 11);
    EXPECT_EQ(lost->GetStateMachine().GetPendingId(), EntityStateId::kGhost);

    // Claiming: shared entities move, others answer whether they were local.
    auto claimed = Make(*shared, 3);
    // Claiming raises the sequence from 10 to 11, so that the claim beats the previous owner's
    // number when peers compare them.
    EXPECT_TRUE(claimed->ClaimOwnership());
    EXPECT_EQ(claimed->GetOwner(), 0);
    EXPECT_EQ(claimed->GetOwnershipSequence(), 11);
    EXPECT_EQ(claimed->GetStateMachine().GetPendingId(), EntityStateId::kIdle);
    auto fixed = Load(Fixture(1));
    auto hostOwned = Make(*fixed, 3);
    // Mode 1 does not let ownership move: the call reports false because the entity was not local,
    // and owner 3 stays.
    EXPECT_FALSE(hostOwned->ClaimOwnership());
    EXPECT_EQ(hostOwned->GetOwner(), 3);
    EXPECT_TRUE(hostOwned->IsOwnedBy(3));

    claimed->AdvanceOwnershipSequence();
    // Advancing adds 60 to a shared entity, 11 + 60 = 71, and leaves a host-owned one at 10.
    EXPECT_EQ(claimed->GetOwnershipSequence(), 71);
    hostOwned->AdvanceOwnershipSequence();
    EXPECT_EQ(hostOwned->GetOwnershipSequence(), 10);
    auto localOnly = Load(Fixture(0));
    // In mode 0 nobody counts as the owner, not even the peer the entity was created with.
    EXPECT_FALSE(Make(*localOnly, 0)->IsOwnedBy(0));
}

TEST_F(EntityTest, ExtensionsAreOnePerTypeAndLanesRound)
{
    struct LaneCase
    {
        float y;
        int32_t lane;
    };
    // Lanes are 2 units apart and halves round up: 0.99 / 2 = 0.495 gives 0, 1.0 / 2 = 0.5 gives
    // 1, 3.0 / 2 = 1.5 gives 2, and -1.1 / 2 = -0.55 gives -1.
    for (const LaneCase c : {LaneCase{0.0f, 0}, LaneCase{0.99f, 0}, LaneCase{1.0f, 1},
                             LaneCase{3.0f, 2}, LaneCase{6.2f, 3}, LaneCase{-1.1f, -1}})
    {
        EXPECT_EQ(Entity::LaneFromPosition({0.0f, c.y, 0.0f}), c.lane) << c.y;
    }
    // A value this large does not fit an int32_t, so it has to be limited before the conversion.
    EXPECT_EQ(Entity::LaneFromPosition({0.0f, 1e30f, 0.0f}), 1000000);

    auto entityTemplate = Load(Fixture());
    // A template-only kind adds its template but no extension.
    const_cast<TestExtensionTemplate*>(
        static_cast<const TestExtensionTemplate*>(entityTemplate->GetExtensionTemplate(12)))
        ->createsExtension = false;
    // The flag above must be changed before this line, as the extensions are created in the
    // entity's constructor.
    auto entity = Make(*entityTemplate);
    EXPECT_EQ(entity->GetExtension(12), nullptr);
    EXPECT_NE(entity->GetTemplate()->GetExtensionTemplate(12), nullptr);
    EXPECT_EQ(entity->GetExtension(5), nullptr);
    EXPECT_EQ(entity->GetLane(), 2);
}

} // namespace
