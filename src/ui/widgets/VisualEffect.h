#pragma once
// A visual effect resource inside the element's rectangle, present only
// while the element's world colour has an alpha above 0: faded out it loses
// its render object, and it gets a new one (the effect starting over) when
// the alpha rises again. It takes no input.
//
// Record: the effect path (a filename id). Main thread only.
#include "ui/elements/UIElement.h"

class VisualEffect : public UIElement
{
public:
    VisualEffect() : UIElement(UIElementType::VisualEffect) {}

    // Sent with the next render sync.
    void SetEffect(uint32_t filenameId) { m_effect = filenameId; }
    void SetEffectMatrix(const Matrix& matrix) { m_effectMatrix = matrix; }
    uint32_t GetEffect() const { return m_effect; }
    const Matrix& GetEffectMatrix() const { return m_effectMatrix; }
    ObjectId GetRenderId() const { return m_renderId; }

    void CollectPreloads(ObjectId batch, RenderBuffer& buffer) override;
    bool IsPickable() const override { return false; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    // Nothing: the render sync creates the object once it can be seen.
    void SpawnRenderObjects(RenderBuffer&) override {}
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
    uint32_t m_effect = 0;
    Matrix m_effectMatrix;
};
