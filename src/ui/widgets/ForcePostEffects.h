#pragma once
// A marker in the UI draw order at which the render side applies the post
// effects. No record of its own, no input. Main thread only.
#include "ui/elements/UIElement.h"

class ForcePostEffects : public UIElement
{
public:
    ForcePostEffects() : UIElement(UIElementType::ForcePostEffects) {}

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
};
