/*
 * Declares an element that only draws: it can't be picked, ignores input and keeps just the id of
 * its render object between calls.
 */
#pragma once
// The skin's animated loading icon ("LoadingIcon1"). No record of its own,
// no input. Main thread only.
#include "ui/elements/UIElement.h"

class LoadingIcon : public UIElement
{
public:
    LoadingIcon() : UIElement(UIElementType::LoadingIcon) {}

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
    // Reads nothing and reports success, so the reader stays where it was.
    bool LoadTypeSpecific(BinaryReader&, UIAnimationLibrary&, const StringPool&, int32_t) override
    {
        return true;
    }

private:
    // Set at spawn and cleared at removal.
    ObjectId m_renderId;
};
