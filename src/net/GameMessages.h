#pragma once
// The game's discrete events between the machines of an online session:
// character choices, completed destinations and unlocked doors, voyage
// results, the overworld position, boss introductions and the simulation's
// shared-entity events.
//
// Each class has a default constructor giving every field its "none" value
// and (except HostGameResults) one taking the field values. The layouts are
// fixed by what peers send; the handlers live with the session flow and the
// simulation. A player index travels in 2 bits, so the default -1 arrives as
// 3: receivers act only on 0 to 2. Context ids name the running simulation;
// a receiver ignores messages for another context. A message shorter than
// its layout is refused whole: Read answers false rather than take zeros for
// the missing fields.
//
// Classes named Host* are registered as host-only: a received one is dropped
// unless it came from client 0. Messages that name a player slot say whose
// slot it must be (GetNetMessageSlotClaim): a client speaks only for its own
// players, and a kill is credited only to a player of the machine receiving
// it, whoever saw the enemy die.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "net/NetMessage.h"

// One built-in type for the registry: id, class name, factory, sender.
struct GameMessageType
{
    uint8_t typeId;
    const char* name;
    std::shared_ptr<NetMessage> (*factory)();
    NetMessageSender sender;
};

std::span<const GameMessageType> GetGameMessageTypes();

// Which machine must hold the player slot a received message names.
enum class NetMessageSlotHolder
{
    None,     // the message names no slot
    Sender,   // the sender's own player
    Receiver, // a player of the receiving machine
};

struct NetMessageSlotClaim
{
    NetMessageSlotHolder holder = NetMessageSlotHolder::None;
    // As read: -1 (or 3 from the wire) names no slot.
    int32_t slot = -1;
};

NetMessageSlotClaim GetNetMessageSlotClaim(const NetMessage& message);

// 31: a player's character choice, to the host. Character 0 to 6, 7 = none.
class ClientCharacterSelect : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 31;
    static constexpr int32_t kNoCharacter = 7;

    ClientCharacterSelect() : NetMessage(kTypeId) {}
    ClientCharacterSelect(int32_t playerIndex, int32_t character)
        : NetMessage(kTypeId), m_playerIndex(playerIndex), m_character(character)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }
    int32_t GetCharacter() const { return m_character; }

private:
    int32_t m_playerIndex = -1;
    int32_t m_character = kNoCharacter;
};

// 32: a destination (template filename id) was completed.
class HostMarkAsCompleted : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 32;

    HostMarkAsCompleted() : NetMessage(kTypeId) {}
    HostMarkAsCompleted(uint32_t destinationId, bool flag)
        : NetMessage(kTypeId), m_destinationId(destinationId), m_flag(flag)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint32_t GetDestinationId() const { return m_destinationId; }
    bool GetFlag() const { return m_flag; }

private:
    uint32_t m_destinationId = 0;
    bool m_flag = false;
};

// 33: door unlock flags, all 64 bits.
class HostUnlockDoor : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 33;

    HostUnlockDoor() : NetMessage(kTypeId) {}
    explicit HostUnlockDoor(uint64_t unlockFlags) : NetMessage(kTypeId), m_unlockFlags(unlockFlags)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint64_t GetUnlockFlags() const { return m_unlockFlags; }

private:
    uint64_t m_unlockFlags = 0;
};

// Six per-player result values; value 1 is kills, 2 coins, 3 to 5 further
// counters. Only values 1 to 5 travel, as 24-bit signed numbers.
constexpr int32_t kGameResultValueCount = 6;
constexpr int32_t kGameResultPlayerCount = 3;

// 41: one local player's results, to the host.
class ClientGameResults : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 41;

    ClientGameResults() : NetMessage(kTypeId) {}
    explicit ClientGameResults(int32_t playerIndex)
        : NetMessage(kTypeId), m_playerIndex(playerIndex)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    // The values are read only when the player index is 0 to 2.
    bool Read(BitStreamReader& reader) override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }
    // 0 for an index outside 0..5; SetValue ignores one.
    int32_t GetValue(int32_t index) const;
    void SetValue(int32_t index, int32_t value);

