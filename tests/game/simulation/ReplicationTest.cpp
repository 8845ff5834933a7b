// What a client simulation accepts of the blocks its peers send: the blocks
// are forged here field by field, as a hostile peer would send them.
#include <algorithm>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "formats/EntityFileWriter.h"
#include "formats/SimulationWriters.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"
#include "net/NetworkSession.h"
#include "support/FakeConnectionManager.h"
#include "support/LogCapture.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;

const ObjectId kReplicationScene(1);
constexpr uint16_t kHostGrunt = 5;
constexpr uint16_t kPeerCrate = 0x8005;

// Writes bit fields into bytes.
std::vector<uint8_t> Bits(const std::function<void(BitStreamWriter&)>& write)
{
    MemoryStream stream(256);
    {
        BitStreamWriter writer(stream);
        write(writer);
        writer.Flush();
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// An entity record of a template with a body: id, template, a free world
// position, then for shared templates the sequence and the framed state,
// else the state: Idle, no pools, no extensions.
std::vector<uint8_t> Record(uint16_t id, uint32_t templateId, float x, bool shared,
                            uint16_t sequence = 0, uint32_t stateId = 0)
{
    const std::vector<uint8_t> state = Bits(
        [stateId](BitStreamWriter& w)
        {
            w.WriteUInt(stateId, 6);
            w.WriteUInt(0, 2);
            w.WriteUInt(0, 3);
        });
    return Bits(
        [&](BitStreamWriter& w)
        {
            WriteEntityId(w, id);
            WriteUInt32(w, templateId);
            w.WriteBool(false);
            WriteQuantized(w, x, kFreeEntityXRange);
            WriteQuantized(w, 2.0f, kWorldYRange);
            WriteQuantized(w, 0.0f, kWorldZRange);
            if (shared)
            {
                w.WriteUInt(sequence, 16);
                w.WriteUInt(static_cast<uint32_t>(state.size()), 8);
                w.WriteBytes(state.data(), static_cast<int32_t>(state.size()));
            }
            else
            {
                w.WriteUInt(0, 6);
                w.WriteUInt(0, 2);
                w.WriteUInt(0, 3);
            }
        });
}

// A client's entity block: simulation id, pad, the records.
std::vector<uint8_t> Block(uint16_t simulationId, const std::vector<std::vector<uint8_t>>& records,
                           int32_t countOverride = -1)
{
    return Bits(
        [&](BitStreamWriter& w)
        {
            WriteContextId(w, simulationId);
            w.Flush();
            w.WriteUInt(countOverride >= 0 ? static_cast<uint32_t>(countOverride)
                                           : static_cast<uint32_t>(records.size()),
                        6);
            for (const auto& record : records)
            {
                w.Flush();
                w.WriteUInt(static_cast<uint32_t>(record.size()), 8);
                w.WriteBytes(record.data(), static_cast<int32_t>(record.size()));
            }
        });
}

class ReplicationTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        SetSharedEntityIdCounterForTesting(1);
        // A grunt that goes before every other in a crowded block.
        formats::PhysicsBodyRecord body;
        body.collisionGroup = 5;
        formats::EntityRecord urgent =
            BodyRecord(EntityKind::Enemy, ReplicationMode::HostOwned, body, 50.0f, false);
        urgent.replicationPriority = 5;
        kit.Add("Entities/Urgent.entity", formats::BuildEntityFile(urgent));
        // A fighter whose holder can change, as the game's are.
        formats::PhysicsBodyRecord heroBody;
        heroBody.collisionGroup = 1;
        kit.Add("Entities/Hero.entity",
                formats::BuildEntityFile(BodyRecord(EntityKind::Player, ReplicationMode::Shared,
                                                    heroBody, 100.0f, true)));
        kit.Load();
        aspect = 1.0f;
        Open(kit, 1);
        EntityManager& entities = simulation->GetEntityManager();
        entities.CreateEntity(0, kHostGrunt, kit.Template(SimulationKit::kGrunt),
                              Vector3(20.0f, 2.0f, 0.0f), 0);
        entities.CreateEntity(2, kPeerCrate, kit.Template(SimulationKit::kCrate),
                              Vector3(21.0f, 2.0f, 0.0f), 0);
        Step();
    }
    void TearDown() override { Close(); }
    bool Read(const std::vector<uint8_t>& block, uint8_t client)
    {
        return simulation->ReadEntityState(kReplicationScene, buffer, block.data(),
                                           static_cast<int32_t>(block.size()), client);
    }
    uint32_t Id(const char* path) const { return FileIdOfPath(path); }
    // The ids and lengths of the records that `writer`'s replication writes
    // for client `client` over [left, right] with `budget`.
    static std::vector<std::pair<uint16_t, int32_t>>
    WrittenRecords(Simulation& writer, int32_t budget, uint8_t client, float left, float right)
    {
        MemoryStream stream(8192);
        {
            BitStreamWriter w(stream);
            writer.GetEntityManager().WriteReplication(w, budget, client, left, right);
            w.Flush();
        }
        // The framing is all a block adds to its records.
        EXPECT_LE(stream.GetLength(), std::max(budget, 0) + EntityReplication::kMaxFramingBytes);
        MemoryStream in(stream.GetBuffer(), stream.GetLength());
        BitStreamReader reader(in);
        std::vector<std::pair<uint16_t, int32_t>> records;
        const uint32_t count = reader.ReadUInt32(6);
        for (uint32_t i = 0; i < count; ++i)
        {
            reader.AlignToByte();
            std::vector<uint8_t> record(reader.ReadUInt32(8));
            reader.ReadBytes(record.data(), static_cast<int32_t>(record.size()));
            EXPECT_FALSE(reader.Failed()) << "record " << i;
            MemoryStream recordStream(record.data(), static_cast<int32_t>(record.size()));
            BitStreamReader recordReader(recordStream);
            records.emplace_back(ReadEntityId(recordReader), static_cast<int32_t>(record.size()));
        }
        return records;
    }

    static constexpr const char* kHero = "DATA:Entities\\Hero.entity";
    SimulationKit kit;
};

