/*
 * Mirrors a set of button hints to a render-side bar. SetLabels and spawning only raise a flag;
 * the next update rebuilds the row and clears it. The work waits for the update because captions
 * need the string pool, which spawning is not given.
 */
#include "ui/widgets/HelpButtonBar.h"

#include "app/loc/StringPool.h"
#include "render/commands/RenderBuffer.h"

void HelpButtonBar::SetLabels(const HelpButtonLabels& labels)
{
    if (!(labels == m_labels))
    {
        m_labels = labels;
        m_labelsChanged = true;
    }
}

std::unique_ptr<UIElement> HelpButtonBar::CreateCopy() const
{
    auto copy = std::make_unique<HelpButtonBar>();
    copy->m_labels = m_labels;
    return copy;
}

void HelpButtonBar::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnHelpButtonBarMessage(GetWorldMatrix(), m_layoutWidth,
                                                      m_layoutHeight, GetWorldColour());
    // A new render object starts with an empty row.
    m_labelsChanged = true;
}

void HelpButtonBar::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                        int32_t& priorityCounter)
{
    // Position, size and colour go out on each update, apart from the row itself.
    buffer.PushUpdateHelpButtonBarMessage(m_renderId, GetWorldMatrix(), m_layoutWidth,
                                          m_layoutHeight, GetWorldColour());
    if (m_labelsChanged)
    {
        // Slots with no caption send nothing below, so without this clear their old hints would
        // remain.
        buffer.PushClearHelpButtonBarButtonsMessage(m_renderId);
        for (int slot = 0; slot < HelpButtonLabels::kCount; ++slot)
        {
            const int32_t id = m_labels.Get(slot);
            // Slots keep their own numbers: ids 12, 0, 7 in the first three add hints at slots 0
            // and 2.
            if (id > 0)
            {
                buffer.PushAddHelpButtonBarButtonMessage(m_renderId, slot, strings.GetString(id));
            }
        }
        m_labelsChanged = false;
    }
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void HelpButtonBar::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveHelpButtonBarMessage(m_renderId);
        m_renderId = ObjectId();
    }
}
