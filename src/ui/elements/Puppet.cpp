/*
 * Mirrors the state of one render-side puppet and sends changes to it as messages. Setters only
 * store values and raise dirty flags; UpdateRenderObjects turns raised flags into messages and
 * clears them. Spawning creates the object with its animation and raises the skin and positioning
 * flags, so the sync that follows brings the new object up to date. m_renderId links the two sides
 * and is valid only between spawn and removal.
 */
#include "ui/elements/Puppet.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/MathsIO.h"
#include "render/commands/RenderBuffer.h"

void Puppet::SetAnimation(uint32_t animation, int32_t mode, float value)
{
    m_animation = animation;
    m_animationMode = mode;
    m_animationValue = value;
    // This also overwrites a time jump that has not been sent yet, so SetAnimationTime has to be
    // called after SetAnimation, not before.
    m_animationTime = 0.0f;
    m_animationDirty = true;
}

void Puppet::SetAnimationTime(float seconds)
{
    m_animationTime = seconds;
    m_timeDirty = true;
}

void Puppet::SetPuppet(uint32_t filenameId)
{
    if (filenameId != m_puppet)
    {
        m_puppet = filenameId;
        m_respawnPending = true;
    }
}

void Puppet::SetSkin(uint32_t selector, uint32_t skin)
{
    const auto found = m_skins.find(selector);
    // Setting the same skin again raises no flag, so game code can repeat the call without causing
    // messages.
    if (found == m_skins.end() || found->second != skin)
    {
        m_skins[selector] = skin;
        m_skinsDirty = true;
    }
}

void Puppet::SetPositioning(const Vector2& offset, float scale)
{
    m_offset = offset;
    m_scale = scale;
    m_positioningDirty = true;
}

void Puppet::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    buffer.PushPreloadResourceMessage(batch, m_puppet, PreloadResourceType::Puppet);
}

std::unique_ptr<UIElement> Puppet::CreateCopy() const
{
    auto copy = std::make_unique<Puppet>();
    copy->m_puppet = m_puppet;
    copy->m_animation = m_animation;
    copy->m_animationMode = m_animationMode;
    copy->m_animationValue = m_animationValue;
    copy->m_offset = m_offset;
    copy->m_scale = m_scale;
    copy->m_positioningDirty = true;
    return copy;
}

void Puppet::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnUIPuppetMessage(m_puppet, GetWorldMatrix(), m_layoutWidth,
                                                 m_layoutHeight, GetWorldColour(), m_extraColour);
    buffer.PushSetUIPuppetAnimationMessage(
        m_renderId, m_animation, static_cast<uint32_t>(m_animationMode), m_animationValue);
    buffer.PushSetUIPuppetAnimationTargetTimeMessage(m_renderId, m_targetTime);
    // The animation has just been sent with the spawn, so the next sync need not repeat it.
    m_animationDirty = false;
    // A new object gets the placement and every skin at its first sync.
    m_positioningDirty = true;
    m_skinsDirty = true;
}

void Puppet::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                 int32_t& priorityCounter)
{
    // Comes before the other steps because it replaces m_renderId: the messages below must go to
    // the new object, and the flags raised by spawning are then served in this same sync.
    if (m_respawnPending)
    {
        m_respawnPending = false;
        Despawn(buffer);
        SpawnIfVisible(buffer);
    }
    if (m_skinsDirty)
    {
        m_skinsDirty = false;
        // One changed skin resends the whole map, as the flag does not record which selector
        // changed.
        for (const auto& [selector, skin] : m_skins)
        {
            buffer.PushSetUIPuppetSkinMessage(m_renderId, selector, skin);
        }
    }
    if (m_positioningDirty)
    {
        m_positioningDirty = false;
        buffer.PushSetUIPuppetPositioningMessage(m_renderId, m_offset.x, m_offset.y, m_scale);
    }
    if (m_animationDirty)
    {
        m_animationDirty = false;
        buffer.PushSetUIPuppetAnimationMessage(
            m_renderId, m_animation, static_cast<uint32_t>(m_animationMode), m_animationValue);
    }
    // Follows the animation message, so the jump applies to the newly set animation.
    if (m_timeDirty)
    {
        m_timeDirty = false;
        buffer.PushSetUIPuppetAnimationTimeMessage(m_renderId, m_animationTime);
    }
    if (m_targetDirty)
    {
        m_targetDirty = false;
        buffer.PushSetUIPuppetAnimationTargetTimeMessage(m_renderId, m_targetTime);
    }
    // Sent at every sync without a flag, which is why SetOverlayColour only needs to store its
    // value.
    buffer.PushUpdateFullUIPuppetMessage(m_renderId, m_puppet, GetWorldMatrix(), m_layoutWidth,
                                         m_layoutHeight, GetWorldColour(), m_extraColour);
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void Puppet::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveUIPuppetMessage(m_renderId);
        // Clearing the id makes a second call do nothing.
        m_renderId = ObjectId();
    }
}

bool Puppet::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                              const StringPool& /*strings*/, int32_t version)
{
    ReadFilenameId(m_puppet, reader);
    m_animation = HashName(reader.ReadString().c_str());
    m_animationMode = reader.ReadInt32();
    m_animationValue = reader.ReadSingle();
    // Records before version 43 leave the offset and the scale at their defaults, a scale of 1. No
    // flag is raised for the values read here, since spawning raises it.
    if (version >= 43)
    {
        if (version <= 44)
        {
            // Has to be read past in versions 43 and 44, or its four bytes would be taken for the
            // offset's x.
            reader.ReadUInt32(); // a colour these versions carry and nothing uses
        }
        m_offset = ReadVector2(reader);
        m_scale = reader.ReadSingle();
    }
    return !reader.Failed();
}
