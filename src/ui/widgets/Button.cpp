/*
 * Turns input into queued UI events and element state into render messages for two focusable
 * buttons. Spawning stores a render id, which later updates and the removal use to address the
 * same render object. Changed text or values raise a flag that the next update sends and clears,
 * so unchanged frames send less. Focus is the shared link between input and drawing: pointer and
 * touch set it, activation tests it, and it goes out with the updates or selects the texture.
 */
#include "ui/widgets/Button.h"

#include <utility>

#include "app/loc/StringPool.h"
#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "render/commands/RenderBuffer.h"

namespace
{

// What a texture button sends besides its texture: the values of a new
// static art element (no rotation, blend 0, no flip-book, no mask).
constexpr int32_t kTextureOrientation = 0;
constexpr int32_t kTextureBlendMode = 0;
constexpr int32_t kTextureColumns = 1;
constexpr int32_t kTextureRows = 1;
constexpr float kTextureCycleTime = 1.0f;
constexpr int32_t kTextureMaskMode = 0;
constexpr float kTextureMaskValue = 0.0f;

} // namespace

// The comparison uses the converted text because m_text holds that form. Comparing the raw
// argument could report a change on every call.
void Button::SetText(const std::string& text)
{
    std::string shown = TextForButtonGlyphs(text);
    if (shown != m_text)
    {
        m_text = std::move(shown);
        m_textChanged = true;
    }
}

void Button::ApplyButtonGlyphs(ButtonGlyphs glyphs)
{
    if (RewriteButtonGlyphs(m_text, glyphs))
    {
        m_textChanged = true;
    }
}

// The order of the tests is the priority: disabled, toggled on, focused, normal. A toggle that is
// on therefore looks the same with or without focus, and a disabled one hides its toggled state.
uint32_t Button::GetStateTexture() const
{
    if (!IsEnabled())
    {
        return m_textures[kDisabled];
    }
    if (m_kind == Kind::Toggle && m_toggled)
    {
        return m_textures[kToggledOn];
    }
    if (IsFocused())
    {
        return m_textures[kFocused];
    }
    return m_textures[kNormal];
}

void Button::CollectPreloads(ObjectId batch, RenderBuffer& buffer)
{
    if (m_kind == Kind::Texture)
    {
        // The toggled-on slot is left out because GetStateTexture picks it for toggles only. Skin
        // buttons request nothing here.
        for (TextureSlot slot : {kDisabled, kFocused, kNormal})
        {
            buffer.PushPreloadResourceMessage(batch, m_textures[slot],
                                              PreloadResourceType::Texture);
        }
    }
    else if (m_kind == Kind::Toggle)
    {
        for (TextureSlot slot : {kDisabled, kToggledOn, kFocused, kNormal})
        {
            buffer.PushPreloadResourceMessage(batch, m_textures[slot],
                                              PreloadResourceType::Texture);
        }
    }
}

// The render id and touch id stay at their defaults, so the copy spawns its own render object and
// does not follow a finger held on the source.
std::unique_ptr<UIElement> Button::CreateCopy() const
{
    auto copy = std::make_unique<Button>();
    copy->m_text = m_text;
    copy->m_kind = m_kind;
    copy->m_unpickable = m_unpickable;
    copy->m_textures = m_textures;
    copy->m_toggled = m_toggled;
    copy->SetPressCue(GetPressCue());
    return copy;
}

// The kind chosen here must stay the same until removal, because the update and remove messages
// are also picked by m_kind and have to match the object behind m_renderId. A kind outside the
// three spawns nothing and leaves the id as it was.
void Button::SpawnRenderObjects(RenderBuffer& buffer)
{
    if (m_kind == Kind::Skin)
    {
        m_renderId =
            buffer.PushSpawnButtonMessage(m_text, GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                          GetWorldColour(), IsFocused(), IsEnabled(), GetStyle());
        // The spawn message already carried the text, so no full update is due.
        m_textChanged = false;
    }
    else if (m_kind == Kind::Texture || m_kind == Kind::Toggle)
    {
        m_renderId = buffer.PushSpawnTextureMessage(
            GetStateTexture(), GetWorldMatrix(), m_layoutWidth, m_layoutHeight, GetWorldColour(),
            kTextureOrientation, kTextureBlendMode, false, kTextureColumns, kTextureRows,
            kTextureCycleTime, kTextureMaskMode, kTextureMaskValue);
        m_textChanged = false;
    }
}

