#pragma once
// A 16-bit sequence number that wraps modulo 65536: packet numbers of a peer
// connection and message numbers within a channel.
//
// Numbers are only ever compared through Difference, which reads the gap as a
// signed 16-bit value, so comparisons stay right across the wrap as long as
// the two numbers are fewer than 32768 apart. Never compare the raw values.
#include <cstdint>

#include "core/SerialNumber.h"

class BinaryReader;
class BinaryWriter;
class BitStreamReader;
class BitStreamWriter;

class SequenceNumber
{
public:
    SequenceNumber() = default;
    explicit SequenceNumber(uint16_t value) : m_value(value) {}

    // (a - b) modulo 65536 as a signed 16-bit number: positive when a is newer.
    static int32_t Difference(SequenceNumber a, SequenceNumber b)
    {
        return SerialDifference(a.m_value, b.m_value);
    }

    // n may be negative.
    void Add(int32_t n) { m_value = static_cast<uint16_t>(m_value + n); }
    void Set(uint16_t value) { m_value = value; }
    void Reset() { m_value = 0; }
    uint16_t GetValue() const { return m_value; }

    bool operator==(const SequenceNumber& other) const = default;

    // Two bytes, little-endian (packet bodies).
    void Write(BinaryWriter& writer) const;
    void Read(BinaryReader& reader);
    // 16 bits on a bit stream (blob messages).
    void WriteBits(BitStreamWriter& writer) const;
    void ReadBits(BitStreamReader& reader);

private:
    uint16_t m_value = 0;
};
