#pragma once
// The colour-grading state of a post-effect chain: a working table that
// drifts toward the requested table at a per-frame rate (so table changes
// fade in), an optional override table mixed in by weight, and the 16 x 16
// x 16 RGBA8 volume texture the grading shaders sample as "ColorGradingLUT".
//
// Tables are handed in already loaded (null while absent or still loading);
// a table of another edge is resampled to 16 per side first, an empty one is
// skipped. Main thread only; the upload takes the device lock.
#include <cstdint>
#include <vector>

#include "platform/gpu/GpuObjects.h"
#include "render/ColorGradingLUT.h"

class RenderInterface;

class ColorGradingTextures
{
public:
    static constexpr int32_t kSize = ColorGradingLUT::kGradingSize;
    static constexpr int32_t kByteCount = kSize * kSize * kSize * 4;

    // Creates the tables, the byte buffer and the texture, and uploads the
    // identity. When the texture cannot be created the view stays null.
    explicit ColorGradingTextures(RenderInterface* device);
    ColorGradingTextures(const ColorGradingTextures&) = delete;
    ColorGradingTextures& operator=(const ColorGradingTextures&) = delete;

    // One call per drawn frame. With `table`: rate > 0 moves the working
    // table toward it by that fraction, otherwise the working table becomes
    // it. With `overrideTable` and weight > 0 the upload is the working table
    // mixed with the override; otherwise the working table.
    void Update(RenderInterface* device, const ColorGradingLUT* table, float rate,
                const ColorGradingLUT* overrideTable, float weight);

    gpu::SampledView* GetView() const { return m_view.get(); }
    const ColorGradingLUT& GetWorkingTable() const { return m_working; }
    // The texels of the last upload.
    const std::vector<uint8_t>& GetBytes() const { return m_bytes; }

private:
    void Upload(RenderInterface* device, const ColorGradingLUT& table);
    // `table` itself when it is 16 per side, else its resampling into the
    // scratch table (overwritten by the next call); null for an empty table.
    const ColorGradingLUT* AtTextureSize(const ColorGradingLUT* table);

    ColorGradingLUT m_working;
    ColorGradingLUT m_blend;
    ColorGradingLUT m_resampled;
    std::vector<uint8_t> m_bytes;
    gpu::Ref<gpu::VolumeTexture> m_texture;
    gpu::Ref<gpu::SampledView> m_view;
};
