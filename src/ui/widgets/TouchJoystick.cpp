/*
 * Turns one tracked finger into a stick vector and mirrors it to the render side. HandleInput
 * records the finger's id and position and sets two changed flags; UpdateRenderObjects later sends
 * what they mark and clears them, so several input events between two syncs lead to one message of
 * each kind. GetStick works from the stored positions on demand and changes nothing. A touch id of
 * 0 stands for no finger throughout.
 */
#include "ui/widgets/TouchJoystick.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/MathsIO.h"
#include "render/commands/RenderBuffer.h"

namespace
{

// One axis of the per-axis stick.
float AxisDeflection(float offset, float deadZone, float range)
{
    // The dead zone is taken off the offset, so the result grows from 0 at its edge instead of
    // jumping. With a dead zone of 50 and a range of 50, an offset of -75 gives (-75 + 50) / 50 =
    // -0.5.
    if (offset < -deadZone)
    {
        return range > 0.0f ? std::clamp((offset + deadZone) / range, -1.0f, 1.0f) : -1.0f;
    }
    if (offset > deadZone)
    {
        return range > 0.0f ? std::clamp((offset - deadZone) / range, -1.0f, 1.0f) : 1.0f;
    }
    return 0.0f;
}

} // namespace

Vector2 TouchJoystick::GetStick() const
{
    // RemoveRenderObjects clears the id but leaves the last finger position, so the id has to
    // decide here.
    if (m_touchId == 0)
    {
        return Vector2();
    }
    const Vector2 d = m_touchPos - m_centre;
    const float deadZone = static_cast<float>(m_deadZone);
    // A radius at or inside the dead zone leaves no range to divide by.
    const float range = static_cast<float>(m_radius) - deadZone;
    // The axes are independent in this mode, so a far diagonal gives (1, 1), which is longer than
    // the radial result below can be.
    if (m_perAxis)
    {
        return Vector2(AxisDeflection(d.x, deadZone, range), AxisDeflection(d.y, deadZone, range));
    }
    const float length = Length2(d);
    // The second test catches a zero length when the dead zone is 0, which would otherwise reach
    // the division at the end.
    if (length < deadZone || !(length > 0.0f))
    {
        return Vector2();
    }
    float strength = 1.0f;
    if (range > 0.0f)
    {
        strength = std::clamp((length - deadZone) / range, 0.0f, 1.0f);
    }
    else if (!(length > deadZone))
    {
        strength = 0.0f;
    }
    // An offset of (45, 60) has length 75; with dead zone 50 and radius 100 the strength is 0.5
    // and the result (0.3, 0.4).
    return d / length * strength;
}

std::unique_ptr<UIElement> TouchJoystick::CreateCopy() const
{
    auto copy = std::make_unique<TouchJoystick>();
    copy->m_centre = m_centre;
    copy->m_touchPos = m_touchPos;
    copy->m_floatingCentre = m_floatingCentre;
    copy->m_perAxis = m_perAxis;
    copy->m_deadZone = m_deadZone;
    copy->m_radius = m_radius;
    return copy;
}

void TouchJoystick::SpawnRenderObjects(RenderBuffer& buffer)
{
    m_renderId = buffer.PushSpawnJoystickMessage(GetWorldMatrix(), m_layoutWidth, m_layoutHeight,
                                                 m_centre, static_cast<float>(m_deadZone),
                                                 static_cast<float>(m_radius));
}

void TouchJoystick::UpdateRenderObjects(RenderBuffer& buffer, const StringPool& /*strings*/,
                                        int32_t& priorityCounter)
{
    if (m_centreChanged)
    {
        buffer.PushUpdateJoystickCenterMessage(m_renderId, m_centre, static_cast<float>(m_deadZone),
                                               static_cast<float>(m_radius));
        m_centreChanged = false;
    }
    if (m_touchChanged)
    {
        buffer.PushUpdateJoystickTouchMessage(m_renderId, m_touchId != 0, m_touchPos);
        m_touchChanged = false;
    }
    buffer.PushUpdateJoystickMessage(m_renderId, GetWorldMatrix(), m_layoutWidth, m_layoutHeight);
    buffer.PushUpdatePriorityMessage(m_renderId, ++priorityCounter);
}

void TouchJoystick::RemoveRenderObjects(RenderBuffer& buffer)
{
    m_touchId = 0;
    if (m_renderId.IsValid())
    {
        buffer.PushRemoveJoystickMessage(m_renderId);
        // The cleared id makes a second call send nothing.
        m_renderId = ObjectId();
    }
}

bool TouchJoystick::HandleInput(const InputEvent& event, UINavigation /*navigation*/, float aspect,
                                std::vector<UIEvent>& /*pending*/)
{
    if (event.kind != InputEventType::Touches || !IsEnabled())
    {
        return false;
    }
    if (m_touchId == 0)
    {
        Vector2 local;
        const TouchEntry* touch = FirstNewTouchInside(event, aspect, local);
        if (touch == nullptr)
        {
            return false;
        }
        m_touchId = touch->id;
        if (m_floatingCentre)
        {
            // The stick starts at rest under the finger; with a fixed centre the landing point may
            // already deflect it.
            m_centre = local;
        }
        m_touchPos = local;
        m_centreChanged = true;
        m_touchChanged = true;
        return true;
    }
    if (const TouchEntry* touch = FindTouch(event, m_touchId))
    {
        // Without a local position the last one stays, so the stick holds its deflection.
        if (const std::optional<Vector2> local = TouchLocal(*touch, aspect))
        {
            m_touchPos = *local;
        }
        m_touchChanged = true;
        return false;
    }
    // The tracked finger is gone from the event, so the stick goes back to rest. A floating centre
    // stays where that finger landed.
    m_touchPos = m_centre;
    m_touchId = 0;
    m_centreChanged = true;
    m_touchChanged = true;
    return false;
}

bool TouchJoystick::LoadTypeSpecific(BinaryReader& reader, UIAnimationLibrary& /*library*/,
                                     const StringPool& /*strings*/, int32_t version)
{
    if (version >= 30)
    {
        const uint32_t flags = reader.ReadUInt32();
        m_floatingCentre = (flags & kFloatingCentreFlag) != 0;
        m_perAxis = (flags & kPerAxisFlag) != 0;
        m_deadZone = reader.ReadInt32();
        m_radius = reader.ReadInt32();
    }
    if (version >= 31)
    {
        m_centre = ReadVector2(reader);
    }
    // The resting position follows the centre, whether it was just read or kept its default.
    m_touchPos = m_centre;
    return !reader.Failed();
}
