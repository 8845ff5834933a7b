/*
 * Follows a press from a player's ContextAction extension to an object's ContextTarget extension.
 * A simulation step matches players with targets by distance and lane and sets usable, targetId
 * and the prompt; Activate then makes a request whose result arrives in a later step as an event
 * that KitLid notes down. Locked targets need a key, and host-owned ones go through the host. The
 * tests move from template bytes to a single simulation, then to three peers over fake connections
 * and two machines on real sessions, with the entity files and extension kinds set up in
 * ContextActionTest.
 */
#include "game/characters/ContextActionExtension.h"

#include <array>
#include <functional>
#include <memory>

#include <gtest/gtest.h>

#include "app/loc/Localization.h"
#include "core/ConsoleFileSystem.h"
#include "formats/InteractionWriters.h"
#include "formats/LocFileWriter.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CharacterState.h"
#include "game/characters/GameplayHelpers.h"
#include "game/characters/PhysicsExtension.h"
#include "game/characters/VisualsExtension.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/FloatingText.h"
#include "net/GameMessages.h"
#include "net/NetProtocol.h"
#include "net/NetworkSession.h"
#include "support/CharacterTestKit.h"
#include "support/EntityFacts.h"
#include "support/MachineAgreement.h"
#include "support/OnlineHubKit.h"
#include "support/RecordCacheCheck.h"
#include "support/RecordingRenderBuffer.h"
#include "support/TempDir.h"

namespace
{

using namespace fjtest;
using namespace formats;

constexpr const char* kVisitor = "DATA:Entities\\Visitor.entity";
constexpr const char* kChest = "DATA:Entities\\Chest.entity";
constexpr const char* kShrine = "DATA:Entities\\Shrine.entity";
constexpr const char* kVault = "DATA:Entities\\Vault.entity";
constexpr const char* kAltar = "DATA:Entities\\Altar.entity";
// Registration, entity records and lookups have to agree on this type id, which is why it is named
// once.
constexpr int32_t kLidType = ExtensionType::TreasureChest;

// What the object's own extension does with an activation: here, note who
// activated it.
class KitLid : public EntityExtension
{
public:
    KitLid(Entity* entity, const EntityExtensionTemplate* t) : EntityExtension(kLidType, entity, t)
    {
    }
    bool ListensToEvents() const override { return true; }
    void HandleEvent(const EntityEvent& event) override
    {
        if (event.GetKind() == EntityEventKind::Activate)
        {
            // Ids are appended, so a test can tell one activation from two and see their order.
            activatedBy.push_back(event.GetEntityId());
        }
    }
    std::vector<uint16_t> activatedBy;
};

// Passes through three stages: Create makes an empty template, Load takes its body from the entity
// file, and CreateExtension adds one KitLid to an entity being built.
class KitLidTemplate : public EntityExtensionTemplate
{
public:
    KitLidTemplate() : EntityExtensionTemplate(kLidType) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<KitLid>(&entity, this));
    }
    // The value is dropped, but it has to be read so that the reader moves past the body.
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
    static std::unique_ptr<EntityExtensionTemplate> Create()
    {
        return std::make_unique<KitLidTemplate>();
    }
};

// The entity must carry a ContextTarget extension, as the cast result is dereferenced unchecked.
// The reference is mutable even though the entity is const, which lets tests set fields such as
// locked directly.
ContextTargetExtension& TargetOf(const Entity& entity)
{
    return *dynamic_cast<ContextTargetExtension*>(
        entity.GetExtension(ExtensionType::ContextTarget));
}

ContextActionExtension& ActionOf(const Entity& entity)
{
    return *dynamic_cast<ContextActionExtension*>(
        entity.GetExtension(ExtensionType::ContextAction));
}

// The static cast holds because the fixture registers KitLidTemplate for kLidType. The reference
// points into the living extension: it shows later activations too and must not outlast the
// entity.
const std::vector<uint16_t>& ActivationsOf(const Entity& entity)
{
    return static_cast<KitLid*>(entity.GetExtension(kLidType))->activatedBy;
}

// The mode decides the path a press takes: a Local target is handled within its own simulation, a
// HostOwned one by way of the host. Each object gets two extensions, the target under test and the
// lid that records what reaches it.
EntityRecord TargetRecord(uint8_t mode, const ContextTargetRecord& target)
{
    PhysicsBodyRecord body;
    body.collisionGroup = 7;
    body.motionFactor = 0.0f;
    EntityRecord record = BodyRecord(EntityKind::Object, mode, body, 0.0f, false);
    record.extensions.push_back({ExtensionType::ContextTarget, BuildContextTargetBody(target)});
    record.extensions.push_back({kLidType, StandInBody(0)});
    return record;
}

