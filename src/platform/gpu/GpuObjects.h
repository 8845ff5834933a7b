#pragma once
// The objects a graphics device creates: resources (2D and volume textures,
// buffers), views onto them, fixed-function state objects, shaders and input
// layouts.
//
// Objects are shared: a view keeps its resource alive, and the context keeps
// whatever is bound to it, so a holder may drop its reference at any time.
// Every object keeps the description it was created with; a backend derives
// its own classes from these to hold what the hardware needs.
#include <memory>
#include <string>
#include <vector>

#include "platform/gpu/GpuTypes.h"

namespace gpu
{

template <class T> using Ref = std::shared_ptr<T>;

enum class ObjectKind : uint32_t
{
    Texture,
    VolumeTexture,
    Buffer,
    TargetView,
    DepthView,
    SampledView,
    RasterState,
    BlendState,
    DepthState,
    Sampler,
    VertexShader,
    PixelShader,
    ComputeShader,
    VertexLayout,
};

class Object : public std::enable_shared_from_this<Object>
{
public:
    explicit Object(ObjectKind kind) : m_kind(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    ObjectKind GetKind() const { return m_kind; }

private:
    ObjectKind m_kind;
};

// Something with memory that views look at and that can be mapped.
class Resource : public Object
{
public:
    using Object::Object;
};

class Texture : public Resource
{
public:
    explicit Texture(const TextureDesc& desc) : Resource(ObjectKind::Texture), m_desc(desc) {}
    const TextureDesc& GetDesc() const { return m_desc; }

private:
    TextureDesc m_desc;
};

class VolumeTexture : public Resource
{
public:
    explicit VolumeTexture(const VolumeTextureDesc& desc)
        : Resource(ObjectKind::VolumeTexture), m_desc(desc)
    {
    }
    const VolumeTextureDesc& GetDesc() const { return m_desc; }

private:
    VolumeTextureDesc m_desc;
};

class Buffer : public Resource
{
public:
    explicit Buffer(const BufferDesc& desc) : Resource(ObjectKind::Buffer), m_desc(desc) {}
    const BufferDesc& GetDesc() const { return m_desc; }

private:
    BufferDesc m_desc;
};

// A view holds a reference to the resource it looks at.
template <class Desc, ObjectKind kKind> class View : public Object
{
public:
    View(Ref<Resource> resource, const Desc& desc)
        : Object(kKind), m_resource(std::move(resource)), m_desc(desc)
    {
    }
    Resource* GetResource() const { return m_resource.get(); }
    const Desc& GetDesc() const { return m_desc; }

private:
    Ref<Resource> m_resource;
    Desc m_desc;
};

using TargetView = View<TargetViewDesc, ObjectKind::TargetView>;
using DepthView = View<DepthViewDesc, ObjectKind::DepthView>;
using SampledView = View<SampledViewDesc, ObjectKind::SampledView>;

template <class Desc, ObjectKind kKind> class StateObject : public Object
{
public:
    explicit StateObject(const Desc& desc) : Object(kKind), m_desc(desc) {}
    const Desc& GetDesc() const { return m_desc; }

private:
    Desc m_desc;
};

using RasterState = StateObject<RasterDesc, ObjectKind::RasterState>;
using BlendState = StateObject<BlendDesc, ObjectKind::BlendState>;
using DepthState = StateObject<DepthStencilDesc, ObjectKind::DepthState>;
using Sampler = StateObject<SamplerDesc, ObjectKind::Sampler>;

// A shader made from opaque byte code: compiled code for one backend, GLSL
// text for another. The layer does not look inside it.
template <ObjectKind kKind> class ShaderObject : public Object
{
public:
    ShaderObject(const void* code, size_t size)
        : Object(kKind),
          m_code(static_cast<const uint8_t*>(code), static_cast<const uint8_t*>(code) + size)
    {
    }
    const std::vector<uint8_t>& GetCode() const { return m_code; }

private:
    std::vector<uint8_t> m_code;
};

using VertexShader = ShaderObject<ObjectKind::VertexShader>;
using PixelShader = ShaderObject<ObjectKind::PixelShader>;
using ComputeShader = ShaderObject<ObjectKind::ComputeShader>;

// A vertex layout; the element semantics are copied, so the caller's strings
// need not outlive the call.
class VertexLayout : public Object
{
public:
    VertexLayout(const VertexElement* elements, uint32_t count);

    uint32_t GetElementCount() const { return static_cast<uint32_t>(m_elements.size()); }
    const VertexElement& GetElement(uint32_t i) const { return m_elements[i]; }

private:
    std::vector<VertexElement> m_elements;
    std::vector<std::string> m_semantics;
};

} // namespace gpu
