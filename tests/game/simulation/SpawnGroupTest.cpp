/*
 * Drives whole simulations, one per peer, and checks which entities a spawn group leaves behind on
 * each. A start recorded in one peer's SpawnGroupSet is written into an event block, handed as
 * plain bytes to another peer's ReadEventState, and its results are counted after an Update. The
 * fixture's kit is shared by every peer of a test, so a template pointer means the same thing on
 * both sides. The later tests go beneath that: the rate cap, the order and lifetime of listed
 * starts, and the loading of malformed group records.
 */
#include "game/simulation/SpawnGroup.h"

#include <gtest/gtest.h>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "net/NetworkSession.h"
#include "support/FakeConnectionManager.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

const ObjectId kScene(1);
// Lookup paths carry the DATA: prefix and backslashes, while SetUp adds the same files under plain
// archive paths such as Entities/Dropper.entity. The two spellings must go on naming the same
// file, or kit.Template finds nothing to compare with.
constexpr const char* kDropper = "DATA:Entities\\Dropper.entity";
constexpr const char* kMote = "DATA:Entities\\Mote.entity";
constexpr const char* kPopper = "DATA:Entities\\Popper.entity";

// One side of a session: a network session over a faked connection, and a simulation already begun
// on it. Nothing links two peers, so a test carries data across itself, taking EventBlock from one
// and passing it to the other's ReadEventState.
struct Peer
{
    Peer(SimulationKit& kit, KitVoyage& voyage, bool host, uint8_t client)
    {
        // The fake has to be set up before it is moved into the session, since the peer keeps no
        // pointer to it afterwards.
        auto fake = std::make_unique<FakeConnectionManager>();
        fake->host = host;
        fake->localClientId = client;
        ConnectionSettings settings;
        settings.connectionMode = ConnectionSettings::kPublic;
        session = std::make_unique<NetworkSession>(settings, nullptr, std::move(fake));
        // The simulation is given the raw session pointer and the listener's address, so both
        // members must outlive it.
        simulation = std::make_unique<Simulation>(session.get(), &listener, *kit.loader, voyage,
                                                  kit.Settings());
        simulation->Begin(kScene, buffer, 1.0f);
    }
    ~Peer()
    {
        // End takes the same scene and buffer as Begin did. The reset then destroys the simulation
        // while the session, listener and buffer are still alive.
        simulation->End(kScene, buffer);
        simulation.reset();
    }
    std::vector<uint8_t> EventBlock()
    {
        MemoryStream stream(256);
        {
            // The inner scope destroys the writer before the buffer is copied, so a last, partly
            // filled byte is in the stream by then.
            BitStreamWriter writer(stream);
            simulation->WriteEventState(writer);
        }
        return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
    }
    int32_t Count(const char* path, const SimulationKit& kit)
    {
        int32_t count = 0;
        for (Entity* entity : simulation->GetEntityManager().GetEntities())
        {
            // Compares template pointers, not contents. This works because the entities were
            // created from templates of the same kit that is asked here.
            count += entity->GetTemplate() == kit.Template(path) ? 1 : 0;
        }
        return count;
    }

    KitListener listener;
    RecordingRenderBuffer buffer;
    std::unique_ptr<NetworkSession> session;
    std::unique_ptr<Simulation> simulation;
};

class SpawnGroupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Restarting the shared id counter gives every test the same entity ids, whichever tests
        // ran before it in the process.
        SetSharedEntityIdCounterForTesting(1);
        EntityRecord dropper;
        dropper.kind = EntityKind::Enemy;
        dropper.replicationMode = ReplicationMode::HostOwned;
        // The dropper's group runs all of its nodes: three local entities, one grunt and a node
        // that yields nothing. One evaluated start therefore adds exactly 3 to one count and 1 to
        // the other, which the tests below rely on.
        dropper.extensions.push_back(
            {6, KitHealthBody(10.0f, SpawnGroupRecord(AllOfNodeRecord(
                                         {EntityNodeRecord(SimulationKit::kLocal, 3),
                                          EntityNodeRecord(SimulationKit::kGrunt, 1),
                                          NothingNodeRecord()})))});
        kit.Add("Entities/Dropper.entity", BuildEntityFile(dropper));
        // A source whose group leaves one mote: nothing but an id, so that
        // a test can evaluate many groups cheaply.
        EntityRecord mote;
        kit.Add("Entities/Mote.entity", BuildEntityFile(mote));
        EntityRecord popper;
        popper.replicationMode = ReplicationMode::HostOwned;
        popper.extensions.push_back(
            {6, KitHealthBody(10.0f, SpawnGroupRecord(EntityNodeRecord(kMote, 1)))});
        kit.Add("Entities/Popper.entity", BuildEntityFile(popper));
        // Loading comes after the last Add, so that all three files are in place when the kit
        // reads them.
        kit.Load();
    }

    // Peers hold references into both of these. They are locals of the test bodies, so they are
    // gone before the fixture's members are destroyed.
    SimulationKit kit;
    KitVoyage voyage;
};

