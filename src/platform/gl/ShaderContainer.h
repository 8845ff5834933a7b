#pragma once
// What this backend's shader "byte code" is: a small container around GLSL
// 4.50 text, in the byte-code blobs of the unchanged program record of shader
// files. Besides the text it carries what GLSL cannot say but the hardware
// interface's byte code does: which vertex input each location is (so a
// vertex layout can be matched by semantic) and which sampler slot each
// texture register samples with.
//
// Layout (little-endian):
//   "FJGL", version u8 (1), stage u8 (1 vertex, 2 pixel, 3 compute)
//   input count u8, each {location u8, semantic index u8, semantic string}
//     (vertex stage only; strings carry a 7-bit encoded length)
//   texture count u8, each {register u8, sampler slot u8, dimension u8}
//   text length u32, the GLSL text
//
// Binding rule, shared with the shader builder: a constant buffer's uniform
// block binding and a texture's unit are both 16 x (stage - 1) + register.
//
// Shader files are outside input: Read refuses anything malformed (see
// there) and never reads past the data.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace gpu
{

struct ShaderContainer
{
    static constexpr uint8_t kVersion = 1;
    // Registers and sampler slots per stage; bindings of one stage never
    // reach the next stage's range.
    static constexpr uint32_t kSlotsPerStage = 16;
    static constexpr uint32_t kMaxInputLocation = 15;
    static constexpr uint32_t kMaxTextLength = 1u << 20;

    enum Dimension : uint8_t
    {
        kDimension2D = 2,
        kDimension3D = 3,
    };

    struct VertexInput
    {
        uint8_t location = 0;
        uint8_t semanticIndex = 0;
        std::string semantic;
    };

    struct TextureSlot
    {
        uint8_t registerIndex = 0;
        uint8_t samplerSlot = 0;
        uint8_t dimension = kDimension2D;
    };

    Stage stage = Stage::Vertex;
    std::vector<VertexInput> inputs;
    std::vector<TextureSlot> textures;
    std::string text;

    // Refuses (false, the container left in any state): a wrong magic or
    // version, a stage outside 1..3, inputs outside the vertex stage, a
    // location above kMaxInputLocation or used twice, an empty semantic or a
    // (semantic, index) pair given twice, a register or sampler slot of
    // kSlotsPerStage or more, a register given twice, an unknown dimension,
    // text longer than kMaxTextLength or holding a NUL byte, and data that
    // ends early or has bytes after the text.
    bool Read(const void* data, size_t size);
    std::vector<uint8_t> Write() const;

    // The uniform block binding and texture unit of a register of a stage.
    static uint32_t BindingOf(Stage stage, uint32_t registerIndex)
    {
        return kSlotsPerStage * (static_cast<uint32_t>(stage) - 1) + registerIndex;
    }
};

} // namespace gpu
