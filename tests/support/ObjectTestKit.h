#pragma once
// Interactive objects for tests and benchmarks: the character kit with the
// real context target and every object extension registered, fixture
// entities built from object records, a listener that records every call the
// objects make into the session flow (with its arguments) and answers from
// its fields, and a simulation that reports to it.
//
// Registration is process-wide; an ObjectKit registers on construction and
// takes it back on destruction. Header-only; links fj_game_enemies through
// the test that includes it.
#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/CreatureWriters.h"
#include "formats/EntityFileWriter.h"
#include "formats/InteractionWriters.h"
#include "formats/ObjectWriters.h"
#include "formats/VisualsTemplateWriter.h"
#include "game/characters/CarryStates.h"
#include "game/characters/ContextActionExtension.h"
#include "game/enemies/GodExtension.h"
#include "game/enemies/GrabObjectExtension.h"
#include "game/enemies/LevelSupportObjects.h"
#include "game/enemies/ObjectSupport.h"
#include "game/enemies/PickupExtension.h"
#include "game/enemies/ReactivePropExtension.h"
#include "game/enemies/StoreExtension.h"
#include "game/enemies/SwitchDestinationExtension.h"
#include "game/enemies/TreasureChestExtension.h"
#include "game/enemies/TreasureDisplays.h"
#include "game/objects/EntityEvent.h"
#include "game/simulation/EntityManager.h"
#include "net/GameMessages.h"
#include "net/NetEvent.h"
#include "support/CharacterTestKit.h"
#include "support/RecordCacheCheck.h"

namespace fjtest
{

// Records what the objects report, per slot and with the arguments, and
// answers the players' queries from its fields.
struct ObjectListener : public KitListener
{
    struct StoreOpened
    {
        // "Equipment", "Upgrades", "Consumables" or "Achievements".
        std::string pane;
        uint16_t player = 0;
        uint16_t store = 0;
        const EntityExtensionTemplate* storeTemplate = nullptr;
    };
    struct Notification
    {
        uint16_t player = 0;
        std::string text;
        int32_t style = 0;
        float duration = 0.0f;
    };
    struct Exchange
    {
        uint16_t player = 0;
        int32_t coins = 0;
    };
    struct ConsumableGift
    {
        uint16_t player = 0;
        uint32_t consumable = 0;
        int32_t count = 0;
    };

    bool CanTakeConsumable(uint16_t, uint32_t, int32_t) override { return canTake; }
    bool GiveConsumable(uint16_t player, uint32_t consumable, int32_t count) override
    {
        gifts.push_back({player, consumable, count});
        return true;
    }
    int32_t GetTreasures(uint16_t player) override
    {
        const auto found = points.find(player);
        return found != points.end() ? found->second : -1;
    }
    void OpenEquipmentStore(uint16_t player, uint16_t store,
                            const EntityExtensionTemplate* storeTemplate) override
    {
        stores.push_back({"Equipment", player, store, storeTemplate});
    }
    void OpenUpgradeStore(uint16_t player, uint16_t store) override
    {
        stores.push_back({"Upgrades", player, store, nullptr});
    }
    void OpenAchievements(uint16_t player, uint16_t store) override
    {
        stores.push_back({"Achievements", player, store, nullptr});
    }
    void OpenConsumableStore(uint16_t player, uint16_t store,
                             const EntityExtensionTemplate* storeTemplate) override
    {
        stores.push_back({"Consumables", player, store, storeTemplate});
    }
    bool StoreHasNewItems(uint16_t player, const EntityExtensionTemplate*) override
    {
        ++newItemQueries;
        return newItemPlayers.count(player) != 0;
    }
    bool CanAffordUpgrade(uint16_t player) override
    {
        ++upgradeQueries;
        return newItemPlayers.count(player) != 0;
    }
    // Spends a point of a player who has one for the coins (kept within
    // 0..9999), as the player's own peer does.
    bool ExchangeTreasure(uint16_t player, int32_t amount) override
    {
        exchanges.push_back({player, amount});
        const auto found = points.find(player);
        if (found == points.end() || found->second <= 0)
        {
            return false;
        }
        --found->second;
        coins = std::min(9999, std::max(0, coins + amount));
        return true;
    }
    // Difficulty-1 masks (which false) and the voyage's own (which true).
    void UnlockDoor(uint32_t low, uint32_t high) override
    {
        const uint64_t flag = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
        unlocked.push_back(flag);
        ownMask |= flag;
        if (tier == 1)
        {
            firstMask |= flag;
        }
    }
    bool TestProgressMask(uint32_t low, uint32_t high, bool which) override
    {
        const uint64_t flag = static_cast<uint64_t>(low) | (static_cast<uint64_t>(high) << 32);
        maskTests.emplace_back(flag, which);
        return ((which ? ownMask : firstMask) & flag) != 0;
    }
    bool OwnsAnyItem(uint16_t player, const std::vector<const GameTemplate*>&) override
    {
        return owners.count(player) != 0;
    }
    bool ShowItemAward(const GameTemplate* item) override
    {
        itemAwards.push_back(item);
        return true;
    }
    int32_t ToggleTier() override
    {
        ++toggles;
        return KitListener::ToggleTier();
    }
    void ShowPlayerNotification(uint16_t player, const std::string& text, int32_t style,
                                float duration) override
    {
        notifications.push_back({player, text, style, duration});
    }

