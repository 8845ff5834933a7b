#pragma once
// Shows a value in [0, 1] through the UI skin; it takes no input and its
// record holds nothing of its own. Main thread only.
#include "ui/elements/UIElement.h"

class ProgressBar : public UIElement
{
public:
    ProgressBar() : UIElement(UIElementType::ProgressBar) {}

    // Clamped to [0, 1]; not above 0 (NaN included) gives 0.
    void SetValue(float value);
    float GetValue() const { return m_value; }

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
    bool LoadTypeSpecific(BinaryReader&, UIAnimationLibrary&, const StringPool&, int32_t) override
    {
        return true;
    }

private:
    ObjectId m_renderId;
    float m_value = 0.5f;
};
