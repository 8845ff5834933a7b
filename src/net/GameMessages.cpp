/*
 * Defines the bit layouts of the game's messages and the table that offers their classes for
 * registration. A message is written field by field with no field names or tags, so each Read must
 * take the same fields in the same order and widths as its Write. The message's own type id is not
 * written by these methods. After reading, GetNetMessageSlotClaim tells the receiver which player
 * slot the message names and which machine must hold it.
 */
#include "net/GameMessages.h"

#include "core/BitStream.h"
#include "game/simulation/ids/NetIds.h"

namespace
{

// Three bits hold 0 to 7, which is exactly the characters 0 to 6 and kNoCharacter. A larger range
// needs a wider field on both sides.
constexpr int32_t kCharacterBits = 3;
constexpr int32_t kFlagsBits = 64;
constexpr int32_t kResultBits = 24;
constexpr int32_t kMapNodeBits = 5;
constexpr int32_t kTextIdBits = 16;
// This is what -1 becomes when cast to 16 bits, so text id 65535 cannot be sent as a real text.
constexpr uint16_t kNoTextOnWire = 0xFFFF;
constexpr int32_t kDurationBits = 8;
// Both Write and Read pass this range to the quantizer; if the two differed, durations would
// arrive scaled. With 8 bits over 5 seconds, one step is about 0.02 seconds.
constexpr float kMaxDuration = 5.0f;

// Turns away both the default -1 and the 3 it becomes after travelling in 2 bits.
bool IsPlayerIndex(int32_t index)
{
    return index >= 0 && index < kGameResultPlayerCount;
}

bool IsValueIndex(int32_t index)
{
    return index >= 0 && index < kGameResultValueCount;
}

// Values 1 to 5 travel; value 0 never does.
void WriteResultValues(BitStreamWriter& writer, const std::array<int32_t, 6>& values)
{
    // Reader and writer must both start at 1. If only one included value 0, every later field
    // would be read from the wrong bits.
    for (int32_t i = 1; i < kGameResultValueCount; ++i)
    {
        writer.WriteSignedBits(values[i], kResultBits);
    }
}

void ReadResultValues(BitStreamReader& reader, std::array<int32_t, 6>& values)
{
    for (int32_t i = 1; i < kGameResultValueCount; ++i)
    {
        values[i] = static_cast<int32_t>(reader.ReadSignedBits(kResultBits));
    }
}

// The id and the factory both come from T, so a row cannot pair one class's id with another's
// factory. Only the name and the sender are given by hand.
template <class T> constexpr GameMessageType Entry(const char* name, NetMessageSender sender)
{
    return {T::kTypeId, name, &MakeNetMessage<T>, sender};
}

constexpr NetMessageSender kAny = NetMessageSender::Any;
constexpr NetMessageSender kHost = NetMessageSender::Host;

// A new message class needs a row here to be handed out by GetGameMessageTypes. The sender column,
// not the class name, is what marks a message as host-only.
const GameMessageType kGameMessageTypes[] = {
    Entry<ClientCharacterSelect>("ClientCharacterSelect", kAny),
    Entry<HostMarkAsCompleted>("HostMarkAsCompleted", kHost),
    Entry<HostUnlockDoor>("HostUnlockDoor", kHost),
    Entry<ClientGameResults>("ClientGameResults", kAny),
    Entry<HostGameResults>("HostGameResults", kHost),
    Entry<ClientGameResultsReady>("ClientGameResultsReady", kAny),
    Entry<HostGameCollectTreasure>("HostGameCollectTreasure", kHost),
    Entry<HostOverworldUpdate>("HostOverworldUpdate", kHost),
    Entry<HostSimulationShowBossIntro>("HostSimulationShowBossIntro", kHost),
    Entry<HostSimulationRemoveSharedEntity>("HostSimulationRemoveSharedEntity", kHost),
    Entry<HostSimulationPickedUp>("HostSimulationPickedUp", kHost),
    Entry<ClientAwardKill>("ClientAwardKill", kAny),
    Entry<ClientSimulationContextActivate>("ClientSimulationContextActivate", kAny),
    Entry<HostSimulationContextActivate>("HostSimulationContextActivate", kHost),
    Entry<ClientSimulationContextUnlock>("ClientSimulationContextUnlock", kAny),
    Entry<HostSimulationUseKey>("HostSimulationUseKey", kHost),
};

} // namespace

std::span<const GameMessageType> GetGameMessageTypes()
{
    // The span points at a static table, so it stays valid while the program runs.
    return kGameMessageTypes;
}

