/*
 * Creates, updates and removes a render scene through RenderBuffer messages, and reads its flags
 * from the record. The flags go out only at spawn and the matrix, size and colour at each update,
 * while the speed is sent only after it has changed.
 */
#include "ui/widgets/Scene.h"

#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"

void Scene::SetUpdateSpeed(float multiplier)
{
    // Setting the same speed again queues nothing. Several changes before a sync end in one
    // message with the last speed.
    if (multiplier != m_updateSpeed)
    {
        m_updateSpeed = multiplier;
        m_updateSpeedChanged = true;
    }
}

std::unique_ptr<UIElement> Scene::CreateCopy() const
{
    auto copy = std::make_unique<Scene>();
    copy->m_sceneFlags = m_sceneFlags;
    return copy;
}

void Scene::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId =
        buffer.PushSpawn3DSceneMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                       static_cast<uint32_t>(m_sceneFlags), GetWorldColour());
}

void Scene::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                int32_t& priorityCounter)
{
    buffer.PushUpdate3DSceneMessage(m_renderId, GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                    GetWorldColour());
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
    if (m_updateSpeedChanged)
    {
        // The speed message needs the scene's id, so the setter only marks the change and it is
        // sent here.
        buffer.PushSetSceneUpdateSpeedMultiplierMessage(m_renderId, m_updateSpeed);
        m_updateSpeedChanged = false;
    }
}

void Scene::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemove3DSceneMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

bool Scene::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                             const StringPool& /*strings*/, int32_t version)
{
    if (version >= 12)
    {
        // Versions 12 to 48 hold two int32 values, of which the second is the flags; from 49 the
        // flags stand alone.
        if (version <= 48)
        {
            reader.ReadInt32(); // a value only older records carry
        }
        m_sceneFlags = reader.ReadInt32();
    }
    if (version < 25)
    {
        // Adds the bit to whatever was read: flags of 5 in a version 20 record become 7. Before
        // version 12 nothing is read, and a new scene ends with 2.
        m_sceneFlags |= kOldRecordFlag;
    }
    return !reader.Failed();
}
