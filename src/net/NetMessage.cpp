/*
 * Keeps a table from 8-bit type id to factory and sender rule, and uses it to turn messages into
 * bits and back. Reading takes the id, creates the object through the table, then lets it read its
 * own fields, so the order must match writing. The table takes no lock after it is built.
 */
#include "net/NetMessage.h"

#include <array>

#include "core/BitStream.h"
#include "net/GameMessages.h"
#include "net/SessionMessages.h"

namespace
{

struct RegistryEntry
{
    // Empty for an id nobody registered, which is how CreateNetMessage recognises it.
    NetMessageFactory factory;
    NetMessageSender sender = NetMessageSender::Any;
};

using Registry = std::array<RegistryEntry, 256>;

// The built-in message families are entered when the table is first used,
// not by static initialisers in their own files: a static library drops
// object files that nothing refers to, and their initialisers with them.
Registry BuildRegistry()
{
    Registry registry;
    for (const GameMessageType& type : GetGameMessageTypes())
    {
        registry[type.typeId] = {type.factory, type.sender};
    }
    // Entered second, so a session type would replace a game type with the same id.
    for (const SessionMessageType& type : GetSessionMessageTypes())
    {
        registry[type.typeId] = {type.factory, type.sender};
    }
    return registry;
}

Registry& GetRegistry()
{
    static Registry registry = BuildRegistry();
    return registry;
}

} // namespace

void RegisterNetMessageType(uint8_t typeId, NetMessageFactory factory, NetMessageSender sender)
{
    GetRegistry()[typeId] = {std::move(factory), sender};
}

std::shared_ptr<NetMessage> CreateNetMessage(uint8_t typeId)
{
    const RegistryEntry& entry = GetRegistry()[typeId];
    if (!entry.factory)
    {
        return nullptr;
    }
    return entry.factory();
}

void WriteNetMessage(const NetMessage& message, BitStreamWriter& writer)
{
    writer.WriteUInt8(message.GetTypeId(), 8);
    message.Write(writer);
}

std::shared_ptr<NetMessage> ReadNetMessage(BitStreamReader& reader)
{
    const uint8_t typeId = reader.ReadUInt8(8);
    // Checked before the lookup, so an id from a failed read never selects a factory.
    std::shared_ptr<NetMessage> message = reader.Failed() ? nullptr : CreateNetMessage(typeId);
    if (!message)
    {
        return nullptr;
    }
    if (!message->Read(reader))
    {
        return nullptr;
    }
    return message;
}

const char* NetMessageTypeName(int32_t typeId)
{
    for (const GameMessageType& type : GetGameMessageTypes())
    {
        if (type.typeId == typeId)
        {
            return type.name;
        }
    }
    return "Unknown!";
}

bool IsNetMessageAcceptedFrom(const NetMessage& message, uint8_t senderClientId)
{
    const RegistryEntry& entry = GetRegistry()[message.GetTypeId()];
    // A Host type from client 2 gives false; from client 0, or for an Any type, true.
    return entry.sender != NetMessageSender::Host || senderClientId == 0;
}
