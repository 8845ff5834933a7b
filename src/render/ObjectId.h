#pragma once
// ObjectId: the 4-byte handle by which game code names a render object (and,
// elsewhere, a plain 4-byte reference in templates). 0 names nothing.
#include <cstdint>

class BinaryReader;
class BinaryWriter;

class ObjectId
{
public:
    constexpr ObjectId() = default;
    constexpr explicit ObjectId(uint32_t value) : m_value(value) {}

    // An id holding a raw value.
    static constexpr ObjectId Set(uint32_t value) { return ObjectId(value); }
    void Assign(const ObjectId& other) { m_value = other.m_value; }

    constexpr uint32_t GetValue() const { return m_value; }
    constexpr bool IsValid() const { return m_value != 0; }

    // The value as a little-endian uint32.
    void Write(BinaryWriter& writer) const;
    // Reads the value. An id read at or above the render object id counter
    // moves the counter past it, so that ids allocated later cannot collide
    // with it.
    void Read(BinaryReader& reader);

    constexpr bool operator==(const ObjectId&) const = default;
    constexpr bool operator<(const ObjectId& other) const { return m_value < other.m_value; }

private:
    uint32_t m_value = 0;
};