NetMessageSlotClaim GetNetMessageSlotClaim(const NetMessage& message)
{
    using enum NetMessageSlotHolder;
    // By class, not by type id: a test or a later registration may give one of
    // these ids another class.
    if (const auto* select = dynamic_cast<const ClientCharacterSelect*>(&message))
    {
        return {Sender, select->GetPlayerIndex()};
    }
    if (const auto* results = dynamic_cast<const ClientGameResults*>(&message))
    {
        return {Sender, results->GetPlayerIndex()};
    }
    if (const auto* ready = dynamic_cast<const ClientGameResultsReady*>(&message))
    {
        return {Sender, ready->GetPlayerIndex()};
    }
    // The claim is turned round for kills: the sender names a player of the receiving machine, so
    // checking it against the sender's own slots would reject valid kills.
    if (const auto* kill = dynamic_cast<const ClientAwardKill*>(&message))
    {
        return {Receiver, kill->GetPlayerIndex()};
    }
    // Other messages get the default claim, holder None and slot -1.
    return {};
}

// ---------------------------------------------------------------- 31

void ClientCharacterSelect::Write(BitStreamWriter& writer) const
{
    WriteClientId(writer, m_playerIndex);
    writer.WriteUInt(static_cast<uint32_t>(m_character), kCharacterBits);
}

bool ClientCharacterSelect::Read(BitStreamReader& reader)
{
    m_playerIndex = ReadClientId(reader);
    m_character = static_cast<int32_t>(reader.ReadUInt32(kCharacterBits));
    // One check after all the fields covers each of them, and every Read here ends this way. When
    // it answers false, the fields may already hold partial values, so the message must not be
    // used.
    return !reader.Failed();
}

// ---------------------------------------------------------------- 32

void HostMarkAsCompleted::Write(BitStreamWriter& writer) const
{
    WriteUInt32(writer, m_destinationId);
    writer.WriteBool(m_flag);
}

bool HostMarkAsCompleted::Read(BitStreamReader& reader)
{
    m_destinationId = ReadUInt32(reader);
    m_flag = reader.ReadBool();
    return !reader.Failed();
}

// ---------------------------------------------------------------- 33

void HostUnlockDoor::Write(BitStreamWriter& writer) const
{
    // The cast keeps all 64 bits: with flag 63 set the number is negative on the way, and the cast
    // back in Read restores the same flags.
    writer.WriteSignedBits(static_cast<int64_t>(m_unlockFlags), kFlagsBits);
}

bool HostUnlockDoor::Read(BitStreamReader& reader)
{
    m_unlockFlags = static_cast<uint64_t>(reader.ReadSignedBits(kFlagsBits));
    return !reader.Failed();
}

// ---------------------------------------------------------------- 41

void ClientGameResults::Write(BitStreamWriter& writer) const
{
    WriteClientId(writer, m_playerIndex);
    WriteResultValues(writer, m_values);
}

bool ClientGameResults::Read(BitStreamReader& reader)
{
    m_playerIndex = ReadClientId(reader);
    // With any other index, the values are left unread and keep their zeros, yet the message can
    // still be accepted. The receiver therefore has to check the index itself.
    if (IsPlayerIndex(m_playerIndex))
    {
        ReadResultValues(reader, m_values);
    }
    return !reader.Failed();
}

int32_t ClientGameResults::GetValue(int32_t index) const
{
    // The range check comes before the array access, so an index such as 6 gives 0 instead of
    // reading past the array.
    return IsValueIndex(index) ? m_values[index] : 0;
}

void ClientGameResults::SetValue(int32_t index, int32_t value)
{
    if (IsValueIndex(index))
    {
        m_values[index] = value;
    }
}

// ---------------------------------------------------------------- 42

void HostGameResults::Write(BitStreamWriter& writer) const
{
    // No player index is sent; the position in the stream alone tells whose values these are.
    // Three players with five 24-bit values make 360 bits.
    for (const auto& player : m_values)
    {
        WriteResultValues(writer, player);
    }
}

bool HostGameResults::Read(BitStreamReader& reader)
{
    for (auto& player : m_values)
    {
        ReadResultValues(reader, player);
    }
    return !reader.Failed();
}

int32_t HostGameResults::GetValue(int32_t player, int32_t index) const
{
    // Both indices must be valid before either is used on the nested array.
    if (!IsPlayerIndex(player) || !IsValueIndex(index))
    {
        return 0;
    }
    return m_values[player][index];
}

void HostGameResults::SetValue(int32_t player, int32_t index, int32_t value)
{
    if (IsPlayerIndex(player) && IsValueIndex(index))
    {
        m_values[player][index] = value;
    }
}

// ---------------------------------------------------------------- 43 and 55

void PlayerIndexMessage::Write(BitStreamWriter& writer) const
{
    // Messages 43 and 55 share this layout, so a change here alters both.
    WriteClientId(writer, m_playerIndex);
}

bool PlayerIndexMessage::Read(BitStreamReader& reader)
{
    m_playerIndex = ReadClientId(reader);
    return !reader.Failed();
}

// ---------------------------------------------------------------- 44