// The prompt and the two messages in a localisation file of their own.
class ScopedStrings
{
public:
    // Writes an archive into a temporary directory, opens the file system on it and loads the
    // strings. The file system has to be open before Localization::Create and is closed straight
    // after, so the strings are available only through the Localization instance from then on.
    ScopedStrings()
    {
        ArchiveWriter archive;
        archive.AddStored("Loc/English/localize.dat",
                          LocFileWriter()
                              .Add(ContextTargetExtension::kPromptString, "Open")
                              .Add(ContextTargetExtension::kNoKeyString, "Locked")
                              .Add(1507, "Key used")
                              .Add(3, "PromptFace") // the face of font slot 1
                              .Build());
        const std::string path = m_dir.File("data.torve");
        archive.WriteTo(path);
        InitFileSystemAt(path.c_str());
        Localization::Create(0);
        ShutdownFileSystem();
    }
    // The body of a destructor runs before the members are destroyed, so the localisation goes
    // first and the directory after it.
    ~ScopedStrings() { Localization::Destroy(); }

private:
    TempDir m_dir;
};

class ContextActionTest : public ::testing::Test
{
protected:
    ContextActionTest()
    {
        const Bytes visuals = BuildVisualsTemplate(VisualsTemplateRecord{});
        // Players whose owner is the peer that spawns them.
        EntityRecord visitor = FighterRecord(EntityKind::Player, ReplicationMode::Shared,
                                             FighterBody(EntityKind::Player), 100.0f);
        visitor.extensions.push_back({ExtensionType::Visuals, visuals});
        visitor.extensions.push_back({ExtensionType::ContextAction, VersionOnlyBody()});
        kit.Add("Entities/Visitor.entity", BuildEntityFile(visitor));
        kit.Add("Entities/Chest.entity",
                BuildEntityFile(TargetRecord(ReplicationMode::Local, ContextTargetRecord{})));
        ContextTargetRecord nextLane;
        // Lets the shrine be used from the neighbouring lane. The chest keeps the record's default
        // and answers only in its own lane; ReachInXAndLanes compares the two.
        nextLane.sameLaneOnly = false;
        nextLane.version = 2;
        kit.Add("Entities/Shrine.entity",
                BuildEntityFile(TargetRecord(ReplicationMode::HostOwned, nextLane)));
        ContextTargetRecord locked;
        // The vault is locked from the moment it spawns, on whichever peer its copy appears. The
        // chest starts open, and tests that want it shut set locked by hand.
        locked.startsLocked = true;
        kit.Add("Entities/Vault.entity",
                BuildEntityFile(TargetRecord(ReplicationMode::HostOwned, locked)));
        ContextTargetRecord everyone;
        everyone.activationMode = 1; // stored 1 reads as "all players"
        kit.Add("Entities/Altar.entity",
                BuildEntityFile(TargetRecord(ReplicationMode::Local, everyone)));
        kit.Load();
    }

    // The order of these members matters. They are built from top to bottom before the constructor
    // body runs, so strings and extension kinds are in place when kit.Load() is called. They are
    // destroyed in reverse, so the kit goes while its kinds are still registered.
    ScopedStrings strings;
    ScopedExtensionTemplate visualsKind{ExtensionType::Visuals,
                                        GetVisualsExtensionTemplateCreator()};
    ScopedExtensionTemplate actionKind{ExtensionType::ContextAction,
                                       &CreateContextActionExtensionTemplate};
    ScopedExtensionTemplate targetKind{ExtensionType::ContextTarget,
                                       &CreateContextTargetExtensionTemplate};
    ScopedExtensionTemplate lidKind{kLidType, &KitLidTemplate::Create};
    CharacterKit kit;
};

