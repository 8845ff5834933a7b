/*
 * Draws a text through one render object, addressed by the id that spawning returns. Text and size
 * setters only raise m_textChanged; the next update then sends the full message instead of the
 * light one and clears the flag. Loading turns the record's font number into a font of the string
 * pool.
 */
#include "ui/widgets/Label.h"

#include <algorithm>
#include <utility>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"

// Numbers outside the range are clamped before the shift to slots: -1 becomes 0 and gives slot 1,
// while 5 becomes 2 and gives slot 3.
uint32_t FontOfNumber(const StringPool& strings, int32_t number)
{
    // The language's fonts sit in slots 1 to 3.
    return strings.GetFont(std::clamp(number, 0, Label::kFontCount - 1) + 1);
}

void Label::SetText(const std::string& text)
{
    // Converted first, because m_text holds the converted form and the comparison has to be like
    // with like.
    std::string shown = TextForButtonGlyphs(text);
    if (shown != m_text)
    {
        m_text = std::move(shown);
        m_textChanged = true;
    }
}

void Label::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    if (RewriteButtonGlyphs(m_text, glyphs))
    {
        m_textChanged = true;
    }
}

void Label::SetTextSize(float size)
{
    if (size != m_textSize)
    {
        m_textSize = size;
        // The size shares the text's flag because the light update does not carry it.
        m_textChanged = true;
    }
}

void Label::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    buffer.PushPreloadResourceMessage(batch, m_font, PreloadResourceType::Font);
}

// The font is copied as already resolved, so the copy needs no string pool. The render id is not
// copied; the copy gets its own on spawning.
std::unique_ptr<UIElement> Label::CreateCopy() const
{
    auto copy = std::make_unique<Label>();
    copy->m_text = m_text;
    copy->m_textSize = m_textSize;
    copy->m_labelFlag = m_labelFlag;
    copy->m_horizontalAlignment = m_horizontalAlignment;
    copy->m_verticalAlignment = m_verticalAlignment;
    copy->m_font = m_font;
    return copy;
}

void Label::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnLabelMessage(m_text, GetWorldMatrix(), m_font, m_textSize,
                                              m_layoutWidth, m_layoutHeight, m_horizontalAlignment,
                                              m_verticalAlignment, GetWorldColour());
    m_textChanged = false;
}

void Label::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                int32_t& priorityCounter)
{
    if (m_textChanged)
    {
        buffer.PushUpdateFullLabelMessage(m_renderId, m_text, GetWorldMatrix(), m_font, m_textSize,
                                          m_layoutWidth, m_layoutHeight, m_horizontalAlignment,
                                          m_verticalAlignment, GetWorldColour());
        m_textChanged = false;
    }
    else
    {
        // Enough for movement and fades, as only the matrix and colour are sent.
        buffer.PushUpdateLabelMessage(m_renderId, GetWorldMatrix(), GetWorldColour());
    }
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void Label::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveLabelMessage(m_renderId);
        // With the id reset, a repeated removal sends nothing.
        m_renderId = ObjectId();
    }
}

// The fields are read in stream order with no version test, and a failed read is reported only at
// the end, after the members were assigned.
bool Label::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                             const StringPool& strings, int32_t /*version*/)
{
    m_text = strings.GetString(ReadStringId(reader));
    m_font = FontOfNumber(strings, reader.ReadInt32());
    m_textSize = reader.ReadSingle();
    m_labelFlag = reader.ReadBoolean();
    m_horizontalAlignment = reader.ReadInt32();
    m_verticalAlignment = reader.ReadInt32();
    return !reader.Failed();
}
