/*
 * Drives an EntityManager through a fake world and checks ids, spawning, removal, replacement,
 * queries and teardown. Templates are built from in-memory records, and the test extensions write
 * their calls to a shared Journal that the tests read back. A spawned entity is known by id at
 * once but waits in a pending list until a pass, run by Update, ProcessPending or RemoveAll,
 * settles it, so most tests call Step before looking at live state. The last test uses a full
 * simulation kit instead and reads body widths off the navigation graph.
 */
#include "game/simulation/EntityManager.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/PhysicsBody.h"
#include "support/FakeEntityWorld.h"
#include "support/GameTestKit.h"
#include "support/KitSimulationTest.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

using namespace fjtest;
using namespace formats;

const ObjectId kEntityManagerScene(1);

// The physics stand-in: its value is the half width in tenths, and the body
// is 2 high.
class TestBodyTemplate : public TestExtensionTemplate, public PhysicsBodyShape
{
public:
    TestBodyTemplate() : TestExtensionTemplate(ExtensionType::Physics) {}
    // Body(20) gives 20 / 10 = 2.0, so such a body at x 10 covers 8 to 12. The range tests count
    // on these exact edges.
    float GetHalfWidth() const override { return static_cast<float>(value) / 10.0f; }
    float GetBodyHeight() const override { return 2.0f; }
};

// Registered for type 2 by the fixture, so that a type 2 record loads a template that also answers
// PhysicsBodyShape.
std::unique_ptr<EntityExtensionTemplate> CreateTestBody()
{
    return std::make_unique<TestBodyTemplate>();
}

class EntityManagerTest : public ::testing::Test
{
protected:
    // The id counter and the Journal outlive a single test, so both are reset here. The counter
    // advances before it is used, so starting from 1 makes 2 the first id handed out.
    void SetUp() override
    {
        context.world = &world;
        SetSharedEntityIdCounterForTesting(1);
        Journal().clear();
    }

    // The fixture keeps the template alive and hands out a plain pointer. The pointer stays good
    // when the vector grows, because only the unique_ptr moves and not the template it holds.
    const EntityTemplate* Template(const EntityRecord& record)
    {
        templates.push_back(LoadEntityTemplate(BuildEntityFile(record)));
        return templates.back().get();
    }

    // A body of half width halfWidthTenths / 10, with visuals, and health
    // for enemies.
    const EntityTemplate* Body(int32_t halfWidthTenths, int32_t kind = EntityKind::Object,
                               uint8_t mode = ReplicationMode::HostOwned)
    {
        EntityRecord record;
        // Type 80 is left out whatever the kind, so a Body of kind Player is never listed among
        // the player ids.
        record.extensions = {{2, TestExtensionBody(halfWidthTenths)},
                             {1, TestExtensionBody(0)},
                             {12, TestExtensionBody(0)}};
        record.kind = kind;
        record.replicationMode = mode;
        return Template(record);
    }

    // The kind and the type 80 extension are both set here; it is with this extension that a
    // Player-kind entity shows up in GetPlayerIds.
    const EntityTemplate* Player()
    {
        EntityRecord record;
        record.kind = EntityKind::Player;
        record.extensions = {{80, TestExtensionBody(0)}};
        return Template(record);
    }

    // The entity is still pending on return; a Step has to follow before range queries can see it.
    uint16_t Spawn(const EntityTemplate* entityTemplate, const Vector3& at)
    {
        uint16_t id = 0;
        EXPECT_TRUE(manager.SpawnEntity(id, entityTemplate, at));
        return id;
    }

    void Step() { manager.Update(kEntityManagerScene, buffer, nullptr); }

    // Keeps the order of the result, so comparisons also check the order in which a query returns
    // entities.
    std::vector<uint16_t> Ids(const std::vector<Entity*>& entities)
    {
        std::vector<uint16_t> ids;
        for (const Entity* entity : entities)
        {
            ids.push_back(entity->GetId());
        }
        return ids;
    }

    ScopedCoreStates coreStates;
    ScopedExtensionTemplate body{2, &CreateTestBody};
    ScopedExtensionTemplate visuals{1, &CreateTestExtensionTemplate<1>};
    ScopedExtensionTemplate health{6, &CreateTestExtensionTemplate<6>};
    ScopedExtensionTemplate combo{12, &CreateTestExtensionTemplate<12>};
    ScopedExtensionTemplate playable{80, &CreateTestExtensionTemplate<80>};
    FakeEntityWorld world;
    SimulationContext context;
    std::vector<std::unique_ptr<EntityTemplate>> templates;
    RecordingRenderBuffer buffer;
    // Declared last and therefore destroyed first, while the templates, context, world and
    // extension registrations its entities refer to still exist.
    EntityManager manager{&world, &context};
};

