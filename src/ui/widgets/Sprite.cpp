/*
 * Draws one sprite resource with an animation, known here by its path id and name hash. Offset and
 * scale go in a positioning message of their own, which m_positioningChanged holds back when
 * nothing is new, while sprite, layout and animation are sent at each update. The record should be
 * loaded before the spawn, which uses its values.
 */
#include "ui/widgets/Sprite.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MathsIO.h"
#include "render/commands/RenderBuffer.h"

void Sprite::SetPositionOffset(const Vector2& offset)
{
    m_positionOffset = offset;
    // Only marks the change; the message needs the render id and is sent by UpdateRenderObjects.
    m_positioningChanged = true;
}

void Sprite::SetPositionScale(float scale)
{
    m_positionScale = scale;
    m_positioningChanged = true;
}

void Sprite::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    // Announces the sprite under the caller's batch; it needs no render object, only m_sprite.
    buffer.PushPreloadResourceMessage(batch, m_sprite, PreloadResourceType::Sprite);
}

std::unique_ptr<UIElement> Sprite::CreateCopy() const
{
    auto copy = std::make_unique<Sprite>();
    copy->m_sprite = m_sprite;
    copy->m_animation = m_animation;
    copy->m_positionOffset = m_positionOffset;
    copy->m_positionScale = m_positionScale;
    copy->m_positioningChanged = true;
    return copy;
}

void Sprite::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnUISpriteMessage(m_sprite, GetWorldMatrix(), m_layoutWidth,
                                                 m_layoutHeight, GetWorldColour(), m_animation);
    // The spawn message has no room for offset and scale, so they follow at once under the new id.
    buffer.PushSetUISpritePositioningMessage(m_renderId, m_positionOffset.x, m_positionOffset.y,
                                             m_positionScale);
    m_positioningChanged = true;
}

void Sprite::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                 int32_t& priorityCounter)
{
    if (m_positioningChanged)
    {
        buffer.PushSetUISpritePositioningMessage(m_renderId, m_positionOffset.x, m_positionOffset.y,
                                                 m_positionScale);
        m_positioningChanged = false;
    }
    // Carries the sprite id as well, so the object always shows the current m_sprite.
    buffer.PushUpdateFullUISpriteMessage(m_renderId, m_sprite, GetWorldMatrix(), m_layoutWidth,
                                         m_layoutHeight, GetWorldColour());
    buffer.PushSetUISpriteAnimationMessage(m_renderId, m_animation);
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void Sprite::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveUISpriteMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

bool Sprite::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                              const StringPool& /*strings*/, int32_t version)
{
    ReadFilenameId(m_sprite, reader);
    // Only the hash of the animation name is kept; the string is dropped after this line.
    m_animation = HashName(reader.ReadString().c_str());
    if (version >= 43)
    {
        // Versions 43 and 44 put four bytes before the offset, and they must be read to keep the
        // later fields aligned. Version 45 goes straight to the offset, and records before 43
        // leave offset and scale unchanged.
        if (version <= 44)
        {
            reader.ReadUInt32(); // a colour these versions carry and nothing uses
        }
        m_positionOffset = ReadVector2(reader);
        m_positionScale = reader.ReadSingle();
    }
    // Read errors are checked once, at the end, so members may already have changed when this
    // returns false.
    return !reader.Failed();
}
