/*
 * Sends the icon's spawn, update and removal to the renderer as messages in a RenderBuffer, tied
 * together by m_renderId. Spawn must come first, because the update uses the id unchecked. Nothing
 * is compared with the last sync, so each update sends matrix, size and colour again.
 */
#include "ui/widgets/LoadingIcon.h"

#include "render/commands/RenderBuffer.h"

std::unique_ptr<UIElement> LoadingIcon::CreateCopy() const
{
    // The render id stays behind, so the copy has no render object until it is spawned itself.
    return std::make_unique<LoadingIcon>();
}

void LoadingIcon::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnLoadingIconMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                                    GetWorldColour(), GetStyle());
}

void LoadingIcon::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                      int32_t& priorityCounter)
{
    buffer.PushUpdateLoadingIconMessage(m_renderId, GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                        GetWorldColour());
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void LoadingIcon::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveLoadingIconMessage(m_renderId);
        // Clearing the id makes a second removal send nothing.
        m_renderId = ObjectId();
    }
}
