/*
 * Keeps at most one render object for an effect, driven by messages pushed into the render buffer.
 * In UpdateRenderObjects m_renderId decides between spawning and updating, and RemoveRenderObjects
 * clears that id so that the next visible sync spawns afresh. The spawn, update and preload
 * messages carry the filename id that loading or SetEffect stored.
 */
#include "ui/widgets/VisualEffect.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "render/commands/RenderBuffer.h"

void VisualEffect::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    buffer.PushPreloadResourceMessage(batch, m_effect, PreloadResourceType::VisualEffect);
}

std::unique_ptr<UIElement> VisualEffect::CreateCopy() const
{
    auto copy = std::make_unique<VisualEffect>();
    copy->m_effect = m_effect;
    return copy;
}

void VisualEffect::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                       int32_t& priorityCounter)
{
    // Negated so that a NaN alpha also counts as hidden. Removing at each hidden sync is harmless,
    // since nothing is sent once the id is cleared.
    if (!(GetWorldColour().a > 0.0f))
    {
        RemoveRenderObjects(buffer);
        return;
    }
    if (m_renderId.IsValid())
    {
        buffer.PushUpdateFullUIVisualEffectMessage(m_renderId, m_effect, GetWorldMatrix(),
                                                   m_layoutWidth, m_layoutHeight, m_effectMatrix,
                                                   GetWorldColour());
    }
    else
    {
        m_renderId =
            buffer.PushSpawnUIVisualEffectMessage(m_effect, GetWorldMatrix(), m_layoutWidth,
                                                  m_layoutHeight, m_effectMatrix, GetWorldColour());
    }
    // Counts up before sending: from a counter of 7 the effect gets 8.
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void VisualEffect::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveUIVisualEffectMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

bool VisualEffect::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                    const StringPool& /*strings*/, int32_t /*version*/)
{
    ReadFilenameId(m_effect, reader);
    return !reader.Failed();
}
