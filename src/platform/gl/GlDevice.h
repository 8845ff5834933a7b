#pragma once
// The OpenGL device: checks each description the way a strict driver would
// (the same rules as the recording backend), then makes the object. Safe from
// any thread: off the context thread an object copies its data and is made
// on the context thread before the next bind, draw or clear.
#include <memory>

#include "platform/gl/GlShared.h"
#include "platform/gpu/Device.h"

namespace gpu
{

class GlDevice : public Device
{
public:
    explicit GlDevice(std::shared_ptr<GlShared> shared) : m_shared(std::move(shared)) {}

    Ref<Texture> NewTexture(const TextureDesc& desc, const SubresourceData* initial) override;
    Ref<VolumeTexture> NewVolumeTexture(const VolumeTextureDesc& desc,
                                        const SubresourceData* initial) override;
    Ref<Buffer> NewBuffer(const BufferDesc& desc, const SubresourceData* initial) override;
    Ref<TargetView> NewTargetView(const Ref<Resource>& resource,
                                  const TargetViewDesc* desc) override;
    Ref<DepthView> NewDepthView(const Ref<Resource>& resource, const DepthViewDesc* desc) override;
    Ref<SampledView> NewSampledView(const Ref<Resource>& resource,
                                    const SampledViewDesc* desc) override;
    Ref<RasterState> NewRasterState(const RasterDesc& desc) override;
    Ref<BlendState> NewBlendState(const BlendDesc& desc) override;
    Ref<DepthState> NewDepthState(const DepthStencilDesc& desc) override;
    Ref<Sampler> NewSampler(const SamplerDesc& desc) override;
    // Code is a shader container of the matching stage (ShaderContainer.h);
    // null for anything else, and, on the context thread, for GLSL that does
    // not compile.
    Ref<VertexShader> NewVertexShader(const void* code, size_t size) override;
    Ref<PixelShader> NewPixelShader(const void* code, size_t size) override;
    Ref<ComputeShader> NewComputeShader(const void* code, size_t size) override;
    // Matches the elements to the inputs the vertex stage reads, by semantic
    // and index; null when the stage reads an input the elements lack.
    Ref<VertexLayout> NewVertexLayout(const VertexElement* elements, uint32_t count,
                                      const void* code, size_t size) override;
    // 1 level when the driver lists the sample count for the format, else
    // 0, so that a caller falls back to a count it can have.
    bool QueryMultisampleLevels(Format format, uint32_t sampleCount, uint32_t& levels) override;
    Result GetRemovedReason() override { return Result::Ok; }
    Ref<Adapter> GetAdapter() override;

    const std::shared_ptr<GlShared>& GetShared() const { return m_shared; }

private:
    bool SupportsSamples(Format format, uint32_t sampleCount) const;
    template <class Base> Ref<Base> NewShader(const void* code, size_t size, Stage stage);
    template <class T>
    Ref<T> MakeImage(const std::shared_ptr<T>& texture, const SubresourceData* initial);

    std::shared_ptr<GlShared> m_shared;
};

} // namespace gpu