TEST_F(ContextActionTest, TemplateRecordVersions)
{
    // A record as written, next to what the template must hold after reading it. The two differ on
    // purpose wherever a version lacks a field or is refused.
    struct Case
    {
        ContextTargetRecord record;
        float wantDepth;
        float wantReach;
        int32_t wantMode;
    };
    // Version 1 has a reach of 9, mode 2 and a depth of 4 set in the record, yet the template must
    // end up with 1.5, 0 and -0.1, its defaults.
    ContextTargetRecord v1;
    v1.version = 1;
    v1.reach = 9.0f;
    v1.activationMode = 2;
    v1.promptDepthOffset = 4.0f;
    ContextTargetRecord v2 = v1;
    v2.version = 2;
    // A stored 1 must come out as 2 in versions 2 and 3, so the number in the record is not the
    // number in the template.
    v2.activationMode = 1;
    ContextTargetRecord v3 = v2;
    // Version 3 adds the depth offset: the same record gives -0.1 as version 2 and 4.0 as version
    // 3.
    v3.version = 3;
    ContextTargetRecord v4 = v3;
    v4.version = 4;
    // Version 4 is beyond what the template accepts. The flag is set here so that reading it
    // anyway would show; reach, mode and depth must fall back to their defaults too.
    v4.startsLocked = true;
    const Case cases[] = {
        {v1, -0.1f, 1.5f, 0},
        {v2, -0.1f, 9.0f, 2},
        {v3, 4.0f, 9.0f, 2},
        {v4, -0.1f, 1.5f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "version " << int{c.record.version});
        const Bytes bytes = BuildContextTargetBody(c.record);
        MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        BinaryReader reader(stream);
        NullTemplateLoader loader;
        ContextTargetExtensionTemplate loaded;
        loaded.Load(reader, loader);
        // The position must be the end of the body in each version, so a field that is read but
        // not written, or the reverse, fails here before any value is compared.
        EXPECT_EQ(stream.GetPosition(), static_cast<int32_t>(bytes.size()));
        EXPECT_FLOAT_EQ(loaded.promptDepthOffset, c.wantDepth);
        EXPECT_FLOAT_EQ(loaded.reach, c.wantReach);
        EXPECT_EQ(loaded.activationMode, c.wantMode);
        EXPECT_EQ(loaded.startsLocked, c.record.version <= 3 && c.record.startsLocked);
    }
}

TEST_F(ContextActionTest, LocalTargetActivatesAtOnceAndShowsItsPrompt)
{
    CharacterSimulation sim(kit);
    Entity* chest = sim.Spawn(kChest, Vector3(20.0f, 0.0f, 0.0f));
    // Five units from the chest, whose reach covers x from 18.5 up to but not including 21.5. The
    // first step must therefore find nothing and put up no prompt.
    Entity* player = sim.SpawnFighter(kVisitor, Vector3(25.0f, 0.0f, 0.0f));
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(sim.Settle(*player));
    sim.Step();
    EXPECT_FALSE(TargetOf(*chest).usable);
    EXPECT_EQ(ActionOf(*player).targetId, 0);
    EXPECT_EQ(sim.buffer.Count("SpawnText3DMessage"), 0);

    // Only x changes; z is taken over from the settled player so that the move doesn't lift it off
    // the ground or push it in.
    player->SetPosition(Vector3(20.5f, 0.0f, player->GetPosition().z));
    sim.Step();
    EXPECT_TRUE(TargetOf(*chest).usable);
    EXPECT_EQ(ActionOf(*player).targetId, chest->GetId());
    // Exactly one prompt must have been put up, and its id is kept to prove below that later text
    // updates go to that same prompt.
    const auto spawned = sim.buffer.Named("SpawnText3DMessage");
    ASSERT_EQ(spawned.size(), 1u);
    EXPECT_EQ(spawned[0].text, "Open");
    EXPECT_FLOAT_EQ(spawned[0].values[0], 0.2628f);
    // In the language's font 1, named by its filename id.
    EXPECT_NE(spawned[0].resource, 0u);
    EXPECT_EQ(spawned[0].resource, Localization::Instance()->GetFont(1));
    sim.Step();
    EXPECT_EQ(sim.buffer.Count("SpawnText3DMessage"), 1);
    EXPECT_GE(sim.buffer.Count("UpdateText3DPositionMessage"), 1);
    // Once up, the prompt is kept and its text replaced in place, never put
    // up again.
    const auto texts = sim.buffer.Named("UpdateText3DTextMessage");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back().id, spawned[0].id);
    EXPECT_EQ(texts.back().text, "Open");
    EXPECT_EQ(sim.buffer.Count("RemoveText3DMessage"), 0);

    TargetOf(*chest).Activate(*player);
    EXPECT_TRUE(ActivationsOf(*chest).empty()); // handled in its next pre-update
    sim.Step();
    // Comparing the whole list checks two things at once: who activated the chest, and that one
    // press gave one activation.
    EXPECT_EQ(ActivationsOf(*chest), std::vector<uint16_t>{player->GetId()});

    // Walking off takes the prompt down.
    player->SetPosition(Vector3(30.0f, 0.0f, player->GetPosition().z));
    sim.Step(2);
    EXPECT_EQ(sim.buffer.Count("RemoveText3DMessage"), 1);
    EXPECT_FALSE(TargetOf(*chest).usable);
}

