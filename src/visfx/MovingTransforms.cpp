/*
 * Places effect nodes that circle, aim at the other root, sit at a random offset, travel from
 * source to target, ride on a hit object or follow curves. A template reads its own fields and
 * then the base part, and its instances go on reading the settings through m_template, so it must
 * outlive them. Update builds m_world from the parent's current state, so a parent has to be
 * updated before its children or they lag a frame behind. Matrices act on row vectors: in a
 * product the left one applies first, hence local times parent.
 */
#include "visfx/MovingTransforms.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/MathsIO.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"
#include "visfx/VisFXCollisionRegistry.h"

namespace
{

constexpr float kDegreesToRadians = 0.017453292f;

Matrix MatrixFromRows(const Vector3& x, const Vector3& y, const Vector3& z, const Vector3& t)
{
    return Matrix(x.x, x.y, x.z, 0.0f, y.x, y.y, y.z, 0.0f, z.x, z.y, z.z, 0.0f, t.x, t.y, t.z,
                  1.0f);
}

// Returns a reference, so `fallback` must outlive the use of the result.
const Matrix& WorldOr(const TransformObjectBase* node, const Matrix& fallback)
{
    return node != nullptr ? node->GetWorld() : fallback;
}

} // namespace

// Circular movement ------------------------------------------------------

bool CircularMovementTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    // The node's own fields stand before the base part in the record, so the base reader has to
    // run last.
    m_settings.radius = reader.ReadSingle();
    m_settings.period = reader.ReadSingle();
    m_settings.faceDirection = reader.ReadBoolean();
    m_settings.reverse = reader.ReadBoolean();
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* CircularMovementTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new CircularMovement(this);
}

// Keeps m_phase as seconds into the current turn and derives the angle from it. With a period of 0
// or less the phase does not run and the node stays at angle 0, a radius along the parent's X
// axis.
void CircularMovement::Update(float dt, TransformObjectBase* parent,
                              TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                              VisFXCollisionRegistry* /*registry*/)
{
    const auto& s = static_cast<const CircularMovementTemplate*>(m_template)->GetSettings();
    float angle = 0.0f;
    if (s.period > 0.0f)
    {
        m_phase = s.reverse ? m_phase - dt : m_phase + dt;
        // One fmod rather than a loop of subtractions: a long frame or a tiny
        // period would otherwise cost a subtraction per turn.
        m_phase = std::fmod(m_phase, s.period);
        // fmod keeps the sign of its first argument, so a reversed movement goes below 0: with a
        // period of 2, -0.25 becomes 1.75.
        if (m_phase < 0.0f)
        {
            m_phase += s.period;
        }
        // The next frame builds on this phase, so one NaN from a bad dt would otherwise stay for
        // good.
        if (!std::isfinite(m_phase))
        {
            m_phase = 0.0f;
        }
        // With a period of 4, a phase of 1 gives a quarter turn, which puts the node at (0,
        // radius).
        angle = m_phase * (kTwoPi / s.period);
    }
    const Vector3 offset(std::cos(angle) * s.radius, std::sin(angle) * s.radius, 0.0f);
    const float length = Length3(offset);
    // With faceDirection, X points from the centre out to the node and Y along the tangent of a
    // growing angle, so a reversed movement runs against Y. The length test avoids dividing by
    // zero when the radius is 0.
    const Vector3 xAxis =
        s.faceDirection && length > 0.0f ? offset / length : Vector3(1.0f, 0.0f, 0.0f);
    const Vector3 yAxis(-xAxis.y, xAxis.x, 0.0f);
    const Matrix local = MatrixFromRows(xAxis, yAxis, Vector3(0.0f, 0.0f, 1.0f), offset);
    if (parent != nullptr)
    {
        m_world = Matrix44Multiply(local, parent->GetWorld());
        m_velocity = parent->GetVelocity();
    }
    else
    {
        m_world = local;
        m_velocity = Vector3::Zero;
    }
}