void HostGameCollectTreasure::Write(BitStreamWriter& writer) const
{
    // The id travels as a full 32-bit number, so every value arrives unchanged.
    WriteUInt32(writer, m_treasureTemplateId);
}

bool HostGameCollectTreasure::Read(BitStreamReader& reader)
{
    m_treasureTemplateId = ReadUInt32(reader);
    return !reader.Failed();
}

// ---------------------------------------------------------------- 46

void HostOverworldUpdate::Write(BitStreamWriter& writer) const
{
    // The map node goes first, although the constructor takes the progress flags first. Five bits
    // limit it to 0 to 31.
    writer.WriteUInt(static_cast<uint32_t>(m_mapNodeIndex), kMapNodeBits);
    writer.WriteSignedBits(static_cast<int64_t>(m_progressFlags), kFlagsBits);
}

bool HostOverworldUpdate::Read(BitStreamReader& reader)
{
    m_mapNodeIndex = static_cast<int32_t>(reader.ReadUInt32(kMapNodeBits));
    m_progressFlags = static_cast<uint64_t>(reader.ReadSignedBits(kFlagsBits));
    return !reader.Failed();
}

// ---------------------------------------------------------------- 50

void HostSimulationShowBossIntro::Write(BitStreamWriter& writer) const
{
    WriteUInt32(writer, m_imageId);
    // The cast turns kNoText into kNoTextOnWire, while ids 0 to 65534 keep their value.
    writer.WriteUInt16(static_cast<uint16_t>(m_textId), kTextIdBits);
    writer.WriteQuantizedFloat(m_duration, kDurationBits, 0.0f, kMaxDuration);
}

bool HostSimulationShowBossIntro::Read(BitStreamReader& reader)
{
    m_imageId = ReadUInt32(reader);
    const uint16_t text = reader.ReadUInt16(kTextIdBits);
    // Without this step a message with no text would arrive with text id 65535 instead of -1.
    m_textId = text == kNoTextOnWire ? kNoText : text;
    // The result is the nearest value the 8 bits can express, so it should not be compared for
    // equality with the duration that was sent.
    m_duration = reader.ReadQuantizedFloat(kDurationBits, 0.0f, kMaxDuration);
    return !reader.Failed();
}

// ---------------------------------------------------------------- 53

void HostSimulationRemoveSharedEntity::Write(BitStreamWriter& writer) const
{
    // The context goes first, then the entity. Both are 16 bits wide, so exchanging them on one
    // side would not fail the read but would give wrong ids.
    WriteContextId(writer, m_contextId);
    WriteEntityId(writer, m_entityId);
}

bool HostSimulationRemoveSharedEntity::Read(BitStreamReader& reader)
{
    m_contextId = ReadUInt16(reader);
    m_entityId = ReadEntityId(reader);
    return !reader.Failed();
}

// ---------------------------------------------------------------- 54

void HostSimulationPickedUp::Write(BitStreamWriter& writer) const
{
    // The order on the wire is context, picker, pickup, item, which differs from the constructor,
    // where the item comes before the pickup. Picker and pickup have the same width, so a mix-up
    // between them would go unnoticed by Read.
    WriteContextId(writer, m_contextId);
    WriteEntityId(writer, m_pickerEntityId);
    WriteEntityId(writer, m_pickupEntityId);
    WriteUInt32(writer, m_itemTemplateId);
}

bool HostSimulationPickedUp::Read(BitStreamReader& reader)
{
    m_contextId = ReadUInt16(reader);
    m_pickerEntityId = ReadEntityId(reader);
    m_pickupEntityId = ReadEntityId(reader);
    m_itemTemplateId = ReadUInt32(reader);
    return !reader.Failed();
}

// ---------------------------------------------------------------- 56 to 58

void ContextTargetMessage::Write(BitStreamWriter& writer) const
{
    // The third id depends on the class: it is the activator in 56 and 57 and the key in 58. The
    // layout is the same, so only the type id tells the receiver which meaning applies.
    WriteContextId(writer, m_contextId);
    WriteEntityId(writer, m_targetEntityId);
    WriteEntityId(writer, m_otherEntityId);
}

bool ContextTargetMessage::Read(BitStreamReader& reader)
{
    m_contextId = ReadUInt16(reader);
    m_targetEntityId = ReadEntityId(reader);
    m_otherEntityId = ReadEntityId(reader);
    return !reader.Failed();
}

// ---------------------------------------------------------------- 59

void HostSimulationUseKey::Write(BitStreamWriter& writer) const
{
    // Only the key's entity id is sent. Unlike the context-action messages, this one has no
    // context id for a receiver to compare with its running simulation.
    WriteEntityId(writer, m_keyEntityId);
}

bool HostSimulationUseKey::Read(BitStreamReader& reader)
{
    m_keyEntityId = ReadEntityId(reader);
    return !reader.Failed();
}
