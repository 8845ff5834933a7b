#pragma once
// Small pieces every drawing kind of the effects uses: rows of the camera
// frame and of node matrices, safe normalising, and the texture view and
// colour a render object draws with.
#include <cmath>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "platform/gpu/GpuObjects.h"

class QuadBatch;
class RenderObjectBase;
class RenderObjectBaseTemplate;
struct FrameUVs;

// Row 0 to 3 of a row-vector matrix: its X, Y, Z axes and its translation.
// The camera frame's rows are the camera's right, forward and up axes and
// the eye position.
inline Vector3 MatrixRow(const Matrix& m, int row)
{
    return Vector3(m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]);
}

// v / |v|, or the zero vector for a vector of no length (which then gives a
// quad of no width rather than not-a-number corners).
inline Vector3 NormaliseOrZero(const Vector3& v)
{
    // Length3's sum, inline: particles draw call it per quad.
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v / length : Vector3::Zero;
}

// The view of the template's texture, or null without one.
gpu::SampledView* TextureViewOf(const RenderObjectBaseTemplate& objectTemplate);

inline constexpr Color kNoColor{0.0f, 0.0f, 0.0f, 0.0f};

// One segment of a ribbon (trails, banners, beams, lightning): the quad p0,
// p1, p2, p3 with the frame's corners c0, c1, c3, c2, `edge` on the first two
// corners and `previousEdge` on the last two; no normal and no second
// colour; the object's texture, value and blend type.
void AddStripSegment(QuadBatch& batch, const RenderObjectBase& object, const FrameUVs& uv,
                     const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                     const Color& edge, const Color& previousEdge);