TEST_F(ReplicationTest, AClientsForgedRecordsAreRefused)
{
    const uint32_t grunt = Id(SimulationKit::kGrunt);
    const uint32_t crate = Id(SimulationKit::kCrate);
    const std::vector<uint8_t> block =
        Block(voyage.id, {
                             // The host's grunt, moved by client 2.
                             Record(kHostGrunt, grunt, 35.0f, false),
                             // A local-only template.
                             Record(0x8006, Id(SimulationKit::kLocal), 22.0f, false),
                             // A host-only template from a client.
                             Record(0x8007, grunt, 22.0f, false),
                             // A new id in the host's range.
                             Record(0x0009, crate, 22.0f, true),
                             // A template nobody loaded.
                             Record(0x8008, 0x12345678, 22.0f, false),
                             // A new shared entity of its own: accepted.
                             Record(0x8009, crate, 23.0f, true),
                             // Its existing crate, still named.
                             Record(kPeerCrate, crate, 21.0f, true),
                         });
    ASSERT_TRUE(Read(block, 2));
    simulation->Update(kReplicationScene, buffer, 1.0f);

    const Entity* hostGrunt = simulation->GetEntity(kHostGrunt);
    ASSERT_NE(hostGrunt, nullptr);
    EXPECT_EQ(hostGrunt->GetOwner(), 0);
    EXPECT_LT(hostGrunt->GetRemotePosition().x, 25.0f);
    EXPECT_EQ(simulation->GetEntity(0x8006), nullptr);
    EXPECT_EQ(simulation->GetEntity(0x8007), nullptr);
    EXPECT_EQ(simulation->GetEntity(0x0009), nullptr);
    EXPECT_EQ(simulation->GetEntity(0x8008), nullptr);
    ASSERT_NE(simulation->GetEntity(0x8009), nullptr);
    EXPECT_EQ(simulation->GetEntity(0x8009)->GetOwner(), 2);
    EXPECT_NE(simulation->GetEntity(kPeerCrate), nullptr);
}

TEST_F(ReplicationTest, ASenderNoLongerNamingItsEntityRemovesIt)
{
    ASSERT_TRUE(Read(Block(voyage.id, {}), 2));
    simulation->Update(kReplicationScene, buffer, 1.0f);
    EXPECT_EQ(simulation->GetEntity(kPeerCrate), nullptr);
    // The host's grunt is not client 2's to remove.
    EXPECT_NE(simulation->GetEntity(kHostGrunt), nullptr);
}