TEST_F(SpawnGroupTest, EveryPeerSpawnsTheSameLocalEntitiesOnce)
{
    Peer host(kit, voyage, true, 0);
    Peer client(kit, voyage, false, 1);
    // The host's dropper, and the client's copy of it.
    uint16_t source = 0;
    // SpawnEntity writes the new entity's id into source. The client's copy is then created under
    // that same id, so that the start names a known entity on both peers.
    ASSERT_TRUE(
        host.simulation->SpawnEntity(source, kit.Template(kDropper), Vector3(20.0f, 2.0f, 0.0f)));
    ASSERT_NE(client.simulation->GetEntityManager().CreateEntity(0, source, kit.Template(kDropper),
                                                                 Vector3(20.0f, 2.0f, 0.0f), 0),
              nullptr);
    SpawnGroupSet& groups = host.simulation->GetSpawnGroups();
    groups.StartSpawnGroup(Vector3(20.0f, 2.0f, 1.0f), source, kit.Template(kDropper),
                           SpawnGroupSet::kDeathGroup);
    host.simulation->Update(kScene, host.buffer, 1.0f);
    EXPECT_EQ(host.Count(SimulationKit::kLocal, kit), 3);
    EXPECT_EQ(host.Count(SimulationKit::kGrunt, kit), 1);

    // The block is taken after the host has evaluated the start, which shows that an evaluated
    // start stays listed and can still be sent.
    const std::vector<uint8_t> block = host.EventBlock();
    ASSERT_TRUE(
        client.simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 0));
    client.simulation->Update(kScene, client.buffer, 1.0f);
    // The local sparks on the client too, with the same launch; the host's
    // grunt reaches clients by replication only.
    EXPECT_EQ(client.Count(SimulationKit::kLocal, kit), 3);
    EXPECT_EQ(client.Count(SimulationKit::kGrunt, kit), 0);
    std::vector<float> hostSpeeds;
    std::vector<float> clientSpeeds;
    for (Peer* peer : {&host, &client})
    {
        for (Entity* entity : peer->simulation->GetEntityManager().GetEntities())
        {
            if (entity->GetTemplate() == kit.Template(SimulationKit::kLocal))
            {
                (peer == &host ? hostSpeeds : clientSpeeds)
                    .push_back(BodyOf(entity)->GetAngularSpeed());
            }
        }
    }
    // Exact equality of the floats and of their order is intended: each peer works out the
    // launches by itself, so any difference means the two did not derive them from the same input.
    EXPECT_EQ(hostSpeeds, clientSpeeds);
    // The same block again, or the same source started anew, spawns nothing.
    ASSERT_TRUE(
        client.simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 0));
    // Two different repeats are tested here. The client gets the old block a second time, while
    // the host starts the same source again; that second start is not sent to the client. Both
    // counts must stay at 3.
    groups.StartSpawnGroup(Vector3(20.0f, 2.0f, 1.0f), source, kit.Template(kDropper),
                           SpawnGroupSet::kDeathGroup);
    host.simulation->Update(kScene, host.buffer, 1.0f);
    client.simulation->Update(kScene, client.buffer, 1.0f);
    EXPECT_EQ(client.Count(SimulationKit::kLocal, kit), 3);
    EXPECT_EQ(host.Count(SimulationKit::kLocal, kit), 3);
}