// Aiming -------------------------------------------------------------------

bool AimAtTargetTransformTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    m_settings.aimAxis = reader.ReadInt32();
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* AimAtTargetTransformTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new AimAtTargetTransform(this);
}

// Points one chosen axis from the parent's position to the other root's and builds the other two
// around it by cross products. Just the parent's position is used; its rotation and scale do not
// reach m_world.
void AimAtTargetTransform::Update(float /*dt*/, TransformObjectBase* parent,
                                  TransformObjectBase* otherRoot, float /*parameter*/,
                                  VisFXCollisionRegistry* /*registry*/)
{
    const auto& s = static_cast<const AimAtTargetTransformTemplate*>(m_template)->GetSettings();
    const Vector3 p = parent != nullptr ? parent->GetPosition() : Vector3::Zero;
    const Vector3 t = otherRoot != nullptr ? otherRoot->GetPosition() : Vector3::Zero;
    Vector3 d = NormaliseOrZero(t - p);
    // Source and target at the same place give no direction, so +X stands in. The sum is a single
    // test for all three components, since a NaN or infinity in one of them makes it non-finite.
    if (d == Vector3::Zero || !std::isfinite(d.x + d.y + d.z))
    {
        d = Vector3(1.0f, 0.0f, 0.0f);
    }

    Vector3 x;
    Vector3 y;
    Vector3 z;
    // The order of the cross products keeps the three cases right-handed, and aiming an axis along
    // itself gives the identity. For aimAxis 0 and d = (1, 0, 0), y comes out as (0, 1, 0) and z
    // as (0, 0, 1). Swapping the operands of one product would mirror the node.
    switch (s.aimAxis)
    {
    case 0:
    {
        // The helper vector must not be nearly parallel to d, or the cross product shrinks towards
        // zero and y loses its direction. Past 0.99 along Z, X takes its place.
        const Vector3 u = std::fabs(d.z) > 0.99f ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
        x = d;
        y = NormaliseOrZero(Cross3(u, d));
        z = NormaliseOrZero(Cross3(d, y));
        break;
    }
    case 1:
    {
        const Vector3 u = std::fabs(d.z) > 0.99f ? Vector3(1, 0, 0) : Vector3(0, 0, 1);
        x = NormaliseOrZero(Cross3(d, u));
        y = d;
        z = NormaliseOrZero(Cross3(x, d));
        break;
    }
    case 2:
    {
        const Vector3 u = std::fabs(d.x) > 0.99f ? Vector3(0, 1, 0) : Vector3(1, 0, 0);
        y = NormaliseOrZero(Cross3(d, u));
        x = NormaliseOrZero(Cross3(y, d));
        z = d;
        break;
    }
    default:
        break;
    }
    m_world = MatrixFromRows(x, y, z, p);
    m_velocity = parent != nullptr ? parent->GetVelocity() : Vector3::Zero;
}

// Random placement ---------------------------------------------------------

bool RandomTransformTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    m_settings.offsetRange = ReadVector3(reader);
    m_settings.rotationRange = ReadVector3(reader);
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* RandomTransformTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new RandomTransform(this);
}

// Draws the placement once, so the node keeps it for life and Update just carries it along with
// the parent. The six numbers are taken together in a fixed order: offset x, y, z, then rotation
// about x, y, z.
RandomTransform::RandomTransform(const RandomTransformTemplate* t) : TransformObjectBase(t)
{
    const auto& s = t->GetSettings();
    const auto r = NextFloats<6>(GetEffectRng());
    // A range is the full width, half of it either way: a range of 4 with r = 0.75 gives an offset
    // of 1.
    const Matrix translation =
        MatrixTranslation((r[0] - 0.5f) * s.offsetRange.x, (r[1] - 0.5f) * s.offsetRange.y,
                          (r[2] - 0.5f) * s.offsetRange.z);
    // The function takes yaw (y) first, hence r[4] before r[3]. These ranges are used as radians,
    // unlike the degrees of the animated node's curve.
    const Matrix rotation = MatrixRotationYawPitchRoll((r[4] - 0.5f) * s.rotationRange.y,
                                                       (r[3] - 0.5f) * s.rotationRange.x,
                                                       (r[5] - 0.5f) * s.rotationRange.z);
    // Rotation goes first so that the node turns in place; the other way round the offset would be
    // turned too.
    m_randomLocal = Matrix44Multiply(rotation, translation);
}