    bool canTake = true;
    // Unspent upgrade points by player entity id; others have no slot.
    std::map<uint16_t, int32_t> points;
    // Players with something new in a store (or an affordable upgrade).
    std::set<uint16_t> newItemPlayers;
    // Players owning one of a door's required items.
    std::set<uint16_t> owners;
    uint64_t firstMask = 0;
    uint64_t ownMask = 0;
    std::vector<StoreOpened> stores;
    std::vector<Notification> notifications;
    std::vector<Exchange> exchanges;
    std::vector<ConsumableGift> gifts;
    std::vector<uint64_t> unlocked;
    std::vector<std::pair<uint64_t, bool>> maskTests;
    std::vector<const GameTemplate*> itemAwards;
    int32_t newItemQueries = 0;
    int32_t upgradeQueries = 0;
    int32_t toggles = 0;
};

// One extension record of a fixture object.
struct ObjectPart
{
    int32_t type = 0;
    std::vector<uint8_t> body;
};

// An object body: half width 0.4, height 1.0, no bounce, free of the
// camera's edges, collision group 5.
inline formats::PhysicsBodyRecord ObjectBody()
{
    formats::PhysicsBodyRecord body = FighterBody(EntityKind::Object);
    body.bodyHeight = 1.0f;
    return body;
}

class ObjectKit
{
public:
    static constexpr const char* kSecondFighter = "DATA:Entities\\Fighter2.entity";

    ObjectKit()
        : m_contextTarget(ExtensionType::ContextTarget, &CreateContextTargetExtensionTemplate),
          m_chest(TreasureChestExtensionTemplate::kType,
                  GetTreasureChestExtensionTemplateCreator()),
          m_pickup(PickupExtensionTemplate::kType, GetPickupExtensionTemplateCreator()),
          m_store(StoreExtensionTemplate::kType, GetStoreExtensionTemplateCreator()),
          m_god(GodExtensionTemplate::kType, GetGodExtensionTemplateCreator()),
          m_door(SwitchDestinationExtensionTemplate::kType,
                 GetSwitchDestinationExtensionTemplateCreator()),
          m_prop(ReactivePropExtensionTemplate::kType, GetReactivePropExtensionTemplateCreator()),
          m_info(TreasureInfoExtensionTemplate::kType, GetTreasureInfoExtensionTemplateCreator()),
          m_machine(TreasureOMaticExtensionTemplate::kType,
                    GetTreasureOMaticExtensionTemplateCreator()),
          m_display(BoatTreasureDisplayExtensionTemplate::kType,
                    GetBoatTreasureDisplayExtensionTemplateCreator()),
          m_wall(TrophyWallExtensionTemplate::kType, GetTrophyWallExtensionTemplateCreator()),
          m_activator(MovingChunkActivatorExtensionTemplate::kType,
                      GetMovingChunkActivatorExtensionTemplateCreator()),
          m_area(NotificationAreaExtensionTemplate::kType,
                 GetNotificationAreaExtensionTemplateCreator()),
          m_persistent(PersistentObjectExtensionTemplate::kType,
                       GetPersistentObjectExtensionTemplateCreator()),
          m_runner(AttackPatternExtensionTemplate::kType,
                   GetAttackPatternExtensionTemplateCreator()),
          m_grab(GrabObjectExtension::kType, GetGrabObjectExtensionTemplateCreator())
    {
        RegisterCarryStateCreators();
    }