private:
    int32_t m_playerIndex = -1;
    std::array<int32_t, kGameResultValueCount> m_values{};
};

// 42: everyone's results, from the host.
class HostGameResults : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 42;

    HostGameResults() : NetMessage(kTypeId) {}
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    // 0 when the player is not 0..2 or the index not 0..5; SetValue ignores those.
    int32_t GetValue(int32_t player, int32_t index) const;
    void SetValue(int32_t player, int32_t index, int32_t value);

private:
    std::array<std::array<int32_t, kGameResultValueCount>, kGameResultPlayerCount> m_values{};
};

// A player index in 2 bits and nothing else: the shape of messages 43 and 55.
class PlayerIndexMessage : public NetMessage
{
public:
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    int32_t GetPlayerIndex() const { return m_playerIndex; }

protected:
    PlayerIndexMessage(uint8_t typeId, int32_t playerIndex)
        : NetMessage(typeId), m_playerIndex(playerIndex)
    {
    }

private:
    int32_t m_playerIndex;
};

// 43: a player confirmed the results screen.
class ClientGameResultsReady : public PlayerIndexMessage
{
public:
    static constexpr uint8_t kTypeId = 43;

    ClientGameResultsReady() : PlayerIndexMessage(kTypeId, -1) {}
    explicit ClientGameResultsReady(int32_t playerIndex) : PlayerIndexMessage(kTypeId, playerIndex)
    {
    }
};

// 44: a treasure (template filename id) was collected.
class HostGameCollectTreasure : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 44;

    HostGameCollectTreasure() : NetMessage(kTypeId) {}
    explicit HostGameCollectTreasure(uint32_t treasureTemplateId)
        : NetMessage(kTypeId), m_treasureTemplateId(treasureTemplateId)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint32_t GetTreasureTemplateId() const { return m_treasureTemplateId; }

private:
    uint32_t m_treasureTemplateId = 0;
};

// 46: the host's overworld progress flags and map node (0 to 31, 5 bits).
class HostOverworldUpdate : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 46;

    HostOverworldUpdate() : NetMessage(kTypeId) {}
    HostOverworldUpdate(uint64_t progressFlags, int32_t mapNodeIndex)
        : NetMessage(kTypeId), m_progressFlags(progressFlags), m_mapNodeIndex(mapNodeIndex)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint64_t GetProgressFlags() const { return m_progressFlags; }
    int32_t GetMapNodeIndex() const { return m_mapNodeIndex; }

private:
    uint64_t m_progressFlags = 0;
    int32_t m_mapNodeIndex = 0;
};

// 50: show a boss introduction. Text id -1 = no text (16 bits on the wire);
// the duration travels in 8 bits over 0 to 5 seconds.
class HostSimulationShowBossIntro : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 50;
    static constexpr int32_t kNoText = -1;

    HostSimulationShowBossIntro() : NetMessage(kTypeId) {}
    HostSimulationShowBossIntro(uint32_t imageId, int32_t textId, float duration)
        : NetMessage(kTypeId), m_imageId(imageId), m_textId(textId), m_duration(duration)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint32_t GetImageId() const { return m_imageId; }
    int32_t GetTextId() const { return m_textId; }
    float GetDuration() const { return m_duration; }

private:
    uint32_t m_imageId = 0;
    int32_t m_textId = kNoText;
    float m_duration = 0.0f;
};

// 53: the host removed a shared entity.
class HostSimulationRemoveSharedEntity : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 53;

    HostSimulationRemoveSharedEntity() : NetMessage(kTypeId) {}
    HostSimulationRemoveSharedEntity(uint16_t contextId, uint16_t entityId)
        : NetMessage(kTypeId), m_contextId(contextId), m_entityId(entityId)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint16_t GetContextId() const { return m_contextId; }
    uint16_t GetEntityId() const { return m_entityId; }

private:
    uint16_t m_contextId = 0;
    uint16_t m_entityId = 0;
};

