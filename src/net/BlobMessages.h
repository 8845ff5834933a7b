#pragma once
// The two messages of state-blob replication, both on the unreliable
// channel 4: an update carries one blob's change as a delta from a base
// version the receiver acknowledged, an acknowledgement carries the receiver's
// current version of each blob it holds from the sender.
//
// Wire layouts (after the 8-bit type id, most significant bit first):
//   update: base 16, target 16, blob id 3, delta length 11, delta bytes
//   ack:    mask 8, then a 16-bit version per set mask bit, blob 0 first
#include "net/NetMessage.h"
#include "net/PacketBuffer.h"
#include "net/SequenceNumber.h"

#include <array>
#include <cstdint>
#include <optional>

class BlobUpdateMessage : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 254;
    static constexpr int32_t kNoBlob = 8;
    // The longest delta that fits a message's 1100 data bytes beside the
    // type id and the update's own 54 bits of fields.
    static constexpr int32_t kMaxTravellingDelta = 1093;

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
    int32_t m_blobId = kNoBlob;
    PacketBuffer m_delta;
    SequenceNumber m_base;
    SequenceNumber m_target;
};

class BlobAckMessage : public NetMessage
{
public:
    static constexpr uint8_t kTypeId = 255;
    static constexpr int32_t kBlobCount = 8;

    BlobAckMessage() : NetMessage(kTypeId) {}

    void Write(BitStreamWriter& writer) const override;
    bool Read(BitStreamReader& reader) override;

    // Ids outside 0..7 are ignored.
    void Add(int32_t blobId, SequenceNumber version);
    std::optional<SequenceNumber> Get(int32_t blobId) const;
    uint8_t GetMask() const { return m_mask; }

private:
    uint8_t m_mask = 0;
    std::array<SequenceNumber, kBlobCount> m_versions{};
};