    // Adds "Entities/<name>.entity": an object of that replication mode with
    // the parts (ascending type order is the entity's own business), plus a
    // body and visuals unless asked not to; returns its "DATA:" path.
    std::string AddObject(const std::string& name, const std::vector<ObjectPart>& parts,
                          uint8_t mode = ReplicationMode::HostOwned, bool body = true,
                          bool visuals = true,
                          const formats::PhysicsBodyRecord& physics = ObjectBody())
    {
        formats::EntityRecord record;
        record.kind = EntityKind::Object;
        record.replicationMode = mode;
        if (visuals)
        {
            record.extensions.push_back(
                {ExtensionType::Visuals, formats::BuildVisualsTemplate(FighterVisuals())});
        }
        if (body)
        {
            record.extensions.push_back(
                {ExtensionType::Physics, formats::BuildPhysicsBody(physics)});
        }
        for (const ObjectPart& part : parts)
        {
            record.extensions.push_back({static_cast<uint8_t>(part.type), part.body});
        }
        return AddRecord(name, record);
    }
    std::string AddRecord(const std::string& name, const formats::EntityRecord& record)
    {
        characters.Add("Entities/" + name + ".entity", formats::BuildEntityFile(record));
        return "DATA:Entities\\" + name + ".entity";
    }
    // A context target record (unlocked unless asked).
    static ObjectPart Target(bool locked = false)
    {
        formats::ContextTargetRecord target;
        target.startsLocked = locked;
        return {ExtensionType::ContextTarget, formats::BuildContextTargetBody(target)};
    }
    // A second player fixture besides the character kit's fighter, then the
    // loader.
    void Load()
    {
        characters.Add(
            "Entities/Fighter2.entity",
            formats::BuildEntityFile(FighterRecord(EntityKind::Player, ReplicationMode::HostOwned,
                                                   FighterBody(EntityKind::Player), 100.0f)));
        characters.Load();
    }
    const EntityTemplate* Template(const std::string& path) const
    {
        return characters.Template(path.c_str());
    }

private:
    ScopedExtensionTemplate m_contextTarget;
    ScopedExtensionTemplate m_chest;
    ScopedExtensionTemplate m_pickup;
    ScopedExtensionTemplate m_store;
    ScopedExtensionTemplate m_god;
    ScopedExtensionTemplate m_door;
    ScopedExtensionTemplate m_prop;
    ScopedExtensionTemplate m_info;
    ScopedExtensionTemplate m_machine;
    ScopedExtensionTemplate m_display;
    ScopedExtensionTemplate m_wall;
    ScopedExtensionTemplate m_activator;
    ScopedExtensionTemplate m_area;
    ScopedExtensionTemplate m_persistent;
    ScopedExtensionTemplate m_runner;
    ScopedExtensionTemplate m_grab;

public:
    CharacterKit characters;
};

// A character simulation that reports to an ObjectListener.
class ObjectSimulation : public CharacterSimulation
{
public:
    explicit ObjectSimulation(ObjectKit& kit, int32_t client = kNoSession)
    {
        listenerOverride = &objects;
        Open(kit.characters.kit, client);
    }
    // Spawns and steps once, so that the object is active.
    Entity* SpawnObject(const std::string& path, const Vector3& at)
    {
        Entity* entity = Spawn(path.c_str(), at);
        Step();
        return entity;
    }
    // Queues a use of the object by the player, as the context target does.
    static void Use(Entity& object, uint16_t playerId)
    {
        object.QueueEvent(MakeEntityEvent<EntityEventActivate>(playerId));
    }