// A client's starts count only for its own sources: an entity it owns, of
// the template the start names, now or when it left a moment ago. Anything
// else would let it make the host spawn whatever and wherever it likes.
TEST_F(SpawnGroupTest, StartsCountOnlyForTheSendersOwnSources)
{
    Peer host(kit, voyage, true, 0);
    Peer hostile(kit, voyage, false, 2);
    EntityManager& entities = host.simulation->GetEntityManager();
    const EntityTemplate* dropper = kit.Template(kDropper);
    uint16_t hostDropper = 0;
    ASSERT_TRUE(host.simulation->SpawnEntity(hostDropper, dropper, Vector3(20.0f, 2.0f, 0.0f)));
    const Vector3 at(21.0f, 2.0f, 0.0f);
    // The first argument is the owning client, so these four belong to client 2. They exist in the
    // host's simulation alone, because it is the host's view of ownership that decides whether a
    // start counts.
    ASSERT_NE(entities.CreateEntity(2, 0x8001, dropper, at, 0), nullptr);
    ASSERT_NE(entities.CreateEntity(2, 0x8002, kit.Template(SimulationKit::kGrunt), at, 0),
              nullptr);
    ASSERT_NE(entities.CreateEntity(2, 0x8003, dropper, at, 0), nullptr);
    ASSERT_NE(entities.CreateEntity(2, 0x8004, dropper, at, 0), nullptr);
    // One left long ago, one just now.
    entities.RemoveEntityNow(0x8004);
    // The loop runs one step more than the removal memory lasts, so the host has forgotten 0x8004
    // when the cases begin. 0x8003 is removed after the loop and is still remembered.
    for (uint32_t i = 0; i <= EntityReplication::kRemovalMemorySteps; ++i)
    {
        host.simulation->Update(kScene, host.buffer, 1.0f);
    }
    entities.RemoveEntityNow(0x8003);
    // Taken as a baseline because 0x8002 is itself a grunt, so the count does not begin at zero.
    const int32_t grunts = host.Count(SimulationKit::kGrunt, kit);

    struct Case
    {
        const char* what;
        uint16_t source;
        bool applied;
    };
    // The order matters for the last case: five updates have passed since 0x8003 was removed when
    // its start is read, and that must still lie within the removal memory.
    const Case cases[] = {
        {"no such entity", 0x8123, false},
        {"the host's entity", hostDropper, false},
        {"its entity of another template", 0x8002, false},
        {"its entity, left long ago", 0x8004, false},
        {"its entity", 0x8001, true},
        {"its entity, left a moment ago", 0x8003, true},
    };
    int32_t expected = grunts;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        hostile.simulation->GetSpawnGroups().StartSpawnGroup(at, c.source, dropper,
                                                             SpawnGroupSet::kDeathGroup);
        // The hostile peer is not updated in this test, so its earlier starts stay listed and each
        // block repeats them beside the new one. The expected count therefore also proves that
        // refused starts stay refused and that 0x8001 is applied once.
        const std::vector<uint8_t> block = hostile.EventBlock();
        ASSERT_TRUE(
            host.simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
        host.simulation->Update(kScene, host.buffer, 1.0f);
        expected += c.applied ? 1 : 0;
        EXPECT_EQ(host.Count(SimulationKit::kGrunt, kit), expected);
    }
}

