/*
 * Builds six outward-facing planes from a camera's axes and tests shapes by their signed distance
 * to each. Either setter replaces all the planes and the skew together. The Contains tests reject
 * a shape as soon as one plane has it wholly outside, so a shape near a corner can pass without
 * touching the volume.
 */
#include "render/Frustum.h"

#include <algorithm>
#include <cmath>

#include "render/BoundingBox.h"

namespace
{

FrustumPlane PlaneThrough(const Vector3& normal, const Vector3& point)
{
    // Choosing d as minus the dot product gives the point itself distance 0. The normal must have
    // unit length for other distances to come out in world units.
    return FrustumPlane{normal.x, normal.y, normal.z, -Dot3(normal, point)};
}

} // namespace

void Frustum::SetPerspective(const Vector3& eye, const Vector3& forward, const Vector3& right,
                             const Vector3& up, float fieldOfView, float aspect, float nearZ,
                             float farZ, float skew)
{
    m_skew = skew;
    const float t = std::tan(fieldOfView / 2.0f);
    // Half width of the view at distance 1: a field of view of 90 degrees gives t = 1, and aspect
    // 2 gives w = 2.
    const float w = t * aspect;
    m_planes[kNear] = PlaneThrough(-forward, eye + forward * nearZ);
    // The side planes pass through the eye. With w = 1, a point 1 ahead and 2 to the left gives -1
    // + 2 = 1 before normalising, so it is outside.
    m_planes[kLeft] = PlaneThrough(NormalizeVector3(-w * forward - right), eye);
    m_planes[kRight] = PlaneThrough(NormalizeVector3(-w * forward + right), eye);
    m_planes[kTop] = PlaneThrough(NormalizeVector3(up - t * forward), eye);
    m_planes[kBottom] = PlaneThrough(NormalizeVector3(-t * forward - up), eye);
    m_planes[kFar] = PlaneThrough(forward, eye + forward * farZ);
}

void Frustum::SetFromExtents(const Vector3& eye, const Vector3& forward, const Vector3& right,
                             const Vector3& up, float height, float aspect, float nearZ, float farZ,
                             float skew)
{
    m_skew = skew;
    const float hh = height * 0.5f;
    // Height 10 and aspect 2 give hw = 10 and hh = 5, measured from the eye to each side.
    const float hw = height * aspect * 0.5f;
    m_planes[kNear] = PlaneThrough(-forward, eye + forward * nearZ);
    m_planes[kFar] = PlaneThrough(forward, eye + forward * farZ);
    Vector3 n = NormalizeVector3(-right);
    m_planes[kLeft] = PlaneThrough(n, eye + n * hw);
    n = NormalizeVector3(right);
    m_planes[kRight] = PlaneThrough(n, eye + n * hw);
    n = NormalizeVector3(up);
    m_planes[kTop] = PlaneThrough(n, eye + n * hh);
    n = NormalizeVector3(-up);
    m_planes[kBottom] = PlaneThrough(n, eye + n * hh);
}

float Frustum::Distance(const FrustumPlane& plane, const Vector3& p) const
{
    return plane.a * (p.x + m_skew * p.y) + plane.b * p.y + plane.c * p.z + plane.d;
}

bool Frustum::ContainsPoints(const Vector3* points, int count) const
{
    if (!points || count <= 0)
    {
        return false;
    }
    for (const FrustumPlane& plane : m_planes)
    {
        bool anyInside = false;
        for (int i = 0; i < count && !anyInside; ++i)
        {
            // A point exactly on the plane counts as inside, and one such point is enough for this
            // plane.
            anyInside = Distance(plane, points[i]) <= 0.0f;
        }
        if (!anyInside)
        {
            return false;
        }
    }
    return true;
}

bool Frustum::ContainsCenteredBox(const Vector3& center, const Vector3& half) const
{
    const float cx = center.x + m_skew * center.y;
    const float hx = half.x + m_skew * half.y;
    for (const FrustumPlane& plane : m_planes)
    {
        const float distance = plane.a * cx + plane.b * center.y + plane.c * center.z + plane.d;
        // How far the box extends from its centre along the normal. Without skew, normal (0.6,
        // 0.8, 0) and half extents (1, 2, 3) reach 0.6 + 1.6 = 2.2: a centre 2 outside still
        // passes, one 2.5 outside fails.
        const float reach =
            std::fabs(plane.a * hx) + std::fabs(plane.b * half.y) + std::fabs(plane.c * half.z);
        if (distance > reach)
        {
            return false;
        }
    }
    return true;
}

bool Frustum::ContainsBox(const BoundingBox& box) const
{
    return ContainsCenteredBox(box.GetCenter(), box.GetHalfExtents());
}

bool Frustum::ContainsSphere(const Vector3& center, float radius) const
{
    for (const FrustumPlane& plane : m_planes)
    {
        // Comparing with the radius relies on unit normals; a sphere that just touches the plane
        // passes.
        if (Distance(plane, center) > radius)
        {
            return false;
        }
    }
    return true;
}

float Frustum::GetMaxPlaneDistance(const Vector3& p) const
{
    float result = -1000000.0f;
    for (const FrustumPlane& plane : m_planes)
    {
        result = std::max(result, plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d);
    }
    return result;
}