// An id is the client number shifted left by 14 bits, joined with a counter that all clients
// share: client 1 with counter 3 gives 0x4000 | 3. Two bits hold clients 0 to 3, so 4 and 255 get
// 0, which stands for no id.
TEST_F(EntityManagerTest, IdsCarryTheClientInTheTopBits)
{
    std::map<uint16_t, Entity*> used;
    EXPECT_EQ(AllocateSharedEntityId(0, used), 2);
    EXPECT_EQ(AllocateSharedEntityId(1, used), 0x4000 | 3);
    EXPECT_EQ(AllocateSharedEntityId(3, used), 0xC000 | 4);
    EXPECT_EQ(AllocateSharedEntityId(4, used), 0); // no such client
    EXPECT_EQ(AllocateSharedEntityId(255, used), 0);

    // The counter wraps past 0x3FFF to 1, never to 0, and skips ids in use.
    SetSharedEntityIdCounterForTesting(0x3FFE);
    // From 0x3FFE the search tries 0x3FFF (in use), wraps to 1 (in use) and settles on 2. Counter
    // 0 has to be skipped, since for client 0 it would yield the id 0 that means failure.
    used[0x3FFF] = nullptr;
    used[1] = nullptr;
    EXPECT_EQ(AllocateSharedEntityId(0, used), 2);
    EXPECT_EQ(GetSharedEntityIdCounter(), 2);

    // Every id of a client in use: the search ends with none.
    std::map<uint16_t, Entity*> full;
    for (uint16_t counter = 1; counter <= 0x3FFF; ++counter)
    {
        full[static_cast<uint16_t>(0x4000 | counter)] = nullptr;
    }
    EXPECT_EQ(AllocateSharedEntityId(1, full), 0);
    // The same counters are free for client 2, because the used ids differ from its own in the top
    // bits.
    EXPECT_NE(AllocateSharedEntityId(2, full), 0);
    // With a single gap left, the search has to go round from wherever the counter stands until it
    // reaches 77.
    full.erase(0x4000 | 77);
    EXPECT_EQ(AllocateSharedEntityId(1, full), 0x4000 | 77);
}

TEST_F(EntityManagerTest, EntitiesJoinAndLeaveOnlyAtPendingPasses)
{
    const EntityTemplate* crate = Body(5);
    const uint16_t a = Spawn(crate, {0, 0, 0});
    EXPECT_EQ(a, 2);
    ASSERT_NE(manager.FindEntity(a), nullptr);
    // Lookup by id already works for a pending entity, so a caller can set it up before it becomes
    // active.
    EXPECT_FALSE(manager.FindEntity(a)->IsActive());
    std::vector<Entity*> found;
    manager.FindEntitiesInRange(-10, 10, found);
    EXPECT_TRUE(found.empty()); // pending entities are not found
    EXPECT_EQ(manager.GetPendingSpawnCount(), 1);

    Step();
    EXPECT_TRUE(manager.FindEntity(a)->IsSpawned());
    EXPECT_EQ(manager.GetEntityCount(), 1);

    // Spawned from inside an extension update: not updated in that step and
    // found only after the next pending pass.
    uint16_t late = 0;
    // The check on late limits this to one spawn. The range query right after it still finds only
    // the first entity, as the new one is pending while the update runs.
    TestExtensionOf(*manager.FindEntity(a), 1)->onUpdate = [&]
    {
        if (late == 0)
        {
            manager.SpawnEntity(late, crate, {1, 0, 0});
        }
        manager.FindEntitiesInRange(-10, 10, found);
        EXPECT_EQ(found.size(), 1u);
    };
    Step();
    ASSERT_NE(late, 0);
    EXPECT_TRUE(manager.FindEntity(late)->IsSpawned()); // the closing pass took it in
    // The closing pass comes after the extension walk, so the newcomer is live at the end of the
    // step without having been updated.
    EXPECT_EQ(TestExtensionOf(*manager.FindEntity(late), 1)->updates, 0);
    manager.FindEntitiesInRange(-10, 10, found);
    EXPECT_EQ(found.size(), 2u);

    // Removal: out of the id map at once, despawned and deleted at the pass.
    Journal().clear();
    TestExtensionOf(*manager.FindEntity(a), 1)->onUpdate = nullptr;
    manager.RemoveEntityNow(a);
    EXPECT_EQ(manager.FindEntity(a), nullptr);
    // The object itself is still held in the removal list here; its despawn call and destructor
    // come with the pass in the next Step.
    EXPECT_EQ(manager.GetPendingRemovalCount(), 1);
    Step();
    EXPECT_EQ(manager.GetPendingRemovalCount(), 0);
    // Journal entries read as the extension type, a colon and the call, with ~ for the destructor.
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "1:OnDespawn"), Journal().end());
    EXPECT_NE(std::find(Journal().begin(), Journal().end(), "1:~"), Journal().end());
    EXPECT_EQ(manager.GetEntityCount(), 1);
}

