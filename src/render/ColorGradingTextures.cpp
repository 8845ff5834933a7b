/*
 * Keeps a working colour table that moves toward whatever table is requested, and copies the
 * result as bytes into a volume texture. The constructor starts from the identity table; each
 * Update first changes the working table, then uploads either it or its mix with the override. The
 * mix is written to a table of its own, so the override never leaks into the state carried to the
 * next frame.
 */
#include "render/ColorGradingTextures.h"

#include <cstring>

#include "render/RenderInterface.h"

ColorGradingTextures::ColorGradingTextures(RenderInterface* device)
    : m_working(kSize), m_blend(kSize), m_resampled(kSize), m_bytes(kByteCount, 0)
{
    m_working.SetIdentity();
    gpu::Device* gpuDevice = device ? device->GetDevice() : nullptr;
    if (gpuDevice)
    {
        gpu::VolumeTextureDesc desc;
        desc.width = kSize;
        desc.height = kSize;
        desc.depth = kSize;
        desc.mipLevels = 1;
        desc.format = gpu::Format::Rgba8Unorm;
        desc.usage = gpu::Usage::Dynamic;
        desc.bindFlags = gpu::kBindShaderResource;
        desc.cpuAccess = gpu::kCpuWrite;
        m_texture = gpuDevice->NewVolumeTexture(desc, nullptr);
        if (m_texture)
        {
            const gpu::SampledViewDesc viewDesc{gpu::Format::Rgba8Unorm,
                                                gpu::ViewDimension::Texture3D, 0, 1};
            m_view = gpuDevice->NewSampledView(m_texture, &viewDesc);
        }
    }
    // The texture is created without initial data, so this first upload gives it its contents.
    Upload(device, m_working);
}

const ColorGradingLUT* ColorGradingTextures::AtTextureSize(const ColorGradingLUT* table)
{
    if (!table || table->GetSize() == kSize)
    {
        return table;
    }
    if (table->GetSize() < 1)
    {
        return nullptr;
    }
    m_resampled.ResampleFrom(*table);
    return &m_resampled;
}

void ColorGradingTextures::Update(RenderInterface* device, const ColorGradingLUT* table, float rate,
                                  const ColorGradingLUT* overrideTable, float weight)
{
    // The table is used up before the override takes the scratch table.
    table = AtTextureSize(table);
    if (table)
    {
        if (rate > 0.0f)
        {
            m_working.BlendToward(*table, rate);
        }
        else
        {
            // A rate of zero or less jumps straight to the table, with no fade.
            m_working = *table;
        }
    }
    overrideTable = weight > 0.0f ? AtTextureSize(overrideTable) : nullptr;
    if (overrideTable)
    {
        m_working.BlendInto(*overrideTable, weight, m_blend);
        Upload(device, m_blend);
    }
    else
    {
        Upload(device, m_working);
    }
}

void ColorGradingTextures::Upload(RenderInterface* device, const ColorGradingLUT& table)
{
    // Converted before the device checks, so GetBytes is current even when there is no texture to
    // fill.
    table.ToBytes(m_bytes.data(), kByteCount, 4);
    if (!device || !m_texture)
    {
        return;
    }
    ContextLock lock;
    device->LockContext(lock);
    gpu::Context* context = lock.GetContext();
    if (!context)
    {
        return;
    }
    gpu::MappedData mapped;
    // WriteDiscard leaves the old contents undefined, so the loops below must write every texel.
    if (!context->Map(m_texture.get(), 0, gpu::MapKind::WriteDiscard, mapped) || !mapped.data)
    {
        return;
    }
    auto* base = static_cast<uint8_t*>(mapped.data);
    const uint8_t* source = m_bytes.data();
    for (int32_t z = 0; z < kSize; ++z)
    {
        for (int32_t y = 0; y < kSize; ++y)
        {
            for (int32_t x = 0; x < kSize; ++x)
            {
                // The pitches may be wider than the packed rows. Texel (1, 2, 3) is read from byte
                // 4 * (1 + 2 * 16 + 3 * 256) = 3204 and written at 4 + 2 * rowPitch + 3 *
                // depthPitch.
                std::memcpy(base + x * 4 + y * mapped.rowPitch +
                                static_cast<size_t>(z) * mapped.depthPitch,
                            source, 4);
                source += 4;
            }
        }
    }
    context->Unmap(m_texture.get(), 0);
}
