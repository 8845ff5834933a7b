/*
 * Turns key events into edits of a UTF-8 string and sends that string to the renderer. HandleInput
 * drops events while the box has no focus, moves the caret for left and right, and hands key downs
 * and repeats to ApplyKey, which edits through the two boundary helpers and Insert. Update runs
 * the blink clock, and GetDisplayText reads it to decide whether the caret mark goes into the
 * string. The spawn message carries the plain text and yields the render id that later syncs and
 * the removal use.
 */
#include "ui/widgets/TextBox.h"

#include <algorithm>
#include <cmath>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "render/commands/RenderBuffer.h"
#include "ui/widgets/Label.h"

namespace
{

// The values equal the Windows virtual-key codes, in which digit and letter keys carry the ASCII
// codes of '0' to '9' and 'A' to 'Z'. CharacterOf relies on that.
constexpr int32_t kKeyBackspace = 8;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeySpace = 32;
constexpr int32_t kKeyEnd = 35;
constexpr int32_t kKeyHome = 36;
constexpr int32_t kKeyDelete = 46;
constexpr int32_t kKeyLeftShift = 160;
constexpr int32_t kKeyRightShift = 161;

bool IsShiftKey(int32_t key)
{
    return key == kKeyLeftShift || key == kKeyRightShift;
}

// The second and later bytes of a UTF-8 character have the top bits 10. For the bytes C3 A9, A9 &
// C0 gives 80 and is a continuation, C3 & C0 gives C0 and starts the character.
bool IsContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The character a key types, 0 for none.
char CharacterOf(int32_t key, bool shift)
{
    // Indexed by the digit itself, so its order must stay 0 to 9: shift and '2' pick index 2, '@'.
    static constexpr char kShiftedDigits[] = ")!@#$%^&*(";
    if (key == kKeySpace)
    {
        return ' ';
    }
    if (key >= '0' && key <= '9')
    {
        return shift ? kShiftedDigits[key - '0'] : static_cast<char>(key);
    }
    if (key >= 'A' && key <= 'Z')
    {
        // The key code is already the capital, so the unshifted case does the conversion: 'C' -
        // 'A' + 'a' is 'c'.
        return shift ? static_cast<char>(key) : static_cast<char>(key - 'A' + 'a');
    }
    switch (key)
    {
    case 109:
        return shift ? '_' : '-';
    case 186:
        return shift ? ':' : ';';
    case 188:
        return shift ? '<' : ',';
    case 190:
        return shift ? '>' : '.';
    case 191:
        return shift ? '?' : '/';
    case 192:
        return shift ? '`' : '~';
    case 219:
        return shift ? '{' : '[';
    case 221:
        return shift ? '}' : ']';
    case 222:
        return shift ? '"' : '\'';
    default:
        return 0;
    }
}

} // namespace

void TextBox::SetText(const std::string& text)
{
    m_text = TextForButtonGlyphs(text);
    // Measured after the rewrite, because the caret indexes the stored text and not the argument.
    m_caret = static_cast<int32_t>(m_text.size());
}

void TextBox::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    // The rewrite swaps single characters: the caret stays where it is.
    RewriteButtonGlyphs(m_text, glyphs);
}

// Steps back one byte, then on over continuation bytes to the start of the character. In the bytes
// 61 C3 A9, index 3 goes to 2, sees A9 and ends at 1. The index must not exceed the text size.
size_t TextBox::PreviousBoundary(size_t index) const
{
    if (index == 0)
    {
        return 0;
    }
    --index;
    while (index > 0 && IsContinuationByte(m_text[index]))
    {
        --index;
    }
    return index;
}

// The mirror of PreviousBoundary: in 61 C3 A9, index 1 passes A9 and ends at 3. An index at or
// past the end yields the text size.
size_t TextBox::NextBoundary(size_t index) const
{
    if (index >= m_text.size())
    {
        return m_text.size();
    }
    ++index;
    while (index < m_text.size() && IsContinuationByte(m_text[index]))
    {
        ++index;
    }
    return index;
}

void TextBox::Insert(char character)
{
    const size_t caret = std::min(static_cast<size_t>(m_caret), m_text.size());
    m_text.insert(caret, 1, character);
    // CharacterOf returns ASCII, so one byte is one whole character and the caret stays on a
    // boundary.
    m_caret = static_cast<int32_t>(std::min(caret + 1, m_text.size()));
}

bool TextBox::ApplyKey(int32_t key)
{
    // A negative caret is raised to 0 before the cast; as an unsigned value it would become huge
    // and land at the end of the text.
    const size_t caret = std::min(static_cast<size_t>(std::max(m_caret, 0)), m_text.size());
    switch (key)
    {
    case kKeyBackspace:
        if (caret > 0)
        {
            const size_t start = PreviousBoundary(caret);
            m_text.erase(start, caret - start);
            m_caret = static_cast<int32_t>(start);
        }
        // Consumed even at the start of the text, where there is nothing to erase.
        return true;
    case kKeyDelete:
        if (caret < m_text.size())
        {
            // The caret stays put, since the following bytes move up to it.
            m_text.erase(caret, NextBoundary(caret) - caret);
        }
        return true;
    case kKeyEnd:
        m_caret = static_cast<int32_t>(m_text.size());
        return true;
    case kKeyHome:
        // The screen sees Home too.
        m_caret = 0;
        return false;
    default:
        break;
    }
    const char character = CharacterOf(key, m_shift);
    if (character == 0)
    {
        return false;
    }
    Insert(character);
    return true;
}

