/*
 * Eases a look-at point and a distance toward their goals, derives the eye and clip planes from
 * them, and sends the result as render commands. The setters only store values, which go out with
 * the next Activate or Update. Activate must come before Update, because it obtains the render id
 * that the later messages name.
 */
#include "game/simulation/GameCamera.h"

#include <algorithm>
#include <cmath>

#include "core/Matrix.h"
#include "render/commands/RenderBuffer.h"

namespace
{
const Vector3 kUp(0.0f, 0.0f, 1.0f);
constexpr float kClipMargin = 15.0f;
constexpr float kRadiansToDegrees = 180.0f / 3.1415927f;
} // namespace

GameCamera::GameCamera()
{
    m_record.SetUp(kUp);
    m_record.SetPerspective(true);
    PlaceEye();
}

// The pitch is measured from the up axis: at 0 the eye is straight above the target. The default
// 60 degrees at distance 25 puts it about 21.65 back in y and 12.5 up, with near 10 and far 40.
void GameCamera::PlaceEye()
{
    const float d = m_currentDistance;
    const Vector3 eye =
        m_currentTarget + Vector3(0.0f, -std::sin(m_pitch) * d, std::cos(m_pitch) * d);
    // At distances below 16 the near plane stays at 1 instead of reaching zero or going behind the
    // eye.
    const float nearZ = std::max(d - kClipMargin, 1.0f);
    const float farZ = std::max(d + kClipMargin, nearZ + 1.0f);
    m_record.SetPosition(eye);
    m_record.SetTarget(m_currentTarget);
    m_record.SetUp(kUp);
    m_record.SetNear(nearZ);
    m_record.SetFar(farZ);
}

void GameCamera::SetAspect(float aspect)
{
    m_record.SetAspects(aspect, aspect);
}

void GameCamera::SetDesiredDistance(float distance)
{
    m_desiredDistance = std::clamp(distance, kMinDistance, kMaxDistance);
}

void GameCamera::SetListenerDistance(float distance)
{
    m_listenerDistance = std::clamp(distance, kMinDistance, kMaxDistance);
}

void GameCamera::SetFieldOfView(float radians)
{
    m_record.SetFieldOfView(radians);
}

void GameCamera::SetSkew(float skew)
{
    m_record.SetSkew(skew);
}

void GameCamera::SendParameters(ObjectId scene, RenderBuffer& buffer)
{
    buffer.PushSetCameraParametersMessage(
        scene, m_renderId, m_projection, m_record.GetFieldOfView() * kRadiansToDegrees,
        m_record.GetNear(), m_record.GetFar(), m_record.GetSkew());
}

void GameCamera::Activate(ObjectId scene, RenderBuffer& buffer)
{
    // Starting at the goal avoids a visible glide from the old position.
    m_currentTarget = m_desiredTarget;
    m_currentDistance = m_desiredDistance;
    PlaceEye();
    m_record.Update();
    m_renderId = buffer.PushSpawnCameraMessage(scene, m_record, m_currentTarget, kUp);
    SendParameters(scene, buffer);
}

// Sends nothing itself; the next Update sends the new place.
void GameCamera::Snap()
{
    m_currentTarget = m_desiredTarget;
    m_currentDistance = m_desiredDistance;
    PlaceEye();
}

void GameCamera::Update(ObjectId scene, RenderBuffer& buffer)
{
    // Smoothing 0.9 closes a tenth of the gap per call: 10 becomes 9, then 8.1. The floor keeps a
    // smoothing of 1 from freezing the camera.
    const float k = std::max(1.0f - m_positionSmoothing, kMinEasing);
    m_currentTarget = m_currentTarget + (m_desiredTarget - m_currentTarget) * k;
    const float kd = std::max(1.0f - m_distanceSmoothing, kMinEasing);
    m_currentDistance += (m_desiredDistance - m_currentDistance) * kd;
    PlaceEye();
    // Runs after PlaceEye has set the record and before the record is sent or its axes are read.
    m_record.Update();
    buffer.PushUpdateCameraMessage(scene, m_renderId, m_record, m_currentTarget, kUp);
    SendParameters(scene, buffer);
    const Vector3& right = m_record.GetRight();
    const Vector3& forward = m_record.GetForward();
    const Vector3& up = m_record.GetUpAxis();
    // The listener sits on the view line at its own distance from the target, so zooming does not
    // move it relative to the target.
    const Vector3 position = m_currentTarget - forward * m_listenerDistance;
    const Matrix orientation(right.x, right.y, right.z, 0.0f, forward.x, forward.y, forward.z, 0.0f,
                             up.x, up.y, up.z, 0.0f, position.x, position.y, position.z, 1.0f);
    buffer.PushSet3DListenerMessage(orientation, Vector3::Zero);
}

void GameCamera::Remove(ObjectId scene, RenderBuffer& buffer)
{
    if (m_renderId.GetValue() != 0)
    {
        buffer.PushRemoveCameraMessage(scene, m_renderId);
    }
    // A second Remove then finds id 0 and sends nothing.
    m_renderId = ObjectId();
}
