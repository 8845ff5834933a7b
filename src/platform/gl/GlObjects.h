#pragma once
// The objects of the OpenGL device: each is the layer's object (it keeps its
// description) plus the GL name made for it on the context thread.
//
//  - Textures and volume textures use immutable storage, so a view of a mip
//    range can be a GL texture view. Dynamic ones keep a CPU copy per
//    subresource: a write-discard map hands it out and the unmap uploads it.
//  - Buffers: dynamic ones keep a CPU copy too; the unmap orphans the GL
//    buffer and uploads the copy (the hardware interface's write-discard).
//  - Shaders are separable programs compiled from the GLSL of their
//    container (ShaderContainer.h).
//  - Vertex layouts have no GL object: matched against a vertex shader's
//    inputs, they become the attribute formats the context applies.
//  - Fixed-function state objects and target views have no GL object either;
//    the context applies what they describe.
#include <memory>
#include <string>
#include <vector>

#include "platform/gl/GlFormats.h"
#include "platform/gl/GlShared.h"
#include "platform/gl/ShaderContainer.h"
#include "platform/gpu/GpuObjects.h"

namespace gpu
{

// The storage of a 2D or volume texture.
class GlImage
{
public:
    GlImage(std::shared_ptr<GlShared> shared, GLenum target, const GlTextureFormat& format,
            Format layerFormat, uint32_t width, uint32_t height, uint32_t depth, uint32_t mipLevels,
            uint32_t sampleCount, Usage usage, bool decodeOnCpu);
    ~GlImage();
    GlImage(const GlImage&) = delete;
    GlImage& operator=(const GlImage&) = delete;

    // Copies the initial data, for an image made later on the context thread.
    void KeepInitialData(const SubresourceData* initial);
    // Context thread: makes the GL texture and uploads the initial data
    // (given, or kept).
    void Realize(const SubresourceData* initial);

    // Dynamic images: the CPU copy of a mip level; the unmap uploads it.
    bool Map(uint32_t level, MappedData& mapped);
    void Unmap(uint32_t level);

    GLuint GetName() const { return m_name; }
    GLenum GetTarget() const { return m_target; }
    uint64_t GetSerial() const { return m_serial; }
    Format GetLayerFormat() const { return m_layerFormat; }
    uint32_t GetWidth(uint32_t level = 0) const { return MipSize(m_width, level); }
    uint32_t GetHeight(uint32_t level = 0) const { return MipSize(m_height, level); }
    uint32_t GetDepth(uint32_t level = 0) const { return MipSize(m_depth, level); }
    uint32_t GetMipLevels() const { return m_mipLevels; }
    uint32_t GetSampleCount() const { return m_sampleCount; }
    bool IsDepth() const { return m_format.depth; }

private:
    void Upload(uint32_t level, const SubresourceData& data);
    // The row pitch and bytes of one level as the layer packs it.
    void Layout(uint32_t level, uint32_t& rowPitch, uint32_t& bytes) const;

    std::shared_ptr<GlShared> m_shared;
    GLenum m_target;
    GlTextureFormat m_format;
    Format m_layerFormat;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_depth;
    uint32_t m_mipLevels;
    uint32_t m_sampleCount;
    Usage m_usage;
    bool m_decodeOnCpu;
    uint64_t m_serial;
    GLuint m_name = 0;
    // Initial data kept for a later realization, one packed block per level.
    std::vector<std::vector<uint8_t>> m_kept;
    // Dynamic images: one packed copy per level.
    std::vector<std::vector<uint8_t>> m_shadow;
};

class GlTexture : public Texture, public GlRealizable
{
public:
    GlTexture(std::shared_ptr<GlShared> shared, const TextureDesc& desc,
              const GlTextureFormat& format, bool decodeOnCpu);
    void Realize() override { m_image.Realize(nullptr); }
    GlImage& GetImage() { return m_image; }

private:
    GlImage m_image;
};

class GlVolumeTexture : public VolumeTexture, public GlRealizable
{
public:
    GlVolumeTexture(std::shared_ptr<GlShared> shared, const VolumeTextureDesc& desc,
                    const GlTextureFormat& format);
    void Realize() override { m_image.Realize(nullptr); }
    GlImage& GetImage() { return m_image; }

private:
    GlImage m_image;
};

// The storage of a texture or volume texture of this backend; null for
// anything else.
GlImage* GlImageOf(Resource* resource);

class GlBuffer : public Buffer, public GlRealizable
{
public:
    GlBuffer(std::shared_ptr<GlShared> shared, const BufferDesc& desc);
    ~GlBuffer() override;

