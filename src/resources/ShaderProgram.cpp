/*
 * Parses a shader file front to back into the program's fields: kind, extra bytes, render state,
 * three blocks of byte code, then input elements, constant buffers and texture bindings. The order
 * of the reads is the file format, so none can be moved. Each list is preceded by a one-byte count
 * and therefore holds at most 255 entries.
 */
#include "resources/ShaderProgram.h"

#include "core/BinaryReader.h"
#include "core/Stream.h"

namespace
{

bool ReadByteCode(BinaryReader& reader, std::vector<uint8_t>& code)
{
    const int32_t length = reader.ReadInt32();
    // Checked before the resize, so a damaged length of 2000000000 with 100 bytes left is refused
    // without allocating. Length 0 is accepted and gives empty code.
    if (reader.Failed() || length < 0 || length > reader.BytesLeft())
    {
        return false;
    }
    code.resize(static_cast<size_t>(length));
    if (length > 0)
    {
        reader.ReadBytes(code.data(), length);
    }
    return !reader.Failed();
}

uint32_t ReadUInt8(BinaryReader& reader)
{
    // The mask keeps the result in 0-255 even if the byte arrives as a signed value: 0xC8 gives
    // 200, not a huge number.
    return static_cast<uint32_t>(reader.ReadByte()) & 0xFFu;
}

} // namespace

// Entries are appended to the lists, and a refused file leaves what was read so far in the object.
bool ShaderProgram::Read(BinaryReader& reader)
{
    kind = ReadUInt8(reader);
    const uint32_t extraCount = ReadUInt8(reader);
    for (uint32_t i = 0; i < extraCount && !reader.Failed(); ++i)
    {
        extraBytes.push_back(ReadUInt8(reader));
    }
    // A render-state version above 1 only skips the state's own fields.
    renderState.Read(reader);
    if (reader.Failed() || !ReadByteCode(reader, vertexCode) || !ReadByteCode(reader, pixelCode) ||
        !ReadByteCode(reader, computeCode))
    {
        return false;
    }

    const uint32_t elementCount = ReadUInt8(reader);
    for (uint32_t i = 0; i < elementCount && !reader.Failed(); ++i)
    {
        ShaderInputElement element;
        element.semanticName = reader.ReadString();
        element.semanticIndex = reader.ReadInt32();
        element.format = reader.ReadUInt32();
        inputElements.push_back(std::move(element));
    }

    const uint32_t bufferCount = ReadUInt8(reader);
    for (uint32_t i = 0; i < bufferCount && !reader.Failed(); ++i)
    {
        ShaderConstantBufferDesc buffer;
        buffer.registerIndex = reader.ReadInt32();
        buffer.size = reader.ReadInt32();
        buffer.stage = static_cast<ShaderStage>(ReadUInt8(reader));
        // Only the buffer's size is checked here; ShaderParameterTable::Add drops a variable whose
        // range leaves its buffer.
        if (buffer.size < 0 || buffer.size > kMaxConstantBufferSize)
        {
            return false;
        }
        const uint32_t variableCount = ReadUInt8(reader);
        for (uint32_t v = 0; v < variableCount && !reader.Failed(); ++v)
        {
            ShaderVariableDesc variable;
            variable.nameHash = reader.ReadUInt32();
            variable.offset = reader.ReadInt32();
            variable.size = reader.ReadInt32();
            buffer.variables.push_back(variable);
        }
        constantBuffers.push_back(std::move(buffer));
    }

    const uint32_t bindingCount = ReadUInt8(reader);
    for (uint32_t i = 0; i < bindingCount && !reader.Failed(); ++i)
    {
        ShaderResourceBinding binding;
        binding.nameHash = reader.ReadUInt32();
        binding.registerIndex = reader.ReadInt32();
        binding.stage = static_cast<ShaderStage>(ReadUInt8(reader));
        binding.tag = ReadUInt8(reader);
        textureBindings.push_back(binding);
    }
    // A failed read ends its loop at the next test and is reported here.
    return !reader.Failed();
}
