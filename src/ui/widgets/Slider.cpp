/*
 * Turns navigation, mouse drags and touches into a value in [0, 1] and queues ValueChanged events
 * for the caller. HandleInput sends touches to TouchDrag and mouse presses and moves to DragStep;
 * m_dragging and m_touchId carry a drag from one event to the next. Input never touches the
 * renderer: it leaves the value and a pending sound behind, and UpdateRenderObjects sends them at
 * the next sync.
 */
#include "ui/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/NameHash.h"
#include "render/commands/RenderBuffer.h"

namespace
{

constexpr int32_t kFirstMouseButton = 0;

} // namespace

float Slider::ClampValue(float value)
{
    // Written as a negated comparison because any comparison with NaN is false: NaN ends here,
    // where a test for value <= 0 would let it through.
    if (!(value > 0.0f))
    {
        return 0.0f;
    }
    return std::min(value, 1.0f);
}

float Slider::ClampStep(float step)
{
    // Catches NaN in the same way. The result is at least kMinStep, so TouchDrag can divide by the
    // step.
    if (!(step > kMinStep))
    {
        return kMinStep;
    }
    return std::min(step, 1.0f);
}

void Slider::SetValue(float value)
{
    m_value = ClampValue(value);
}

void Slider::SetStep(float step)
{
    m_step = ClampStep(step);
}

void Slider::SetText(const std::string& text)
{
    m_text = text;
    m_textChanged = true;
}

void Slider::DragStep(const InputEvent& event, float aspect, std::vector<UIEvent>& pending)
{
    const std::optional<Vector2> local = PointerLocal(event, aspect);
    if (!local)
    {
        return;
    }
    // The margin is taken off at both ends. With a width of 200 and a margin of 10 there are 180
    // units to use: a pointer at 100 gives 90 / 180 = 0.5, and one at 5 gives a negative fraction
    // that is clamped to 0. If the margins use up the whole width, the value stays as it is.
    const float usable = m_layoutWidth - 2.0f * m_margin;
    if (usable > 0.0f)
    {
        m_value = ClampValue((local->x - m_margin) / usable);
        pending.emplace_back(UIEventType::ValueChanged, this, event);
    }
}

void Slider::TouchDrag(const InputEvent& event, float aspect, std::vector<UIEvent>& pending)
{
    // A fraction of no width is no position at all.
    if (!(m_layoutWidth > 0.0f))
    {
        m_touchId = 0;
        return;
    }
    float fraction = 0.0f;
    // An id of 0 means that no finger is held, so only a new touch inside the slider can start a
    // drag.
    if (m_touchId == 0)
    {
        Vector2 local;
        const TouchEntry* touch = FirstNewTouchInside(event, aspect, local);
        if (touch == nullptr)
        {
            return;
        }
        m_touchId = touch->id;
        fraction = local.x / m_layoutWidth;
    }
    else
    {
        const TouchEntry* touch = FindTouch(event, m_touchId);
        if (touch == nullptr)
        {
            // The held finger is no longer in the event, so the drag ends and the value stays
            // where it was.
            m_touchId = 0;
            return;
        }
        const std::optional<Vector2> local = TouchLocal(*touch, aspect);
        if (!local)
        {
            // Without a local position this event is skipped, but the finger stays held.
            return;
        }
        fraction = local->x / m_layoutWidth;
    }
    fraction = std::clamp(fraction, 0.0f, 1.0f);
    // Rounds to the nearest multiple of the step: with a step of 0.25, a fraction of 0.4 gives
    // floor(1.6 + 0.5) = 2 steps, so 0.5. The clamp is needed because rounding up can pass the
    // end: a step of 0.35 at fraction 1 gives 3 steps, or 1.05, which becomes 1.
    const float snapped = ClampValue(m_step * std::floor(fraction / m_step + 0.5f));
    // A finger that rests or moves within one step queues no event.
    if (snapped != m_value)
    {
        m_value = snapped;
        pending.emplace_back(UIEventType::ValueChanged, this, event);
    }
}