// On the host: a client that stops naming a shared entity it took from
// another peer, alive and not leaving, does not remove it; the host claims it
// back. What it made itself, or what died or is leaving on it, goes.
TEST_F(ReplicationTest, TheHostKeepsWhatAClientTookAndLetGoOf)
{
    KitSimulation host(kit, 0);
    EntityManager& entities = host->GetEntityManager();
    const EntityTemplate* crate = kit.Template(SimulationKit::kCrate);
    const uint32_t crateId = Id(SimulationKit::kCrate);
    struct Case
    {
        const char* what;
        uint16_t id;
        bool kept;
    };
    const Case cases[] = {
        {"taken from the host", 0x0011, true},
        {"taken from client 1", 0x4012, true},
        {"taken, dead", 0x0013, false},
        {"taken, fleeing", 0x0014, false},
        {"its own", 0x8015, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(entities.CreateEntity(2, c.id, crate, Vector3(20.0f, 2.0f, 0.0f), 4), nullptr);
    }
    host.Step();
    entities.FindEntity(0x0013)->GetPools().Set(PoolId::Health, 0.0f);
    // The fleeing one is last seen in Flee.
    std::vector<uint8_t> named =
        Block(voyage.id,
              {Record(0x0011, crateId, 20.0f, true, 4), Record(0x4012, crateId, 20.0f, true, 4),
               Record(0x0013, crateId, 20.0f, true, 4), Record(0x0014, crateId, 20.0f, true, 4, 22),
               Record(0x8015, crateId, 20.0f, true, 4)});
    ASSERT_TRUE(host->ReadEntityState(kReplicationScene, host.buffer, named.data(),
                                      static_cast<int32_t>(named.size()), 2));
    const std::vector<uint8_t> none = Block(voyage.id, {});
    ASSERT_TRUE(host->ReadEntityState(kReplicationScene, host.buffer, none.data(),
                                      static_cast<int32_t>(none.size()), 2));
    host.Step();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Entity* entity = host->GetEntity(c.id);
        ASSERT_EQ(entity != nullptr, c.kept);
        if (entity != nullptr)
        {
            EXPECT_EQ(entity->GetOwner(), 0);
            // Under the sequence it had: the silent client's copies give
            // way to it (a tie goes to the lower client), while a claim that
            // a third machine made on the client's hand-over still wins.
            EXPECT_EQ(entity->GetOwnershipSequence(), 4);
        }
    }
}

TEST_F(ReplicationTest, ShortOrDamagedBlocksAreDiscardedWhole)
{
    const uint32_t crate = Id(SimulationKit::kCrate);
    const std::vector<uint8_t> whole =
        Block(voyage.id, {Record(0x8009, crate, 23.0f, true), Record(0x800A, crate, 24.0f, true)});
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Case> cases;
    cases.push_back(
        {"cut inside the second record", std::vector<uint8_t>(whole.begin(), whole.end() - 3)});
    cases.push_back({"more records announced than sent",
                     Block(voyage.id, {Record(0x8009, crate, 23.0f, true)}, 5)});
    std::vector<uint8_t> longer = whole;
    longer[3] = 0xFF; // the first record's length runs past the block
    cases.push_back({"a length past the end", longer});
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Read(c.bytes, 2));
        simulation->Update(kReplicationScene, buffer, 1.0f);
        // Nothing of it applied, and "remove every entity not seen" did not
        // run: the crate client 2 already had is still there.
        EXPECT_EQ(simulation->GetEntity(0x8009), nullptr);
        EXPECT_NE(simulation->GetEntity(kPeerCrate), nullptr);
    }
}

// Each record has a length of its own, so one that reads short spoils no
// other: the entity it names stays as it was, and the sender's entities that
// no record names still go. Only a record too short to name its entity
// leaves all of them, since it may name any.
TEST_F(ReplicationTest, ADamagedRecordKeepsTheEntityItNamesAndNoOther)
{
    constexpr uint16_t kOtherCrate = 0x8006;
    const uint32_t crate = Id(SimulationKit::kCrate);
    // A new sequence for the crate, its record cut inside its state.
    std::vector<uint8_t> cut = Record(kPeerCrate, crate, 30.0f, true, 7);
    cut.pop_back();
    std::vector<uint8_t> nameless = Record(kPeerCrate, crate, 30.0f, true, 7);
    nameless.resize(3);
    // A state framed whole in a record read to its end, but too short for
    // what the entity reads of it: a state id and no room for the rest.
    const std::vector<uint8_t> shortState = Bits(
        [&](BitStreamWriter& w)
        {
            WriteEntityId(w, kPeerCrate);
            WriteUInt32(w, crate);
            w.WriteBool(false);
            WriteQuantized(w, 30.0f, kFreeEntityXRange);
            WriteQuantized(w, 2.0f, kWorldYRange);
            WriteQuantized(w, 0.0f, kWorldZRange);
            w.WriteUInt(7, 16);
            w.WriteUInt(1, 8);
            w.WriteUInt(22, 6);
            w.WriteUInt(0, 2);
        });
    struct Case
    {
        const char* what;
        std::vector<uint8_t> record;
        bool otherKept;
    };
    const Case cases[] = {
        {"cut inside its state", cut, false},
        {"its framed state short of the entity's", shortState, false},
        {"too short to name its entity", nameless, true},
    };
    EntityManager& entities = simulation->GetEntityManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (entities.FindEntity(kOtherCrate) == nullptr)
        {
            ASSERT_NE(entities.CreateEntity(2, kOtherCrate, kit.Template(SimulationKit::kCrate),
                                            Vector3(25.0f, 2.0f, 0.0f), 0),
                      nullptr);
            Step();
        }
        ASSERT_TRUE(Read(Block(voyage.id, {c.record}), 2));
        simulation->Update(kReplicationScene, buffer, 1.0f);
        const Entity* named = simulation->GetEntity(kPeerCrate);
        ASSERT_NE(named, nullptr);
        // Nothing of the cut record applied, not even its claim.
        EXPECT_EQ(named->GetOwnershipSequence(), 0);
        EXPECT_LT(named->GetRemotePosition().x, 25.0f);
        EXPECT_NE(named->GetRemoteStateId(), 22);
        EXPECT_EQ(simulation->GetEntity(kOtherCrate) != nullptr, c.otherKept);
    }
}

