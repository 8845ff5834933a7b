#pragma once
// Small messages for the channel and connection tests: a numbered message
// whose type id can be chosen, so that tests can tell records apart and
// exercise the same-type replacement of unreliable channels.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/BitStream.h"
#include "net/MessagePacket.h"
#include "net/NetEvent.h"
#include "net/NetMessage.h"

namespace nettest
{

constexpr uint8_t kCountedTypeId = 220;
constexpr uint8_t kOtherCountedTypeId = 221;

class CountedMessage : public NetMessage
{
public:
    explicit CountedMessage(uint32_t number = 0, uint8_t typeId = kCountedTypeId)
        : NetMessage(typeId), m_number(number)
    {
    }
    void Write(BitStreamWriter& writer) const override { writer.WriteUInt(m_number, 32); }
    bool Read(BitStreamReader& reader) override
    {
        m_number = reader.ReadUInt32(32);
        return true;
    }
    uint32_t GetNumber() const { return m_number; }

private:
    uint32_t m_number;
};

// Registers both counted types for the lifetime of a test.
inline void RegisterCountedMessages()
{
    RegisterNetMessageType(kCountedTypeId, [] { return std::make_shared<CountedMessage>(); });
    RegisterNetMessageType(kOtherCountedTypeId,
                           [] { return std::make_shared<CountedMessage>(0, kOtherCountedTypeId); });
}

inline std::shared_ptr<MessagePacket> CountedRecord(uint32_t number,
                                                    uint8_t typeId = kCountedTypeId)
{
    return std::make_shared<MessagePacket>(CountedMessage(number, typeId));
}

// The number of a delivered counted message.
inline uint32_t NumberOf(const std::shared_ptr<NetMessage>& message)
{
    auto counted = std::dynamic_pointer_cast<CountedMessage>(message);
    return counted ? counted->GetNumber() : 0xFFFFFFFFu;
}

// Checks that the counted messages of one channel arrive as 0, 1, 2, ...
class OrderedStream
{
public:
    explicit OrderedStream(int32_t channel) : m_channel(channel) {}

    void Take(const std::vector<NetEvent>& events)
    {
        for (const NetEvent& event : events)
        {
            if (event.message->GetChannel() != m_channel)
            {
                continue;
            }
            const uint32_t number = NumberOf(event.message);
            if (number != m_next)
            {
                ++m_outOfOrder;
            }
            m_next = number + 1;
            ++m_count;
        }
    }

    uint32_t Count() const { return m_count; }
    uint32_t OutOfOrder() const { return m_outOfOrder; }

private:
    int32_t m_channel;
    uint32_t m_next = 0;
    uint32_t m_count = 0;
    uint32_t m_outOfOrder = 0;
};

} // namespace nettest