// 54: a pickup was collected on the host.
class HostSimulationPickedUp : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 54;

    HostSimulationPickedUp() : NetMessage(kTypeId) {}
    HostSimulationPickedUp(uint16_t contextId, uint16_t pickerEntityId, uint32_t itemTemplateId,
                           uint16_t pickupEntityId)
        : NetMessage(kTypeId), m_contextId(contextId), m_itemTemplateId(itemTemplateId),
          m_pickerEntityId(pickerEntityId), m_pickupEntityId(pickupEntityId)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint16_t GetContextId() const { return m_contextId; }
    uint32_t GetItemTemplateId() const { return m_itemTemplateId; }
    uint16_t GetPickerEntityId() const { return m_pickerEntityId; }
    uint16_t GetPickupEntityId() const { return m_pickupEntityId; }

private:
    uint16_t m_contextId = 0;
    uint32_t m_itemTemplateId = 0;
    uint16_t m_pickerEntityId = 0;
    uint16_t m_pickupEntityId = 0;
};

// 55: a kill credited to a player of the receiving machine, sent by whichever
// machine saw the enemy die.
class ClientAwardKill : public PlayerIndexMessage
{
public:
    static constexpr uint8_t kTypeId = 55;

    ClientAwardKill() : PlayerIndexMessage(kTypeId, -1) {}
    explicit ClientAwardKill(int32_t playerIndex) : PlayerIndexMessage(kTypeId, playerIndex) {}
};

// Context id, target entity and a third entity, 16 bits each: the shape of
// the context-action messages 56 to 58.
class ContextTargetMessage : public NetMessage
{
public:
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint16_t GetContextId() const { return m_contextId; }
    uint16_t GetTargetEntityId() const { return m_targetEntityId; }

protected:
    ContextTargetMessage(uint8_t typeId, uint16_t contextId, uint16_t target, uint16_t other)
        : NetMessage(typeId), m_contextId(contextId), m_targetEntityId(target),
          m_otherEntityId(other)
    {
    }

    uint16_t m_contextId;
    uint16_t m_targetEntityId;
    uint16_t m_otherEntityId;
};

// 56: a client's player activates a context target; to the host.
class ClientSimulationContextActivate : public ContextTargetMessage
{
public:
    static constexpr uint8_t kTypeId = 56;

    ClientSimulationContextActivate() : ContextTargetMessage(kTypeId, 0, 0, 0) {}
    ClientSimulationContextActivate(uint16_t contextId, uint16_t target, uint16_t activator)
        : ContextTargetMessage(kTypeId, contextId, target, activator)
    {
    }
    uint16_t GetActivatorEntityId() const { return m_otherEntityId; }
};

// 57: the host's go-ahead for an activation.
class HostSimulationContextActivate : public ContextTargetMessage
{
public:
    static constexpr uint8_t kTypeId = 57;

    HostSimulationContextActivate() : ContextTargetMessage(kTypeId, 0, 0, 0) {}
    HostSimulationContextActivate(uint16_t contextId, uint16_t target, uint16_t activator)
        : ContextTargetMessage(kTypeId, contextId, target, activator)
    {
    }
    uint16_t GetActivatorEntityId() const { return m_otherEntityId; }
};

// 58: a client's player uses a key on a locked target; to the host.
class ClientSimulationContextUnlock : public ContextTargetMessage
{
public:
    static constexpr uint8_t kTypeId = 58;

    ClientSimulationContextUnlock() : ContextTargetMessage(kTypeId, 0, 0, 0) {}
    ClientSimulationContextUnlock(uint16_t contextId, uint16_t target, uint16_t key)
        : ContextTargetMessage(kTypeId, contextId, target, key)
    {
    }
    uint16_t GetKeyEntityId() const { return m_otherEntityId; }
};

// 59: the host tells the asking client to use up its key.
class HostSimulationUseKey : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 59;

    HostSimulationUseKey() : NetMessage(kTypeId) {}
    explicit HostSimulationUseKey(uint16_t keyEntityId)
        : NetMessage(kTypeId), m_keyEntityId(keyEntityId)
    {
    }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    uint16_t GetKeyEntityId() const { return m_keyEntityId; }

private:
    uint16_t m_keyEntityId = 0;
};