// A host-owned record cut anywhere inside it (its position or its state) takes
// none of it on: the grunt is not left dead for a step with its health read as
// nothing, nor moved, nor put in another state; no entity is made from a cut
// record, nor one replaced by another template. The whole records take it all.
TEST_F(ReplicationTest, AHostRecordCutAnywhereTakesNothingOn)
{
    constexpr uint16_t kNewGrunt = 0x0021;
    KitSimulation host(kit, 0);
    Entity* grunt = host.Spawn(SimulationKit::kGrunt, Vector3(30.0f, 2.0f, 0.0f));
    Entity* urgent = host.Spawn("DATA:Entities\\Urgent.entity", Vector3(31.0f, 2.0f, 0.0f));
    ASSERT_NE(grunt, nullptr);
    ASSERT_NE(urgent, nullptr);
    host.Step(5);
    grunt->GetPools().Set(PoolId::Health, 40.0f);
    const std::vector<uint8_t> named = RecordOf(*host.simulation, *grunt, kHostGrunt);
    const std::vector<uint8_t> made = RecordOf(*host.simulation, *grunt, kNewGrunt);
    const std::vector<uint8_t> replaced = RecordOf(*host.simulation, *urgent, kHostGrunt);
    ASSERT_GT(named.size(), 10u);
    Entity* mine = simulation->GetEntity(kHostGrunt);
    ASSERT_NE(mine, nullptr);
    const float health = mine->GetPools().Get(PoolId::Health, -1.0f);
    const int32_t state = mine->GetRemoteStateId();
    ASSERT_GT(health, 40.0f);
    // Past the id and the template, at every length short of the whole.
    for (size_t length = 7; length < named.size(); ++length)
    {
        SCOPED_TRACE(testing::Message() << length << " of " << named.size() << " bytes");
        const auto cut = [length](const std::vector<uint8_t>& record)
        {
            return std::vector<uint8_t>(record.begin(),
                                        record.begin() + static_cast<std::ptrdiff_t>(length));
        };
        // Every block names the grunt, or it would go as no longer named.
        for (const std::vector<std::vector<uint8_t>>& records :
             {std::vector<std::vector<uint8_t>>{cut(named), cut(made)}, {cut(replaced)}})
        {
            ASSERT_TRUE(Read(EntityBlockWith(*host.simulation, records), 0));
            Step();
            mine = simulation->GetEntity(kHostGrunt);
            ASSERT_NE(mine, nullptr);
            EXPECT_EQ(mine->GetTemplate(), kit.Template(SimulationKit::kGrunt));
            EXPECT_FALSE(mine->IsDead());
            EXPECT_FLOAT_EQ(mine->GetPools().Get(PoolId::Health, -1.0f), health);
            EXPECT_EQ(mine->GetRemoteStateId(), state);
            EXPECT_LT(mine->GetRemotePosition().x, 25.0f);
            EXPECT_EQ(simulation->GetEntity(kNewGrunt), nullptr);
        }
    }
    ASSERT_TRUE(Read(EntityBlockWith(*host.simulation, {named, made}), 0));
    Step();
    mine = simulation->GetEntity(kHostGrunt);
    ASSERT_NE(mine, nullptr);
    EXPECT_NEAR(mine->GetPools().Get(PoolId::Health, -1.0f), 40.0f, 0.01f);
    EXPECT_EQ(mine->GetRemoteStateId(), grunt->GetStateMachine().GetCurrentId());
    EXPECT_NEAR(mine->GetRemotePosition().x, grunt->GetPosition().x, 0.3f);
    EXPECT_NE(simulation->GetEntity(kNewGrunt), nullptr);
    ASSERT_TRUE(Read(EntityBlockWith(*host.simulation, {replaced, made}), 0));
    Step();
    ASSERT_NE(simulation->GetEntity(kHostGrunt), nullptr);
    EXPECT_EQ(simulation->GetEntity(kHostGrunt)->GetTemplate(), urgent->GetTemplate());
}

