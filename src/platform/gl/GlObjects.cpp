/*
 * Implements the GL side of textures, buffers, sampled views and samplers, and compiles shader
 * programs. Objects are made in two steps: the constructor records settings without a GL call of
 * its own, and Realize or RealizeWith later creates the GL name on the context thread. Initial
 * data comes straight from the caller or from the copy made by KeepInitialData, which is freed
 * after use. GlTexture and GlVolumeTexture both leave their work to a GlImage. Dynamic images and
 * buffers own a block of system memory that Map hands out and Unmap uploads.
 */
#include "platform/gl/GlObjects.h"

#include <algorithm>
#include <cstring>

#include "core/Log.h"
#include "platform/gl/BlockDecoder.h"

namespace gpu
{

// CPU decoding takes effect only for compressed formats. The serial is drawn through m_shared
// because the parameter has been moved from by then, so m_shared must stay declared before
// m_serial.
GlImage::GlImage(std::shared_ptr<GlShared> shared, GLenum target, const GlTextureFormat& format,
                 Format layerFormat, uint32_t width, uint32_t height, uint32_t depth,
                 uint32_t mipLevels, uint32_t sampleCount, Usage usage, bool decodeOnCpu)
    : m_shared(std::move(shared)), m_target(target), m_format(format), m_layerFormat(layerFormat),
      m_width(width), m_height(height), m_depth(depth), m_mipLevels(mipLevels),
      m_sampleCount(sampleCount), m_usage(usage), m_decodeOnCpu(decodeOnCpu && format.compressed),
      m_serial(m_shared->NextSerial())
{
    // Only Dynamic images get a system memory copy, one tightly packed block per level. For the
    // others m_shadow stays empty, which makes Map fail and Unmap do nothing.
    if (m_usage == Usage::Dynamic)
    {
        m_shadow.resize(m_mipLevels);
        for (uint32_t level = 0; level < m_mipLevels; ++level)
        {
            uint32_t rowPitch = 0;
            uint32_t bytes = 0;
            Layout(level, rowPitch, bytes);
            m_shadow[level].assign(bytes, 0);
        }
    }
}

GlImage::~GlImage()
{
    // The last reference may go away on any thread, so the name is handed to the shared state and
    // no GL call is made here.
    m_shared->DeleteName(GlNameKind::Texture, m_name, m_serial);
}

// The size covers every depth slice of the level: a row pitch of 32 with 8 rows and 4 slices gives
// 1024 bytes.
void GlImage::Layout(uint32_t level, uint32_t& rowPitch, uint32_t& bytes) const
{
    uint32_t rows = 0;
    LevelLayout(m_layerFormat, GetWidth(level), GetHeight(level), rowPitch, rows);
    bytes = rowPitch * rows * GetDepth(level);
}

// Packs the caller's levels tightly, so the caller's memory and pitches are no longer needed when
// Realize runs. The array must have an entry for each level, which GlDevice has checked. Without
// data m_kept stays empty and Realize uploads nothing.
void GlImage::KeepInitialData(const SubresourceData* initial)
{
    if (!initial)
    {
        return;
    }
    m_kept.resize(m_mipLevels);
    for (uint32_t level = 0; level < m_mipLevels; ++level)
    {
        uint32_t rowPitch = 0;
        uint32_t rows = 0;
        LevelLayout(m_layerFormat, GetWidth(level), GetHeight(level), rowPitch, rows);
        // Widened before multiplying: a volume 2048 on each side with 16-byte texels takes 2^37
        // bytes, more than 32 bits hold.
        m_kept[level].resize(static_cast<size_t>(rowPitch) * rows * GetDepth(level));
        CopyRows(m_kept[level].data(), initial[level], rowPitch, rows, GetDepth(level),
                 rowPitch * rows);
    }
}

void GlImage::Realize(const SubresourceData* initial)
{
    // With CPU decoding the GPU receives plain texels, so the storage is RGBA8 and not the block
    // format.
    const GLenum internalFormat =
        m_decodeOnCpu ? static_cast<GLenum>(GL_RGBA8) : m_format.internalFormat;
    glCreateTextures(m_target, 1, &m_name);
    // These calls make immutable storage, with size, format and level count fixed for good.
    // glTextureView, used by GlSampledView::Realize, works only on such textures.
    switch (m_target)
    {
    case GL_TEXTURE_2D_MULTISAMPLE:
        glTextureStorage2DMultisample(m_name, static_cast<GLsizei>(m_sampleCount), internalFormat,
                                      static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height),
                                      GL_TRUE);
        break;
    case GL_TEXTURE_3D:
        glTextureStorage3D(m_name, static_cast<GLsizei>(m_mipLevels), internalFormat,
                           static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height),
                           static_cast<GLsizei>(m_depth));
        break;
    default:
        glTextureStorage2D(m_name, static_cast<GLsizei>(m_mipLevels), internalFormat,
                           static_cast<GLsizei>(m_width), static_cast<GLsizei>(m_height));
        break;
    }
    // Multisample textures have no sampler state, and setting these parameters on one is a GL
    // error.
    if (m_target != GL_TEXTURE_2D_MULTISAMPLE)
    {
        // What a draw samples with when no sampler is bound to the unit: the
        // hardware interface's default sampler (linear, clamped).
        const bool integer =
            m_format.uploadFormat == GL_RGBA_INTEGER || m_format.uploadFormat == GL_RED_INTEGER;
        // Integer textures cannot be filtered: with a linear filter OpenGL treats them as
        // incomplete.
        const GLint filter = integer || m_format.depth ? GL_NEAREST : GL_LINEAR;
        // A mipmap filter is chosen only where there are levels to blend: a linear image with 1
        // level gets GL_LINEAR, one with 5 gets GL_LINEAR_MIPMAP_LINEAR. Images with the nearest
        // filter read level 0 unless a sampler says otherwise.
        const GLint minFilter =
            m_mipLevels > 1 && filter == GL_LINEAR ? GL_LINEAR_MIPMAP_LINEAR : filter;
        glTextureParameteri(m_name, GL_TEXTURE_MIN_FILTER, minFilter);
        glTextureParameteri(m_name, GL_TEXTURE_MAG_FILTER, filter);
        glTextureParameteri(m_name, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTextureParameteri(m_name, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTextureParameteri(m_name, GL_TEXTURE_WRAP_R, GL_CLAMP_TO_EDGE);
    }
    for (uint32_t level = 0; level < m_mipLevels; ++level)
    {
        // The caller's data comes before the kept copy. Kept levels are already packed, so their
        // pitches are passed as 0, which Upload reads as tight.
        if (initial)
        {
            Upload(level, initial[level]);
        }
        else if (level < m_kept.size())
        {
            Upload(level, SubresourceData{m_kept[level].data(), 0, 0});
        }
    }
    // clear alone would keep the memory allocated; shrink_to_fit asks for its release.
    m_kept.clear();
    m_kept.shrink_to_fit();
}

void GlImage::Upload(uint32_t level, const SubresourceData& data)
{
    if (!m_name || !data.data || m_format.depth)
    {
        return;
    }
    uint32_t rowPitch = 0;
    uint32_t rows = 0;
    const uint32_t width = GetWidth(level);
    const uint32_t height = GetHeight(level);
    const uint32_t depth = GetDepth(level);
    LevelLayout(m_layerFormat, width, height, rowPitch, rows);

    // Uploads take tightly packed rows; other pitches are packed first.
    const auto* bytes = static_cast<const uint8_t*>(data.data);
    std::vector<uint8_t> packed;
    // A pitch of 0 means tightly packed, and the slice pitch matters only with more than one
    // slice. If a level's packed rows are 400 bytes and the caller's pitch is 512, the rows are
    // copied together first, because no row length is passed to GL.
    const bool tight = (data.rowPitch == 0 || data.rowPitch == rowPitch) &&
                       (data.slicePitch == 0 || data.slicePitch == rowPitch * rows || depth == 1);
    if (!tight)
    {
        packed.resize(static_cast<size_t>(rowPitch) * rows * depth);
        CopyRows(packed.data(), data, rowPitch, rows, depth, rowPitch * rows);
        bytes = packed.data();
    }
    const size_t size = static_cast<size_t>(rowPitch) * rows * depth;

    // Compressed images have a depth of 1, as NewVolumeTexture refuses block formats, so the 2D
    // calls are enough.
    if (m_format.compressed)
    {
        if (m_decodeOnCpu)
        {
            // Four bytes per texel, matching the RGBA8 storage that Realize made for this case. If
            // decoding fails, nothing is uploaded and the level keeps its contents.
            std::vector<uint8_t> texels(static_cast<size_t>(width) * height * 4);
            if (DecodeBlockLevel(m_layerFormat, width, height, bytes, size, rowPitch,
                                 texels.data()))
            {
                glTextureSubImage2D(m_name, static_cast<GLint>(level), 0, 0,
                                    static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                                    GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
            }
            return;
        }
        glCompressedTextureSubImage2D(m_name, static_cast<GLint>(level), 0, 0,
                                      static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                                      m_format.internalFormat, static_cast<GLsizei>(size), bytes);
        return;
    }
    if (m_target == GL_TEXTURE_3D)
    {
        glTextureSubImage3D(m_name, static_cast<GLint>(level), 0, 0, 0, static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), static_cast<GLsizei>(depth),
                            m_format.uploadFormat, m_format.uploadType, bytes);
    }
    else
    {
        glTextureSubImage2D(m_name, static_cast<GLint>(level), 0, 0, static_cast<GLsizei>(width),
                            static_cast<GLsizei>(height), m_format.uploadFormat,
                            m_format.uploadType, bytes);
    }
}

// Hands out the system memory copy, not GL memory, so it makes no GL call. What the caller writes
// reaches the texture only at Unmap, and earlier writes are still there at the next Map.
bool GlImage::Map(uint32_t level, MappedData& mapped)
{
    if (m_usage != Usage::Dynamic || level >= m_shadow.size())
    {
        return false;
    }
    uint32_t rowPitch = 0;
    uint32_t rows = 0;
    LevelLayout(m_layerFormat, GetWidth(level), GetHeight(level), rowPitch, rows);
    mapped.data = m_shadow[level].data();
    mapped.rowPitch = rowPitch;
    mapped.depthPitch = rowPitch * rows;
    return true;
}

// Uploads the whole level, however little of it was written.
void GlImage::Unmap(uint32_t level)
{
    if (level < m_shadow.size())
    {
        Upload(level, SubresourceData{m_shadow[level].data(), 0, 0});
    }
}

// The sample count picks the GL target, which stays fixed for the life of the texture and decides
// which storage call Realize uses.
GlTexture::GlTexture(std::shared_ptr<GlShared> shared, const TextureDesc& desc,
                     const GlTextureFormat& format, bool decodeOnCpu)
    : Texture(desc), m_image(std::move(shared),
                             desc.sampleCount > 1 ? static_cast<GLenum>(GL_TEXTURE_2D_MULTISAMPLE)
                                                  : static_cast<GLenum>(GL_TEXTURE_2D),
                             format, desc.format, desc.width, desc.height, 1, desc.mipLevels,
                             desc.sampleCount, desc.usage, decodeOnCpu)
{
}

// One sample and no CPU decoding are fixed here, since volumes are neither multisampled nor
// compressed.
GlVolumeTexture::GlVolumeTexture(std::shared_ptr<GlShared> shared, const VolumeTextureDesc& desc,
                                 const GlTextureFormat& format)
    : VolumeTexture(desc),
      m_image(std::move(shared), GL_TEXTURE_3D, format, desc.format, desc.width, desc.height,
              desc.depth, desc.mipLevels, 1, desc.usage, false)
{
}

// A null resource gives null as well, because dynamic_cast passes null through. The pointer leads
// into the texture object and is valid only as long as that lives.
GlImage* GlImageOf(Resource* resource)
{
    if (auto* texture = dynamic_cast<GlTexture*>(resource))
    {
        return &texture->GetImage();
    }
    if (auto* volume = dynamic_cast<GlVolumeTexture*>(resource))
    {
        return &volume->GetImage();
    }
    return nullptr;
}

GlBuffer::GlBuffer(std::shared_ptr<GlShared> shared, const BufferDesc& desc)
    : Buffer(desc), m_shared(std::move(shared))
{
    if (desc.usage == Usage::Dynamic || desc.usage == Usage::Staging)
    {
        m_shadow.assign(desc.byteWidth, 0);
    }
}

GlBuffer::~GlBuffer()
{
    m_shared->DeleteName(GlNameKind::Buffer, m_name);
}

// Copies byteWidth bytes, so the caller must supply at least that many. The pitches are ignored,
// as a buffer is a single row.
void GlBuffer::KeepInitialData(const SubresourceData* initial)
{
    if (initial && initial->data)
    {
        const auto* bytes = static_cast<const uint8_t*>(initial->data);
        m_kept.assign(bytes, bytes + GetDesc().byteWidth);
    }
}

void GlBuffer::RealizeWith(const SubresourceData* initial)
{
    const BufferDesc& desc = GetDesc();
    // A given description is used even if its data is null; the kept copy is used only without
    // one. With null data GL allocates the buffer and leaves its contents undefined.
    const void* data = initial ? initial->data : (m_kept.empty() ? nullptr : m_kept.data());
    glCreateBuffers(1, &m_name);
    // glNamedBufferData makes storage that can be replaced, which Unmap relies on. The other
    // usages get immutable storage with no flags, which the CPU can neither map nor update
    // afterwards, so their data has to be supplied here.
    if (desc.usage == Usage::Dynamic || desc.usage == Usage::Staging)
    {
        glNamedBufferData(m_name, desc.byteWidth, data, GL_STREAM_DRAW);
    }
    else
    {
        glNamedBufferStorage(m_name, desc.byteWidth, data, 0);
    }
    m_kept.clear();
    m_kept.shrink_to_fit();
}

bool GlBuffer::Map(MappedData& mapped)
{
    if (GetDesc().usage != Usage::Dynamic || m_shadow.empty())
    {
        return false;
    }
    // Both pitches are the full size, because the buffer counts as one row and one slice.
    mapped.data = m_shadow.data();
    mapped.rowPitch = GetDesc().byteWidth;
    mapped.depthPitch = GetDesc().byteWidth;
    return true;
}

void GlBuffer::Unmap()
{
    if (m_name && !m_shadow.empty())
    {
        // New storage for the new contents: draws still reading the old
        // contents keep them, as a discard map promises.
        glNamedBufferData(m_name, static_cast<GLsizeiptr>(m_shadow.size()), m_shadow.data(),
                          GL_STREAM_DRAW);
    }
}

// The image is looked up through GetResource() because the parameter has been moved into the base
// class, which is constructed first. m_image is a plain pointer into that resource and does not
// keep it alive itself.
GlSampledView::GlSampledView(std::shared_ptr<GlShared> shared, Ref<Resource> resource,
                             const SampledViewDesc& desc)
    : SampledView(std::move(resource), desc), m_shared(std::move(shared)),
      m_image(GlImageOf(GetResource())), m_serial(m_shared->NextSerial())
{
}

GlSampledView::~GlSampledView()
{
    m_shared->DeleteName(GlNameKind::Texture, m_viewName, m_serial);
}

void GlSampledView::Realize()
{
    const SampledViewDesc& desc = GetDesc();
    if (!m_image || !m_image->GetName())
    {
        return;
    }
    // A view of all levels needs no GL object of its own, since GetName falls back to the image's
    // name. The same goes for multisampled images, which have a single level.
    const bool whole = desc.mostDetailedMip == 0 && desc.mipLevels >= m_image->GetMipLevels();
    if (whole || m_image->GetTarget() == GL_TEXTURE_2D_MULTISAMPLE)
    {
        return;
    }
    // The format is asked of GL, not taken from the description: a block-compressed image decoded
    // on the CPU is really stored as RGBA8, and the view must match the storage.
    GLint internalFormat = 0;
    glGetTextureLevelParameteriv(m_image->GetName(), 0, GL_TEXTURE_INTERNAL_FORMAT,
                                 &internalFormat);
    // glTextureView needs a fresh name from glGenTextures; one from glCreateTextures already has a
    // target and would be refused. With mostDetailedMip 2 and mipLevels 3, level 0 of the view is
    // level 2 of the image. The final 0, 1 select the single layer that 2D and 3D views must have.
    glGenTextures(1, &m_viewName);
    glTextureView(m_viewName, m_image->GetTarget(), m_image->GetName(),
                  static_cast<GLenum>(internalFormat), desc.mostDetailedMip, desc.mipLevels, 0, 1);
}

GLuint GlSampledView::GetName() const
{
    // Looked up at each call, so a view made before its image was realized picks up the name
    // later; 0 means there is nothing to bind yet.
    return m_viewName ? m_viewName : (m_image ? m_image->GetName() : 0);
}

GLenum GlSampledView::GetTarget() const
{
    return m_image ? m_image->GetTarget() : static_cast<GLenum>(GL_TEXTURE_2D);
}

GlSampler::GlSampler(std::shared_ptr<GlShared> shared, const SamplerDesc& desc)
    : Sampler(desc), m_shared(std::move(shared))
{
}

GlSampler::~GlSampler()
{
    m_shared->DeleteName(GlNameKind::Sampler, m_name);
}

void GlSampler::Realize()
{
    const SamplerDesc& desc = GetDesc();
    glCreateSamplers(1, &m_name);
    // Any filter other than Linear is treated as nearest. Both minifying filters choose among mip
    // levels, and a texture with one level simply uses that one.
    const bool linear = desc.filter == Filter::Linear;
    glSamplerParameteri(m_name, GL_TEXTURE_MIN_FILTER,
                        linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST);
    glSamplerParameteri(m_name, GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_S,
                        static_cast<GLint>(ToGlAddressMode(desc.addressU)));
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_T,
                        static_cast<GLint>(ToGlAddressMode(desc.addressV)));
    glSamplerParameteri(m_name, GL_TEXTURE_WRAP_R,
                        static_cast<GLint>(ToGlAddressMode(desc.addressW)));
    glSamplerParameterf(m_name, GL_TEXTURE_LOD_BIAS, desc.mipBias);
    glSamplerParameterf(m_name, GL_TEXTURE_MIN_LOD, desc.minLod);
    glSamplerParameterf(m_name, GL_TEXTURE_MAX_LOD, desc.maxLod);
    glSamplerParameterfv(m_name, GL_TEXTURE_BORDER_COLOR, desc.borderColor);
    // The parameter is set only when the driver reports more than 1. A request for 16 on a driver
    // that allows 8 becomes 8.
    if (desc.maxAnisotropy > 1 && m_shared->caps.maxAnisotropy > 1.0f)
    {
        glSamplerParameterf(
            m_name, GL_TEXTURE_MAX_ANISOTROPY,
            std::min(static_cast<float>(desc.maxAnisotropy), m_shared->caps.maxAnisotropy));
    }
}

