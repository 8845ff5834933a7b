#pragma once
// A touch area that counts as pressed while a tracked finger stays on it;
// owners read IsPressed. It has no render object; its look comes from other
// elements. It never consumes input.
//
// Record: from version 29 the began-only flag (byte): only a finger that
// lands on the button, not one sliding onto it, presses it. Main thread
// only.
#include "ui/elements/UIElement.h"

class TouchPushButton : public UIElement
{
public:
    TouchPushButton() : UIElement(UIElementType::TouchPushButton) {}

    bool IsPressed() const { return m_touchId != 0; }
    int32_t GetTouchId() const { return m_touchId; }
    bool IsBeganOnly() const { return m_beganOnly; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer&) override {}
    void UpdateRenderObjects(RenderBuffer&, const StringPool&, int32_t&) override {}
    // Lets the finger go.
    void RemoveRenderObjects(RenderBuffer&) override { m_touchId = 0; }
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

private:
    int32_t m_touchId = 0;
    bool m_beganOnly = false;
};