    void KeepInitialData(const SubresourceData* initial);
    void Realize() override { RealizeWith(nullptr); }
    void RealizeWith(const SubresourceData* initial);

    bool Map(MappedData& mapped);
    void Unmap();

    GLuint GetName() const { return m_name; }

private:
    std::shared_ptr<GlShared> m_shared;
    GLuint m_name = 0;
    std::vector<uint8_t> m_kept;
    std::vector<uint8_t> m_shadow;
};

class GlSampledView : public SampledView, public GlRealizable
{
public:
    GlSampledView(std::shared_ptr<GlShared> shared, Ref<Resource> resource,
                  const SampledViewDesc& desc);
    ~GlSampledView() override;
    void Realize() override;

    // What a texture unit binds: the view's own GL texture, or the
    // resource's when the view covers it whole.
    GLuint GetName() const;
    GLenum GetTarget() const;

private:
    std::shared_ptr<GlShared> m_shared;
    GlImage* m_image;
    GLuint m_viewName = 0;
    uint64_t m_serial;
};

class GlSampler : public Sampler, public GlRealizable
{
public:
    GlSampler(std::shared_ptr<GlShared> shared, const SamplerDesc& desc);
    ~GlSampler() override;
    void Realize() override;
    GLuint GetName() const { return m_name; }

private:
    std::shared_ptr<GlShared> m_shared;
    GLuint m_name = 0;
};

// Context thread: compiles and links the container's text as a separable
// program of its stage; 0 (and one log line with the driver's message) on
// failure.
GLuint CompileProgram(const ShaderContainer& container);

// A separable program of one stage, with the container it came from.
template <class Base> class GlShader : public Base, public GlRealizable
{
public:
    GlShader(std::shared_ptr<GlShared> shared, const void* code, size_t size,
             ShaderContainer container)
        : Base(code, size), m_shared(std::move(shared)), m_container(std::move(container))
    {
    }
    ~GlShader() override { m_shared->DeleteName(GlNameKind::Program, m_program); }
    void Realize() override { m_program = CompileProgram(m_container); }

    // 0 when the GLSL did not compile (the log says why).
    GLuint GetProgram() const { return m_program; }
    const ShaderContainer& GetContainer() const { return m_container; }

private:
    std::shared_ptr<GlShared> m_shared;
    ShaderContainer m_container;
    GLuint m_program = 0;
};

using GlVertexShader = GlShader<VertexShader>;
using GlPixelShader = GlShader<PixelShader>;
using GlComputeShader = GlShader<ComputeShader>;

// A vertex layout matched against a vertex stage: one attribute per input
// the stage reads.
class GlVertexLayout : public VertexLayout
{
public:
    struct Attribute
    {
        GLuint location = 0;
        GLuint slot = 0;
        GLuint offset = 0;
        GlAttributeFormat format;
    };

    GlVertexLayout(const VertexElement* elements, uint32_t count, std::vector<Attribute> attributes)
        : VertexLayout(elements, count), m_attributes(std::move(attributes))
    {
    }
    const std::vector<Attribute>& GetAttributes() const { return m_attributes; }

private:
    std::vector<Attribute> m_attributes;
};

} // namespace gpu
