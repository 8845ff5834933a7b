/*
 * Fixes the bit width of each id, so that a reader takes exactly as many bits as its writer put
 * down.
 */
#include "game/simulation/ids/NetIds.h"

#include "core/BitStream.h"

namespace
{
constexpr int32_t kContextIdBits = 16;
constexpr int32_t kClientIdBits = 2;
} // namespace

uint16_t ReadEntityId(BitStreamReader& reader)
{
    // Shares its width constant with the inline writer; different widths would shift every field
    // read after this one.
    return reader.ReadUInt16(kNetEntityIdBits);
}

void WriteContextId(BitStreamWriter& writer, uint16_t contextId)
{
    writer.WriteUInt16(contextId, kContextIdBits);
}

uint16_t ReadUInt16(BitStreamReader& reader)
{
    return reader.ReadUInt16(kContextIdBits);
}

void WriteClientId(BitStreamWriter& writer, int32_t value)
{
    writer.WriteUInt(static_cast<uint32_t>(value), kClientIdBits);
}

uint8_t ReadClientId(BitStreamReader& reader)
{
    return reader.ReadUInt8(kClientIdBits);
}

uint32_t ReadUInt32(BitStreamReader& reader)
{
    return reader.ReadUInt32(kNetUInt32Bits);
}
