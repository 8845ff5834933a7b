/*
 * Moves a byte buffer through a bit stream as an 11-bit count and then that many bytes, so writer
 * and reader must keep the same order.
 */
#include "net/PacketBuffer.h"

#include <algorithm>

#include "core/BitStream.h"

void PacketBuffer::Write(BitStreamWriter& writer) const
{
    const int32_t count = std::clamp(length, 0, kCapacity);
    writer.WriteUInt(static_cast<uint32_t>(count), kLengthBits);
    writer.WriteBytes(data.data(), count);
}

bool PacketBuffer::Read(BitStreamReader& reader)
{
    const int32_t count = static_cast<int32_t>(reader.ReadUInt32(kLengthBits));
    if (count >= kCapacity)
    {
        Clear();
        return false;
    }
    reader.ReadBytes(data.data(), count);
    length = count;
    // The length is already set when the stream is checked, so a failed read must clear it again.
    if (reader.Failed())
    {
        Clear();
        return false;
    }
    return true;
}