TEST_F(EntityManagerTest, ExtensionsUpdateTypeByTypeInTheFixedOrder)
{
    const EntityTemplate* crate = Body(5);
    EntityRecord withHealth;
    // The record lists 1, 6, 2 on purpose: the expected 2, 6, 1 can then only come from the
    // manager's own order and not from the order in the file.
    withHealth.extensions = {
        {1, TestExtensionBody(0)}, {6, TestExtensionBody(0)}, {2, TestExtensionBody(4)}};
    const EntityTemplate* fighter = Template(withHealth);
    const uint16_t first = Spawn(fighter, {0, 0, 0});
    const uint16_t second = Spawn(crate, {3, 0, 0});
    Step();
    Journal().clear();
    Step();
    std::vector<std::string> updates;
    for (const std::string& call : Journal())
    {
        // The rfind at position 0 tests for a prefix, so entries that begin with "state" are
        // dropped even when they contain ":Update".
        if (call.find(":Update") != std::string::npos && call.rfind("state", 0) != 0)
        {
            updates.push_back(call);
        }
    }
    // Physics (2), then health (6), then visuals (1); 12 is not in the order.
    EXPECT_EQ(updates, (std::vector<std::string>{"2:Update", "2:Update", "6:Update", "1:Update",
                                                 "1:Update"}));
    EXPECT_EQ(TestExtensionOf(*manager.FindEntity(second), 12)->updates, 0);
    // Two steps give two updates: the opening pass of the first Step took the entity in before the
    // extensions were walked.
    EXPECT_EQ(TestExtensionOf(*manager.FindEntity(first), 6)->updates, 2);

    const auto& order = EntityManager::GetExtensionUpdateOrder();
    EXPECT_EQ(order.front(), 3);
    EXPECT_EQ(order.back(), 1);
    EXPECT_EQ(std::find(order.begin(), order.end(), 12), order.end());
}

