// The game messages a simulation acts on, and whom it takes them from.
#include <gtest/gtest.h>

#include "game/simulation/EntityManager.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/Simulation.h"
#include "net/GameMessages.h"
#include "net/NetEvent.h"
#include "net/NetworkSession.h"
#include "support/FakeConnectionManager.h"
#include "support/RecordingRenderBuffer.h"
#include "support/SimulationTestKit.h"

namespace
{

using namespace fjtest;
using namespace formats;

// Builds one host-side simulation with a locked chest, a player owned by client 1 and a player
// owned by the host, then hands it network events and checks what changed. A message goes in
// through Deliver with a chosen sender. Its effect is read in three places: the chest's own
// record, the messages the fake connection manager collected, and the listener's key counts. Those
// records add up over a test, so the expected counts include what earlier deliveries caused.
const ObjectId kSimulationMessagesScene(1);
constexpr uint32_t kKey = 0x4B45590Au;

// Test double for a lockable target. It accepts an activation by any actor and only records it, so
// a refusal seen in a test comes from the simulation and not from the chest.
class KitChest : public EntityExtension, public ContextTargetHooks
{
public:
    using EntityExtension::EntityExtension;
    bool CanActivate(uint16_t) const override { return true; }
    bool IsLocked() const override { return locked; }
    // Returns whether this call opened the chest: true the first time, false once it is open.
    bool Unlock(uint16_t) override
    {
        const bool was = locked;
        locked = false;
        return was;
    }
    void QueueActivation(uint16_t actor) override { activatedBy.push_back(actor); }

    bool locked = true;
    std::vector<uint16_t> activatedBy;
};

class KitChestTemplate : public EntityExtensionTemplate
{
public:
    KitChestTemplate() : EntityExtensionTemplate(ExtensionType::ContextTarget) {}
    void CreateExtension(Entity& entity,
                         std::vector<std::unique_ptr<EntityExtension>>& list) const override
    {
        list.push_back(std::make_unique<KitChest>(ExtensionType::ContextTarget, &entity, this));
    }
    // Consumes the single 32-bit value SetUp writes as the extension's data; the two must keep the
    // same size.
    void Load(BinaryReader& reader, ITemplateLoader&) override { reader.ReadInt32(); }
};

std::unique_ptr<EntityExtensionTemplate> CreateChest()
{
    return std::make_unique<KitChestTemplate>();
}

class SimulationMessagesTest : public ::testing::Test, protected KitSimulation
{
protected:
    void SetUp() override
    {
        // The counter is set outside the simulation object, so each test puts it back to the same
        // start and does not depend on the tests run before it.
        SetSharedEntityIdCounterForTesting(1);
        EntityRecord chestRecord;
        chestRecord.extensions.push_back(
            {ExtensionType::ContextTarget, ByteBuilder().I32(0).Get()});
        // The chest file has to be in the kit before Load, because its template is looked up from
        // the loader below.
        kit.Add("Entities/Chest.entity", BuildEntityFile(chestRecord));
        kit.Load();
        aspect = 1.0f;
        Open(kit, 0);
        EntityManager& entities = simulation->GetEntityManager();
        // Owner 0 and id 3. The tests name the chest by this id in their messages, as they do the
        // players by 0x4001 and 7.
        chest = entities.CreateEntity(
            0, 3, GetEntityTemplate(*kit.loader, FileIdOfPath("DATA:Entities\\Chest.entity")),
            Vector3(20.0f, 0.0f, 0.0f), 0);
        // Client 1's player, and the host's.
        entities.CreateEntity(1, 0x4001, kit.Template(SimulationKit::kPlayer),
                              Vector3(19.0f, 0.0f, 0.0f), 0);
        entities.CreateEntity(0, 7, kit.Template(SimulationKit::kPlayer),
                              Vector3(18.0f, 0.0f, 0.0f), 0);
        simulation->Update(kSimulationMessagesScene, buffer, 1.0f);
        // The key, as a lockable target names it; the listener holds no
        // other consumable.
        simulation->SetKeyConsumable(kKey);
        listener.onlyConsumable = kKey;
    }
    void TearDown() override { Close(); }
    // Passes a message straight to the simulation as if it had arrived from the given client,
    // where 0 is the host. The result is HandleEvent's own.
    bool Deliver(uint8_t from, std::shared_ptr<NetMessage> message)
    {
        return simulation->HandleEvent(NetEvent(from, std::move(message)));
    }
    KitChest* Chest() const
    {
        // The cast holds because m_chest makes CreateChest the source of this extension type.
        return static_cast<KitChest*>(chest->GetExtension(ExtensionType::ContextTarget));
    }
    // Counts every message of the type sent since the simulation was opened, whoever it went to.
    int32_t Sent(uint8_t type) const
    {
        int32_t count = 0;
        for (const auto& sent : manager->sent)
        {
            count += sent.message->GetTypeId() == type ? 1 : 0;
        }
        return count;
    }

