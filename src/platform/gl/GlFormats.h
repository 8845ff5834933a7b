#pragma once
// How the layer's numeric codes (pixel and vertex formats, blend terms,
// comparisons, stencil operations, address modes, topologies) map to OpenGL.
// The codes are the ones the game's files carry; most map one to one.
#include "platform/gl/GlApi.h"
#include "platform/gpu/GpuTypes.h"

namespace gpu
{

struct GlTextureFormat
{
    GLenum internalFormat = 0;
    // Client-side format and type of uploads and read-backs (0 for
    // block-compressed formats, which upload whole blocks).
    GLenum uploadFormat = 0;
    GLenum uploadType = 0;
    bool compressed = false;
    bool depth = false;
};

// Null for a format this backend makes no textures of.
const GlTextureFormat* FindGlTextureFormat(Format format);

struct GlAttributeFormat
{
    GLint size = 0; // components, or GL_BGRA
    GLenum type = 0;
    bool normalized = false;
    bool integer = false; // read as integers (glVertexAttribIFormat)
};

// Null for a format that cannot feed a vertex attribute.
const GlAttributeFormat* FindGlAttributeFormat(Format format);

GLenum ToGlBlend(Blend blend);
GLenum ToGlBlendOp(BlendOp op);
// Comparison codes 1..8 are NEVER..ALWAYS in order; anything else ALWAYS.
GLenum ToGlComparison(Comparison comparison);
GLenum ToGlStencilOp(StencilOp op);
GLenum ToGlAddressMode(AddressMode mode);
// 0 for a topology the backend does not draw.
GLenum ToGlTopology(Topology topology);

} // namespace gpu