bool Slider::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                         std::vector<UIEvent>& pending)
{
    if (!IsEnabled())
    {
        return false;
    }
    if (event.kind == InputEventType::Touches)
    {
        TouchDrag(event, aspect, pending);
        // Touches report false even when they moved the value.
        return false;
    }
    // Handled before the focus test, so a drag still ends if the slider lost focus while the
    // button was down.
    if (event.kind == InputEventType::MouseButtonUp)
    {
        if (event.button == kFirstMouseButton && m_dragging)
        {
            m_dragging = false;
            return true;
        }
        return false;
    }
    if (!IsFocused())
    {
        return m_dragging;
    }
    if (navigation == UINavigation::Left || navigation == UINavigation::Right)
    {
        const float delta = navigation == UINavigation::Left ? -m_step : m_step;
        SetValue(m_value + delta);
        // There is no render buffer here, so the cue waits for the next UpdateRenderObjects.
        m_changeSoundPending = true;
        pending.emplace_back(UIEventType::ValueChanged, this, event);
        return true;
    }
    if (event.kind == InputEventType::MouseButtonDown && event.button == kFirstMouseButton)
    {
        const std::optional<Vector2> local = PointerLocal(event, aspect);
        if (local && IsInside(*local))
        {
            m_dragging = true;
            // The press itself moves the value to the pointer, without waiting for a mouse move.
            DragStep(event, aspect, pending);
        }
    }
    else if (event.kind == InputEventType::MouseMove && m_dragging)
    {
        DragStep(event, aspect, pending);
    }
    return m_dragging;
}

std::unique_ptr<UIElement> Slider::CreateCopy() const
{
    auto copy = std::make_unique<Slider>();
    // Settings and caption are copied; a drag, a held finger and the render id belong to the
    // original alone.
    copy->m_text = m_text;
    copy->m_value = m_value;
    copy->m_step = m_step;
    copy->m_margin = m_margin;
    copy->m_changeSound = m_changeSound;
    copy->SetPressCue(GetPressCue());
    return copy;
}

void Slider::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnSliderMessage(m_text, m_value, GetWorldMatrix(), m_layoutWidth,
                                               m_layoutHeight, GetWorldColour(), IsFocused(),
                                               IsEnabled(), GetStyle());
    // The spawn message already carried the caption, so the next update need not send it.
    m_textChanged = false;
}

void Slider::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                 int32_t& priorityCounter)
{
    if (m_changeSoundPending && m_changeSound != 0)
    {
        // Cleared as the cue is sent, so several steps between two syncs play it once.
        m_changeSoundPending = false;
        buffer.PushSpawnOneOff2DCueMessage(m_changeSound, 1.0f);
    }
    buffer.PushUpdateSliderMessage(m_renderId, m_value, GetWorldMatrix(), m_layoutWidth,
                                   m_layoutHeight, GetWorldColour(), IsFocused(), IsEnabled());
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
    if (m_textChanged)
    {
        buffer.PushUpdateSliderTextMessage(m_renderId, m_text);
        m_textChanged = false;
    }
    SelectableElement::UpdateRenderObjects(buffer, strings, priorityCounter);
}

void Slider::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveSliderMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

bool Slider::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                              const StringPool& strings, int32_t version)
{
    // The selectable record comes first in the stream, so it must be read before the slider's own
    // fields.
    if (!SelectableElement::LoadTypeSpecific(reader, library, strings, version))
    {
        return false;
    }
    if (version >= 20)
    {
        // The touch snap divides by the step, so the file's values are held
        // to what the setters allow.
        SetValue(reader.ReadSingle());
        SetStep(reader.ReadSingle());
    }
    // Each later version adds its field at the end. An older record stops early and the members it
    // lacks keep their values: a version 51 record has a caption but leaves margin and cue alone.
    if (version >= 51)
    {
        m_text = strings.GetString(ReadStringId(reader));
    }
    if (version >= 52)
    {
        m_margin = reader.ReadSingle();
    }
    if (version >= 53)
    {
        m_changeSound = ReadNameHashNoCase(reader);
    }
    return !reader.Failed();
}
