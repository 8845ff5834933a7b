#pragma once
// Shows which part of a scrolled list is visible, as start and end
// fractions; scroll panels and item lists write them every step. The skin
// draws the thumb along the width when horizontal, else along the height.
// It takes no input.
//
// Record: the horizontal flag (byte). Main thread only.
#include "ui/elements/UIElement.h"

class ScrollBar : public UIElement
{
public:
    ScrollBar() : UIElement(UIElementType::ScrollBar) {}

    void SetRange(float start, float end)
    {
        m_start = start;
        m_end = end;
    }
    float GetStart() const { return m_start; }
    float GetEnd() const { return m_end; }
    bool IsHorizontal() const { return m_horizontal; }
    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }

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
    bool m_horizontal = false;
    float m_start = 0.0f;
    float m_end = 1.0f;
};