// A pending pass that runs inside an extension update changes the lists under
// the walk: the walk goes on after the current extension in the list as it
// now stands. What left (before or after it) is not updated again, what
// joined after it is, and the update's own entity walk leaves the removed
// entities alone.
TEST_F(EntityManagerTest, APendingPassInsideAnUpdateContinuesTheWalkAfterTheCurrentExtension)
{
    const EntityTemplate* crate = Body(5);
    struct Case
    {
        const char* name;
        // Taken out by c's update: one already walked, one still ahead, or
        // c itself.
        bool removeEarlier;
        bool removeLater;
        bool removeItself;
    };
    const Case cases[] = {{"an earlier and a later one leave, one joins", true, true, false},
                          {"c takes itself out, one joins", false, false, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        std::vector<uint16_t> walked;
        // The id is captured by value, since each callback must report its own entity, while
        // walked is shared by reference. Type 1 is tracked because every Body carries it and it is
        // in the update order.
        const auto track = [&walked](Entity& entity)
        {
            const uint16_t id = entity.GetId();
            TestExtensionOf(entity, 1)->onUpdate = [&walked, id] { walked.push_back(id); };
        };
        const uint16_t a = Spawn(crate, {0, 0, 0});
        const uint16_t b = Spawn(crate, {1, 0, 0});
        const uint16_t c = Spawn(crate, {2, 0, 0});
        const uint16_t e = Spawn(crate, {3, 0, 0});
        Step();
        for (const uint16_t id : {a, b, c, e})
        {
            track(*manager.FindEntity(id));
        }
        uint16_t joined = 0;
        // Runs while the manager is in the middle of its walk over the type 1 extensions. In the
        // first case c survives and is updated again in the next Step; the check on joined then
        // keeps it from removing and spawning a second time.
        TestExtensionOf(*manager.FindEntity(c), 1)->onUpdate = [&, test]
        {
            walked.push_back(c);
            if (joined != 0)
            {
                return;
            }
            if (test.removeEarlier)
            {
                manager.RemoveEntityNow(a);
            }
            if (test.removeLater)
            {
                manager.RemoveEntityNow(e);
            }
            if (test.removeItself)
            {
                manager.RemoveEntityNow(c);
            }
            Entity* created = nullptr;
            // The entity pointer is needed at once, because the newcomer must be tracked before
            // the nested pass puts it into the list being walked. A failing ASSERT leaves only
            // this callback, not the test.
            ASSERT_TRUE(manager.SpawnEntity(joined, crate, {4, 0, 0}, &created));
            track(*created);
            manager.ProcessPending(kEntityManagerScene, buffer, nullptr);
        };
        Step();
        ASSERT_NE(joined, 0);
        // a is expected in both cases, since it was updated before c removed it. The first case
        // gives a, b, c, joined and the second a, b, c, e, joined.
        std::vector<uint16_t> expected = {a, b, c};
        if (!test.removeLater)
        {
            expected.push_back(e);
        }
        expected.push_back(joined);
        EXPECT_EQ(walked, expected);
        EXPECT_EQ(manager.FindEntity(a) == nullptr, test.removeEarlier);
        EXPECT_EQ(manager.FindEntity(c) == nullptr, test.removeItself);
        EXPECT_EQ(manager.FindEntity(e) == nullptr, test.removeLater);
        EXPECT_TRUE(manager.FindEntity(joined)->IsSpawned());

        // The next step walks the lists as they now stand, once each.
        walked.clear();
        expected.clear();
        for (const uint16_t id : {a, b, c, e, joined})
        {
            if (manager.FindEntity(id) != nullptr)
            {
                expected.push_back(id);
            }
        }
        Step();
        EXPECT_EQ(walked, expected);
        // Both cases share one manager, so it is emptied here to let the next case start with no
        // entities.
        for (const uint16_t id : expected)
        {
            manager.RemoveEntityNow(id);
        }
        Step();
        EXPECT_EQ(manager.GetEntityCount(), 0);
    }
}

// Plays client 2 of a session it does not host. Such a client may spawn Shared entities, which it
// then owns, but not HostOwned ones.
TEST_F(EntityManagerTest, OwnershipRulesOfSpawningAndRemoving)
{
    const EntityTemplate* hostOnly = Body(5);
    const EntityTemplate* shared = Body(5, EntityKind::Object, ReplicationMode::Shared);
    world.host = false;
    world.localClientId = 2;
    // The id and the pointer start with junk values to show that a refused spawn resets both, to 0
    // and null, instead of leaving them as they were.
    uint16_t id = 7;
    Entity* entity = reinterpret_cast<Entity*>(1);
    EXPECT_FALSE(manager.SpawnEntity(id, hostOnly, {0, 0, 0}, &entity));
    EXPECT_EQ(id, 0);
    EXPECT_EQ(entity, nullptr);
    ASSERT_TRUE(manager.SpawnEntity(id, shared, {0, 0, 0}, &entity));
    // Client 2 gives ids from 0x8000 up, and shifting right by 14 recovers the 2.
    EXPECT_EQ(id >> 14, 2);
    EXPECT_EQ(entity->GetOwner(), 2);

    // Only the owner removes through RemoveEntity.
    Entity* remote = manager.CreateEntity(1, 0x4000 | 9, shared, {0, 0, 0}, 0);
    ASSERT_NE(remote, nullptr);
    // An id already in use and the id 0 are both refused with null; the first entity under the id
    // stays in place.
    EXPECT_EQ(manager.CreateEntity(1, 0x4000 | 9, shared, {0, 0, 0}, 0), nullptr);
    EXPECT_EQ(manager.CreateEntity(1, 0, shared, {0, 0, 0}, 0), nullptr);
    // The entity belongs to client 1 and the local client is 2, so this call does nothing.
    // RemoveEntityNow skips the ownership check and takes it out.
    manager.RemoveEntity(0x4000 | 9);
    EXPECT_NE(manager.FindEntity(0x4000 | 9), nullptr);
    manager.RemoveEntityNow(0x4000 | 9);
    EXPECT_EQ(manager.FindEntity(0x4000 | 9), nullptr);
    manager.RemoveEntity(id);
    EXPECT_EQ(manager.FindEntity(id), nullptr);
    Step();
    EXPECT_EQ(manager.GetEntityCount(), 0);

    // Without a world there is nothing to spawn into, and the call reports false.
    EntityManager offline(nullptr, &context);
    EXPECT_FALSE(offline.SpawnEntity(id, shared, {0, 0, 0}));
}

TEST_F(EntityManagerTest, ReplacingKeepsIdPositionSequenceAndOnRequestThePools)
{
    const EntityTemplate* before = Body(5, EntityKind::Player);
    EntityRecord afterRecord;
    afterRecord.kind = EntityKind::Player;
    afterRecord.extensions = {{1, TestExtensionBody(0)}, {80, TestExtensionBody(0)}};
    const EntityTemplate* after = Template(afterRecord);
    // Made with owner 0, id 40 and ownership sequence 33, values that a replacement is expected to
    // take over.
    Entity* old = manager.CreateEntity(0, 40, before, {5, 2, 1}, 33);
    old->GetPools().AddPool(PoolId::Health, -10, 999, 12);
    old->GetStats().Add(StatId::MaxHealth, 100.0f); // else a step caps health at 3
    // Both templates have a type 1 extension, and the new one must receive this value from the old
    // one.
    TestExtensionOf(*old, 1)->carried = 5;
    Step();

    Entity* replaced = nullptr;
    // The third argument asks for the pools to be kept, so Health is still 12 afterwards. The
    // later ReplaceEntity call passes false and the new entity has no Health pool.
    ASSERT_TRUE(manager.ReplaceLocalEntity(40, after, true, &replaced));
    EXPECT_EQ(manager.FindEntity(40), replaced);
    EXPECT_EQ(replaced->GetPosition(), Vector3(5, 2, 1));
    EXPECT_EQ(replaced->GetOwnershipSequence(), 33);
    EXPECT_FLOAT_EQ(replaced->GetPools().Get(PoolId::Health, 0), 12.0f);
    EXPECT_EQ(TestExtensionOf(*replaced, 1)->carried, 5);
    // A player rebuilt as a player stays a player.
    EXPECT_EQ(manager.GetPlayerIds(), (std::vector<uint16_t>{40}));
    Step();
    EXPECT_EQ(manager.GetEntityCount(), 1);

    Entity* again = manager.ReplaceEntity(0, 40, before, false);
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->GetPools().HasPool(PoolId::Health));
    // The before template is of kind Player but has no type 80 extension, so going back to it
    // takes id 40 off the player list.
    EXPECT_TRUE(manager.GetPlayerIds().empty());
    // Replacing needs an entity under the id and a template to build from; if either is missing
    // the result is null.
    EXPECT_EQ(manager.ReplaceEntity(0, 41, before, false), nullptr);
    EXPECT_EQ(manager.ReplaceEntity(0, 40, nullptr, false), nullptr);
    Entity* remote = manager.CreateEntity(1, 0x4001, before, {0, 0, 0}, 0);
    // ReplaceLocalEntity refuses an entity owned by client 1 and leaves the very same object in
    // place.
    EXPECT_FALSE(manager.ReplaceLocalEntity(0x4001, after, false));
    EXPECT_EQ(manager.FindEntity(0x4001), remote);
}

