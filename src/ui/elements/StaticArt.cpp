/*
 * Holds the settings of one textured rectangle and mirrors them to a render object. The spawn
 * message carries all of them; later syncs resend the texture, layout, colour, orientation and
 * blend mode each time, but the mask value only after SetMask changed it. Flip-book settings and
 * the mask mode travel with the spawn alone, so they must be loaded before it.
 */
#include "ui/elements/StaticArt.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "render/commands/RenderBuffer.h"

void StaticArt::SetMask(float value)
{
    if (value != m_maskValue)
    {
        m_maskValue = value;
        m_maskDirty = true;
    }
}

void StaticArt::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    buffer.PushPreloadResourceMessage(batch, m_texture, PreloadResourceType::Texture);
}

std::unique_ptr<UIElement> StaticArt::CreateCopy() const
{
    // The render id is left out, so the copy never shares a render object with its source. The
    // dirty flag is not needed either, because the copy's spawn sends the mask value.
    auto copy = std::make_unique<StaticArt>();
    copy->m_orientation = m_orientation;
    copy->m_blendMode = m_blendMode;
    copy->m_texture = m_texture;
    copy->m_flipbook = m_flipbook;
    copy->m_columns = m_columns;
    copy->m_rows = m_rows;
    copy->m_cycleTime = m_cycleTime;
    copy->m_maskMode = m_maskMode;
    copy->m_maskValue = m_maskValue;
    return copy;
}

void StaticArt::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnTextureMessage(
        m_texture, GetWorldMatrix(), m_layoutWidth, m_layoutHeight, GetWorldColour(), m_orientation,
        m_blendMode, m_flipbook, m_columns, m_rows, m_cycleTime, m_maskMode, m_maskValue);
}

void StaticArt::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                    int32_t& priorityCounter)
{
    buffer.PushUpdateFullTextureMessage(m_renderId, m_texture, GetWorldMatrix(), m_layoutWidth,
                                        m_layoutHeight, GetWorldColour(), m_orientation,
                                        m_blendMode);
    if (m_maskDirty)
    {
        // Cleared once the value is queued; without this the mask message would go out on every
        // sync.
        m_maskDirty = false;
        buffer.PushUpdateTextureMaskMessage(m_renderId, m_maskValue);
    }
    // Incremented before use, so this element ranks one above whatever was numbered before it.
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void StaticArt::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveTextureMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

bool StaticArt::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                 const StringPool& /*strings*/, int32_t version)
{
    // The fields follow the order in which the record grew. Version 25, for example, ends after
    // the blend mode, and a new element then keeps its defaults of one column, one row and a cycle
    // time of 1.
    ReadFilenameId(m_texture, reader);
    if (version >= 4)
    {
        m_orientation = reader.ReadInt32();
    }
    if (version >= 24)
    {
        m_blendMode = reader.ReadInt32();
    }
    if (version >= 26)
    {
        m_flipbook = reader.ReadBoolean();
        m_columns = reader.ReadInt32();
        m_rows = reader.ReadInt32();
        m_cycleTime = reader.ReadSingle();
    }
    if (version >= 44)
    {
        m_maskMode = reader.ReadInt32();
        m_maskValue = reader.ReadSingle();
    }
    return !reader.Failed();
}