// The records the writer keeps follow the action's flag and both of the
// target's.
TEST_F(ContextActionTest, TheKeptRecordsFollowTheFlagsOfActionAndTarget)
{
    CharacterSimulation sim(kit);
    Entity* shrine = sim.Spawn(kShrine, Vector3(20.0f, 0.0f, 0.0f));
    Entity* player = sim.SpawnFighter(kVisitor, Vector3(25.0f, 0.0f, 0.0f));
    ASSERT_NE(shrine, nullptr);
    ASSERT_NE(player, nullptr);
    sim.Step();
    EXPECT_EQ(SweepStateBits(*player, ActionOf(*player)), 1);
    EXPECT_EQ(SweepStateBits(*shrine, TargetOf(*shrine)), 2);
}

TEST_F(ContextActionTest, ReachInXAndLanes)
{
    // One placement of target and player. The reach is half open: with the target at 20 and a
    // reach of 1.5, x 18.5 is inside and 21.5 is outside.
    struct Case
    {
        const char* target;
        float x;
        int32_t lane;
        bool changingLane;
        bool want;
    };
    const Case cases[] = {
        {kChest, 18.5f, 0, false, true},  // the left edge counts
        {kChest, 21.5f, 0, false, false}, // the right edge does not
        {kChest, 18.4f, 0, false, false},  {kChest, 20.0f, 1, false, false}, // same lane only
        {kShrine, 20.0f, 1, false, true},  // the next lane counts here
        {kShrine, 20.0f, 2, false, false}, // but not two away
        {kChest, 20.0f, 0, true, false},   // changing lanes never counts
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.target << " x " << c.x << " lane " << c.lane);
        // Each case gets a simulation of its own, so that no prompt, target or lane change carries
        // over from the one before.
        CharacterSimulation sim(kit);
        Entity* target = sim.Spawn(c.target, Vector3(20.0f, 0.0f, 0.0f));
        // Lanes lie 2 units apart in y, so lane 1 puts the player at y 2 and lane 2 at y 4.
        Entity* player = sim.SpawnFighter(kVisitor, Vector3(c.x, 2.0f * c.lane, 0.0f));
        ASSERT_NE(player, nullptr);
        ASSERT_TRUE(sim.Settle(*player));
        if (c.changingLane)
        {
            // Started after settling and before the only step, so that step sees the player in the
            // middle of the change. Position and lane would otherwise qualify, which leaves the
            // change as the only reason for a refusal.
            BodyOf(player)->StartLaneChange(c.lane + 1, 1.0f);
        }
        sim.Step();
        EXPECT_EQ(TargetOf(*target).usable, c.want);
        // An id of 0 means that the player has no target.
        EXPECT_EQ(ActionOf(*player).targetId, c.want ? target->GetId() : 0);
    }
}

TEST_F(ContextActionTest, AllPlayersModeWaitsForEveryoneInReady)
{
    CharacterSimulation sim(kit);
    Entity* altar = sim.Spawn(kAltar, Vector3(20.0f, 0.0f, 0.0f));
    Entity* first = sim.SpawnFighter(kVisitor, Vector3(20.0f, 0.0f, 0.0f));
    // Six units from the altar and so out of reach: the second player counts among those to wait
    // for but can't take part yet.
    Entity* second = sim.SpawnFighter(kVisitor, Vector3(26.0f, 0.0f, 0.0f));
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(sim.Settle(*first));
    ASSERT_TRUE(sim.Settle(*second));
    EXPECT_EQ(TargetOf(*altar).GetTargetTemplate().activationMode,
              ContextActivationMode::AllPlayers);

    // The first asks: it waits in Ready, the prompt stays, nothing happens.
    sim.Step();
    TargetOf(*altar).Activate(*first);
    sim.Step(3);
    EXPECT_EQ(StateOf(*first), CharacterStateId::Ready);
    EXPECT_TRUE(ActionOf(*first).ready);
    // A player already waiting no longer makes the altar usable, although he still stands in
    // reach. The prompt text is kept separately and stays.
    EXPECT_FALSE(TargetOf(*altar).usable);
    EXPECT_EQ(TargetOf(*altar).GetPromptText(), "Open");
    EXPECT_TRUE(ActivationsOf(*altar).empty());

    // The second comes over and waits too: the altar goes off.
    second->SetPosition(Vector3(20.6f, 0.0f, second->GetPosition().z));
    sim.Step();
    TargetOf(*altar).Activate(*second);
    sim.Step(3);
    EXPECT_FALSE(ActivationsOf(*altar).empty());
    // The activation carries the first id in the simulation's player list, which need not be the
    // player whose press completed the group.
    EXPECT_EQ(ActivationsOf(*altar).front(), sim->GetPlayerEntityIds().front());
}

