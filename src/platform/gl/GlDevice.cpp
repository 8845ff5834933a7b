/*
 * Checks descriptions of GPU resources, views, states and shaders, then builds the matching
 * objects; a refused request gives a null reference. Textures, buffers and shaders take one of two
 * paths: when m_shared->Enter() returns true the GL object is made at once, otherwise the new
 * object keeps what it needs and goes to m_shared->Adopt. Sampled views and samplers go through
 * Adopt on either thread, while target views, depth views, state objects and vertex layouts are
 * returned directly. The format tables decide which formats are usable, and the caps in m_shared
 * decide on sample counts and block compression.
 */
#include "platform/gl/GlDevice.h"

#include <algorithm>
#include <cctype>
#include <map>

#include "core/Log.h"
#include "platform/gl/GlObjects.h"
#include "platform/gl/GlSwapChain.h"

namespace gpu
{

namespace
{

// Bounds that requests are checked against, fixed here and not read from the driver: a texture
// side of 16384 passes, 16385 gives null.
constexpr uint32_t kMaxTextureSize = 16384;
constexpr uint32_t kMaxVolumeSize = 2048;
constexpr uint32_t kMaxVertexSlots = 16;
constexpr uint32_t kMaxInputElements = 32;

// Two formats can stand in for each other in a view when their table entries name the same
// internal format, so an Rgba8Unorm texture can be viewed as Bgra8Unorm (both GL_RGBA8). A format
// without a table entry matches nothing, not even itself.
bool SameStorage(Format a, Format b)
{
    const GlTextureFormat* fa = FindGlTextureFormat(a);
    const GlTextureFormat* fb = FindGlTextureFormat(b);
    return fa && fb && fa->internalFormat == fb->internalFormat;
}

// No array at all passes: the texture then starts without data. A given array must hold at least
// as many entries as there are levels, since they are read one by one, and a single null data
// pointer refuses it.
bool AllLevelsGiven(const SubresourceData* initial, uint32_t levels)
{
    if (!initial)
    {
        return true;
    }
    for (uint32_t i = 0; i < levels; ++i)
    {
        if (!initial[i].data)
        {
            return false;
        }
    }
    return true;
}

// The view description given, or one of the whole texture in its own
// format; false when the dimension does not fit the sample count or the mip
// lies past the texture.
template <class Desc> bool ViewOfTarget(const TextureDesc& texture, const Desc* given, Desc& desc)
{
    // Defaults go in first so that a null description means the texture as it is. A given
    // description replaces them whole; its fields are not merged with them.
    desc.format = texture.format;
    desc.dimension =
        texture.sampleCount > 1 ? ViewDimension::Texture2DMultisample : ViewDimension::Texture2D;
    if (given)
    {
        desc = *given;
    }
    // A 4-sample texture needs the multisample dimension and a 1-sample texture must not have it.
    // mipSlice counts from 0, so with 3 levels the last allowed slice is 2.
    return (desc.dimension == ViewDimension::Texture2DMultisample) == (texture.sampleCount > 1) &&
           desc.dimension != ViewDimension::Texture3D && desc.mipSlice < texture.mipLevels;
}

// Semantic names match without regard to case, so TexCoord equals TEXCOORD. The lengths are
// compared first, which keeps a mere prefix from matching and the loop inside both strings.
bool SameSemantic(const std::string& a, const char* b)
{
    const size_t length = std::char_traits<char>::length(b);
    if (a.size() != length)
    {
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        // toupper is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the casts.
        if (std::toupper(static_cast<unsigned char>(a[i])) !=
            std::toupper(static_cast<unsigned char>(b[i])))
        {
            return false;
        }
    }
    return true;
}

} // namespace

// One sample passes even for a format the caps do not list. Higher counts must be in the format's
// list exactly: with 2, 4 and 8 listed, 3 is refused, not rounded.
bool GlDevice::SupportsSamples(Format format, uint32_t sampleCount) const
{
    if (sampleCount == 1)
    {
        return true;
    }
    auto found = m_shared->caps.sampleCounts.find(format);
    if (found == m_shared->caps.sampleCounts.end())
    {
        return false;
    }
    const std::vector<GLint>& counts = found->second;
    return std::find(counts.begin(), counts.end(), static_cast<GLint>(sampleCount)) != counts.end();
}

// Last step for both kinds of texture, after the description has been checked. On the context
// thread a GL name of 0 turns into null; on the deferred path the result is not known yet, so the
// object is returned regardless.
template <class T>
Ref<T> GlDevice::MakeImage(const std::shared_ptr<T>& texture, const SubresourceData* initial)
{
    // On the context's thread the texture is made now, from the caller's
    // data; elsewhere the data is copied for later.
    if (m_shared->Enter())
    {
        texture->GetImage().Realize(initial);
        return texture->GetImage().GetName() ? texture : nullptr;
    }
    // The copy must be complete before Adopt, because from then on the context thread may realize
    // the object. It also lets the caller free its data on return.
    texture->GetImage().KeepInitialData(initial);
    m_shared->Adopt(texture, texture.get());
    return texture;
}

Ref<Texture> GlDevice::NewTexture(const TextureDesc& descIn, const SubresourceData* initial)
{
    // A copy, because a mip count of 0 is replaced below and the texture has to carry the resolved
    // number.
    TextureDesc desc = descIn;
    const GlTextureFormat* format = FindGlTextureFormat(desc.format);
    // Arrays of textures are not made: nothing in the engine uses them.
    if (!format || desc.width == 0 || desc.height == 0 || desc.width > kMaxTextureSize ||
        desc.height > kMaxTextureSize || desc.arraySize != 1)
    {
        return nullptr;
    }
    const uint32_t fullMips = FullMipCount(desc.width, desc.height);
    // Resolved before AllLevelsGiven runs: that check walks one entry per level, and a count of 0
    // would check nothing.
    if (desc.mipLevels == 0)
    {
        desc.mipLevels = fullMips;
    }
    if (desc.mipLevels > fullMips || desc.sampleCount == 0 || desc.sampleQuality != 0 ||
        !SupportsSamples(desc.format, desc.sampleCount) ||
        !UsageAllowed(desc.usage, desc.cpuAccess, initial) ||
        !AllLevelsGiven(initial, desc.mipLevels))
    {
        return nullptr;
    }
    const bool multisampled = desc.sampleCount > 1;
    // A multisampled image has a single level, and OpenGL has no call that uploads texels into
    // one, so initial data is refused together with mip chains and other usages.
    if (multisampled && (desc.mipLevels != 1 || desc.usage != Usage::Default || initial))
    {
        return nullptr;
    }
    // Format and bind flag must agree both ways: a depth format without kBindDepthStencil is
    // refused, and so is a colour format with it. Depth formats take no initial data, as
    // GlImage::Upload skips them.
    if (format->depth != ((desc.bindFlags & kBindDepthStencil) != 0) || (format->depth && initial))
    {
        return nullptr;
    }
    if (format->compressed && (desc.bindFlags & (kBindRenderTarget | kBindDepthStencil)))
    {
        return nullptr;
    }
    // Blocks are unpacked to RGBA8 in system memory when the driver lacks block compression or the
    // shared switch asks for it. The description keeps the block format, so callers still supply
    // blocks.
    const bool decodeOnCpu =
        format->compressed && (!m_shared->caps.blockCompression || m_shared->decodeBlocksOnCpu);
    return MakeImage(std::make_shared<GlTexture>(m_shared, desc, *format, decodeOnCpu), initial);
}

Ref<VolumeTexture> GlDevice::NewVolumeTexture(const VolumeTextureDesc& descIn,
                                              const SubresourceData* initial)
{
    VolumeTextureDesc desc = descIn;
    const GlTextureFormat* format = FindGlTextureFormat(desc.format);
    // Volumes are only sampled: compressed and depth formats are refused, and so are both target
    // bind flags. GlVolumeTexture relies on this when it turns CPU decoding off.
    if (!format || format->compressed || format->depth || desc.width == 0 || desc.height == 0 ||
        desc.depth == 0 || desc.width > kMaxVolumeSize || desc.height > kMaxVolumeSize ||
        desc.depth > kMaxVolumeSize || (desc.bindFlags & (kBindDepthStencil | kBindRenderTarget)))
    {
        return nullptr;
    }
    const uint32_t fullMips = FullMipCount(desc.width, desc.height, desc.depth);
    if (desc.mipLevels == 0)
    {
        desc.mipLevels = fullMips;
    }
    if (desc.mipLevels > fullMips || !UsageAllowed(desc.usage, desc.cpuAccess, initial) ||
        !AllLevelsGiven(initial, desc.mipLevels))
    {
        return nullptr;
    }
    return MakeImage(std::make_shared<GlVolumeTexture>(m_shared, desc, *format), initial);
}

// The rules are in BufferDescAllowed, which runs before anything is allocated. On the context
// thread RealizeWith reads the caller's data directly; elsewhere the buffer copies it before it is
// adopted.
Ref<Buffer> GlDevice::NewBuffer(const BufferDesc& desc, const SubresourceData* initial)
{
    if (!BufferDescAllowed(desc, initial))
    {
        return nullptr;
    }
    auto buffer = std::make_shared<GlBuffer>(m_shared, desc);
    if (m_shared->Enter())
    {
        buffer->RealizeWith(initial);
        return buffer;
    }
    buffer->KeepInitialData(initial);
    m_shared->Adopt(buffer, buffer.get());
    return buffer;
}

Ref<TargetView> GlDevice::NewTargetView(const Ref<Resource>& resource, const TargetViewDesc* given)
{
    // The cast gives null for a null reference and for a resource of another kind, such as a
    // volume or a buffer, so one test below covers them.
    auto* texture = dynamic_cast<GlTexture*>(resource.get());
    TargetViewDesc desc;
    // The order of the tests matters: the flags can be read only once the texture is known, and
    // ViewOfTarget must fill desc before its format is compared.
    if (!texture || !(texture->GetDesc().bindFlags & kBindRenderTarget) ||
        !ViewOfTarget(texture->GetDesc(), given, desc) ||
        !SameStorage(desc.format, texture->GetDesc().format))
    {
        return nullptr;
    }
    return std::make_shared<TargetView>(resource, desc);
}

// Same path as for a target view, but the view's format must be Depth24Stencil8 itself, the only
// depth entry in the format table.
Ref<DepthView> GlDevice::NewDepthView(const Ref<Resource>& resource, const DepthViewDesc* given)
{
    auto* texture = dynamic_cast<GlTexture*>(resource.get());
    DepthViewDesc desc;
    if (!texture || !(texture->GetDesc().bindFlags & kBindDepthStencil) ||
        !ViewOfTarget(texture->GetDesc(), given, desc) || desc.format != Format::Depth24Stencil8)
    {
        return nullptr;
    }
    return std::make_shared<DepthView>(resource, desc);
}

Ref<SampledView> GlDevice::NewSampledView(const Ref<Resource>& resource,
                                          const SampledViewDesc* descIn)
{
    GlImage* image = GlImageOf(resource.get());
    if (!image)
    {
        return nullptr;
    }
    uint32_t bind = 0;
    SampledViewDesc desc;
    desc.format = image->GetLayerFormat();
    desc.mipLevels = image->GetMipLevels();
    if (auto* texture = dynamic_cast<GlTexture*>(resource.get()))
    {
        bind = texture->GetDesc().bindFlags;
        desc.dimension = image->GetSampleCount() > 1 ? ViewDimension::Texture2DMultisample
                                                     : ViewDimension::Texture2D;
    }
    else
    {
        // The static cast holds because GlImageOf returned an image: what is not a GlTexture here
        // can only be a GlVolumeTexture.
        bind = static_cast<GlVolumeTexture*>(resource.get())->GetDesc().bindFlags;
        desc.dimension = ViewDimension::Texture3D;
    }
    if (descIn)
    {
        desc = *descIn;
    }
    // A volume takes only Texture3D. Any other image must not take it, and must use the
    // multisample dimension exactly when it has more than one sample.
    const bool volume = image->GetTarget() == GL_TEXTURE_3D;
    const bool dimensionFits = volume ? desc.dimension == ViewDimension::Texture3D
                                      : (desc.dimension == ViewDimension::Texture2DMultisample) ==
                                                (image->GetSampleCount() > 1) &&
                                            desc.dimension != ViewDimension::Texture3D;
    // A mipLevels of 0 is refused, not read as all levels; for the whole image the caller passes a
    // null description. Depth images cannot be sampled, even with kBindShaderResource set.
    if (!(bind & kBindShaderResource) || !dimensionFits ||
        desc.mostDetailedMip >= image->GetMipLevels() || desc.mipLevels == 0 ||
        desc.mostDetailedMip + desc.mipLevels > image->GetMipLevels() ||
        !SameStorage(desc.format, image->GetLayerFormat()) || image->IsDepth())
    {
        return nullptr;
    }
    // Not realized here even on the context thread. Until the view has a name of its own,
    // GlSampledView::GetName gives the image's name.
    auto view = std::make_shared<GlSampledView>(m_shared, resource, desc);
    m_shared->Adopt(view, view.get());
    return view;
}

Ref<RasterState> GlDevice::NewRasterState(const RasterDesc& desc)
{
    // An enum can hold any number cast into it, so the codes are checked. The cull test relies on
    // None and Back being the lowest and highest values.
    if (desc.cull < CullMode::None || desc.cull > CullMode::Back ||
        (desc.fill != FillMode::Solid && desc.fill != FillMode::Wireframe))
    {
        return nullptr;
    }
    return std::make_shared<RasterState>(desc);
}

// Nothing is refused here; ToGlBlend and ToGlBlendOp give unknown codes a default.
Ref<BlendState> GlDevice::NewBlendState(const BlendDesc& desc)
{
    return std::make_shared<BlendState>(desc);
}

Ref<DepthState> GlDevice::NewDepthState(const DepthStencilDesc& desc)
{
    return std::make_shared<DepthState>(desc);
}

Ref<Sampler> GlDevice::NewSampler(const SamplerDesc& desc)
{
    // Up to 16 passes whatever the driver offers; GlSampler::Realize lowers the value to the
    // driver's limit.
    if (desc.maxAnisotropy > 16)
    {
        return nullptr;
    }
    auto sampler = std::make_shared<GlSampler>(m_shared, desc);
    m_shared->Adopt(sampler, sampler.get());
    return sampler;
}

// Common path of the three public shader makers, which differ only in type and stage. The
// container names its own stage, so pixel code given to NewVertexShader is logged and refused. On
// the context thread a failed program shows at once as 0 and gives null; elsewhere the shader is
// returned before it is compiled, so a non-null result does not prove that its GLSL is valid.
template <class Base> Ref<Base> GlDevice::NewShader(const void* code, size_t size, Stage stage)
{
    ShaderContainer container;
    if (!container.Read(code, size) || container.stage != stage)
    {
        Log(kLogAlways, kLogGraphics,
            "OpenGL: shader code that is no shader container of its stage");
        return nullptr;
    }
    auto shader = std::make_shared<GlShader<Base>>(m_shared, code, size, std::move(container));
    if (m_shared->Enter())
    {
        shader->Realize();
        return shader->GetProgram() ? shader : nullptr;
    }
    m_shared->Adopt(shader, shader.get());
    return shader;
}

Ref<VertexShader> GlDevice::NewVertexShader(const void* code, size_t size)
{
    return NewShader<VertexShader>(code, size, Stage::Vertex);
}

Ref<PixelShader> GlDevice::NewPixelShader(const void* code, size_t size)
{
    return NewShader<PixelShader>(code, size, Stage::Pixel);
}

Ref<ComputeShader> GlDevice::NewComputeShader(const void* code, size_t size)
{
    return NewShader<ComputeShader>(code, size, Stage::Compute);
}

// Works in two passes: the first finds each element's byte offset in its slot, the second finds
// the element that feeds each input of the shader. Elements the shader does not read are allowed
// and get no attribute.
Ref<VertexLayout> GlDevice::NewVertexLayout(const VertexElement* elements, uint32_t count,
                                            const void* code, size_t size)
{
    ShaderContainer container;
    if (!elements || count == 0 || count > kMaxInputElements || !container.Read(code, size) ||
        container.stage != Stage::Vertex)
    {
        return nullptr;
    }
    // Where each element lies in its slot's vertex.
    std::vector<uint32_t> offsets(count);
    // Byte just past the last element placed in each slot; a slot seen for the first time starts
    // at 0.
    std::map<uint32_t, uint32_t> slotEnds;
    for (uint32_t i = 0; i < count; ++i)
    {
        const VertexElement& element = elements[i];
        if (!element.semantic || !element.semantic[0] || element.slot >= kMaxVertexSlots ||
            !FindGlAttributeFormat(element.format))
        {
            return nullptr;
        }
        // Rgb32Float followed by an appended Rg32Float in one slot gives offsets 0 and 12 and
        // leaves the end at 20. An explicit offset moves the end too, so an appended element
        // follows the one listed before it in its slot.
        uint32_t& end = slotEnds[element.slot];
        offsets[i] = element.appendAligned ? end : element.offset;
        end = offsets[i] + FormatElementSize(element.format);
    }
    std::vector<GlVertexLayout::Attribute> attributes;
    for (const ShaderContainer::VertexInput& input : container.inputs)
    {
        // If two elements share a semantic and index, the first one listed wins.
        uint32_t i = 0;
        while (i < count && !(SameSemantic(input.semantic, elements[i].semantic) &&
                              elements[i].semanticIndex == input.semanticIndex))
        {
            ++i;
        }
        if (i == count)
        {
            Log(kLogAlways, kLogGraphics, "OpenGL: the vertex layout lacks the shader's input %s%u",
                input.semantic.c_str(), static_cast<unsigned>(input.semanticIndex));
            return nullptr;
        }
        GlVertexLayout::Attribute attribute;
        attribute.location = input.location;
        attribute.slot = elements[i].slot;
        attribute.offset = offsets[i];
        // The dereference holds because the first pass refused elements whose format has no
        // attribute entry.
        attribute.format = *FindGlAttributeFormat(elements[i].format);
        attributes.push_back(attribute);
    }
    return std::make_shared<GlVertexLayout>(elements, count, std::move(attributes));
}

// False means that the format itself is unknown or compressed. A known format with an unsupported
// count returns true with levels 0, so a caller has to look at both.
bool GlDevice::QueryMultisampleLevels(Format format, uint32_t sampleCount, uint32_t& levels)
{
    levels = 0;
    const GlTextureFormat* gl = FindGlTextureFormat(format);
    if (!gl || gl->compressed)
    {
        return false;
    }
    levels = sampleCount >= 1 && SupportsSamples(format, sampleCount) ? 1 : 0;
    return true;
}

Ref<Adapter> GlDevice::GetAdapter()
{
    return MakeGlAdapter(m_shared);
}

} // namespace gpu
