#pragma once
// One compiled program of a shader file, as the file describes it: its kind,
// its render state, the byte code of up to three stages, the vertex inputs
// the vertex stage expects, the constant buffers with the variables they
// hold, and the texture bindings. The shader resource reads every program of
// its file, builds device objects from the first program of kind 1 and drops
// the records again.
//
// Program record (little-endian):
//   kind u8; extra byte count u8 and the bytes; render state (RenderStateDesc);
//   for the vertex, pixel and compute stage: byte-code length i32, the bytes;
//   input element count u8, each {semantic string, semantic index i32,
//   format u32}; constant buffer count u8, each {register i32, size i32,
//   stage u8, variable count u8, each {name hash u32, offset i32, size i32}};
//   texture binding count u8, each {name hash u32, register i32, stage u8,
//   tag u8}.
//
// The file is outside input: Read refuses a record cut short, a negative
// byte-code length or one longer than the bytes left, and a constant buffer
// whose size is negative or larger than a device constant buffer can be.
#include <cstdint>
#include <string>
#include <vector>

#include "render/RenderStateDesc.h"

class BinaryReader;

// The stage a constant buffer or texture binding belongs to, as files number
// them. Any other value binds nothing.
enum ShaderStage : uint32_t
{
    kShaderStageVertex = 1,
    kShaderStagePixel = 2,
    kShaderStageCompute = 3,
};

struct ShaderInputElement
{
    std::string semanticName;
    int32_t semanticIndex = 0;
    uint32_t format = 0; // device format code, passed through unchanged
};

struct ShaderVariableDesc
{
    uint32_t nameHash = 0; // HashName of the declared name
    int32_t offset = 0;    // bytes from the start of the buffer
    int32_t size = 0;
};

struct ShaderConstantBufferDesc
{
    int32_t registerIndex = 0;
    int32_t size = 0;
    ShaderStage stage = kShaderStageVertex;
    std::vector<ShaderVariableDesc> variables;
};

struct ShaderResourceBinding
{
    uint32_t nameHash = 0;
    uint32_t tag = 0; // carried by files, never interpreted
    ShaderStage stage = kShaderStageVertex;
    int32_t registerIndex = 0;
};

class ShaderProgram
{
public:
    // Device constant buffers hold at most 4096 sixteen-byte registers.
    static constexpr int32_t kMaxConstantBufferSize = 65536;

    ShaderProgram() = default;

    // Reads one program record, appending to the lists in file order. False
    // when the record is refused (see above); the program is then not to be
    // used.
    bool Read(BinaryReader& reader);

    uint32_t kind = 0; // the device path uses the first program of kind 1
    std::vector<uint32_t> extraBytes;
    RenderStateDesc renderState;
    std::vector<uint8_t> vertexCode;
    std::vector<uint8_t> pixelCode;
    std::vector<uint8_t> computeCode;
    std::vector<ShaderInputElement> inputElements;
    std::vector<ShaderConstantBufferDesc> constantBuffers;
    std::vector<ShaderResourceBinding> textureBindings;
};
