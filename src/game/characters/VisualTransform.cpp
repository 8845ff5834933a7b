#include "game/characters/VisualTransform.h"

#include <algorithm>
#include <cmath>

#include "render/Camera.h"

namespace
{

constexpr Vector3 kDepthAxis{0.0f, 1.0f, 0.0f};
// A slight turn about the depth axis keeps flat visuals from lying exactly
// edge-on to the lane geometry they stand in.
constexpr float kTiltRadians = 0.1f * 3.14159265358979f / 180.0f;

const Matrix& Tilt()
{
    static const Matrix tilt = MatrixRotationY(kTiltRadians);
    return tilt;
}

} // namespace

void SetMatrixRow(Matrix& m, int row, const Vector3& v)
{
    m.m[row * 4 + 0] = v.x;
    m.m[row * 4 + 1] = v.y;
    m.m[row * 4 + 2] = v.z;
}

Vector3 VisualSideAxis(const Vector3& up)
{
    const Vector3 side = Cross3(kDepthAxis, up);
    const float length = Length3(side);
    // Stand the visual along x rather than collapse it.
    return length > 1e-6f ? side / length : Vector3(1.0f, 0.0f, 0.0f);
}

bool SeesVisualsFromAbove(const Camera* camera)
{
    // The camera's getters bring its axes up to date when it is dirty.
    return camera != nullptr && camera->GetForward().z <= kStraightDownForwardZ;
}

Matrix& ComputeVisualTransform(Matrix& out, const Camera* camera, const Vector3& position,
                               const Vector3& up, float scale, bool mirrored, float viewAngle,
                               float roll, float pivotHeight)
{
    Matrix m;
    if (SeesVisualsFromAbove(camera))
    {
        m = Matrix44Multiply(MatrixScaling(scale, scale, 1.0f),
                             camera->GetBillboardMatrix(position));
    }
    else
    {
        const Vector3 side = VisualSideAxis(up);
        const float stretch = 1.0f / std::max(std::sin(viewAngle), kMinViewAngleSine);
        SetMatrixRow(m, 0, side * scale);
        SetMatrixRow(m, 1, up * (stretch * scale));
        SetMatrixRow(m, 2, -kDepthAxis);
        SetMatrixRow(m, 3, position);
        m = Matrix44Multiply(Tilt(), m);
    }
    if (mirrored)
    {
        m.m[0] = -m.m[0];
        m.m[1] = -m.m[1];
        m.m[2] = -m.m[2];
        m.m[3] = -m.m[3];
    }
    if (roll != 0.0f)
    {
        const float h = scale != 0.0f ? pivotHeight / scale : 0.0f;
        const Matrix turn =
            Matrix44Multiply(Matrix44Multiply(MatrixTranslation(0.0f, -h, 0.0f),
                                              MatrixRotationZ(mirrored ? roll : -roll)),
                             MatrixTranslation(0.0f, h, 0.0f));
        m = Matrix44Multiply(turn, m);
    }
    out = m;
    return out;
}
