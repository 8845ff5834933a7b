/*
 * Wraps a payload in a checksummed frame and unwraps it again. BuildFrame and OpenFrame share
 * ComputeFrameCrc, which replaces the frame's first four bytes with a constant, so the result is
 * the same before and after the field is filled.
 */
#include "net/PacketFrame.h"

#include <cstring>

#include "core/Hash.h"

namespace packetframe
{
namespace
{

void PutLittleEndian(uint8_t* bytes, uint32_t value)
{
    // Lowest byte first whatever the host's byte order: 0x01020304 is stored as 04 03 02 01.
    for (int i = 0; i < 4; ++i)
    {
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    }
}

uint32_t GetLittleEndian(const uint8_t* bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
    {
        value |= static_cast<uint32_t>(bytes[i]) << (8 * i);
    }
    return value;
}

} // namespace

uint32_t ComputeFrameCrc(const PacketBuffer& frame)
{
    if (frame.length < kCrcSize || frame.length > PacketBuffer::kCapacity)
    {
        return 0;
    }
    uint8_t constant[kCrcSize];
    PutLittleEndian(constant, kIntegrityConstant);
    uint32_t crc = Crc32(0, constant, kCrcSize);
    // Continues from the constant's CRC, as if both ranges were one block.
    return Crc32(crc, frame.data.data() + kCrcSize, static_cast<uint32_t>(frame.length - kCrcSize));
}

bool BuildFrame(const PacketBuffer& payload, PacketBuffer& frame)
{
    if (payload.length < 1 || payload.length > kMaxPayloadSize)
    {
        return false;
    }
    // Must be set before ComputeFrameCrc, which reads the length.
    frame.length = payload.length + kCrcSize;
    std::memcpy(frame.data.data() + kCrcSize, payload.data.data(),
                static_cast<size_t>(payload.length));
    PutLittleEndian(frame.data.data(), ComputeFrameCrc(frame));
    return true;
}

OpenResult OpenFrame(const PacketBuffer& frame, PacketBuffer& payload)
{
    if (frame.length < kMinFrameSize || frame.length > PacketBuffer::kCapacity)
    {
        return OpenResult::kTooShort;
    }
    if (GetLittleEndian(frame.data.data()) != ComputeFrameCrc(frame))
    {
        return OpenResult::kCrcMismatch;
    }
    // The payload must not be the frame itself, or Clear would wipe the bytes still to be copied.
    payload.Clear();
    payload.length = frame.length - kCrcSize;
    std::memcpy(payload.data.data(), frame.data.data() + kCrcSize,
                static_cast<size_t>(payload.length));
    return OpenResult::kOk;
}

} // namespace packetframe
