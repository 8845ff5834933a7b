/*
 * Supplies what focusable widgets share: neighbour lookup by direction, the common part of their
 * record and a press cue. A derived widget requests the cue during input, and UpdateRenderObjects
 * sends it later, when a RenderBuffer is available.
 */
#include "ui/elements/SelectableElement.h"

#include "core/BinaryReader.h"
#include "core/NameHash.h"
#include "render/commands/RenderBuffer.h"

void SelectableElement::CollectPreloads(ObjectId /*batch*/, RenderBuffer& /*buffer*/) {}

UIElement* SelectableElement::FindFocusable()
{
    return IsPickable() && IsEnabled() ? this : nullptr;
}

int32_t SelectableElement::GetNeighbour(UIDirection direction) const
{
    const int index = static_cast<int>(direction);
    // The direction serves as an array index, so a value outside the four slots reads as no
    // neighbour; SetNeighbour ignores such a value.
    if (index < 0 || index >= static_cast<int>(m_neighbours.size()))
    {
        return -1;
    }
    return m_neighbours[static_cast<size_t>(index)];
}

void SelectableElement::SetNeighbour(UIDirection direction, int32_t id)
{
    const int index = static_cast<int>(direction);
    if (index >= 0 && index < static_cast<int>(m_neighbours.size()))
    {
        m_neighbours[static_cast<size_t>(index)] = id;
    }
}

void SelectableElement::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                            int32_t& /*priorityCounter*/)
{
    if (m_pressSoundPending && m_pressSound != 0)
    {
        // Cleared as the cue is sent, so several requests between two syncs play it once.
        m_pressSoundPending = false;
        buffer.PushSpawnOneOff2DCueMessage(m_pressSound, 1.0f);
    }
}

bool SelectableElement::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                         const StringPool& /*strings*/, int32_t version)
{
    // The array order is the record's order.
    for (int32_t& id : m_neighbours)
    {
        id = reader.ReadInt32();
    }
    // Fields an older record lacks keep their present values: version 30 has the labels but leaves
    // the press cue alone.
    if (version >= 21)
    {
        m_helpLabels.Read(reader);
    }
    if (version >= 39)
    {
        m_pressSound = ReadNameHashNoCase(reader);
    }
    return !reader.Failed();
}