// However many sources of its own a client names, the host evaluates its
// starts only at the client's allowance: a burst, then a steady rate.
TEST_F(SpawnGroupTest, APeersStartsAreCappedPerSecond)
{
    Peer host(kit, voyage, true, 0);
    Peer hostile(kit, voyage, false, 2);
    EntityManager& entities = host.simulation->GetEntityManager();
    const EntityTemplate* popper = kit.Template(kPopper);
    constexpr int32_t kSteps = 240;
    // Test 4 below shows that a block carries 15 starts, newest first, so each step's new starts
    // fit into one block and none is lost before it reaches the host.
    constexpr int32_t kPerStep = 15;
    // The ids run from 0x8001 to 0x8E10 over the 3600 starts, so they do not wrap and no source
    // repeats.
    uint16_t next = 0x8001;
    for (int32_t step = 0; step < kSteps; ++step)
    {
        for (int32_t i = 0; i < kPerStep; ++i)
        {
            // Sources of its own, each gone at once (and so still a source
            // for a moment): only the starts' cost is measured.
            const uint16_t source = next++;
            entities.CreateEntity(2, source, popper, Vector3(20.0f, 2.0f, 0.0f), 0);
            entities.RemoveEntityNow(source);
            hostile.simulation->GetSpawnGroups().StartSpawnGroup(
                Vector3(20.0f, 2.0f, 1.0f), source, popper, SpawnGroupSet::kDeathGroup);
        }
        const std::vector<uint8_t> block = hostile.EventBlock();
        ASSERT_TRUE(
            host.simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
        hostile.simulation->Update(kScene, hostile.buffer, 1.0f);
        host.simulation->Update(kScene, host.buffer, 1.0f);
    }
    // 3600 starts offered; the burst and four seconds at the rate taken.
    const int32_t allowed = static_cast<int32_t>(SpawnGroupSet::kPeerStartBurst +
                                                 SpawnGroupSet::kPeerStartsPerSecond *
                                                     static_cast<float>(kSteps) / 60.0f);
    // The allowance is truncated to a whole number, 240 steps counting as four seconds. One start
    // either way leaves room for fractions gathered step by step.
    EXPECT_LE(host.simulation->GetSpawnGroups().GetAppliedCount(), allowed + 1);
    EXPECT_GE(host.simulation->GetSpawnGroups().GetAppliedCount(), allowed - 1);
}

TEST_F(SpawnGroupTest, StartsAreSentNewestFirstAndExpire)
{
    Peer host(kit, voyage, true, 0);
    SpawnGroupSet& groups = host.simulation->GetSpawnGroups();
    // Each start gets its own source and an x equal to that source. The test creates no entities
    // for these ids, yet every start is listed.
    for (uint16_t source = 1; source <= 20; ++source)
    {
        groups.StartSpawnGroup(Vector3(static_cast<float>(source), 2.0f, 1.0f), source,
                               kit.Template(kDropper), SpawnGroupSet::kDeathGroup);
    }
    ASSERT_EQ(groups.GetStarts().size(), 20u);
    EXPECT_EQ(groups.GetStarts().front().sourceId, 20);
    SpawnGroupBlock block;
    const std::vector<uint8_t> bytes = host.EventBlock();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BitStreamReader reader(stream);
    // The spawn group block lies behind 16 leading bits and the area attack block. Both must be
    // read through first, though their contents are not used, to bring the reader to the right
    // bit.
    reader.ReadUInt32(16);
    AreaAttackBlock attacks;
    ASSERT_TRUE(AreaAttackManager::ReadBlock(reader, *host.simulation, attacks));
    ASSERT_TRUE(SpawnGroupSet::ReadBlock(reader, *host.simulation, block));
    // The counter tells of all 20 starts although the block has room for 15 of them: sources 20
    // down to 6, with the oldest five left out.
    EXPECT_EQ(block.counter, 20);
    ASSERT_EQ(block.starts.size(), 15u);
    EXPECT_EQ(block.starts.front().sourceId, 20);
    EXPECT_EQ(block.starts.back().sourceId, 6);
    // At 60 steps a second, 62 steps are slightly more than one second; every start must have
    // expired by then.
    for (int i = 0; i < 62; ++i)
    {
        host.simulation->Update(kScene, host.buffer, 1.0f);
    }
    EXPECT_TRUE(groups.GetStarts().empty());
}

TEST_F(SpawnGroupTest, DeepOrOversizedTreesAreRefused)
{
    std::vector<uint8_t> node = NothingNodeRecord();
    // Wraps the empty node in 40 single-child nodes. The record is well formed apart from its
    // depth, so it is the nesting that makes the load fail, and the group must be left empty.
    for (int i = 0; i < 40; ++i)
    {
        node = AllOfNodeRecord({node});
    }
    const std::vector<uint8_t> deep = SpawnGroupRecord(node);
    MemoryStream stream(deep.data(), static_cast<int32_t>(deep.size()));
    BinaryReader reader(stream);
    SpawnGroup group;
    group.Load(reader, *kit.loader);
    EXPECT_TRUE(reader.Failed());
    EXPECT_TRUE(group.IsEmpty());

    ByteBuilder huge;
    // The record ends straight after the number 1,000,000, so nothing stands behind that claim.
    // Load has to fail the reader instead of believing it.
    huge.U8(2).U8(0).U8(0).U8(1).I32(1'000'000);
    MemoryStream hugeStream(huge.Get().data(), static_cast<int32_t>(huge.Get().size()));
    BinaryReader hugeReader(hugeStream);
    SpawnGroup hugeGroup;
    hugeGroup.Load(hugeReader, *kit.loader);
    EXPECT_TRUE(hugeReader.Failed());
}

} // namespace