// A client cannot unlock (only the host may): pressing at a locked target of
// its own with a key leaves the target shut and the key where it was.
TEST_F(ContextActionTest, AClientKeepsItsKeyWhereItCannotUnlock)
{
    // The second argument makes this simulation peer 1 and therefore a client; peer 0 is the host.
    CharacterSimulation sim(kit, 1);
    Entity* chest = sim.Spawn(kChest, Vector3(20.0f, 0.0f, 0.0f));
    Entity* player = sim.SpawnFighter(kVisitor, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(chest, nullptr);
    ASSERT_NE(player, nullptr);
    ASSERT_TRUE(sim.Settle(*player));
    // The chest is the client's own Local object and starts open, so it is locked by hand. That
    // makes the refusal depend on the peer's role and not on who owns the target.
    TargetOf(*chest).locked = true;
    sim.listener.onlyConsumable = GetKeyConsumable();
    sim.listener.keys = 1;
    TargetOf(*chest).Activate(*player);
    sim.Step();
    EXPECT_TRUE(TargetOf(*chest).locked);
    // The key must still be there as well as the lock: spending it first and then failing to
    // unlock would cost the player a key for nothing.
    EXPECT_EQ(sim.listener.keys, 1);
    EXPECT_EQ(sim.listener.otherSpent, 0);
}

TEST_F(ContextActionTest, LockedLocalTargetNeedsAKey)
{
    CharacterSimulation sim(kit);
    // Narrows the listener to the key, so that anything else spent is counted in otherSpent and
    // not mistaken for a key.
    sim.listener.onlyConsumable = GetKeyConsumable();
    Entity* chest = sim.Spawn(kChest, Vector3(20.0f, 0.0f, 0.0f));
    Entity* player = sim.SpawnFighter(kVisitor, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_TRUE(sim.Settle(*player));
    TargetOf(*chest).locked = true;
    sim.listener.keys = 0;
    for (int32_t press = 0; press < 2; ++press)
    {
        TargetOf(*chest).Activate(*player);
        sim.Step();
    }
    EXPECT_TRUE(TargetOf(*chest).locked);
    EXPECT_TRUE(ActivationsOf(*chest).empty());
    // Each refused press puts up one floating text, so two presses without a key give two.
    EXPECT_EQ(sim->GetFloatingTexts().GetCount(), 2);

    sim.listener.keys = 1;
    // With a key, one press does everything: the lock opens, the count drops from 1 to 0 and the
    // activation reaches the lid in the same step. No second press is needed after unlocking.
    TargetOf(*chest).Activate(*player);
    sim.Step();
    EXPECT_FALSE(TargetOf(*chest).locked);
    EXPECT_EQ(sim.listener.keys, 0);
    EXPECT_EQ(sim.listener.otherSpent, 0);
    EXPECT_EQ(ActivationsOf(*chest), std::vector<uint16_t>{player->GetId()});
}

// Three peers over fake connections that hand every message and every
// published block to the peers it is for, this one included where the
// network layer loops it back.
class ContextActionOnlineTest : public ContextActionTest
{
protected:
    static constexpr int32_t kPeers = 3;

    ContextActionOnlineTest()
    {
        for (int32_t i = 0; i < kPeers; ++i)
        {
            peers[i] = std::make_unique<CharacterSimulation>(kit, i);
        }
    }

    // Delivers what the peers have queued, in order of sender. A reply to a lower-numbered peer's
    // queue has to wait: when client 1's request reaches the host, peer 0 has already been served,
    // so the host's answer goes out in the next call. Tests therefore run several frames after a
    // press.
    void Pump()
    {
        for (int32_t from = 0; from < kPeers; ++from)
        {
            FakeConnectionManager& manager = *peers[from]->manager;
            std::vector<FakeConnectionManager::Sent> sent;
            // The queue is taken out before delivery, because handling a message may queue new
            // ones in this same manager. Adding to the vector while looping over it would
            // invalidate the loop.
            sent.swap(manager.sent);
            for (const auto& message : sent)
            {
                for (int32_t to = 0; to < kPeers; ++to)
                {
                    // A message without a client id goes to everyone, the sender included, so the
                    // host hears its own broadcasts. Published blocks further down skip their
                    // sender.
                    if (message.clientId == netprotocol::kNoClient || message.clientId == to)
                    {
                        peers[to]->simulation->HandleEvent(
                            NetEvent(static_cast<uint8_t>(from), message.message));
                    }
                }
            }
            // Unlike the messages, published blocks are not removed here, so whatever is still
            // published goes out again with each call.
            for (const auto& [blobId, blob] : manager.published)
            {
                for (int32_t to = 0; to < kPeers; ++to)
                {
                    if (to != from)
                    {
                        // The block has to be in the receiver's store before the event is raised,
                        // because the event carries only the block's id and not its contents.
                        peers[to]->manager->blobs[{static_cast<uint8_t>(from), blobId}] =
                            blob.first;
                        peers[to]->simulation->HandleEvent(
                            NetEvent(static_cast<uint8_t>(from), blobId));
                    }
                }
            }
        }
    }

    // Every peer steps, then the network delivers; every peer must agree on
    // the entities they share, step by step.
    void Frame(int32_t count = 1)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            for (auto& peer : peers)
            {
                peer->Step();
            }
            Pump();
            // Compared after each delivery and not just at the end, so a disagreement between the
            // peers is noticed in the frame where it arises.
            agreement.Observe(kPeers, [this](size_t m, Facts& held)
                              { EntityFacts(*peers[m]->simulation, held); });
        }
    }
    void TearDown() override
    {
        // Frame is handed over so that the check can let the peers run on before it closes. It
        // needs the simulations, which are still alive at this point.
        agreement.Finish([this] { Frame(); });
    }

    // An entity has the same id on every peer but a separate object on each, so a test must say
    // whose copy it means. The result is null while the entity hasn't reached that peer.
    Entity* On(int32_t peer, uint16_t id) const { return peers[peer]->simulation->GetEntity(id); }

    std::array<std::unique_ptr<CharacterSimulation>, kPeers> peers;
    MachineAgreement agreement{{"Astrid", "Bjorn", "Cecilie"}};
};

