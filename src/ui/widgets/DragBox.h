#pragma once
// A focusable element that carries a two-dimensional value with the ranges,
// flags and steps its screen file gives. It takes no input, raises no
// events and has no render object.
//
// Record (no version test), after the selectable record: minX, maxX, minY,
// maxY, extraX, extraY (floats); flagX, flagY (bytes); stepX, stepY
// (floats). Main thread only.
#include "ui/elements/SelectableElement.h"

class DragBox : public SelectableElement
{
public:
    DragBox() : SelectableElement(UIElementType::DragBox) {}

    Vector2 GetValue() const { return Vector2(m_valueX, m_valueY); }
    Vector2 GetMin() const { return Vector2(m_minX, m_minY); }
    Vector2 GetMax() const { return Vector2(m_maxX, m_maxY); }
    Vector2 GetStep() const { return Vector2(m_stepX, m_stepY); }
    Vector2 GetExtra() const { return Vector2(m_extraX, m_extraY); }
    bool GetFlagX() const { return m_flagX; }
    bool GetFlagY() const { return m_flagY; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer&) override {}
    void RemoveRenderObjects(RenderBuffer&) override {}
    bool HandleInput(const InputEvent&, UINavigation, float, std::vector<UIEvent>&) override
    {
        return false;
    }
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    float m_valueX = 0.0f;
    float m_valueY = 0.0f;
    float m_minX = 0.0f;
    float m_maxX = 1.0f;
    float m_minY = 0.0f;
    float m_maxY = 1.0f;
    bool m_flagX = false;
    bool m_flagY = false;
    float m_stepX = 0.1f;
    float m_stepY = 0.1f;
    float m_extraX = 0.0f;
    float m_extraY = 0.0f;
};