// Builds a separable program with one stage, which the caller owns, or returns 0 after logging the
// reason.
GLuint CompileProgram(const ShaderContainer& container)
{
    GLenum type = GL_VERTEX_SHADER;
    switch (container.stage)
    {
    case Stage::Vertex:
        type = GL_VERTEX_SHADER;
        break;
    case Stage::Pixel:
        type = GL_FRAGMENT_SHADER;
        break;
    case Stage::Compute:
        type = GL_COMPUTE_SHADER;
        break;
    }
    const char* text = container.text.c_str();
    // Compiles and links in one call and appends compile errors to the program's log, so the link
    // status alone tells whether it worked. A result of 0 leaves linked at 0 and takes the failure
    // path with an empty message.
    const GLuint program = glCreateShaderProgramv(type, 1, &text);
    GLint linked = 0;
    if (program)
    {
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
    }
    if (!linked)
    {
        char message[1024] = {};
        if (program)
        {
            // The log has to be read before the program is deleted, as it goes away with it.
            glGetProgramInfoLog(program, sizeof(message) - 1, nullptr, message);
            glDeleteProgram(program);
        }
        Log(kLogAlways, kLogGraphics, "OpenGL: a shader did not compile: %s", message);
        return 0;
    }
    return program;
}

} // namespace gpu