// A peer can send damaged blocks and records every step: each is logged
// at first, then once per interval for each sender, with the count of those
// held back, and one sender's flood does not hide another's.
TEST_F(ReplicationTest, DamagedBlocksAndRecordsAreLoggedWithoutFlooding)
{
    static_assert(EntityReplication::kBadRecordLogSteps == 300);
    const uint32_t crate = Id(SimulationKit::kCrate);
    std::vector<uint8_t> cut = Record(kPeerCrate, crate, 21.0f, true);
    cut.pop_back();
    const std::vector<uint8_t> badRecord = Block(voyage.id, {cut});
    const std::vector<uint8_t> whole = Block(voyage.id, {Record(kPeerCrate, crate, 21.0f, true)});
    const std::vector<uint8_t> badBlock(whole.begin(), whole.end() - 3);
    const auto count = [](const std::string& text, const std::string& what)
    {
        int32_t found = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        {
            ++found;
        }
        return found;
    };

    LogCapture log;
    for (int32_t step = 0; step <= 300; ++step)
    {
        for (int32_t i = 0; i < 2; ++i)
        {
            EXPECT_TRUE(Read(badRecord, 2));
            EXPECT_FALSE(Read(badBlock, 2));
        }
        if (step == 5)
        {
            EXPECT_FALSE(Read(badBlock, 3));
        }
        simulation->Update(kReplicationScene, buffer, 1.0f);
    }
    const std::string text = log.Text();
    EXPECT_EQ(count(text, "Client 2 sent 1 entity records cut short (the first of entity 32773)"),
              2)
        << text;
    EXPECT_EQ(count(text, "(599 such blocks not logged)"), 1) << text;
    EXPECT_EQ(count(text, "Entity block from client 2 is damaged"), 2) << text;
    EXPECT_EQ(count(text, "discarded (599 more not logged)"), 1) << text;
    EXPECT_EQ(count(text, "Entity block from client 3 is damaged"), 1) << text;
    // The crate each cut record names is kept all along.
    EXPECT_NE(simulation->GetEntity(kPeerCrate), nullptr);
}

TEST_F(ReplicationTest, TheHostsPartOfADamagedBlockChangesNothing)
{
    auto& destination = static_cast<KitDestination&>(simulation->GetDestination());
    std::vector<uint8_t> whole;
    {
        // The host: a finished destination and a camera lock, no records.
        KitSimulation host(kit);
        static_cast<KitDestination&>(host->GetDestination()).completedFlag = 1;
        host->AddCameraLock(12.0f, 30.0f);
        whole = Bits([&](BitStreamWriter& w) { host->WriteEntityState(w); });
        whole.push_back(0);
    }
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 1);
    EXPECT_FALSE(Read(cut, 0));
    EXPECT_EQ(destination.completedFlag, 0u);
    EXPECT_TRUE(simulation->GetCameraLocks().empty());

    EXPECT_TRUE(Read(whole, 0));
    EXPECT_EQ(destination.completedFlag, 1u);
    ASSERT_EQ(simulation->GetCameraLocks().size(), 1u);
    EXPECT_NEAR(simulation->GetCameraLocks().begin()->second.first, 12.0f, 0.05f);
}