bool TextBox::HandleInput(const InputEvent& event, UINavigation navigation, float /*aspect*/,
                          std::vector<UIEvent>& pending)
{
    if (!IsFocused())
    {
        return false;
    }
    if (navigation == UINavigation::Left)
    {
        m_caret = static_cast<int32_t>(PreviousBoundary(static_cast<size_t>(m_caret)));
        return true;
    }
    if (navigation == UINavigation::Right)
    {
        m_caret = static_cast<int32_t>(NextBoundary(static_cast<size_t>(m_caret)));
        return true;
    }
    switch (event.kind)
    {
    case InputEventType::KeyDown:
        // Returns before the key is noted as held, so a repeating Enter does not submit again.
        if (event.key == kKeyEnter)
        {
            pending.emplace_back(UIEventType::TextSubmitted, this, event);
            return true;
        }
        // Shift is not noted as held either, so pressing it leaves a repeating letter running. The
        // event stays open to others.
        if (IsShiftKey(event.key))
        {
            m_shift = true;
            return false;
        }
        m_heldKey = event.key;
        return ApplyKey(event.key);
    case InputEventType::KeyRepeat:
        if (event.key == m_heldKey)
        {
            return ApplyKey(event.key);
        }
        return false;
    case InputEventType::KeyUp:
        if (IsShiftKey(event.key))
        {
            m_shift = false;
            return false;
        }
        // With A held and then B, the release of A does not match and B goes on repeating.
        if (event.key == m_heldKey)
        {
            m_heldKey = kNoKey;
            return true;
        }
        return false;
    default:
        return false;
    }
}

void TextBox::Update(float dt, float /*aspect*/, float /*safeZone*/, float& /*depthCounter*/)
{
    m_blinkTime += dt;
    if (m_blinkTime > 1000.0f * kBlinkPeriod)
    {
        // A huge step would take long to subtract away.
        m_blinkTime = std::fmod(m_blinkTime, kBlinkPeriod);
    }
    // Brings the clock back to at most one period: 0.7 becomes 0.2, while exactly 0.5 stays.
    while (m_blinkTime > kBlinkPeriod)
    {
        m_blinkTime -= kBlinkPeriod;
    }
}

std::string TextBox::GetDisplayText() const
{
    // The mark goes into a copy, so it cannot reach GetText or shift the caret index. With the
    // text "ab" and the caret at 1 it sits between the two letters.
    std::string text = m_text;
    if (m_blinkTime < kCaretShownFor && IsFocused())
    {
        const size_t caret = std::min(static_cast<size_t>(std::max(m_caret, 0)), text.size());
        text.insert(caret, kCaretMark);
    }
    return text;
}

// The render id is not copied: the copy gets its own when it spawns, and removing one box leaves
// the other drawn.
std::unique_ptr<UIElement> TextBox::CreateCopy() const
{
    auto copy = std::make_unique<TextBox>();
    copy->m_text = m_text;
    copy->m_font = m_font;
    copy->m_textSize = m_textSize;
    copy->m_horizontalAlignment = m_horizontalAlignment;
    copy->m_verticalAlignment = m_verticalAlignment;
    copy->m_caret = m_caret;
    copy->m_blinkTime = m_blinkTime;
    copy->m_heldKey = m_heldKey;
    copy->m_shift = m_shift;
    copy->SetPressCue(GetPressCue());
    return copy;
}

void TextBox::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnTextBoxMessage(
        m_text, GetWorldMatrix(), m_font, m_textSize, m_layoutWidth, m_layoutHeight,
        m_horizontalAlignment, m_verticalAlignment, GetWorldColour(), IsFocused(), GetStyle());
}

void TextBox::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                  int32_t& priorityCounter)
{
    buffer.PushUpdateFullTextBoxMessage(
        m_renderId, GetDisplayText(), GetWorldMatrix(), m_font, m_textSize, m_layoutWidth,
        m_layoutHeight, m_horizontalAlignment, m_verticalAlignment, GetWorldColour(), IsFocused());
    // The counter is shared by the whole sync and raised before use, so the box gets a number
    // above those handed out earlier.
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
    SelectableElement::UpdateRenderObjects(buffer, strings, priorityCounter);
}

void TextBox::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveTextBoxMessage(m_renderId);
        // Clearing the id makes a second call send nothing.
        m_renderId = ObjectId();
    }
}

bool TextBox::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                               const StringPool& strings, int32_t version)
{
    if (!SelectableElement::LoadTypeSpecific(reader, library, strings, version))
    {
        return false;
    }
    m_text = strings.GetString(ReadStringId(reader));
    m_font = FontOfNumber(strings, reader.ReadInt32());
    m_textSize = reader.ReadSingle();
    m_horizontalAlignment = reader.ReadInt32();
    m_verticalAlignment = reader.ReadInt32();
    m_caret = static_cast<int32_t>(m_text.size());
    // Checked once, after the reads, so the members may already have changed when this returns
    // false.
    return !reader.Failed();
}