void RandomTransform::Update(float /*dt*/, TransformObjectBase* parent,
                             TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                             VisFXCollisionRegistry* /*registry*/)
{
    if (parent != nullptr)
    {
        m_world = Matrix44Multiply(m_randomLocal, parent->GetWorld());
        m_velocity = parent->GetVelocity();
    }
    else
    {
        m_world = m_randomLocal;
    }
}

// Source to target ---------------------------------------------------------

bool SourceToTargetMovementTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    if (!m_settings.progressCurve.Read(reader))
    {
        return context.Fail("a movement's progress curve does not fit in the file");
    }
    m_settings.looping = reader.ReadBoolean();
    m_settings.duration = reader.ReadSingle();
    m_settings.straightLine = reader.ReadBoolean();
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* SourceToTargetMovementTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new SourceToTargetMovement(this);
}

void SourceToTargetMovement::Update(float dt, TransformObjectBase* parent,
                                    TransformObjectBase* otherRoot, float /*parameter*/,
                                    VisFXCollisionRegistry* /*registry*/)
{
    const auto& s = static_cast<const SourceToTargetMovementTemplate*>(m_template)->GetSettings();
    // A run of no length is over at once.
    const bool hasDuration = s.duration > 0.0f;
    // The curve is read before m_time advances below, so a frame shows the time reached by the
    // frames before it.
    const float progress = s.progressCurve.Evaluate(hasDuration ? m_time / s.duration : 1.0f);
    const Matrix& a = WorldOr(parent, Matrix::Identity);
    const Matrix& b = WorldOr(otherRoot, Matrix::Identity);
    if (s.straightLine)
    {
        // Only the position moves towards the target; the axes remain the source's.
        m_world = WithTranslation(a, LerpVector3(TranslationOf(a), TranslationOf(b), progress));
    }
    else
    {
        m_world = MatrixSplineInterpolateX(a, b, progress);
    }

    if (!hasDuration)
    {
        m_time = 0.0f;
    }
    else if (s.looping)
    {
        // fmod carries the overshoot into the next run: 1.9 + 0.3 with a duration of 2 goes on
        // from 0.2.
        m_time = std::fmod(m_time + dt, s.duration);
    }
    else
    {
        m_time = std::min(m_time + dt, s.duration);
    }
}

// Collision attachment ---------------------------------------------------

bool AttachToCollisionObjectTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    // Older files do not hold this byte; reading it from them would shift all the fields after it.
    if (context.version >= kSnapVersion)
    {
        m_settings.snapToSurface = reader.ReadBoolean();
    }
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase*
AttachToCollisionObjectTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new AttachToCollisionObject(this);
}