TEST_F(ReplicationTest, TheWriterSendsByPriorityThenIdWhileTheRecordsFitTheBudget)
{
    KitSimulation host(kit);
    std::vector<uint16_t> grunts;
    for (int32_t i = 0; i < 70; ++i)
    {
        const Entity* grunt =
            host.Spawn(SimulationKit::kGrunt, Vector3(10.0f + 0.2f * static_cast<float>(i),
                                                      2.0f * static_cast<float>(i % 4), 0.0f));
        ASSERT_NE(grunt, nullptr);
        grunts.push_back(grunt->GetId());
    }
    // Spawned last, so their ids are the highest.
    std::vector<uint16_t> expected;
    for (int32_t i = 0; i < 2; ++i)
    {
        const Entity* urgent = host.Spawn("DATA:Entities\\Urgent.entity",
                                          Vector3(30.0f + static_cast<float>(i), 0.0f, 0.0f));
        ASSERT_NE(urgent, nullptr);
        expected.push_back(urgent->GetId());
    }
    std::sort(expected.begin(), expected.end());
    std::sort(grunts.begin(), grunts.end());
    expected.insert(expected.end(), grunts.begin(), grunts.end());
    host.Step();

    const auto write = [&](int32_t budget)
    { return WrittenRecords(*host.simulation, budget, 0, 0.0f, 40.0f); };

    // Higher priority first, equal priorities by ascending id, 63 at most.
    const auto all = write(100000);
    ASSERT_EQ(all.size(), 63u);
    for (size_t i = 0; i < all.size(); ++i)
    {
        EXPECT_EQ(all[i].first, expected[i]) << "record " << i;
    }
    // A record that uses the budget up exactly is sent; a byte less drops it
    // and every later one.
    int32_t tenRecords = 0;
    for (size_t i = 0; i < 10; ++i)
    {
        tenRecords += all[i].second;
    }
    const auto exact = write(tenRecords);
    ASSERT_EQ(exact.size(), 10u);
    EXPECT_EQ(exact.back().first, expected[9]);
    EXPECT_EQ(write(tenRecords - 1).size(), 9u);
    EXPECT_TRUE(write(-5).empty());
}

// A peer names its players and every shared entity it took from another
// peer wherever they stand, ahead of everything else so that no budget drops
// them; its other entities only within its send range.
TEST_F(ReplicationTest, APeerNamesItsPlayersAndWhatItTookWhereverTheyStand)
{
    KitSimulation host(kit, 0);
    EntityManager& entities = host->GetEntityManager();
    const Vector3 far(200.0f, 2.0f, 0.0f);
    const Entity* hero = host.Spawn(kHero, far);
    const Entity* farGrunt = host.Spawn(SimulationKit::kGrunt, far);
    const Entity* ownCrate = host.Spawn(SimulationKit::kCrate, far);
    const Entity* nearGrunt = host.Spawn(SimulationKit::kGrunt, Vector3(20.0f, 2.0f, 0.0f));
    // A crate client 2 made and the host took.
    const Entity* taken =
        entities.CreateEntity(0, 0x8011, kit.Template(SimulationKit::kCrate), far, 3);
    ASSERT_TRUE(hero && farGrunt && ownCrate && nearGrunt && taken);
    host.Step();
    const auto ids = [](const std::vector<std::pair<uint16_t, int32_t>>& records)
    {
        std::vector<uint16_t> out;
        for (const auto& record : records)
        {
            out.push_back(record.first);
        }
        return out;
    };
    const auto all = WrittenRecords(*host.simulation, 100000, 0, 0.0f, 40.0f);
    EXPECT_EQ(ids(all), (std::vector<uint16_t>{hero->GetId(), 0x8011, nearGrunt->GetId()}));
    // A budget for the first two keeps them; the grunt in range waits.
    ASSERT_EQ(all.size(), 3u);
    const int32_t two = all[0].second + all[1].second;
    EXPECT_EQ(ids(WrittenRecords(*host.simulation, two, 0, 0.0f, 40.0f)),
              (std::vector<uint16_t>{hero->GetId(), 0x8011}));
}

// A player goes from a receiver only once its owner says it died or left:
// its maker stops naming it, or it was last seen dead. One that a peer held
// for its maker and stops naming alive stays for its maker to take back.
TEST_F(ReplicationTest, APlayerGoesOnlyOnceItsOwnerSaysItDiedOrLeft)
{
    EntityManager& entities = simulation->GetEntityManager();
    const EntityTemplate* hero = kit.Template(kHero);
    struct Case
    {
        const char* what;
        uint16_t id;
        bool dead;
        bool kept;
    };
    const Case cases[] = {
        {"the host's, held by client 2, alive", 0x0031, false, true},
        {"client 1's own, held by client 2, alive", 0x4032, false, true},
        {"the host's, held by client 2, dead", 0x0033, true, false},
        {"client 2's own, alive (its player left)", 0x8034, false, false},
        {"client 2's own, dead", 0x8035, true, false},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(entities.CreateEntity(2, c.id, hero, Vector3(20.0f, 2.0f, 0.0f), 4), nullptr);
    }
    Step();
    for (const Case& c : cases)
    {
        if (c.dead)
        {
            entities.FindEntity(c.id)->GetPools().Set(PoolId::Health, 0.0f);
        }
    }
    ASSERT_TRUE(Read(Block(voyage.id, {}), 2));
    Step();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(simulation->GetEntity(c.id) != nullptr, c.kept);
    }
}

