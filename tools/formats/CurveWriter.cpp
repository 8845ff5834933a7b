/*
 * Every multi-byte field passes through U32, which picks one of the two buffers by m_order, so a
 * given writer fills just one and Bytes returns that one.
 */
#include "formats/CurveWriter.h"

#include <cstring>

namespace formats
{

CurveWriter& CurveWriter::U32(uint32_t value)
{
    if (m_order == ByteOrder::Big)
    {
        m_big.WriteU32(value);
    }
    else
    {
        m_little.U32(value);
    }
    return *this;
}

CurveWriter& CurveWriter::Header(uint32_t keyCount, uint32_t version)
{
    // The mask keeps a large count out of the version bits: 2 keys at version 2 give 0x02000002.
    return U32((version << 24) | (keyCount & 0x00FFFFFFu));
}

CurveWriter& CurveWriter::Float(float value)
{
    uint32_t bits;
    // Copies the bit pattern; a cast would turn 1.0f into 1 instead of 0x3F800000.
    std::memcpy(&bits, &value, 4);
    return U32(bits);
}

CurveWriter& CurveWriter::Value(bool value)
{
    if (m_order == ByteOrder::Big)
    {
        m_big.WriteU8(value ? 1 : 0);
    }
    else
    {
        m_little.U8(value ? 1 : 0);
    }
    return *this;
}

CurveWriter& CurveWriter::Value(const Vector2& value)
{
    return Float(value.x).Float(value.y);
}

CurveWriter& CurveWriter::Value(const Vector3& value)
{
    return Float(value.x).Float(value.y).Float(value.z);
}

CurveWriter& CurveWriter::Value(const Vector4& value)
{
    return Float(value.x).Float(value.y).Float(value.z).Float(value.w);
}

CurveWriter& CurveWriter::Value(const Color& value)
{
    return Float(value.r).Float(value.g).Float(value.b).Float(value.a);
}

} // namespace formats