TEST_F(ContextActionOnlineTest, ClientActivationGoesThroughTheHostToEveryPeer)
{
    // Spawned on the host only; the clients get their copies over the network during the frames
    // below.
    Entity* shrine = peers[0]->Spawn(kShrine, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(shrine, nullptr);
    const uint16_t shrineId = shrine->GetId();
    // Client 1 stands at the shrine; client 2 and the host elsewhere.
    const float xs[kPeers] = {40.0f, 20.5f, 30.0f};
    std::array<uint16_t, kPeers> players{};
    for (int32_t i = 0; i < kPeers; ++i)
    {
        // Each peer spawns its own player, which makes it that player's owner. The host later
        // accepts a press only from the peer that owns the player named in it.
        Entity* player = peers[i]->SpawnFighter(kVisitor, Vector3(xs[i], 0.0f, 0.0f));
        ASSERT_NE(player, nullptr);
        players[i] = player->GetId();
    }
    // Gives the entities time to reach every peer and the players time to land. The loop after it
    // makes sure of the copies, since the later checks dereference them.
    Frame(90);
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        for (const uint16_t id : {shrineId, players[0], players[1], players[2]})
        {
            ASSERT_NE(On(peer, id), nullptr) << "peer " << peer << " entity " << id;
        }
    }
    // Every peer sees the shrine usable by client 1's player.
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        SCOPED_TRACE(testing::Message() << "peer " << peer);
        EXPECT_TRUE(TargetOf(*On(peer, shrineId)).usable);
    }

    // Client 1 presses: it only asks the host.
    TargetOf(*On(1, shrineId)).Activate(*On(1, players[1]));
    // The queue is looked at before any Frame, because Pump would empty it.
    ASSERT_EQ(peers[1]->manager->sent.size(), 1u);
    EXPECT_EQ(peers[1]->manager->sent[0].message->GetTypeId(),
              ClientSimulationContextActivate::kTypeId);
    EXPECT_EQ(peers[1]->manager->sent[0].clientId, 0);
    // Steps the client alone, without Pump, so its request stays undelivered. Its own copy must
    // not go off on the strength of the request; it has to wait for the host's word.
    peers[1]->Step();
    EXPECT_TRUE(ActivationsOf(*On(1, shrineId)).empty());

    // The host confirms to everybody; each peer activates its own copy once.
    Frame(3);
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        SCOPED_TRACE(testing::Message() << "peer " << peer);
        EXPECT_EQ(ActivationsOf(*On(peer, shrineId)), std::vector<uint16_t>{players[1]});
    }

    // A client naming another peer's player is not heard; nor is the host's
    // player activating from afar.
    peers[2]->manager->sent.push_back(
        {0, std::make_shared<ClientSimulationContextActivate>(
                peers[2]->simulation->GetSimulationId(), shrineId, players[1])});
    // This player stands at x 40, 20 units from the shrine, so the host has to turn down its own
    // player just as it would a client's.
    TargetOf(*On(0, shrineId)).Activate(*On(0, players[0]));
    Frame(3);
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        // Still one activation each: the host ignored both requests and told nobody.
        EXPECT_EQ(ActivationsOf(*On(peer, shrineId)).size(), 1u) << "peer " << peer;
    }

    // The host's own player at the shrine goes through the same path.
    On(0, players[0])->SetPosition(Vector3(19.8f, 0.0f, On(0, players[0])->GetPosition().z));
    // The new position needs some frames to reach the clients, whose copies of the shrine work out
    // usable for themselves.
    Frame(30);
    TargetOf(*On(0, shrineId)).Activate(*On(0, players[0]));
    Frame(3);
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        // The order counts as well: client 1's earlier press first, then the host's.
        EXPECT_EQ(ActivationsOf(*On(peer, shrineId)),
                  (std::vector<uint16_t>{players[1], players[0]}))
            << "peer " << peer;
    }
}