// A peer that leaves takes its own fighters along, but not those it held
// for the peers that made them: their makers take them back, this machine
// at once when it made one, and not one that is merely under its ids.
TEST_F(ReplicationTest, APeerThatLeavesTakesNoOtherPeersFighterAlong)
{
    EntityManager& entities = simulation->GetEntityManager();
    const EntityTemplate* hero = kit.Template(kHero);
    ASSERT_NE(entities.CreateEntity(2, 0x8041, hero, Vector3(20.0f, 2.0f, 0.0f), 4), nullptr);
    Entity* made = entities.CreateEntity(2, 0x4042, hero, Vector3(20.0f, 2.0f, 0.0f), 4);
    ASSERT_NE(made, nullptr);
    made->SetMadeHere(true);
    ASSERT_NE(entities.CreateEntity(2, 0x0043, hero, Vector3(20.0f, 2.0f, 0.0f), 4), nullptr);
    ASSERT_NE(entities.CreateEntity(2, 0x4044, hero, Vector3(20.0f, 2.0f, 0.0f), 4), nullptr);
    Step();
    entities.TakeOverPeer(kReplicationScene, buffer, nullptr, 2);
    Step();
    EXPECT_EQ(simulation->GetEntity(0x8041), nullptr);
    ASSERT_NE(simulation->GetEntity(0x4042), nullptr);
    EXPECT_TRUE(simulation->GetEntity(0x4042)->IsLocallyOwned());
    EXPECT_EQ(simulation->GetEntity(0x4042)->GetOwnershipSequence(), 5);
    ASSERT_NE(simulation->GetEntity(0x0043), nullptr);
    EXPECT_EQ(simulation->GetEntity(0x0043)->GetOwner(), 2);
    ASSERT_NE(simulation->GetEntity(0x4044), nullptr);
    EXPECT_EQ(simulation->GetEntity(0x4044)->GetOwner(), 2);
}

TEST_F(ReplicationTest, BlocksOfAnotherSimulationAreIgnored)
{
    EXPECT_FALSE(Read(Block(static_cast<uint16_t>(voyage.id + 1), {}), 2));
    simulation->Update(kReplicationScene, buffer, 1.0f);
    EXPECT_NE(simulation->GetEntity(kPeerCrate), nullptr);
}

// A start-event block of one area-attack record and nothing else.
std::vector<uint8_t> EventBlock(uint16_t simulationId, uint16_t counter,
                                const std::vector<AreaAttackStartRecord>& records)
{
    return Bits(
        [&](BitStreamWriter& w)
        {
            WriteContextId(w, simulationId);
            w.WriteUInt(counter, 16);
            w.WriteUInt(static_cast<uint32_t>(records.size()), 4);
            for (const AreaAttackStartRecord& record : records)
            {
                w.Flush();
                record.Write(w);
            }
            // No spawn groups.
            w.WriteUInt(0, 16);
            w.WriteUInt(0, 4);
        });
}

TEST_F(ReplicationTest, AreaAttacksStartOnlyForTheSendersOwnAttackers)
{
    AreaAttackDescription description;
    description.Intern();
    AreaAttackStartRecord foreign;
    foreign.descriptionCrc = description.crc;
    foreign.position = Vector3(20.0f, 2.0f, 0.0f);
    foreign.attackerId = kHostGrunt;
    foreign.side = 1;
    const std::vector<uint8_t> forged = EventBlock(voyage.id, 1, {foreign});
    EXPECT_TRUE(simulation->ReadEventState(forged.data(), static_cast<int32_t>(forged.size()), 2));
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 0);

    AreaAttackStartRecord own = foreign;
    own.attackerId = kPeerCrate;
    const std::vector<uint8_t> block = EventBlock(voyage.id, 2, {own});
    EXPECT_TRUE(simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 1);
    // The same counter again starts nothing more.
    EXPECT_TRUE(simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 1);
}

