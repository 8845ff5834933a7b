#pragma once
// A fixed payload of up to 1204 bytes with its length: raw packets, state
// blobs and byte fields inside messages. Copying one copies all of it.
//
// Inside a message it travels as an 11-bit length and then that many bytes.
// An 11-bit field can announce up to 2047 bytes, more than the buffer holds:
// Read refuses such a length, leaves the buffer empty and reports false, and
// the message that carries the buffer must then be refused as a whole.
#include <array>
#include <cstdint>

class BitStreamReader;
class BitStreamWriter;

struct PacketBuffer
{
    static constexpr int32_t kCapacity = 1204;
    static constexpr int32_t kLengthBits = 11;

    std::array<uint8_t, kCapacity> data{};
    int32_t length = 0;

    void Clear()
    {
        data.fill(0);
        length = 0;
    }

    // The length (clamped to 0..1204) and that many bytes.
    void Write(BitStreamWriter& writer) const;
    // False, with the buffer cleared, when the announced length is 1204 or
    // more or the stream ran out; the caller refuses the record.
    bool Read(BitStreamReader& reader);
};

// Copied whole as 1204 data bytes and the 4-byte length.
static_assert(sizeof(PacketBuffer) == PacketBuffer::kCapacity + sizeof(int32_t));
