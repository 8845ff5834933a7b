#pragma once
// The world matrix of a flat puppet-like visual standing in the lane world
// (entity puppets, ragdolls, health bars, prompts): it stands upright along
// its up axis, is stretched to make up for the camera's pitch, faces the
// viewer and may be mirrored and rolled in its own plane.
//
// Row-vector matrices (translation in the fourth row). Allocates nothing;
// main thread only (one rotation is cached on first use).
#include "core/Matrix.h"
#include "core/Vector.h"

class Camera;

// Below this the visual is not stretched further, so a view angle of 0 gives
// a stretch of 1000 instead of infinity.
inline constexpr float kMinViewAngleSine = 0.001f;
// A camera whose forward axis points this far down sees a billboard instead.
inline constexpr float kStraightDownForwardZ = -0.999f;

// Sets the first three columns of row `row` (0 to 3) to `v`.
void SetMatrixRow(Matrix& m, int row, const Vector3& v);

// The visual's side axis for an up axis: normalise(depth axis x up), or the
// x axis when the up axis lies along the depth axis and has no side.
Vector3 VisualSideAxis(const Vector3& up);

// Whether the camera looks straight down, where the visual is the camera's
// billboard and its matrix depends on the camera as well; null does not.
bool SeesVisualsFromAbove(const Camera* camera);

// `camera` may be null (no view: treated as not looking straight down).
// `up` must be a unit vector; `viewAngle` and `roll` are radians; the roll
// turns about a point `pivotHeight` world units above the origin. A scale of
// 0 skips the pivot shift (there are no local units to shift by). Returns
// `out`.
Matrix& ComputeVisualTransform(Matrix& out, const Camera* camera, const Vector3& position,
                               const Vector3& up, float scale, bool mirrored, float viewAngle,
                               float roll, float pivotHeight);
