#pragma once
// A focusable control of a value in [0, 1], changed by left and right
// navigation (by the step, with the change cue), by dragging with the first
// mouse button (over the width less a margin at each end) or by a finger
// (snapped to the step). Every change queues ValueChanged with a copy of the
// input. The options dialog copies slider rows for its settings.
//
// Record, after the selectable record: from version 20 the value and the
// step (clamped as SetValue and SetStep clamp them); from 51 the caption as
// a localisation string id; from 52 the margin; from 53 the change cue (a
// string hashed without regard to case). Main thread only.
#include <string>

#include "ui/elements/SelectableElement.h"

class Slider : public SelectableElement
{
public:
    static constexpr float kMinStep = 0.01f;

    Slider() : SelectableElement(UIElementType::Slider) {}

    // Clamped to [0, 1]; not above 0 (NaN included) gives 0.
    void SetValue(float value);
    // Clamped to [0.01, 1]; NaN gives 0.01.
    void SetStep(float step);
    float GetValue() const { return m_value; }
    float GetStep() const { return m_step; }
    float GetMargin() const { return m_margin; }
    void SetMargin(float margin) { m_margin = margin; }
    // The caption is sent at the next render sync.
    void SetText(const std::string& text);
    const std::string& GetText() const { return m_text; }
    bool IsDragging() const { return m_dragging; }
    int32_t GetTouchId() const { return m_touchId; }
    uint32_t GetChangeCue() const { return m_changeSound; }
    // 0 plays no change cue.
    void SetChangeCue(uint32_t cue) { m_changeSound = cue; }

    bool IsPickable() const override { return true; }
    std::unique_ptr<UIElement> CreateCopy() const override;
    void SpawnRenderObjects(RenderBuffer& buffer) override;
    void UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                             int32_t& priorityCounter) override;
    void RemoveRenderObjects(RenderBuffer& buffer) override;
    bool HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                     std::vector<UIEvent>& pending) override;
    bool LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                          const StringPool& strings, int32_t version) override;

    // The clamps of SetValue and SetStep.
    static float ClampValue(float value);
    static float ClampStep(float step);

private:
    void DragStep(const InputEvent& event, float aspect, std::vector<UIEvent>& pending);
    void TouchDrag(const InputEvent& event, float aspect, std::vector<UIEvent>& pending);

    ObjectId m_renderId;
    std::string m_text;
    bool m_textChanged = false;
    float m_value = 0.5f;
    float m_step = 0.05f;
    float m_margin = 0.0f;
    bool m_dragging = false;
    int32_t m_touchId = 0;
    uint32_t m_changeSound = 0;
    bool m_changeSoundPending = false;
};