TEST_F(ContextActionOnlineTest, ClientUnlocksThroughTheHostWhichSpendsItsKey)
{
    Entity* vault = peers[0]->Spawn(kVault, Vector3(20.0f, 0.0f, 0.0f));
    ASSERT_NE(vault, nullptr);
    const uint16_t vaultId = vault->GetId();
    std::array<uint16_t, kPeers> players{};
    for (int32_t i = 0; i < kPeers; ++i)
    {
        players[i] =
            peers[i]->SpawnFighter(kVisitor, Vector3(20.0f + 6.0f * i, 0.0f, 0.0f))->GetId();
        // Every peer starts with one key, so the counts at the end show which of them paid.
        peers[i]->listener.keys = 1;
    }
    Frame(90);
    ASSERT_NE(On(1, vaultId), nullptr);
    ASSERT_NE(On(2, vaultId), nullptr);
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        EXPECT_TRUE(TargetOf(*On(peer, vaultId)).locked) << "peer " << peer;
    }

    TargetOf(*On(1, vaultId)).Activate(*On(1, players[1]));
    EXPECT_TRUE(TargetOf(*On(1, vaultId)).locked); // until the host says so
    Frame(60);
    for (int32_t peer = 0; peer < kPeers; ++peer)
    {
        SCOPED_TRACE(testing::Message() << "peer " << peer);
        EXPECT_FALSE(TargetOf(*On(peer, vaultId)).locked);
    }
    // The host opened it for client 1's player; only client 1 spent a key.
    EXPECT_EQ(ActivationsOf(*On(0, vaultId)), std::vector<uint16_t>{players[1]});
    // Out of 1, 1 and 1 the counts must become 1, 0 and 1. The host does the unlocking, but the
    // key comes from the peer whose player pressed.
    EXPECT_EQ(peers[0]->listener.keys, 1);
    EXPECT_EQ(peers[1]->listener.keys, 0);
    EXPECT_EQ(peers[2]->listener.keys, 1);
}

// The host and one client, each a simulation on its own network session,
// meeting through the online stand-in's in-process hub; their listeners hold
// keys and nothing else.
class KeyDoorOnlineTest : public ContextActionTest
{
protected:
    // Adds a listener to each machine, so that the keys of host and client are counted apart.
    struct Machine : HubMachine
    {
        KitListener listener;
    };