TEST_F(EntityManagerTest, PlayersAreListedInCreationOrder)
{
    const EntityTemplate* player = Player();
    const EntityTemplate* crate = Body(5, EntityKind::Player); // no playable extension
    const uint16_t p1 = Spawn(player, {0, 0, 0});
    Spawn(crate, {0, 0, 0});
    const uint16_t p2 = Spawn(player, {0, 0, 0});
    // No Step has run yet: players are listed from creation on, and removal takes them off the
    // list at once.
    EXPECT_EQ(manager.GetPlayerIds(), (std::vector<uint16_t>{p1, p2}));
    manager.RemoveEntityNow(p1);
    EXPECT_EQ(manager.GetPlayerIds(), (std::vector<uint16_t>{p2}));
}

TEST_F(EntityManagerTest, RangeQueries)
{
    const uint16_t wide = Spawn(Body(20), {10.0f, 2.0f, 0.0f}); // x 8..12, lane 1
    const uint16_t narrow = Spawn(Body(5), {5.0f, 0.0f, 3.0f}); // x 4.5..5.5, lane 0, z 3..5
    EntityRecord pointRecord;
    pointRecord.extensions = {{1, TestExtensionBody(0)}};
    const uint16_t point = Spawn(Template(pointRecord), {7.0f, 2.0f, 0.0f}); // no body
    Step();

    struct RangeCase
    {
        float x0;
        float x1;
        std::vector<uint16_t> expected;
    };
    // Bounds are inclusive on both sides. In the third case narrow ends exactly at 5.5 and the
    // point sits exactly at 7.0, so both are found, while wide only starts at 8. An entity without
    // a body counts as a point at its position.
    const RangeCase ranges[] = {
        {12.0f, 20.0f, {wide}}, // touching counts
        {5.6f, 6.9f, {}},
        {5.5f, 7.0f, {narrow, point}},
        {0.0f, 100.0f, {wide, narrow, point}},
    };
    // Starts with a null entry to show that a query clears the vector first; if the entry stayed,
    // Ids would dereference it.
    std::vector<Entity*> out{nullptr};
    for (const RangeCase& c : ranges)
    {
        manager.FindEntitiesInRange(c.x0, c.x1, out);
        EXPECT_EQ(Ids(out), c.expected) << c.x0 << ".." << c.x1;
    }
    manager.FindEntitiesInLane(1, 0.0f, 100.0f, out);
    EXPECT_EQ(Ids(out), (std::vector<uint16_t>{wide})); // the point has no body
    manager.FindEntitiesInLane(0, 5.6f, 100.0f, out);
    EXPECT_TRUE(out.empty());
    // The last two bounds are a z range. narrow stands at z 3 and is 2 high, so it reaches 5: a
    // range from 5.0 touches it and one from 5.1 misses it.
    manager.FindEntitiesInLaneBox(0, 0.0f, 100.0f, 5.0f, 9.0f, out);
    EXPECT_EQ(Ids(out), (std::vector<uint16_t>{narrow}));
    manager.FindEntitiesInLaneBox(0, 0.0f, 100.0f, 5.1f, 9.0f, out);
    EXPECT_TRUE(out.empty());
    manager.FindEntitiesWithExtension(2, out);
    EXPECT_EQ(Ids(out), (std::vector<uint16_t>{wide, narrow}));
    // An entity without the extension and an id that does not exist both yield null.
    EXPECT_EQ(manager.FindEntityExtension(point, 2), nullptr);
    EXPECT_NE(manager.GetEntityExtensionTemplate(wide, 2), nullptr);
    EXPECT_EQ(manager.GetEntityExtensionTemplate(999, 2), nullptr);
}

