#pragma once
// The shader builder: turns one description per shader into a shader file
// for the OpenGL backend. From the description it generates every GLSL
// declaration (uniform blocks, samplers, vertex inputs with their locations,
// varyings, the gl_PerVertex block that separable programs need) and the
// reflection records the engine reads (constant buffers with the std140
// offsets and sizes of their variables, texture bindings, vertex elements),
// so the two cannot disagree. Hand-written GLSL holds only what main() does
// (and, where a shader needs them, helper functions).
//
// Binding rule (the backend's): a block of `stage` at `register` is uniform
// block binding 16 x (stage - 1) + register, and a texture the same unit.
// Matrices are row-major, so the engine's row-vector matrices go in as they
// are and GLSL computes `v * M`.
//
// GLSL names: a vertex input is its semantic and index ("POSITION0",
// "TEXCOORD1", "COLOR2"); the pixel stage writes `outColor`; blocks have no
// instance name, so values are used by their own names.
#include <cstdint>
#include <string>
#include <vector>

#include "formats/ShaderWriter.h"
#include "platform/gpu/GpuTypes.h"

namespace tools
{

enum class ShaderValueType
{
    Float,
    Int,
    Vec2,
    Vec3,
    Vec4,
    Mat4,
};

struct ShaderValue
{
    std::string name;
    ShaderValueType type = ShaderValueType::Float;
    uint32_t arrayCount = 0; // 0: not an array
};

// One constant buffer of one stage.
struct ShaderBlock
{
    gpu::Stage stage = gpu::Stage::Vertex;
    uint32_t registerIndex = 0;
    std::vector<ShaderValue> values;
};

struct ShaderTexture
{
    std::string name;
    gpu::Stage stage = gpu::Stage::Pixel;
    uint32_t registerIndex = 0;
    uint32_t samplerSlot = 0; // the engine binds clamp to 0 and 2, wrap to 1
    bool volume = false;      // a 3D texture (sampler3D)
    uint8_t tag = 0;
};

// One element of the vertex the shader is drawn with, in the vertex's own
// order. Elements the vertex stage does not read are still listed, so that
// the layout's offsets come out right; `read` false keeps them out of the
// GLSL.
struct ShaderInput
{
    std::string semantic;
    uint32_t semanticIndex = 0;
    gpu::Format format = gpu::Format::Rgb32Float;
    bool read = true;

    std::string GlslName() const { return semantic + std::to_string(semanticIndex); }
};

// A value the vertex stage hands the pixel stage.
struct ShaderVarying
{
    std::string type; // a GLSL type
    std::string name;
};

// The render-state record of the program (see RenderStateDesc): 0 keeps,
// 1 on, 2 off; factors -1 keep; cull 0 keep, 1 none, 2 front, 3 back.
struct ShaderState
{
    uint8_t blendEnable = 0;
    int32_t srcBlend = -1;
    int32_t destBlend = -1;
    uint8_t depthTest = 0;
    uint8_t depthWrite = 0;
    int32_t cullMode = 0;
};

struct ShaderDescription
{
    std::string name; // the file is name + ".shader"
    ShaderState state;
    std::vector<ShaderInput> inputs;
    std::vector<ShaderVarying> varyings;
    std::vector<ShaderBlock> blocks;
    std::vector<ShaderTexture> textures;
    // Statements of main() of each stage; an empty body means no such stage.
    std::string vertexBody;
    std::string pixelBody;
    std::string computeBody;
    // GLSL placed before main(): helper functions.
    std::string vertexFunctions;
    std::string pixelFunctions;
    std::string computeFunctions;
};

// Where a value lies in its block (std140), as the reflection table records
// it: the byte offset, and the bytes the value covers (arrays: element
// stride x count).
struct ShaderValueLayout
{
    uint32_t offset = 0;
    uint32_t size = 0;
};

struct ShaderBlockLayout
{
    std::vector<ShaderValueLayout> values;
    uint32_t size = 0; // rounded up to 16 bytes
};

ShaderBlockLayout LayoutStd140(const std::vector<ShaderValue>& values);

// Why a description cannot be built, or empty: names that are not GLSL
// identifiers or are declared twice in a stage, registers or sampler slots of
// 16 and up or used twice, inputs of a format no attribute takes, a missing
// vertex or pixel body (a program draws with both or is compute only).
std::string CheckDescription(const ShaderDescription& description);

// The GLSL text of one stage, declarations generated.
std::string GenerateStageText(const ShaderDescription& description, gpu::Stage stage);
// The shader container of a stage; empty when the stage has no body.
std::vector<uint8_t> BuildStageCode(const ShaderDescription& description, gpu::Stage stage);
// The program record (kind 1) of the description.
formats::ShaderProgramDesc BuildProgram(const ShaderDescription& description);
// The whole shader file: one program.
std::vector<uint8_t> BuildShaderFile(const ShaderDescription& description);

} // namespace tools
