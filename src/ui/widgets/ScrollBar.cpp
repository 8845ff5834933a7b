/*
 * Shows a start and an end fraction through one render object. SetRange only stores them, and the
 * next update sends both, changed or not. The orientation is sent at spawn alone.
 */
#include "ui/widgets/ScrollBar.h"

#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"

std::unique_ptr<UIElement> ScrollBar::CreateCopy() const
{
    auto copy = std::make_unique<ScrollBar>();
    // The copy takes the orientation but not the range, so it shows 0 to 1 until SetRange is
    // called on it.
    copy->m_horizontal = m_horizontal;
    return copy;
}

void ScrollBar::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnScrollBarMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                                  GetWorldColour(), m_horizontal, m_start, m_end);
}

void ScrollBar::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                    int32_t& priorityCounter)
{
    // This message has no orientation, so m_horizontal must be settled before the spawn.
    buffer.PushUpdateScrollBarMessage(m_renderId, GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                      GetWorldColour(), m_start, m_end);
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void ScrollBar::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveScrollBarMessage(m_renderId);
        // Without this reset a second removal would send the old id again.
        m_renderId = ObjectId();
    }
}

bool ScrollBar::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                 const StringPool& /*strings*/, int32_t /*version*/)
{
    m_horizontal = reader.ReadBoolean();
    return !reader.Failed();
}
