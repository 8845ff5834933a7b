/*
 * Gives the widgets one shared geometry: the on-screen test sends a rectangle's corners through
 * the element's transform and the z reflection before asking the frustum, and the view-projection
 * handed out for drawing begins with that same reflection, so both place an element alike.
 */
#include "render/ui/RenderUIElement.h"

#include <cstdint>

#include "render/Camera.h"

void TransformRectCorners(const Matrix& transform, float width, float height, Vector3 out[4])
{
    out[0] = TransformCoord(Vector3(0.0f, 0.0f, 0.0f), transform);
    out[1] = TransformCoord(Vector3(width, 0.0f, 0.0f), transform);
    out[2] = TransformCoord(Vector3(width, height, 0.0f), transform);
    out[3] = TransformCoord(Vector3(0.0f, height, 0.0f), transform);
}

const Matrix& UISpaceToCamera()
{
    static const Matrix reflection = MatrixScaling(1.0f, 1.0f, -1.0f);
    return reflection;
}

bool IsRectOnScreen(const Matrix& transform, float width, float height, const Camera& camera)
{
    Vector3 corners[4];
    TransformRectCorners(Matrix44Multiply(transform, UISpaceToCamera()), width, height, corners);
    return camera.GetFrustum().ContainsPoints(corners, 4);
}

Matrix UIViewProjection(const Camera& camera)
{
    // Every read brings a dirty camera up to date first.
    return Matrix44Multiply(UISpaceToCamera(), camera.GetViewProjection());
}

int32_t TruncateToInt32(float value)
{
    // NaN must be caught first: both range comparisons below are false for it, so it would reach
    // the undefined cast.
    if (!(value == value))
    {
        return 0;
    }
    if (value >= 2147483520.0f)
    {
        return INT32_MAX;
    }
    if (value <= -2147483648.0f)
    {
        return INT32_MIN;
    }
    return static_cast<int32_t>(value);
}