void Button::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                 int32_t& priorityCounter)
{
    if (m_renderId.IsValid())
    {
        if (m_kind == Kind::Skin)
        {
            if (m_textChanged)
            {
                buffer.PushUpdateFullButtonMessage(m_renderId, m_text, GetWorldMatrix(),
                                                   m_layoutWidth, m_layoutHeight, GetWorldColour(),
                                                   IsFocused(), IsEnabled(), GetStyle());
                m_textChanged = false;
            }
            else
            {
                // The light message has no text, layout size or style; those travel only with the
                // full one above.
                buffer.PushUpdateButtonMessage(m_renderId, GetWorldMatrix(), GetWorldColour(),
                                               IsFocused(), IsEnabled());
            }
        }
        else
        {
            // Sent in full each time, since the texture depends on enabled, toggled and focus
            // state and no flag records a change of it.
            buffer.PushUpdateFullTextureMessage(m_renderId, GetStateTexture(), GetWorldMatrix(),
                                                m_layoutWidth, m_layoutHeight, GetWorldColour(),
                                                kTextureOrientation, kTextureBlendMode);
        }
        // The counter is raised before use: at 4 this button gets 5 and the next element to draw a
        // number gets 6.
        buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
    }
    // Runs even without a render object, so the base class's own update is not skipped.
    SelectableElement::UpdateRenderObjects(buffer, strings, priorityCounter);
}

void Button::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (!m_renderId.IsValid())
    {
        return;
    }
    if (m_kind == Kind::Skin)
    {
        buffer.PushRemoveButtonMessage(m_renderId);
    }
    else
    {
        buffer.PushRemoveTextureMessage(m_renderId);
    }
    // Resetting the id makes a second removal do nothing and stops further updates until the next
    // spawn.
    m_renderId = ObjectId();
}

void Button::Activate(const InputEvent& event, std::vector<UIEvent>& pending)
{
    RequestPressCue();
    if (m_kind == Kind::Toggle)
    {
        // Flipped before the event is queued, so whoever handles Toggled reads the new state from
        // IsToggled.
        m_toggled = !m_toggled;
        pending.emplace_back(UIEventType::Toggled, this, event);
    }
    else
    {
        pending.emplace_back(UIEventType::Activated, this, event);
    }
}

// Follows one finger from touch to lift. While m_touchId is 0 it waits for a new touch inside the
// button; after that it looks at that finger alone and returns true for each touch event, even
// when the finger is outside.
bool Button::HandleTouches(const InputEvent& event, float aspect, std::vector<UIEvent>& pending)
{
    if (m_touchId == 0)
    {
        Vector2 local;
        const TouchEntry* touch = FirstNewTouchInside(event, aspect, local);
        if (touch == nullptr)
        {
            return false;
        }
        m_touchId = touch->id;
        SetFocused(true);
        return true;
    }
    if (const TouchEntry* touch = FindTouch(event, m_touchId))
    {
        const std::optional<Vector2> local = TouchLocal(*touch, aspect);
        // Sliding off drops the focus but keeps the finger, so sliding back on restores it. A
        // touch without a local position counts as outside.
        SetFocused(local && IsInside(*local));
        return true;
    }
    // The finger lifted: on the button it presses it.
    if (IsFocused())
    {
        // A lifted finger has no position left, so the focus from its last event tells whether it
        // was on the button. This must run before the focus is cleared below.
        Activate(event, pending);
    }
    m_touchId = 0;
    SetFocused(false);
    return true;
}

