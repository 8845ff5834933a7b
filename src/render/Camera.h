#pragma once
// A camera: from an eye position, a target, an up hint, a field of view (or
// an orthographic view height), clip distances, a horizontal skew and a
// placement on the screen, it derives the view, projection and
// view-projection matrices, its three axes and its view frustum.
//
// Derived data is computed lazily: every parameter change marks the camera
// dirty, and the next read of derived data recomputes everything once. Reads
// are therefore cheap while the camera is clean, however many objects ask.
//
// Conventions: row vectors, right-handed view space, depth 0 (near) to 1
// (far). The user interface measures 1080 units from top to bottom and
// viewport aspect x 1080 from left to right, origin top left.
//
// Main thread only: a read may recompute and nothing is locked.
#include <cstdint>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/Frustum.h"

class Camera
{
public:
    // Position (10, 10, 10) looking at the origin with Z up; 50 degree
    // vertical field of view; aspects 1; near 1, far 1000; perspective; view
    // height 0; skew 0; full-screen viewport; no mirror.
    Camera();

    // Restores the defaults and updates.
    void SetDefaults();

    void SetPosition(const Vector3& position);
    void SetTarget(const Vector3& target);
    void SetUp(const Vector3& up);
    void SetFieldOfView(float radians);
    // Stored as degrees x 3.1415927 / 180.
    void SetFieldOfViewDegrees(float degrees);
    void SetNear(float nearZ);
    void SetFar(float farZ);
    void SetPerspective(bool perspective);
    // 0 uses the eye-to-target distance.
    void SetViewHeight(float height);
    // A point's x becomes x + skew y before viewing.
    void SetSkew(float skew);
    void SetMirror(bool mirror);
    void SetAspects(float viewportAspect, float projectionAspect);
    // A transform applied to the world before the perspective view: the
    // scene's camera shake (a small translation; the identity when still).
    // Marks the camera dirty only when it changes.
    void SetShakeTransform(const Matrix& shake);

    // Places the camera's viewport (pixels) on a screen of screenWidth x
    // screenHeight. A size below 1 has no aspect: the call changes nothing and
    // returns false.
    bool SetViewport(int32_t x, int32_t y, int32_t width, int32_t height, int32_t screenWidth,
                     int32_t screenHeight);

    // Recomputes all derived data and clears the dirty flag.
    void Update() const;
    bool IsDirty() const { return m_dirty; }

    const Vector3& GetPosition() const { return m_position; }
    const Vector3& GetTarget() const { return m_target; }
    const Vector3& GetUp() const { return m_up; }
    float GetFieldOfView() const { return m_fieldOfView; }
    float GetViewportAspect() const { return m_viewportAspect; }
    float GetProjectionAspect() const { return m_projectionAspect; }
    float GetNear() const { return m_near; }
    float GetFar() const { return m_far; }
    bool IsPerspective() const { return m_perspective; }
    float GetViewHeight() const { return m_viewHeight; }
    float GetSkew() const { return m_skew; }
    const Vector2& GetViewportCenter() const { return m_viewportCenter; }
    float GetViewportScale() const { return m_viewportScale; }
    bool IsMirrored() const { return m_mirror; }
    const Matrix& GetShakeTransform() const { return m_shake; }

    // Derived data (recomputed first when dirty).
    const Vector3& GetUpAxis() const;
    const Vector3& GetForward() const;
    const Vector3& GetRight() const;
    const Matrix& GetView() const;
    const Matrix& GetProjection() const;
    const Matrix& GetViewProjection() const;
    const Frustum& GetFrustum() const;

    // Rows (right, 0), (up axis, 0), (-forward, 0), (point, 1): an object
    // drawn with it at `point` faces the camera.
    Matrix GetBillboardMatrix(const Vector3& point) const;
    // Where the world point (x, y, 0) lands in user-interface units. Points
    // behind the camera are not treated specially.
    Vector2 ProjectToUI(float x, float y) const;

private:
    void EnsureUpdated() const
    {
        if (m_dirty)
        {
            Update();
        }
    }

    Vector3 m_position;
    Vector3 m_target;
    Vector3 m_up;
    float m_fieldOfView = 0.0f;
    float m_viewportAspect = 1.0f;
    float m_projectionAspect = 1.0f;
    float m_near = 1.0f;
    float m_far = 1000.0f;
    bool m_perspective = true;
    float m_viewHeight = 0.0f;
    float m_skew = 0.0f;
    Vector2 m_viewportCenter;
    float m_viewportScale = 1.0f;
    bool m_mirror = false;
    Matrix m_shake;

    mutable bool m_dirty = true;
    mutable Vector3 m_upAxis;
    mutable Vector3 m_forward;
    mutable Vector3 m_right;
    mutable Matrix m_view;
    mutable Matrix m_projection;
    mutable Matrix m_viewProjection;
    mutable Frustum m_frustum;
};
