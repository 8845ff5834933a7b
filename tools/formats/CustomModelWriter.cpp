/*
 * Serialises part descriptions through a BinaryWriter into a memory stream and returns the bytes.
 * The part and index counts can be overridden while the data still comes from the vectors, so a
 * stream can declare more or less than it holds.
 */
#include "formats/CustomModelWriter.h"

#include "core/BinaryWriter.h"
#include "core/MemoryStream.h"

namespace formats
{

std::vector<uint8_t> WriteCustomModel(const std::vector<CustomPartDesc>& parts, int32_t version,
                                      int32_t partCount)
{
    MemoryStream stream;
    BinaryWriter w(stream);
    w.WriteInt32(version);
    // INT32_MIN marks "not overridden", which leaves 0 and -1 free to be written as given.
    w.WriteInt32(partCount == kRealPartCount ? static_cast<int32_t>(parts.size()) : partCount);
    for (const CustomPartDesc& part : parts)
    {
        w.WriteInt32(part.vertexCount);
        for (const CustomStreamDesc& s : part.streams)
        {
            w.WriteInt32(s.tag);
            for (float f : s.floats)
            {
                w.WriteSingle(f);
            }
        }
        // The stream list has no count, so this tag is what ends it.
        w.WriteInt32(0);
        w.WriteUInt32(part.overrideIndexCount ? part.indexCount
                                              : static_cast<uint32_t>(part.indices.size()));
        for (int32_t i : part.indices)
        {
            w.WriteInt32(i);
        }
        w.WriteString(part.shaderName);
        w.WriteUInt32(static_cast<uint32_t>(part.parameters.size()));
        for (const CustomParameterDesc& p : part.parameters)
        {
            w.WriteInt32(p.type);
            w.WriteString(p.name);
            // Floats go out without a count, so their number must suit the type.
            if (p.type == 5)
            {
                w.WriteString(p.textureName);
            }
            else
            {
                for (float f : p.floats)
                {
                    w.WriteSingle(f);
                }
            }
        }
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

} // namespace formats
