#pragma once
// The volume a camera sees: six planes whose normals point out of it (near,
// left, right, top, bottom, far) and the camera's horizontal skew. Drawing
// code asks it whether points, boxes and spheres can be visible. All tests
// are conservative: whatever touches or straddles the volume is visible.
//
// The signed distance of a point to a plane is a (x + skew y) + b y + c z + d:
// the point is sheared exactly as the camera's view shears it. Positive means
// outside that plane.
#include "core/Vector.h"

class BoundingBox;

struct FrustumPlane
{
    float a = 0.0f;
    float b = 0.0f;
    float c = 1.0f;
    float d = 0.0f;
};

class Frustum
{
public:
    enum PlaneIndex
    {
        kNear = 0,
        kLeft = 1,
        kRight = 2,
        kTop = 3,
        kBottom = 4,
        kFar = 5,
        kPlaneCount = 6,
    };

    // Every plane (0, 0, 1, 0), skew 0.
    Frustum() = default;

    // For perspective cameras: the camera's unit axes, the vertical field of
    // view in radians and aspect = width / height.
    void SetPerspective(const Vector3& eye, const Vector3& forward, const Vector3& right,
                        const Vector3& up, float fieldOfView, float aspect, float nearZ, float farZ,
                        float skew);
    // For orthographic cameras: `height` is the volume's height in world units.
    void SetFromExtents(const Vector3& eye, const Vector3& forward, const Vector3& right,
                        const Vector3& up, float height, float aspect, float nearZ, float farZ,
                        float skew);

    // False when the whole set lies outside one plane (or the set is empty);
    // points that surround the volume without entering it still count.
    bool ContainsPoints(const Vector3* points, int count) const;
    bool ContainsBox(const BoundingBox& box) const;
    bool ContainsCenteredBox(const Vector3& center, const Vector3& halfExtents) const;
    bool ContainsSphere(const Vector3& center, float radius) const;
    // The largest unsheared plane distance, at least -1000000: positive when
    // the point is outside, by that much.
    float GetMaxPlaneDistance(const Vector3& point) const;

    const FrustumPlane& GetPlane(int index) const { return m_planes[index]; }
    float GetSkew() const { return m_skew; }

private:
    float Distance(const FrustumPlane& plane, const Vector3& p) const;

    FrustumPlane m_planes[kPlaneCount];
    float m_skew = 0.0f;
};