TEST_F(EntityManagerTest, APeerThatLeftHandsItsSharedEntitiesToTheHost)
{
    const EntityTemplate* shared = Body(5, EntityKind::Object, ReplicationMode::Shared);
    const EntityTemplate* fixed = Body(5);
    // The leaver's fighter is shared too, as every player's is.
    const EntityTemplate* fighter = Body(5, EntityKind::Player, ReplicationMode::Shared);
    // The arguments are owner, id, template, position and ownership sequence. The sequence of 4
    // becomes 5 on takeover, since the change of owner counts as one step.
    manager.CreateEntity(1, 0x4001, shared, {0, 0, 0}, 4);
    manager.CreateEntity(1, 0x4002, fixed, {0, 0, 0}, 0);
    manager.CreateEntity(1, 0x4003, fighter, {0, 0, 0}, 0);
    manager.CreateEntity(2, 0x8001, shared, {0, 0, 0}, 0);
    Step();
    std::set<uint16_t> owned;
    manager.CollectOwnedIds(1, owned);
    EXPECT_EQ(owned, (std::set<uint16_t>{0x4001, 0x4002, 0x4003}));

    // The host keeps the shared object; the fighter goes with its player,
    // so that no fighter nobody plays holds the camera back.
    manager.TakeOverPeer(kEntityManagerScene, buffer, nullptr, 1);
    ASSERT_NE(manager.FindEntity(0x4001), nullptr);
    EXPECT_EQ(manager.FindEntity(0x4001)->GetOwner(), 0);
    EXPECT_EQ(manager.FindEntity(0x4001)->GetOwnershipSequence(), 5);
    EXPECT_EQ(manager.FindEntity(0x4002), nullptr);
    EXPECT_EQ(manager.FindEntity(0x4003), nullptr);
    // Left are 0x4001, now owned by the host, and 0x8001 of client 2, which the departure of
    // client 1 does not touch.
    EXPECT_EQ(manager.GetEntityCount(), 2);

    // A client removes what the leaving peer owned.
    world.host = false;
    world.localClientId = 1;
    manager.TakeOverPeer(kEntityManagerScene, buffer, nullptr, 2);
    EXPECT_EQ(manager.FindEntity(0x8001), nullptr);
}

