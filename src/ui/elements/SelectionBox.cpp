/*
 * Steps through a list of options and reports each change that input makes. HandleInput turns
 * navigation or a click into Step, which moves the index, queues an event for game code and marks
 * the change cue; UpdateRenderObjects later sends the cue, the selected text and the current
 * layout. Changes made through SetSelectedIndex or ClearOptions raise neither event nor cue.
 */
#include "ui/elements/SelectionBox.h"

#include "core/BinaryReader.h"
#include "core/NameHash.h"
#include "render/commands/RenderBuffer.h"

int32_t SelectionBox::AddOption(const std::string& text, int32_t value)
{
    m_options.push_back(Option{text, value});
    return static_cast<int32_t>(m_options.size()) - 1;
}

void SelectionBox::ClearOptions()
{
    m_options.clear();
    m_selectedIndex = 0;
}

int32_t SelectionBox::SetSelectedIndex(int32_t index)
{
    const int32_t count = static_cast<int32_t>(m_options.size());
    // With three options, 7 becomes 2 and -4 becomes 0.
    if (index > count - 1)
    {
        index = count - 1;
    }
    if (index < 0 && count > 0)
    {
        index = 0;
    }
    m_selectedIndex = index;
    return m_selectedIndex;
}

int32_t SelectionBox::GetSelectedValue() const
{
    // The index can lie outside the list, for instance 0 after ClearOptions, so it is tested
    // before use. The 0 returned then looks the same as an option whose value is 0.
    if (m_selectedIndex < 0 || m_selectedIndex >= static_cast<int32_t>(m_options.size()))
    {
        return 0;
    }
    return m_options[static_cast<size_t>(m_selectedIndex)].value;
}

void SelectionBox::Step(int32_t delta, const InputEvent& event, std::vector<UIEvent>& pending)
{
    const int32_t count = static_cast<int32_t>(m_options.size());
    const int32_t before = m_selectedIndex;
    // Wraps at both ends: with three options, a step right from 2 gives 3 and so 0, and a step
    // left from 0 gives -1 and so 2.
    int32_t index = m_selectedIndex + delta;
    if (count == 0)
    {
        index = 0;
    }
    else if (index >= count)
    {
        index = 0;
    }
    else if (index < 0)
    {
        index = count - 1;
    }
    m_selectedIndex = index;
    // Comparing with the old index keeps a list of one option silent, since its step wraps back to
    // where it began.
    if (m_selectedIndex != before)
    {
        pending.emplace_back(UIEventType::SelectionChanged, this, event);
        m_changeSoundPending = true;
    }
}

bool SelectionBox::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                               std::vector<UIEvent>& pending)
{
    if (!IsFocused())
    {
        return false;
    }
    if (navigation == UINavigation::Left)
    {
        // Left and right count as handled even when the selection could not move, so a focused box
        // keeps them from going further.
        Step(-1, event, pending);
        return true;
    }
    if (navigation == UINavigation::Right)
    {
        Step(1, event, pending);
        return true;
    }
    if (event.kind == InputEventType::MouseButtonDown)
    {
        const std::optional<Vector2> local = PointerLocal(event, aspect);
        // The lower edges belong to the box and the upper ones do not. At a width of 200, x = 99
        // steps back, x = 100 steps forward and x = 200 is outside.
        if (local && local->y >= 0.0f && local->y < m_layoutHeight && local->x >= 0.0f &&
            local->x < m_layoutWidth)
        {
            Step(local->x < m_layoutWidth / 2.0f ? -1 : 1, event, pending);
            return true;
        }
    }
    return false;
}

std::unique_ptr<UIElement> SelectionBox::CreateCopy() const
{
    // Carries over the two cues but not the options or the selection, so whoever clones a box must
    // fill it again.
    auto copy = std::make_unique<SelectionBox>();
    copy->SetPressCue(GetPressCue());
    copy->m_changeSound = m_changeSound;
    return copy;
}

void SelectionBox::SpawnRenderObjects(RenderBuffer& buffer)
{
    // The selected text is left to UpdateRenderObjects, which sends it on every sync.
    m_renderId =
        buffer.PushSpawnSelectionBoxMessage("", GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                            GetWorldColour(), IsFocused(), IsEnabled(), GetStyle());
}

void SelectionBox::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                       int32_t& priorityCounter)
{
    if (m_changeSoundPending && m_changeSound != 0)
    {
        // Several steps between two syncs still play one cue.
        m_changeSoundPending = false;
        buffer.PushSpawnOneOff2DCueMessage(m_changeSound, 1.0f);
    }
    // A named static string lets the reference below bind to either choice without copying the
    // option's text.
    static const std::string kNoText;
    const std::string& text =
        m_selectedIndex >= 0 && m_selectedIndex < static_cast<int32_t>(m_options.size())
            ? m_options[static_cast<size_t>(m_selectedIndex)].text
            : kNoText;
    buffer.PushUpdateFullSelectionBoxMessage(m_renderId, text, GetWorldMatrix(), m_layoutWidth,
                                             m_layoutHeight, GetWorldColour(), IsFocused(),
                                             IsEnabled());
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
    SelectableElement::UpdateRenderObjects(buffer, strings, priorityCounter);
}

void SelectionBox::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveSelectionBoxMessage(m_renderId);
        // After the reset a repeated call sends nothing.
        m_renderId = ObjectId();
    }
}

bool SelectionBox::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                                    const StringPool& strings, int32_t version)
{
    // The shared record comes first in the data, so the change cue can only be read once the base
    // has consumed its part.
    if (!SelectableElement::LoadTypeSpecific(reader, library, strings, version))
    {
        return false;
    }
    if (version >= 53)
    {
        m_changeSound = ReadNameHashNoCase(reader);
    }
    return !reader.Failed();
}