// The first update casts a ray straight down and fixes the node to what it hits; later updates
// follow that object's matrix and no longer look at the parent.
void AttachToCollisionObject::Update(float /*dt*/, TransformObjectBase* parent,
                                     TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                                     VisFXCollisionRegistry* registry)
{
    if (!m_attached)
    {
        const auto& s =
            static_cast<const AttachToCollisionObjectTemplate*>(m_template)->GetSettings();
        Matrix placement = WorldOr(parent, Matrix::Identity);
        ObjectId hit;
        Matrix hitWorld;
        float distance = VisFXCollisionRegistry::kNoHitDistance;
        if (registry != nullptr)
        {
            const Vector3 origin = TranslationOf(placement) + Vector3(0.0f, 0.0f, kRayLift);
            registry->RayCast(hit, origin, Vector3(0.0f, 0.0f, -1.0f), hitWorld, distance);
        }
        m_attachedObject = hit;
        if (s.snapToSurface && hit.IsValid() && distance < kSnapDistance)
        {
            // The ray starts kRayLift above the node, so the lift is taken off the distance to get
            // the drop: were it 1, a hit at 3 would lower the node by 2. Element 14 is the Z of
            // the translation.
            placement.m[14] -= distance - kRayLift;
        }
        // Expresses the placement in the hit object's space, so that multiplying by the same
        // object matrix below gives the placement back and the node does not jump when it
        // attaches.
        m_attachLocal = Matrix44Multiply(placement, MatrixInverse(hitWorld));
        m_attached = true;
    }
    const Matrix objectWorld =
        registry != nullptr ? registry->GetObjectMatrix(m_attachedObject) : Matrix::Identity;
    m_world = Matrix44Multiply(m_attachLocal, objectWorld);
}

// Animated -----------------------------------------------------------------

bool AnimatedTransformTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    // The curves lie one after the other in the file, position first, so the order of these two
    // calls matters.
    if (!m_settings.positionCurve.Read(reader) || !m_settings.rotationCurve.Read(reader))
    {
        return context.Fail("an animated node's curve does not fit in the file");
    }
    m_settings.duration = reader.ReadSingle();
    m_settings.playMode = reader.ReadInt32();
    return TransformObjectBaseTemplate::Read(reader, context);
}

TransformObjectBase* AnimatedTransformTemplate::CreateInstance(uint32_t /*contentLevel*/) const
{
    return new AnimatedTransform(this);
}

void AnimatedTransform::Update(float dt, TransformObjectBase* parent,
                               TransformObjectBase* /*otherRoot*/, float /*parameter*/,
                               VisFXCollisionRegistry* /*registry*/)
{
    const auto& s = static_cast<const AnimatedTransformTemplate*>(m_template)->GetSettings();
    const double duration = s.duration;
    float u = 0.0f;
    // A duration of 0 (or below, or not a number) has no time to run
    // through: the node holds time 0, where the modes would divide by it and
    // keep a NaN time for good.
    const int32_t mode = s.duration > 0.0f ? s.playMode : -1;
    // The mode differs from the setting when the duration was refused above, and the time is then
    // put back to 0.
    if (mode != s.playMode)
    {
        m_time = 0.0f;
    }
    switch (mode)
    {
    case AnimatedTransformTemplate::kLoop:
        m_time = static_cast<float>(std::fmod(static_cast<double>(m_time) + dt, duration));
        u = m_time / s.duration;
        break;
    case AnimatedTransformTemplate::kBackAndForth:
        m_time = static_cast<float>(std::fmod(static_cast<double>(m_time) + dt, 2.0 * duration));
        // The second half of the cycle runs the curves backwards: with a duration of 2, a time of
        // 3 gives (4 - 3) / 2 = 0.5.
        u = m_time <= s.duration ? m_time / s.duration : (2.0f * s.duration - m_time) / s.duration;
        break;
    case AnimatedTransformTemplate::kOnce:
        m_time = std::min(m_time + dt, s.duration);
        u = m_time / s.duration;
        break;
    default:
        // An unknown play mode also ends here. The time is not advanced, so the curves are read at
        // the same place on each update.
        u = m_time;
        break;
    }
    const Vector3 position = s.positionCurve.Evaluate(u);
    const Vector3 angles = s.rotationCurve.Evaluate(u) * kDegreesToRadians;
    const Matrix local = Matrix44Multiply(MatrixRotationYawPitchRoll(angles.y, angles.x, angles.z),
                                          MatrixTranslationVector(position));
    if (parent != nullptr)
    {
        m_world = Matrix44Multiply(local, parent->GetWorld());
        m_velocity = parent->GetVelocity();
    }
    else
    {
        m_world = local;
    }
}
