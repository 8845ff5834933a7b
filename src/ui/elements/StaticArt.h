#pragma once
// A texture in a screen, optionally a flip-book of frames or cropped by a
// mask (health and upgrade bars). It takes no input.
//
// Record: the texture path (a filename id); from version 4 the orientation,
// from 24 the blend mode, from 26 the flip-book flag, columns, rows and
// cycle time, from 44 the mask mode and value. The render side clamps what
// it draws from these (orientation 0..6, at least one frame, a positive
// cycle, mask mode 0..4). Main thread only.
#include "ui/elements/UIElement.h"

class StaticArt : public UIElement
{
public:
    StaticArt() : UIElement(UIElementType::StaticArt) {}

    uint32_t GetTexture() const { return m_texture; }
    // Sent with the next full update.
    void SetTexture(uint32_t filenameId) { m_texture = filenameId; }
    float GetMask() const { return m_maskValue; }
    // A new value is sent once at the next render sync; the current value
    // sends nothing.
    void SetMask(float value);
    int32_t GetOrientation() const { return m_orientation; }
    int32_t GetBlendMode() const { return m_blendMode; }
    bool IsFlipbook() const { return m_flipbook; }
    int32_t GetColumns() const { return m_columns; }
    int32_t GetRows() const { return m_rows; }
    float GetCycleTime() const { return m_cycleTime; }
    int32_t GetMaskMode() const { return m_maskMode; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    bool IsPickable() const override { return false; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent&, UINavigation, float, std::vector<UIEvent>&) override
    {
        return false;
    }
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    ObjectId m_renderId;
    int32_t m_orientation = 0;
    int32_t m_blendMode = 0;
    uint32_t m_texture = 0;
    bool m_flipbook = false;
    int32_t m_columns = 1;
    int32_t m_rows = 1;
    float m_cycleTime = 1.0f;
    int32_t m_maskMode = 0;
    float m_maskValue = 0.0f;
    bool m_maskDirty = false;
};
