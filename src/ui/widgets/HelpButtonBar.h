#pragma once
// A row of controller-button hints on the render side, each a button glyph
// with a localised caption. It holds one label set and rebuilds the row
// (clear, then one hint per slot with a string id above 0) whenever the set
// changes and on every new render object. No record of its own, no input.
// Main thread only.
#include "ui/elements/UIElement.h"

class HelpButtonBar : public UIElement
{
public:
    HelpButtonBar() : UIElement(UIElementType::HelpButtonBar) {}

    // A set that differs in any slot is copied and resent whole; an equal
    // set changes nothing.
    void SetLabels(const HelpButtonLabels& labels);
    const HelpButtonLabels& GetLabels() const { return m_labels; }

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
    HelpButtonLabels m_labels;
    bool m_labelsChanged = false;
};
