#pragma once
// Builds keyframe-curve records in memory, field by field, in either byte
// order: little-endian for templates and sprite files, big-endian for the
// visual-effect files. Written apart from the engine's readers so that
// fixtures check them rather than mirror them.
//
// A record: int32 header (key count in bits 0-23, version in bits 24-31);
// per key its time, its value and, from version 2, its weight; from version 1
// the int32 mode.
#include <cstdint>
#include <vector>

#include "core/CurveTraits.h"
#include "formats/BigEndianWriter.h"
#include "formats/ByteBuilder.h"

namespace formats
{

enum class ByteOrder
{
    Little,
    Big,
};

class CurveWriter
{
public:
    explicit CurveWriter(ByteOrder order = ByteOrder::Little) : m_order(order) {}

    CurveWriter& Header(uint32_t keyCount, uint32_t version);
    // The header word exactly as given.
    CurveWriter& RawHeader(uint32_t header) { return U32(header); }
    CurveWriter& Float(float value);
    CurveWriter& Int32(int32_t value) { return U32(static_cast<uint32_t>(value)); }
    CurveWriter& Mode(int32_t mode) { return Int32(mode); }

    // A key value as each curve type stores it.
    CurveWriter& Value(float value) { return Float(value); }
    CurveWriter& Value(int value) { return Int32(value); }
    CurveWriter& Value(bool value);
    CurveWriter& Value(const Vector2& value);
    CurveWriter& Value(const Vector3& value);
    CurveWriter& Value(const Vector4& value);
    CurveWriter& Value(const Color& value); // four floats r, g, b, a

    // A whole record of these keys: weights from version 2, the mode from
    // version 1.
    template <class T>
    CurveWriter& Record(const std::vector<CurveKey<T>>& keys, uint32_t version, int32_t mode)
    {
        Header(static_cast<uint32_t>(keys.size()), version);
        for (const CurveKey<T>& key : keys)
        {
            Float(key.time);
            Value(key.value);
            if (version >= 2)
            {
                Float(key.weight);
            }
        }
        if (version >= 1)
        {
            Mode(mode);
        }
        return *this;
    }

    const std::vector<uint8_t>& Bytes() const
    {
        return m_order == ByteOrder::Big ? m_big.Bytes() : m_little.Get();
    }

private:
    CurveWriter& U32(uint32_t value);

    ByteOrder m_order;
    ByteBuilder m_little;
    BigEndianWriter m_big;
};

} // namespace formats
