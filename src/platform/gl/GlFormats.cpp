/*
 * Translates the layer's format and state codes to OpenGL constants: formats through two tables
 * searched from the top, the other codes through switches and one range computation. It keeps no
 * changing state and calls no GL function, so it needs no current context. A format without an
 * entry gives null, which callers must test; unknown blend, comparison, stencil and address codes
 * fall back to a valid constant.
 */
#include "platform/gl/GlFormats.h"

namespace gpu
{

namespace
{

// Pairs a layer format with its GL description. The rows below are filled by position, so
// reordering the members of GlTextureFormat would change their meaning without a compile error.
struct TextureFormatEntry
{
    Format format;
    GlTextureFormat gl;
};

// RGBA8 and BGRA8 share storage; BGRA data is swizzled by the upload. BC1
// takes the RGBA variant, which keeps its one-bit alpha as the hardware
// interface reads it.
const TextureFormatEntry kTextureFormats[] = {
    {Format::Rgba32Float, {GL_RGBA32F, GL_RGBA, GL_FLOAT, false, false}},
    {Format::Rgb32Float, {GL_RGB32F, GL_RGB, GL_FLOAT, false, false}},
    {Format::Rgba16Float, {GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, false, false}},
    {Format::Rg32Float, {GL_RG32F, GL_RG, GL_FLOAT, false, false}},
    {Format::Rgba8Unorm, {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false, false}},
    {Format::Rgba8Uint, {GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, false, false}},
    {Format::Rg16Float, {GL_RG16F, GL_RG, GL_HALF_FLOAT, false, false}},
    {Format::R32Float, {GL_R32F, GL_RED, GL_FLOAT, false, false}},
    {Format::R32Uint, {GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, false, false}},
    {Format::Depth24Stencil8,
     {GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, false, true}},
    {Format::R16Float, {GL_R16F, GL_RED, GL_HALF_FLOAT, false, false}},
    {Format::R16Uint, {GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, false, false}},
    {Format::Bc1Unorm, {GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 0, 0, true, false}},
    {Format::Bc3Unorm, {GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 0, 0, true, false}},
    {Format::Bgra8Unorm, {GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, false, false}},
};

// Same scheme for vertex data, also filled by position: components, type, normalized, integer.
struct AttributeFormatEntry
{
    Format format;
    GlAttributeFormat gl;
};

// Bgra8Unorm puts GL_BGRA where the others have a component count, so that blue is read first;
// OpenGL accepts that only for normalized data. The Uint rows set the integer flag, as their
// values would otherwise reach the shader converted to floats.
const AttributeFormatEntry kAttributeFormats[] = {
    {Format::Rgba32Float, {4, GL_FLOAT, false, false}},
    {Format::Rgb32Float, {3, GL_FLOAT, false, false}},
    {Format::Rg32Float, {2, GL_FLOAT, false, false}},
    {Format::R32Float, {1, GL_FLOAT, false, false}},
    {Format::Rgba16Float, {4, GL_HALF_FLOAT, false, false}},
    {Format::Rg16Float, {2, GL_HALF_FLOAT, false, false}},
    {Format::R16Float, {1, GL_HALF_FLOAT, false, false}},
    {Format::Rgba8Unorm, {4, GL_UNSIGNED_BYTE, true, false}},
    {Format::Bgra8Unorm, {GL_BGRA, GL_UNSIGNED_BYTE, true, false}},
    {Format::Rgba8Uint, {4, GL_UNSIGNED_BYTE, false, true}},
    {Format::R32Uint, {1, GL_UNSIGNED_INT, false, true}},
    {Format::R16Uint, {1, GL_UNSIGNED_SHORT, false, true}},
};

} // namespace

// The pointer leads into the constant table, so callers neither free it nor need to copy it.
const GlTextureFormat* FindGlTextureFormat(Format format)
{
    for (const TextureFormatEntry& entry : kTextureFormats)
    {
        if (entry.format == format)
        {
            return &entry.gl;
        }
    }
    return nullptr;
}

// Covers fewer formats than the texture table: Depth24Stencil8 and the block formats have no row,
// so NewVertexLayout refuses an element that uses one.
const GlAttributeFormat* FindGlAttributeFormat(Format format)
{
    for (const AttributeFormatEntry& entry : kAttributeFormats)
    {
        if (entry.format == format)
        {
            return &entry.gl;
        }
    }
    return nullptr;
}

GLenum ToGlBlend(Blend blend)
{
    switch (blend)
    {
    case Blend::Zero:
        return GL_ZERO;
    case Blend::One:
        return GL_ONE;
    case Blend::SrcColor:
        return GL_SRC_COLOR;
    case Blend::InvSrcColor:
        return GL_ONE_MINUS_SRC_COLOR;
    case Blend::SrcAlpha:
        return GL_SRC_ALPHA;
    case Blend::InvSrcAlpha:
        return GL_ONE_MINUS_SRC_ALPHA;
    case Blend::DestAlpha:
        return GL_DST_ALPHA;
    case Blend::InvDestAlpha:
        return GL_ONE_MINUS_DST_ALPHA;
    case Blend::DestColor:
        return GL_DST_COLOR;
    case Blend::InvDestColor:
        return GL_ONE_MINUS_DST_COLOR;
    case Blend::SrcAlphaSat:
        return GL_SRC_ALPHA_SATURATE;
    // The Src1 factors take the second colour output of the pixel shader (dual-source blending),
    // not the colour being blended.
    case Blend::Src1Color:
        return GL_SRC1_COLOR;
    case Blend::InvSrc1Color:
        return GL_ONE_MINUS_SRC1_COLOR;
    case Blend::Src1Alpha:
        return GL_SRC1_ALPHA;
    case Blend::InvSrc1Alpha:
        return GL_ONE_MINUS_SRC1_ALPHA;
    }
    // Reached only by a number that is no listed enumerator.
    return GL_ONE;
}

GLenum ToGlBlendOp(BlendOp op)
{
    switch (op)
    {
    case BlendOp::Add:
        return GL_FUNC_ADD;
    // Subtract is source minus destination, RevSubtract destination minus source. Min and Max
    // ignore the blend factors.
    case BlendOp::Subtract:
        return GL_FUNC_SUBTRACT;
    case BlendOp::RevSubtract:
        return GL_FUNC_REVERSE_SUBTRACT;
    case BlendOp::Min:
        return GL_MIN;
    case BlendOp::Max:
        return GL_MAX;
    }
    return GL_FUNC_ADD;
}

GLenum ToGlComparison(Comparison comparison)
{
    // OpenGL numbers its eight comparisons consecutively from GL_NEVER, so code 4 becomes GL_NEVER
    // + 3, which is GL_LEQUAL. The range test guards the subtraction: code 0 would wrap around as
    // an unsigned number.
    const auto code = static_cast<uint32_t>(comparison);
    return code >= 1 && code <= 8 ? GL_NEVER + (code - 1) : GL_ALWAYS;
}

GLenum ToGlStencilOp(StencilOp op)
{
    switch (op)
    {
    case StencilOp::Keep:
        return GL_KEEP;
    case StencilOp::Zero:
        return GL_ZERO;
    case StencilOp::Replace:
        return GL_REPLACE;
    // The clamped operations stop at the ends of the range and the plain ones wrap: in an 8-bit
    // stencil, 255 stays 255 with GL_INCR and becomes 0 with GL_INCR_WRAP.
    case StencilOp::IncrementClamp:
        return GL_INCR;
    case StencilOp::DecrementClamp:
        return GL_DECR;
    case StencilOp::Invert:
        return GL_INVERT;
    case StencilOp::Increment:
        return GL_INCR_WRAP;
    case StencilOp::Decrement:
        return GL_DECR_WRAP;
    }
    return GL_KEEP;
}

GLenum ToGlAddressMode(AddressMode mode)
{
    switch (mode)
    {
    case AddressMode::Wrap:
        return GL_REPEAT;
    case AddressMode::Mirror:
        return GL_MIRRORED_REPEAT;
    case AddressMode::Clamp:
        return GL_CLAMP_TO_EDGE;
    // Reads outside the texture return the border colour, which GlSampler::Realize sets on the
    // sampler.
    case AddressMode::Border:
        return GL_CLAMP_TO_BORDER;
    }
    // An unknown mode behaves like Clamp.
    return GL_CLAMP_TO_EDGE;
}

GLenum ToGlTopology(Topology topology)
{
    switch (topology)
    {
    case Topology::PointList:
        return GL_POINTS;
    case Topology::LineList:
        return GL_LINES;
    case Topology::LineStrip:
        return GL_LINE_STRIP;
    case Topology::TriangleList:
        return GL_TRIANGLES;
    case Topology::TriangleStrip:
        return GL_TRIANGLE_STRIP;
    }
    return 0;
}

} // namespace gpu
