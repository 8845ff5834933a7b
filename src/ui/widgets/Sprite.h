#pragma once
// A sprite resource playing one named animation inside the element's
// rectangle, placed by an offset and a scale. It takes no input. The
// placement travels with the spawn and again at the first render sync.
//
// Record: the sprite path (a filename id); the animation name (kept as its
// name hash); from version 43 a colour that only versions 43 and 44 carry
// (read and dropped), the offset (two floats) and the scale. Main thread
// only.
#include "ui/elements/UIElement.h"

class Sprite : public UIElement
{
public:
    Sprite() : UIElement(UIElementType::Sprite) {}

    // Sent with the next render sync.
    void SetSprite(uint32_t filenameId) { m_sprite = filenameId; }
    void SetPositionOffset(const Vector2& offset);
    void SetPositionScale(float scale);
    uint32_t GetSprite() const { return m_sprite; }
    uint32_t GetAnimation() const { return m_animation; }
    const Vector2& GetPositionOffset() const { return m_positionOffset; }
    float GetPositionScale() const { return m_positionScale; }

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
    uint32_t m_sprite = 0;
    uint32_t m_animation = 0;
    Vector2 m_positionOffset;
    float m_positionScale = 1.0f;
    bool m_positioningChanged = false;
};
