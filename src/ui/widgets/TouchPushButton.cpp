/*
 * Follows one finger by its id to tell whether the button is held. While the stored id is 0,
 * HandleInput looks for a finger to capture; otherwise it checks that the captured one is still on
 * the button. Both paths return false, leaving the event to others.
 */
#include "ui/widgets/TouchPushButton.h"

#include "core/BinaryReader.h"

std::unique_ptr<UIElement> TouchPushButton::CreateCopy() const
{
    auto copy = std::make_unique<TouchPushButton>();
    copy->m_beganOnly = m_beganOnly;
    return copy;
}

bool TouchPushButton::HandleInput(const InputEvent& event, UINavigation /*navigation*/,
                                  float aspect, std::vector<UIEvent>& /*pending*/)
{
    if (event.kind != InputEventType::Touches || !IsEnabled())
    {
        return false;
    }
    if (m_touchId == 0)
    {
        const int count = TouchCountOf(event);
        for (int i = 0; i < count; ++i)
        {
            const TouchEntry& touch = event.touches[i];
            const std::optional<Vector2> local = TouchLocal(touch, aspect);
            if (!local || !IsInside(*local))
            {
                continue;
            }
            // The first finger on the button decides.
            if (!m_beganOnly || touch.isNew != 0)
            {
                m_touchId = touch.id;
            }
            // Stops at the first finger inside even if it was refused, so with began-only set a
            // finger that slid on hides a new one later in the list.
            break;
        }
        return false;
    }
    const TouchEntry* touch = FindTouch(event, m_touchId);
    const std::optional<Vector2> local =
        touch != nullptr ? TouchLocal(*touch, aspect) : std::nullopt;
    if (!local || !IsInside(*local))
    {
        // A finger that left the event and one that slid off release alike; a replacement is
        // looked for in the next touch event.
        m_touchId = 0;
    }
    return false;
}

bool TouchPushButton::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                       const StringPool& /*strings*/, int32_t version)
{
    if (version >= 29)
    {
        m_beganOnly = reader.ReadBoolean();
    }
    return !reader.Failed();
}
