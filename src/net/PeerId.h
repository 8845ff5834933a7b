#pragma once
// The platform's 64-bit id of a user or a lobby, kept as two 32-bit halves
// (low half first) so that its layout matches what peers exchange.
//
// Bits 0-31 account number, 32-51 instance, 52-55 account type, 56-63
// universe. The cleared id (both halves 0) is the empty id and is not valid.
#include <cstdint>

class BitStreamReader;
class BitStreamWriter;

class PeerId
{
public:
    PeerId() = default;
    PeerId(uint32_t low, uint32_t high) : m_low(low), m_high(high) {}

    void Clear()
    {
        m_low = 0;
        m_high = 0;
    }

    uint64_t GetValue() const { return (static_cast<uint64_t>(m_high) << 32) | m_low; }
    uint32_t GetLow() const { return m_low; }
    uint32_t GetHigh() const { return m_high; }

    uint32_t GetAccountNumber() const { return m_low; }
    uint32_t GetInstance() const { return m_high & 0xFFFFFu; }
    uint32_t GetAccountType() const { return (m_high >> 20) & 0xFu; }
    // The universe byte read as a signed number.
    int32_t GetUniverse() const { return static_cast<int8_t>(m_high >> 24); }

    // Whether the id names a user or lobby the platform could hand out.
    bool IsValid() const;

    bool operator==(const PeerId& other) const = default;

    // One 64-bit field.
    void Write(BitStreamWriter& writer) const;
    void Read(BitStreamReader& reader);

private:
    uint32_t m_low = 0;
    uint32_t m_high = 0;
};