// A start naming a description this peer never loaded is dropped, not
// played as a default attack; an attacker of the sender's that left a moment
// ago (its last strike arriving after its death) still counts.
TEST_F(ReplicationTest, AreaAttackStartsNeedAKnownDescriptionAndTheSendersAttacker)
{
    AreaAttackDescription description;
    description.Intern();
    AreaAttackStartRecord own;
    own.descriptionCrc = description.crc;
    own.position = Vector3(20.0f, 2.0f, 0.0f);
    own.attackerId = kPeerCrate;
    own.side = 1;
    AreaAttackStartRecord unknown = own;
    unknown.descriptionCrc = description.crc ^ 0x5A5A5A5Au;
    ASSERT_FALSE(IsAreaAttackDescriptionInterned(unknown.descriptionCrc));
    const std::vector<uint8_t> block = EventBlock(voyage.id, 1, {unknown});
    EXPECT_TRUE(simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 0);

    // Client 2's crate leaves; its start arrives right after.
    simulation->GetEntityManager().RemoveEntityNow(kPeerCrate);
    Step();
    const std::vector<uint8_t> late = EventBlock(voyage.id, 2, {own});
    EXPECT_TRUE(simulation->ReadEventState(late.data(), static_cast<int32_t>(late.size()), 2));
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 1);
}

TEST_F(ReplicationTest, AnUnknownOwnerTemplateLeavesTheBlockInStep)
{
    AreaAttackDescription description;
    description.Intern();
    AreaAttackStartRecord unknown;
    unknown.descriptionCrc = description.crc;
    unknown.position = Vector3(20.0f, 2.0f, 0.0f);
    unknown.attackerId = kPeerCrate;
    unknown.side = 1;
    // A template the writer had and this peer does not: its owner fields are
    // still on the wire.
    EntityTemplate stranger;
    stranger.SetFilenameId(0x7777);
    unknown.ownerTemplate = &stranger;
    unknown.ownerPosition = Vector3(20.0f, 2.0f, 0.0f);
    AreaAttackStartRecord next = unknown;
    next.ownerTemplate = nullptr;
    next.position = Vector3(22.0f, 2.0f, 0.0f);
    const std::vector<uint8_t> block = EventBlock(voyage.id, 2, {next, unknown});
    EXPECT_TRUE(simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
    // The stranger's attack is discarded; the record before it still starts.
    ASSERT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 1);
    EXPECT_NEAR(simulation->GetAreaAttacks().GetLive()[0]->GetPosition().x, 22.0f, 0.05f);
    // Cut short: nothing of it starts.
    const std::vector<uint8_t> cut(block.begin(), block.end() - 6);
    simulation->GetAreaAttacks().RemovePeer(2);
    EXPECT_FALSE(simulation->ReadEventState(cut.data(), static_cast<int32_t>(cut.size()), 2));
    EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount(), 1);
}

TEST_F(ReplicationTest, ARoundTripRewindsItsStepsUpToSixty)
{
    struct Case
    {
        float roundTrip;
        int32_t steps;
    };
    for (const Case& c : {Case{0.0f, 0}, Case{0.01f, 1}, Case{0.2f, 12}, Case{1.0f, 60},
                          Case{3.0f, 60}, Case{-1.0f, 0}})
    {
        manager->stats[2].roundTripTime = c.roundTrip;
        EXPECT_EQ(simulation->GetHistoryFramesFor(2), c.steps) << c.roundTrip;
    }
}

TEST_F(ReplicationTest, StartCountersCountAcrossTheWrap)
{
    AreaAttackDescription description;
    description.Intern();
    AreaAttackStartRecord own;
    own.descriptionCrc = description.crc;
    own.position = Vector3(20.0f, 2.0f, 0.0f);
    own.attackerId = kPeerCrate;
    own.side = 1;
    struct Exchange
    {
        uint16_t counter;
        int32_t records;
        int32_t started;
    };
    const struct
    {
        const char* name;
        std::vector<Exchange> exchanges;
    } cases[] = {
        // The first block from a peer is new whole, whatever its counter.
        {"late join", {{40000, 1, 1}, {40001, 2, 1}}},
        // Records 1, 0 and 0xFFFF are new after 0xFFFE; the fourth, 0xFFFE
        // itself, was started before.
        {"across the wrap", {{0xFFFE, 2, 2}, {1, 4, 3}, {1, 4, 0}}},
        {"older than the last", {{9, 1, 1}, {5, 3, 0}}},
    };
    for (const auto& c : cases)
    {
        simulation->GetAreaAttacks().RemovePeer(2);
        for (const Exchange& exchange : c.exchanges)
        {
            const int32_t before = simulation->GetAreaAttacks().GetLiveCount();
            const std::vector<uint8_t> block = EventBlock(
                voyage.id, exchange.counter,
                std::vector<AreaAttackStartRecord>(static_cast<size_t>(exchange.records), own));
            EXPECT_TRUE(
                simulation->ReadEventState(block.data(), static_cast<int32_t>(block.size()), 2));
            EXPECT_EQ(simulation->GetAreaAttacks().GetLiveCount() - before, exchange.started)
                << c.name << ", counter " << exchange.counter;
        }
    }
}

} // namespace
