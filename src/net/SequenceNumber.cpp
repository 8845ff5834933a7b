/*
 * Passes the raw 16-bit value to and from byte and bit streams; a failed read shows only in the
 * reader, never here.
 */
#include "net/SequenceNumber.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/BitStream.h"

void SequenceNumber::Write(BinaryWriter& writer) const
{
    writer.WriteUInt16(m_value);
}

void SequenceNumber::Read(BinaryReader& reader)
{
    m_value = reader.ReadUInt16();
}

void SequenceNumber::WriteBits(BitStreamWriter& writer) const
{
    writer.WriteUInt16(m_value, 16);
}

void SequenceNumber::ReadBits(BitStreamReader& reader)
{
    m_value = reader.ReadUInt16(16);
}
