#pragma once
// The frame of every datagram between peers: a 4-byte CRC-32 field, then the
// payload, whose first byte is the packet type. The CRC covers the whole
// plain frame with a fixed integrity constant standing in its own field, so
// a frame scrambled with another build's key, or damaged, fails the check.
#include <cstdint>

#include "net/PacketBuffer.h"

namespace packetframe
{

enum PacketType : uint8_t
{
    kConnectRequest = 1,
    kConnectAck = 2,
    kData = 16,
    kDisconnect = 254,
    kDisconnectAck = 255,
};

constexpr int32_t kCrcSize = 4;
constexpr int32_t kMinFrameSize = kCrcSize + 1;
constexpr int32_t kMaxPayloadSize = PacketBuffer::kCapacity - kCrcSize; // 1200
constexpr uint32_t kIntegrityConstant = 0x464A4E54u;

// The CRC of a frame as it would be with the constant in its field.
uint32_t ComputeFrameCrc(const PacketBuffer& frame);

// Frames a payload of 1 to 1200 bytes; false (frame untouched) otherwise.
bool BuildFrame(const PacketBuffer& payload, PacketBuffer& frame);

enum class OpenResult
{
    kOk,
    kTooShort,
    kCrcMismatch,
};

// Checks a received frame and copies its payload out.
OpenResult OpenFrame(const PacketBuffer& frame, PacketBuffer& payload);

} // namespace packetframe
