/*
 * Gives a marker without visible content a render object and a place in the draw order.
 */
#include "ui/widgets/ForcePostEffects.h"

#include "render/commands/RenderBuffer.h"

// The render id is the class's one field and belongs to the source's object, so nothing is carried
// over.
std::unique_ptr<UIElement> ForcePostEffects::CreateCopy() const
{
    return std::make_unique<ForcePostEffects>();
}

void ForcePostEffects::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnForcePostEffectsMessage();
}

void ForcePostEffects::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                           int32_t& priorityCounter)
{
    // Taking the next number places the marker after elements updated earlier with this counter.
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void ForcePostEffects::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveForcePostEffectsMessage(m_renderId);
        m_renderId = ObjectId();
    }
}