// Tries pointer, then touches, then the activate action. The unpickable flag blocks only the last
// of these; mouse and touch still work on such a button.
bool Button::HandleInput(const InputEvent& event, UINavigation navigation, float aspect,
                         std::vector<UIEvent>& pending)
{
    if (!IsVisible() || !IsEnabled())
    {
        return false;
    }
    const bool pointer = event.kind == InputEventType::MouseMove ||
                         event.kind == InputEventType::MouseButtonDown ||
                         event.kind == InputEventType::MouseButtonUp;
    if (pointer)
    {
        const std::optional<Vector2> local = PointerLocal(event, aspect);
        if (!local || !IsInside(*local))
        {
            return false;
        }
        SetFocused(true);
        // Only the release activates. A button-down is handled like a move: it focuses and returns
        // false.
        if (event.kind == InputEventType::MouseButtonUp)
        {
            Activate(event, pending);
            return true;
        }
        // The screen still sees the move and moves its focus here.
        return false;
    }
    if (event.kind == InputEventType::Touches)
    {
        return HandleTouches(event, aspect, pending);
    }
    if (!m_unpickable && IsFocused() && navigation == UINavigation::Activate)
    {
        Activate(event, pending);
        return true;
    }
    return false;
}

// The base record comes first in the stream, so it must be read first. A version 13 record ends
// after the text and leaves a skin button with zero textures; version 14 adds kind and textures,
// version 15 the flag.
bool Button::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                              const StringPool& strings, int32_t version)
{
    if (!SelectableElement::LoadTypeSpecific(reader, library, strings, version))
    {
        return false;
    }
    m_text = strings.GetString(ReadStringId(reader));
    if (version >= 14)
    {
        m_kind = static_cast<Kind>(reader.ReadInt32());
        // The array order is the record order, so the TextureSlot values must not be renumbered.
        for (uint32_t& texture : m_textures)
        {
            ReadFilenameId(texture, reader);
        }
    }
    if (version >= 15)
    {
        m_unpickable = reader.ReadBoolean();
    }
    // Failure is checked once at the end, so on false some fields may already hold new values.
    return !reader.Failed();
}

std::unique_ptr<UIElement> StatsButton::CreateCopy() const
{
    auto copy = std::make_unique<StatsButton>();
    copy->m_text = m_text;
    copy->m_stats = m_stats;
    copy->SetPressCue(GetPressCue());
    return copy;
}

void StatsButton::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnStatsButtonMessage(
        m_text, m_stats[0], m_stats[1], m_stats[2], m_stats[3], m_stats[4], GetWorldMatrix(),
        m_layoutWidth, m_layoutHeight, GetWorldColour(), IsFocused(), IsEnabled(), GetStyle());
    // The five values went out with the spawn message, so the first update need not repeat them.
    m_statsChanged = false;
}

void StatsButton::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& strings,
                                      int32_t& priorityCounter)
{
    buffer.PushUpdateFullStatsButtonMessage(m_renderId, m_text, GetWorldMatrix(), m_layoutWidth,
                                            m_layoutHeight, GetWorldColour(), IsFocused(),
                                            IsEnabled(), GetStyle());
    // The full message above carries the text but not the values, which need this message of their
    // own.
    if (m_statsChanged)
    {
        buffer.PushUpdateStatsButtonValuesMessage(m_renderId, m_stats[0], m_stats[1], m_stats[2],
                                                  m_stats[3], m_stats[4]);
        m_statsChanged = false;
    }
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
    SelectableElement::UpdateRenderObjects(buffer, strings, priorityCounter);
}

void StatsButton::RemoveRenderObjects(RenderBuffer& buffer)
{
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveStatsButtonMessage(m_renderId);
        m_renderId = ObjectId();
    }
}

// Mouse and touch events are not examined, so the focus has to be set from elsewhere before the
// button can be activated.
bool StatsButton::HandleInput(const InputEvent& event, UINavigation navigation, float /*aspect*/,
                              std::vector<UIEvent>& pending)
{
    if (IsEnabled() && IsFocused() && navigation == UINavigation::Activate)
    {
        RequestPressCue();
        pending.emplace_back(UIEventType::Activated, this, event);
        return true;
    }
    return false;
}

bool StatsButton::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& library,
                                   const StringPool& strings, int32_t version)
{
    if (!SelectableElement::LoadTypeSpecific(reader, library, strings, version))
    {
        return false;
    }
    // The record holds no stat values; loading leaves m_stats untouched.
    m_text = strings.GetString(ReadStringId(reader));
    return !reader.Failed();
}
