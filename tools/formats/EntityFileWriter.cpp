/*
 * Writes an entity record as flat bytes, splicing in extension bodies and an event container that
 * the caller has already serialised.
 */
#include "formats/EntityFileWriter.h"

namespace formats
{

Bytes BuildEntityFile(const EntityRecord& record)
{
    ByteBuilder out;
    out.U8(record.version);
    out.I32(record.extensionCount.value_or(static_cast<int32_t>(record.extensions.size())));
    for (const ExtensionRecord& extension : record.extensions)
    {
        // The version precedes the type, the reverse of the struct's order, and no body length is
        // written.
        out.U8(extension.version).U8(extension.type).Bytes(extension.body);
    }
    out.Bytes(record.events);
    out.I32(record.kind).I32(record.threatClass).I32(record.threatWeight);
    out.F32(record.relevanceMargin);
    out.U8(record.replicationMode);
    if (record.version >= 7)
    {
        out.U8(record.replicationPriority);
    }
    out.I32(record.base);
    return out.Get();
}

} // namespace formats
