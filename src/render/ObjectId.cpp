/*
 * Stores an id as one uint32 and reports each value read to the id counter.
 */
#include "render/ObjectId.h"

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "render/RenderObjectId.h"

void ObjectId::Write(BinaryWriter& writer) const
{
    writer.WriteUInt32(m_value);
}

void ObjectId::Read(BinaryReader& reader)
{
    m_value = reader.ReadUInt32();
    NoteRenderObjectIdRead(m_value);
}