    // The messages of that type this peer's session broadcast so far.
    template <class Message> std::vector<std::shared_ptr<NetMessage>> Broadcasts() const
    {
        std::vector<std::shared_ptr<NetMessage>> out;
        if (manager != nullptr)
        {
            for (const auto& record : manager->sent)
            {
                if (record.message->GetTypeId() == Message::kTypeId)
                {
                    out.push_back(record.message);
                }
            }
        }
        return out;
    }
    // Hands every broadcast of that type back to this simulation, as the
    // session does with the host's own broadcasts, and forgets them.
    template <class Message> void LoopBack()
    {
        const auto messages = Broadcasts<Message>();
        auto& sent = manager->sent;
        sent.erase(std::remove_if(sent.begin(), sent.end(),
                                  [](const FakeConnectionManager::Sent& record)
                                  { return record.message->GetTypeId() == Message::kTypeId; }),
                   sent.end());
        for (const auto& message : messages)
        {
            NetEvent own(0, message);
            own.loopedBack = true;
            simulation->HandleEvent(own);
        }
    }

    ObjectListener objects;
};

// Every machine reads the entity block each other machine published (the
// machine's client id is its index in the list).
inline void ExchangeObjectBlocks(const std::vector<ObjectSimulation*>& machines)
{
    for (size_t from = 0; from < machines.size(); ++from)
    {
        const auto& published = machines[from]->manager->published;
        const auto blob = published.find(Simulation::kEntityBlob);
        if (blob == published.end())
        {
            continue;
        }
        const PacketBuffer& bytes = blob->second.first;
        for (size_t to = 0; to < machines.size(); ++to)
        {
            if (to != from)
            {
                (*machines[to])
                    ->ReadEntityState(ObjectId(1), machines[to]->buffer, bytes.data.data(),
                                      bytes.length, static_cast<uint8_t>(from));
            }
        }
    }
}

// `steps` times: every machine steps once, then the blocks are exchanged;
// each block must be the one its machine writes afresh (RecordCacheCheck.h).
inline void StepObjectMachines(const std::vector<ObjectSimulation*>& machines, int32_t steps = 1)
{
    for (int32_t i = 0; i < steps; ++i)
    {
        for (ObjectSimulation* machine : machines)
        {
            machine->Step();
            // What the other machines read of it is what it would write
            // afresh.
            if (machine->manager != nullptr)
            {
                ExpectPublishedBlockFresh(*machine->simulation, *machine->manager, machine->buffer);
            }
        }
        ExchangeObjectBlocks(machines);
    }
}

// A template read from a record body alone; `failed` tells whether the
// reader ended failed (a refused count, or data that ran out).
template <class T>
std::unique_ptr<T> ReadBody(const std::vector<uint8_t>& body, ITemplateLoader& loader,
                            bool* failed = nullptr)
{
    MemoryStream stream(body.data(), static_cast<int32_t>(body.size()));
    BinaryReader reader(stream);
    auto loaded = std::make_unique<T>();
    loaded->Load(reader, loader);
    if (failed != nullptr)
    {
        *failed = reader.Failed();
    }
    return loaded;
}

template <class T> T* ExtensionOf(const Entity* entity, int32_t type = T::kType)
{
    return entity != nullptr ? dynamic_cast<T*>(entity->GetExtension(type)) : nullptr;
}

inline ContextTargetExtension* TargetOf(const Entity* entity)
{
    return ExtensionOf<ContextTargetExtension>(entity, ExtensionType::ContextTarget);
}

} // namespace fjtest
