/*
 * Writes shader programs in a single forward pass: a program count, then for each program its
 * kind, state, three code blocks and the tables of inputs, buffers and textures. Each list is
 * preceded by its length, and only the program count and the vertex code length can be stated
 * falsely. Buffer variables and textures are stored as hashes of their names, while input
 * semantics stay strings.
 */
#include "formats/ShaderWriter.h"

#include <algorithm>

#include "core/BinaryWriter.h"
#include "core/Hash.h"
#include "core/MemoryStream.h"

namespace formats
{

namespace
{

// An empty block is its zero length alone; the test keeps the possibly null data() of an empty
// vector away from WriteBytes.
void WriteCode(BinaryWriter& w, const std::vector<uint8_t>& code)
{
    w.WriteInt32(static_cast<int32_t>(code.size()));
    if (!code.empty())
    {
        w.WriteBytes(code.data(), static_cast<int32_t>(code.size()));
    }
}

} // namespace

std::vector<uint8_t> WriteShaderFile(const std::vector<ShaderProgramDesc>& programs,
                                     int32_t programCount)
{
    MemoryStream stream;
    BinaryWriter w(stream);
    // A negative argument asks for the real count. Zero is written as zero, with the programs
    // still following.
    w.WriteInt32(programCount < 0 ? static_cast<int32_t>(programs.size()) : programCount);
    for (const ShaderProgramDesc& p : programs)
    {
        w.WriteByte(p.kind);
        // The count is one byte, so the list must stay within 255 entries to match it; the same
        // holds for the inputs, buffers, variables and textures below.
        w.WriteByte(static_cast<uint8_t>(p.extraBytes.size()));
        for (uint8_t b : p.extraBytes)
        {
            w.WriteByte(b);
        }
        w.WriteByte(p.stateVersion);
        // State versions above 1 write no state fields, and the vertex code follows at once.
        if (p.stateVersion <= 1)
        {
            w.WriteByte(p.blendEnable);
            w.WriteInt32(p.srcBlend);
            w.WriteInt32(p.destBlend);
            w.WriteByte(p.depthTest);
            w.WriteByte(p.depthWrite);
            w.WriteInt32(p.cullMode);
        }
        if (p.overrideVertexLength)
        {
            w.WriteInt32(p.vertexLength);
            if (p.vertexLength > 0)
            {
                // The smaller size keeps the read inside the vector: a stated 100 with 40 bytes of
                // code writes 40, a stated 10 writes the first 10.
                w.WriteBytes(p.vertexCode.data(),
                             std::min(p.vertexLength, static_cast<int32_t>(p.vertexCode.size())));
            }
        }
        else
        {
            WriteCode(w, p.vertexCode);
        }
        WriteCode(w, p.pixelCode);
        WriteCode(w, p.computeCode);
        w.WriteByte(static_cast<uint8_t>(p.inputs.size()));
        for (const ShaderInputDesc& e : p.inputs)
        {
            w.WriteString(e.semantic);
            w.WriteInt32(e.semanticIndex);
            w.WriteUInt32(e.format);
        }
        w.WriteByte(static_cast<uint8_t>(p.buffers.size()));
        for (const ShaderBufferDesc& b : p.buffers)
        {
            w.WriteInt32(b.registerIndex);
            w.WriteInt32(b.size);
            w.WriteByte(b.stage);
            w.WriteByte(static_cast<uint8_t>(b.variables.size()));
            for (const ShaderVariableLayout& v : b.variables)
            {
                w.WriteUInt32(HashName(v.name.c_str()));
                w.WriteInt32(v.offset);
                w.WriteInt32(v.size);
            }
        }
        w.WriteByte(static_cast<uint8_t>(p.textures.size()));
        for (const ShaderTextureDesc& t : p.textures)
        {
            w.WriteUInt32(HashName(t.name.c_str()));
            w.WriteInt32(t.registerIndex);
            w.WriteByte(t.stage);
            w.WriteByte(t.tag);
        }
    }
    // Copied out because the stream ends with this function.
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

} // namespace formats
