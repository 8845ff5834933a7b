#pragma once
// The fixed bit-stream forms of the ids that game messages and the per-frame
// state exchange carry: entity ids, the simulation's context id, the 2-bit
// client (player slot) id and 32-bit filename ids. Every writer and reader of
// these fields goes through here so that one quantity always travels in the
// same form.
//
// Readers return whatever bits the stream holds; a stream that runs out gives
// zeros and leaves the reader Failed(), which the caller may test.
#include <cstdint>

#include "core/BitStream.h"

// 16 bits; 0 is the invalid entity id. Inline, as is WriteUInt32: every
// entity record starts with both.
constexpr int32_t kNetEntityIdBits = 16;
inline void WriteEntityId(BitStreamWriter& writer, uint16_t id)
{
    writer.WriteUInt16(id, kNetEntityIdBits);
}
uint16_t ReadEntityId(BitStreamReader& reader);

// Each peer makes its entities under ids (peer << 14) | counter: the peer
// whose id range holds an id.
constexpr int32_t kEntityIdClientShift = 14;
constexpr uint8_t ClientOfEntityId(uint16_t id)
{
    return static_cast<uint8_t>(id >> kEntityIdClientShift);
}

// The running simulation's 16-bit context id, read back with ReadUInt16.
void WriteContextId(BitStreamWriter& writer, uint16_t contextId);
uint16_t ReadUInt16(BitStreamReader& reader);

// The low 2 bits of the value: player slot indexes 0 to 2, so the "none"
// index -1 arrives as 3 and receivers act only on 0 to 2.
void WriteClientId(BitStreamWriter& writer, int32_t value);
uint8_t ReadClientId(BitStreamReader& reader);

// 32 bits unsigned (filename ids of templates).
constexpr int32_t kNetUInt32Bits = 32;
inline void WriteUInt32(BitStreamWriter& writer, uint32_t value)
{
    writer.WriteUInt(value, kNetUInt32Bits);
}
uint32_t ReadUInt32(BitStreamReader& reader);