    // Both sessions joined; both simulations running; from then on both
    // agree on the vault and the visitor, frame by frame.
    void Join()
    {
        // Set before joining, while the machines have no simulations yet; the null check lets
        // frames that run during the join contribute no facts.
        net.facts = [this](size_t m, Facts& held)
        {
            if (const Simulation* simulation = net.machines[m].simulation.get())
            {
                EntityFacts(*simulation, held);
            }
        };
        ASSERT_TRUE(net.Join());
        for (Machine& machine : net.machines)
        {
            machine.listener.onlyConsumable = GetKeyConsumable();
            machine.simulation =
                std::make_unique<Simulation>(machine.session.get(), &machine.listener,
                                             *kit.kit.loader, voyage, kit.kit.Settings());
            machine.forwarder.simulation = machine.simulation.get();
            machine.simulation->Begin(ObjectId(1), machine.buffer, 1.0f);
        }
    }
    // The entity pointer stays null if nothing was spawned, so callers check it before they ask
    // for its id.
    Entity* Spawn(int32_t machine, const char* path, const Vector3& at)
    {
        uint16_t id = 0;
        Entity* entity = nullptr;
        net.machines[machine].simulation->SpawnEntityGet(id, kit.Template(path), at, entity);
        return entity;
    }
    Entity* On(int32_t machine, uint16_t id) const
    {
        return net.machines[machine].simulation->GetEntity(id);
    }

    void TearDown() override { net.FinishAgreement(); }

    KitVoyage voyage;
    // Last: its simulations borrow the voyage and the kit.
    OnlineHubKit<2, Machine> net{601};
};

// The key door end to end: the client's player presses at the host's locked
// vault with a key; the press travels to the host, which unlocks the vault
// for that player and answers the client, which spends its key (the key,
// and nothing else); both net.machines see the vault open.
TEST_F(KeyDoorOnlineTest, TheClientsKeyOpensTheHostsVault)
{
    Join();
    // A failed ASSERT inside Join leaves only Join itself. Without this check the test would go on
    // with simulations that were never made.
    ASSERT_FALSE(HasFatalFailure());
    // Each side spawns what it owns: the host, machine 0, the vault and the client, machine 1, the
    // visitor.
    Entity* vault = Spawn(0, kVault, Vector3(20.0f, 0.0f, 0.0f));
    Entity* visitor = Spawn(1, kVisitor, Vector3(20.3f, 0.0f, 0.0f));
    ASSERT_NE(vault, nullptr);
    ASSERT_NE(visitor, nullptr);
    const uint16_t vaultId = vault->GetId();
    const uint16_t visitorId = visitor->GetId();
    for (Machine& machine : net.machines)
    {
        machine.listener.keys = 1;
    }
    // Waits until each machine holds a copy of the other's entity, for at most 600 frames. The ids
    // taken from the spawning side are valid on both.
    ASSERT_TRUE(net.FrameUntil(
        [&] { return On(1, vaultId) != nullptr && On(0, visitorId) != nullptr; }, 600));
    net.Frame(60);
    ASSERT_TRUE(TargetOf(*On(1, vaultId)).locked);

    TargetOf(*On(1, vaultId)).Activate(*On(1, visitorId));
    // Leaves room for the whole round trip: the request to the host, the unlocking there, and the
    // answer that opens the client's copy and takes its key.
    net.Frame(120);
    for (int32_t machine = 0; machine < 2; ++machine)
    {
        SCOPED_TRACE(testing::Message() << "machine " << machine);
        EXPECT_FALSE(TargetOf(*On(machine, vaultId)).locked);
        EXPECT_EQ(net.machines[machine].listener.otherSpent, 0);
    }
    // The activation is read on the host, where the unlocking was decided, and must name the
    // visitor and not a player of the host's.
    EXPECT_EQ(ActivationsOf(*On(0, vaultId)), std::vector<uint16_t>{visitorId});
    EXPECT_EQ(net.machines[0].listener.keys, 1);
    EXPECT_EQ(net.machines[1].listener.keys, 0);
    // Open now: another press spends nothing more.
    TargetOf(*On(1, vaultId)).Activate(*On(1, visitorId));
    net.Frame(60);
    EXPECT_EQ(net.machines[1].listener.keys, 0);
}

} // namespace