TEST_F(EntityManagerTest, ThreatSummaryAndDebugText)
{
    EntityRecord enemy;
    enemy.kind = EntityKind::Enemy;
    enemy.threatClass = 1;
    enemy.threatWeight = 2;
    const EntityTemplate* grunt = Template(enemy);
    enemy.threatClass = 3;
    enemy.threatWeight = 5;
    const EntityTemplate* boss = Template(enemy);
    Spawn(grunt, {0, 0, 0});
    Spawn(grunt, {0, 0, 0});
    Entity* bossEntity = manager.CreateEntity(0, 90, boss, {0, 0, 0}, 0);
    bossEntity->GetStats().Add(StatId::MaxHealth, 200.0f);
    bossEntity->GetPools().AddPool(PoolId::Health, -10, 999, 50);
    Spawn(Body(5), {0, 0, 0}); // an object counts for nothing

    int32_t c1 = 0;
    int32_t c2 = 0;
    int32_t c3 = 0;
    float fraction = 0.0f;
    // Weights add up per threat class: two grunts of weight 2 make 4 in class 1, and the boss adds
    // 5 in class 3. The fraction is the boss's health over its maximum, 50 / 200 = 0.25. No Step
    // has run, so pending entities count too.
    manager.GetThreatSummary(c1, c2, c3, fraction);
    EXPECT_EQ(c1, 4);
    EXPECT_EQ(c2, 0);
    EXPECT_EQ(c3, 5);
    EXPECT_FLOAT_EQ(fraction, 0.25f);

    manager.CreateEntity(1, 0x4005, Body(5), {0, 0, 0}, 0);
    Step();
    manager.SetReplicatedCount(3);
    std::string text;
    manager.GetDebugText(text);
    // Two grunts, the boss and one object make 4 local entities, and the one owned by client 1
    // makes 5 in all.
    EXPECT_EQ(text, "Nr Entities:5 Local:4 Active:3 Remote:1\n");
}

TEST_F(EntityManagerTest, RemoveAllDespawnsEverything)
{
    Spawn(Body(5), {0, 0, 0});
    Spawn(Body(5), {0, 0, 0});
    Step();
    Spawn(Body(5), {0, 0, 0}); // still pending: never spawned, nothing to despawn
    Journal().clear();
    manager.RemoveAll(kEntityManagerScene, buffer);
    EXPECT_EQ(manager.GetEntityCount(), 0);
    EXPECT_EQ(manager.GetPendingSpawnCount(), 0);
    // Three entities are destroyed but only two were spawned, so OnDespawn must come twice and the
    // destructor three times.
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "1:OnDespawn"), 2);
    EXPECT_EQ(std::count(Journal().begin(), Journal().end(), "1:~"), 3);
}

// Removing everything tears the entities down in id order, whatever order
// they were made in, live and pending alike, and forgets the players.
TEST_F(EntityManagerTest, RemoveAllTearsDownInIdOrder)
{
    // Ids 9 and 3 become live in the Step below, and 6 and 1 stay pending. Creation order, id
    // order and live or pending state all disagree, so only a teardown sorted by id gives the
    // expected journal.
    ASSERT_NE(manager.CreateEntity(0, 0x0009, Player(), {0, 0, 0}, 0), nullptr);
    ASSERT_NE(manager.CreateEntity(0, 0x0003, Body(5), {0, 0, 0}, 0), nullptr);
    Step();
    ASSERT_NE(manager.CreateEntity(0, 0x0006, Player(), {0, 0, 0}, 0), nullptr);
    ASSERT_NE(manager.CreateEntity(0, 0x0001, Body(5), {0, 0, 0}, 0), nullptr);
    ASSERT_EQ(manager.GetPlayerIds().size(), 2u);
    Journal().clear();
    manager.RemoveAll(kEntityManagerScene, buffer);
    // Each entity's teardown calls: 1 and 3 are bodies (type 2 first), 6 and
    // 9 players (type 80); 1 and 6 were never spawned, and release what their
    // construction acquired all the same.
    std::vector<std::string> firsts;
    for (const std::string& call : Journal())
    {
        if (call.find(":OnDeactivate") != std::string::npos ||
            call.find(":OnDespawn") != std::string::npos || call.find(":~") != std::string::npos)
        {
            // Keeps one extension type per entity, 2 for bodies and 80 for players, and so drops
            // the entries of types 1 and 12 that the bodies write as well.
            if (call.rfind("2:", 0) == 0 || call.rfind("80:", 0) == 0)
            {
                firsts.push_back(call);
            }
        }
    }
    // Read by id: 1 (pending) deactivates and is destroyed, 3 (live) despawns first, then 6
    // (pending) and 9 (live) do the same with type 80.
    const std::vector<std::string> expected = {
        "2:OnDeactivate",  "2:~",  "2:OnDespawn",  "2:OnDeactivate",  "2:~",
        "80:OnDeactivate", "80:~", "80:OnDespawn", "80:OnDeactivate", "80:~"};
    EXPECT_EQ(firsts, expected);
    EXPECT_EQ(manager.GetEntityCount(), 0);
    EXPECT_EQ(manager.GetPendingSpawnCount(), 0);
    EXPECT_TRUE(manager.GetPlayerIds().empty());
    EXPECT_TRUE(manager.GetPlayerEntities().empty());
    EXPECT_TRUE(manager.GetPlayerShapes().empty());
    EXPECT_EQ(manager.FindEntity(0x0009), nullptr);
}

