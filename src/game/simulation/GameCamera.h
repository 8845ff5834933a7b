#pragma once
// The camera that frames the level for every player on one screen: it eases
// its look-at point and distance toward the goal the simulation sets each
// step, places the eye on a fixed pitch, and sends the render camera, its
// projection parameters and the 3D sound listener as render commands. Where
// the camera should look is decided by the simulation. Main thread only.
#include "core/Vector.h"
#include "render/Camera.h"
#include "render/ObjectId.h"

class RenderBuffer;

class GameCamera
{
public:
    static constexpr float kMinDistance = 1.0f;
    static constexpr float kMaxDistance = 1000.0f;
    // Smoothing never closes less than this share of the gap in a step.
    static constexpr float kMinEasing = 0.01f;

    GameCamera();

    // Takes the desired target and distance at once, spawns the render camera
    // and sends its parameters.
    void Activate(ObjectId scene, RenderBuffer& buffer);
    // Eases toward the goal and sends the camera and the listener.
    void Update(ObjectId scene, RenderBuffer& buffer);
    void Snap();
    void Remove(ObjectId scene, RenderBuffer& buffer);

    void SetPitch(float radians) { m_pitch = radians; }
    void SetAspect(float aspect);
    // Clamped to [1, 1000].
    void SetDesiredDistance(float distance);
    void SetListenerDistance(float distance);
    void SetPositionSmoothing(float smoothing) { m_positionSmoothing = smoothing; }
    void SetDistanceSmoothing(float smoothing) { m_distanceSmoothing = smoothing; }
    void SetFieldOfView(float radians);
    void SetProjection(bool projection) { m_projection = projection; }
    void SetSkew(float skew);
    void SetDesiredTarget(const Vector3& target) { m_desiredTarget = target; }

    const Camera& GetRecord() const { return m_record; }
    ObjectId GetRenderId() const { return m_renderId; }
    const Vector3& GetDesiredTarget() const { return m_desiredTarget; }
    const Vector3& GetCurrentTarget() const { return m_currentTarget; }
    float GetDesiredDistance() const { return m_desiredDistance; }
    float GetCurrentDistance() const { return m_currentDistance; }
    float GetListenerDistance() const { return m_listenerDistance; }
    float GetPitch() const { return m_pitch; }
    float GetSkew() const { return m_record.GetSkew(); }
    float GetFieldOfView() const { return m_record.GetFieldOfView(); }
    bool GetProjection() const { return m_projection; }

private:
    // Eye from the target by the pitch and distance; clip planes 15 either
    // side of the distance.
    void PlaceEye();
    void SendParameters(ObjectId scene, RenderBuffer& buffer);

    ObjectId m_renderId;
    Camera m_record;
    Vector3 m_currentTarget;
    Vector3 m_desiredTarget;
    float m_currentDistance = 25.0f;
    float m_desiredDistance = 25.0f;
    float m_listenerDistance = 10.0f;
    float m_positionSmoothing = 0.9f;
    float m_distanceSmoothing = 0.9f;
    float m_pitch = 1.0471976f;
    bool m_projection = false;
};