    SimulationKit kit;
    Entity* chest = nullptr;

private:
    // Constructed with the fixture, so the chest's extension type is registered before SetUp loads
    // the kit, and it stays registered until after TearDown has closed the simulation.
    ScopedExtensionTemplate m_chest{ExtensionType::ContextTarget, &CreateChest};
};

TEST_F(SimulationMessagesTest, ActivationsComeOnlyFromTheSendersOwnPlayers)
{
    // Client 1 asks for its own player: the host lets everybody know.
    EXPECT_TRUE(
        Deliver(1, std::make_shared<ClientSimulationContextActivate>(voyage.id, 3, 0x4001)));
    EXPECT_EQ(Sent(HostSimulationContextActivate::kTypeId), 1);
    // For the host's player, for nobody, or for another simulation: nothing.
    Deliver(1, std::make_shared<ClientSimulationContextActivate>(voyage.id, 3, 7));
    // No entity has the id 0x4099.
    Deliver(1, std::make_shared<ClientSimulationContextActivate>(voyage.id, 3, 0x4099));
    Deliver(1, std::make_shared<ClientSimulationContextActivate>(voyage.id + 1, 3, 0x4001));
    EXPECT_EQ(Sent(HostSimulationContextActivate::kTypeId), 1);
}

TEST_F(SimulationMessagesTest, HostMessagesFromAClientAreIgnored)
{
    Deliver(2, std::make_shared<HostSimulationContextActivate>(voyage.id, 3, 0x4001));
    EXPECT_TRUE(Chest()->activatedBy.empty());
    // The same message as before with only the sender changed, so the sender alone decides.
    Deliver(0, std::make_shared<HostSimulationContextActivate>(voyage.id, 3, 0x4001));
    EXPECT_EQ(Chest()->activatedBy, std::vector<uint16_t>{0x4001});
    listener.keys = 2;
    Deliver(1, std::make_shared<HostSimulationUseKey>(7));
    EXPECT_EQ(listener.keys, 2);
    // Only a key of this machine's own player is spent, and only the key.
    Deliver(0, std::make_shared<HostSimulationUseKey>(0x4001));
    // 0x4001 belongs to client 1, so the host's count stays at 2; player 7 below takes it to 1.
    EXPECT_EQ(listener.keys, 2);
    Deliver(0, std::make_shared<HostSimulationUseKey>(7));
    EXPECT_EQ(listener.keys, 1);
    EXPECT_EQ(listener.otherSpent, 0);
}

TEST_F(SimulationMessagesTest, NoKeyIsCountedOrSpentBeforeOneIsNamed)
{
    simulation->SetKeyConsumable(0);
    listener.onlyConsumable = 0;
    // One key is in hand, so a refusal here cannot come from an empty stock.
    listener.keys = 1;
    Deliver(1, std::make_shared<ClientSimulationContextUnlock>(voyage.id, 3, 0x4001));
    EXPECT_TRUE(Chest()->locked);
    // Sender 0 and player 7 are the pair that does spend a key once one is named.
    Deliver(0, std::make_shared<HostSimulationUseKey>(7));
    EXPECT_EQ(listener.keys, 1);
}

TEST_F(SimulationMessagesTest, UnlocksNeedAKeyAndTheSendersOwnPlayer)
{
    listener.keys = 0;
    Deliver(1, std::make_shared<ClientSimulationContextUnlock>(voyage.id, 3, 0x4001));
    EXPECT_TRUE(Chest()->locked);
    listener.keys = 1;
    // A key is available now, so only the sender is wrong: client 2 does not own 0x4001.
    Deliver(2, std::make_shared<ClientSimulationContextUnlock>(voyage.id, 3, 0x4001));
    EXPECT_TRUE(Chest()->locked);
    Deliver(1, std::make_shared<ClientSimulationContextUnlock>(voyage.id, 3, 0x4001));
    EXPECT_FALSE(Chest()->locked);
    // Stops the test when nothing was sent, since back() on an empty list is undefined.
    ASSERT_EQ(Sent(HostSimulationUseKey::kTypeId), 1);
    EXPECT_EQ(manager->sent.back().clientId, 1);
    // Already open: no second key is asked for.
    Deliver(1, std::make_shared<ClientSimulationContextUnlock>(voyage.id, 3, 0x4001));
    EXPECT_EQ(Sent(HostSimulationUseKey::kTypeId), 1);
}

TEST_F(SimulationMessagesTest, SharedEntitiesGoOnlyAtTheHostsWord)
{
    // Owned by client 1, which then sends the removal itself: even the owner's word is not enough.
    Entity* crate = simulation->GetEntityManager().CreateEntity(
        1, 0x4002, kit.Template(SimulationKit::kCrate), Vector3(21.0f, 0.0f, 0.0f), 0);
    simulation->Update(kSimulationMessagesScene, buffer, 1.0f);
    ASSERT_NE(crate, nullptr);
    Deliver(1, std::make_shared<HostSimulationRemoveSharedEntity>(voyage.id, 0x4002));
    // A step runs before each check, so a removal put off until the next update would show too.
    simulation->Update(kSimulationMessagesScene, buffer, 1.0f);
    EXPECT_NE(simulation->GetEntity(0x4002), nullptr);
    // A host-only entity is not removed that way either.
    Deliver(0, std::make_shared<HostSimulationRemoveSharedEntity>(voyage.id, 3));
    Deliver(0, std::make_shared<HostSimulationRemoveSharedEntity>(voyage.id, 0x4002));
    simulation->Update(kSimulationMessagesScene, buffer, 1.0f);
    EXPECT_EQ(simulation->GetEntity(0x4002), nullptr);
    EXPECT_NE(simulation->GetEntity(3), nullptr);
}

TEST_F(SimulationMessagesTest, PeerEventsMarkTheBlocksToRead)
{
    EXPECT_FALSE(simulation->HandleEvent(NetEvent(2, Simulation::kEntityBlob)));
    EXPECT_FALSE(simulation->HandleEvent(NetEvent(1, Simulation::kEventBlob)));
    // A blob id of 5 marks neither set, as the exact comparisons below show.
    EXPECT_FALSE(simulation->HandleEvent(NetEvent(1, 5)));
    EXPECT_EQ(simulation->GetPendingEntityPeers(), std::set<uint8_t>{2});
    EXPECT_EQ(simulation->GetPendingEventPeers(), std::set<uint8_t>{1});
    EXPECT_FALSE(simulation->HandleEvent(NetEvent(NetEventType::ClientLeft, 3)));
    // A departure joins the set that entity blobs use, so 3 is added beside 2.
    EXPECT_EQ(simulation->GetPendingEntityPeers(), (std::set<uint8_t>{2, 3}));
    // A peer that left: its blob is gone, so its entities go with the next step.
    simulation->Update(kSimulationMessagesScene, buffer, 1.0f);
    // Peers 2 and 3 were handled in that step, and client 1's player is untouched until client 1
    // itself leaves.
    EXPECT_NE(simulation->GetEntity(0x4001), nullptr);
    EXPECT_TRUE(simulation->GetPendingEntityPeers().empty());
    simulation->HandleEvent(NetEvent(NetEventType::ClientLeft, 1));
    simulation->Update(kSimulationMessagesScene, buffer, 1.0f);
    EXPECT_EQ(simulation->GetEntity(0x4001), nullptr);
}

} // namespace