using EntityManagerBodiesTest = KitSimulationTest;

// The stretches of lane 1 that a walker at x 2 heading for x 20 sees cut
// out of its floor: one per body of a colliding group, its own width.
std::vector<std::pair<float, float>> CutsSeenBy(EntityManager& manager, const Entity& walker)
{
    NavGraph graph;
    manager.AddNavSegments(graph, walker, 20.0f);
    std::vector<std::pair<float, float>> cuts;
    const std::vector<Lane*>& nodes = graph.GetLane(1);
    // A cut is the gap between the end of one floor segment and the start of the next, so n
    // segments give n - 1 cuts, and an empty lane or a single segment gives none.
    for (size_t i = 1; i < nodes.size(); ++i)
    {
        cuts.emplace_back(nodes[i - 1]->end, nodes[i]->start);
    }
    return cuts;
}

// Each live entity's body is looked up once and kept beside it: entities
// that leave from the middle of the live list, or all at once, take theirs
// along, so that those that stay, and those that come later, are measured
// with their own bodies.
TEST_F(EntityManagerBodiesTest, BodiesStayWithTheirEntitiesAsOthersComeAndGo)
{
    EntityManager& manager = simulation->GetEntityManager();
    Entity* walker = Spawn(SimulationKit::kWalker, Vector3(2.0f, 2.0f, 0.0f));
    Entity* wide = Spawn(SimulationKit::kPost, Vector3(10.0f, 2.0f, 0.0f));
    Spawn(SimulationKit::kGrunt, Vector3(14.0f, 2.0f, 0.0f));
    Spawn(SimulationKit::kPost, Vector3(18.0f, 2.0f, 0.0f));
    Spawn(SimulationKit::kGrunt, Vector3(22.0f, 2.0f, 0.0f));
    Step(1);
    // The ASSERT on the sizes leaves this lambda on a mismatch, before the loop could index past
    // the shorter vector.
    const auto near = [](const std::vector<std::pair<float, float>>& cuts,
                         const std::vector<std::pair<float, float>>& expected)
    {
        ASSERT_EQ(cuts.size(), expected.size());
        for (size_t i = 0; i < cuts.size(); ++i)
        {
            EXPECT_NEAR(cuts[i].first, expected[i].first, 0.01f) << i;
            EXPECT_NEAR(cuts[i].second, expected[i].second, 0.01f) << i;
        }
    };
    // A post at 10 cuts 8.4 to 11.6, a half width of 1.6, and a grunt at 14 cuts 13.6 to 14.4, a
    // half width of 0.4. The walker's own body cuts nothing.
    near(CutsSeenBy(manager, *walker),
         {{8.4f, 11.6f}, {13.6f, 14.4f}, {16.4f, 19.6f}, {21.6f, 22.4f}});

    // The two widths differ so that a mix-up shows: if the grunt at 14 were measured with the
    // post's body, its cut would be 12.4 to 15.6.
    simulation->RemoveEntity(wide->GetId());
    Step(1);
    near(CutsSeenBy(manager, *walker), {{13.6f, 14.4f}, {16.4f, 19.6f}, {21.6f, 22.4f}});

    // This destroys the walker as well, so the pointer has to be replaced by a new spawn before it
    // is used again.
    manager.RemoveAll(ObjectId(1), buffer);
    walker = Spawn(SimulationKit::kWalker, Vector3(2.0f, 2.0f, 0.0f));
    Spawn(SimulationKit::kGrunt, Vector3(6.0f, 2.0f, 0.0f));
    Spawn(SimulationKit::kPost, Vector3(12.0f, 2.0f, 0.0f));
    Step(1);
    near(CutsSeenBy(manager, *walker), {{5.6f, 6.4f}, {10.4f, 13.6f}});
}

} // namespace
