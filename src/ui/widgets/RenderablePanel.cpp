/*
 * Loads the nine-slice settings from the record and hands them to the renderer once, at spawn;
 * later updates carry only matrix, size and colour. A texture of 0 means no render object, and
 * m_renderId then stays invalid, which the update and the removal both test.
 */
#include "ui/widgets/RenderablePanel.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "render/commands/RenderBuffer.h"

std::unique_ptr<UIElement> RenderablePanel::CreateCopy() const
{
    auto copy = std::make_unique<RenderablePanel>();
    copy->m_texture = m_texture;
    copy->m_splitU = m_splitU;
    copy->m_splitV = m_splitV;
    copy->m_borderX = m_borderX;
    copy->m_borderY = m_borderY;
    copy->m_cornerMode = m_cornerMode;
    copy->m_edgeMode = m_edgeMode;
    copy->m_centreMode = m_centreMode;
    return copy;
}

void RenderablePanel::SpawnRenderObjects(RenderBuffer& buffer)
{
    if (m_texture == 0)
    {
        return;
    }
    // Texture, splits, borders and modes travel only in this message, so they must be loaded
    // before the spawn.
    m_renderId = buffer.PushSpawnRenderablePanelMessage(
        GetWorldMatrix(), m_layoutWidth, m_layoutHeight, GetWorldColour(), m_texture, m_splitU,
        m_splitV, m_borderX, m_borderY, m_cornerMode, m_edgeMode, m_centreMode);
}

void RenderablePanel::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                          int32_t& priorityCounter)
{
    // Returning here also leaves the priority counter alone, so a panel without a texture takes no
    // place in the order.
    if (!m_renderId.IsValid())
    {
        return;
    }
    buffer.PushUpdateRenderablePanelMessage(m_renderId, GetWorldMatrix(), m_layoutWidth,
                                            m_layoutHeight, GetWorldColour());
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void RenderablePanel::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveRenderablePanelMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

bool RenderablePanel::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                       const StringPool& /*strings*/, int32_t version)
{
    // An older record takes nothing from the reader and leaves the members as they were; a new
    // panel then keeps texture 0.
    if (version >= 41)
    {
        ReadFilenameId(m_texture, reader);
        m_splitU = reader.ReadSingle();
        m_splitV = reader.ReadSingle();
        m_borderX = reader.ReadSingle();
        // A version 41 record has a single border value: a stored 8 gives 8 by 8, and the next
        // four bytes are already the corner mode.
        m_borderY = version < 42 ? m_borderX : reader.ReadSingle();
        m_cornerMode = reader.ReadInt32();
        m_edgeMode = reader.ReadInt32();
        m_centreMode = reader.ReadInt32();
    }
    return !reader.Failed();
}
