#pragma once
// The two messages of state-blob replication, both on the unreliable
// channel 4: an update carries one blob's change as a delta from a base
// version the receiver acknowledged, an acknowledgement carries the receiver's
// current version of each blob it holds from the sender.
//
// Wire layouts (after the 8-bit type id, most significant bit first):
//   update: base 16, target 16, blob id 3, delta length 11, delta bytes
//   ack:    mask 8, then a 16-bit version per set mask bit, blob 0 first
#include <array>
#include <cstdint>
#include <optional>

#include "net/MessagePacket.h"
#include "net/NetMessage.h"
#include "net/NetProtocol.h"
#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

// The longest delta the delta coder can make of a blob of `length` bytes:
// every byte a literal, a 7-bit record head for each run of up to 63 bytes,
// then the 7-bit end record, flushed to whole bytes. Copies only ever
// shorten it, so every delta of such a blob, whatever its base, fits.
constexpr int32_t LongestBlobDelta(int32_t length)
{
    constexpr int32_t kRecordHeadBits = 7;
    constexpr int32_t kMaxRun = 63;
    const int32_t runs = (length + kMaxRun - 1) / kMaxRun;
    return (length * 8 + (runs + 1) * kRecordHeadBits + 7) / 8;
}

class BlobUpdateMessage : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 254;
    // The update's fields before the delta: base, target, blob id, length.
    static constexpr int32_t kFieldBits = 16 + 16 + 3 + PacketBuffer::kLengthBits;
    // The longest delta that fits a message record's data beside the 8-bit
    // type id and the update's own fields (1093 bytes).
    static constexpr int32_t kMaxTravellingDelta =
        (MessagePacket::kMaxDataLength * 8 - 8 - kFieldBits) / 8;

    BlobUpdateMessage() : NetMessage(kTypeId) {}
    BlobUpdateMessage(int32_t blobId, const PacketBuffer& delta, SequenceNumber base,
                      SequenceNumber target)
        : NetMessage(kTypeId), m_blobId(blobId), m_delta(delta), m_base(base), m_target(target)
    {
    }

    // One value per blob id, so that an unsent update of a blob on the
    // unreliable channel is replaced only by a newer update of the same blob.
    int32_t GetType() const override { return kTypeId * 256 + m_blobId; }
    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    int32_t GetBlobId() const { return m_blobId; }
    const PacketBuffer& GetDelta() const { return m_delta; }
    SequenceNumber GetBase() const { return m_base; }
    SequenceNumber GetTarget() const { return m_target; }

private:
    int32_t m_blobId = netprotocol::kNoBlob;
    PacketBuffer m_delta;
    SequenceNumber m_base;
    SequenceNumber m_target;
};

class BlobAckMessage : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 255;

    BlobAckMessage() : NetMessage(kTypeId) {}

    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    // Ids outside 0..7 are ignored.
    void Add(int32_t blobId, SequenceNumber version);
    std::optional<SequenceNumber> Get(int32_t blobId) const;
    uint8_t GetMask() const { return m_mask; }

private:
    uint8_t m_mask = 0;
    std::array<SequenceNumber, netprotocol::kBlobCount> m_versions{};
};
