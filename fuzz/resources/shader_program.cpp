// Reads arbitrary bytes as the program records of a shader file and builds a
// parameter table from every accepted program: no read or write may leave
// the buffers, whatever the records claim.
#include <cstdint>
#include <cstdlib>

#include "FuzzTarget.h"
#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "resources/ShaderParameterTable.h"
#include "resources/ShaderProgram.h"

namespace fjfuzz_resources_shader_program
{

FJ_FUZZ_TARGET(resources_shader_program)
{
    MemoryStream stream(data, static_cast<int32_t>(size));
    BinaryReader reader(stream);
    const int32_t count = reader.ReadInt32();
    for (int32_t p = 0; p < count && p < 16 && !reader.Failed(); ++p)
    {
        ShaderProgram program;
        if (!program.Read(reader))
        {
            return 0;
        }
        ShaderParameterTable table;
        int32_t deviceIndex = 0;
        for (const ShaderConstantBufferDesc& buffer : program.constantBuffers)
        {
            for (const ShaderVariableDesc& v : buffer.variables)
            {
                table.Add(buffer.stage, buffer.registerIndex, buffer.size, deviceIndex, v.nameHash,
                          v.offset, v.size);
            }
            ++deviceIndex;
        }
        for (const ShaderResourceBinding& b : program.textureBindings)
        {
            table.AddResource(b.nameHash, b.tag, b.stage, b.registerIndex);
        }
        const float values[16] = {};
        for (size_t i = 0; i < table.GetValues().size(); ++i)
        {
            table.SetValue(static_cast<int32_t>(i), values, sizeof(values));
        }
        uint32_t tag = 0;
        ShaderStage stage = kShaderStageVertex;
        table.GetInfo(ShaderParameterTable::kResourceBit, tag, stage);
    }
    return 0;
}

} // namespace fjfuzz_resources_shader_program
