/*
 * Reads the settings of each structural kind and rewrites the point list that a run hands to the
 * children. Load fills the members that FilterPoints later reads, and must take the fields in
 * stored order. FilterPoints empties its output before it looks at the input, so the two lists
 * must be different objects. A point is a row-major frame, with axes in rows 0 to 2, and the left
 * factor of a matrix product acts first. The picking kind overrides Execute instead, because it
 * has to choose which child runs.
 */
#include "game/procedural/StructuralElements.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/MathsIO.h"

namespace
{

constexpr float kDegreesToRadians = kPi / 180.0f;
constexpr float kFittedEndTolerance = 0.05f;
// Share of the spacing within which a walk's last step counts as landing on
// the path's end.
constexpr float kWalkEndTolerance = 0.001f;
// A direction shorter than this share of the vector it came from is only
// rounding left over (the Y axis of a frame stood up by a float quarter
// turn): it has no direction to normalise.
constexpr float kDegenerateShare = 1e-6f;

Vector3 Row(const Matrix& m, int row)
{
    return {m.m[row * 4], m.m[row * 4 + 1], m.m[row * 4 + 2]};
}

// The fourth value of the row is left alone, so new axes in rows 0 to 2 disturb neither the last
// column nor the position.
void SetRow(Matrix& m, int row, const Vector3& v)
{
    m.m[row * 4] = v.x;
    m.m[row * 4 + 1] = v.y;
    m.m[row * 4 + 2] = v.z;
}

// The frame's own space first: scale, rotation, translation.
Matrix LocalFrame(const Vector3& scale, float yaw, float pitch, float roll,
                  const Vector3& translation)
{
    // Order matters: with scale 2, no rotation and a translation of 5 along X, a point at X 1
    // lands at 7. Translating first would put it at 12.
    return Matrix44Multiply(
        Matrix44Multiply(MatrixScalingVector(scale), MatrixRotationYawPitchRoll(yaw, pitch, roll)),
        MatrixTranslationVector(translation));
}

// The version alone; nothing follows it in these bodies.
void ReadVersionOnly(BinaryReader& reader)
{
    // The value is not looked at, so any version loads the same way; the read still moves the
    // reader past it.
    reader.ReadInt32();
}

} // namespace

void FolderElement::Load(BinaryReader& reader, RecordReadState&)
{
    if (reader.ReadInt32() == 2)
    {
        reader.ReadString();
    }
}

void RepeatElement::Load(BinaryReader& reader, RecordReadState&)
{
    // The match is exact, unlike the transform kinds, which take 1 and anything below. Another
    // version keeps spacing 5, mode 0 and both ends.
    if (reader.ReadInt32() != 2)
    {
        return;
    }
    spacing = reader.ReadSingle();
    mode = reader.ReadInt32();
    keepFirst = reader.ReadBoolean();
    keepLast = reader.ReadBoolean();
}

void RepeatElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out.clear();
    // A walk that never moves would never end.
    if (!(spacing > 0.0f))
    {
        // The test is negated so that a NaN spacing, which fails any comparison, also ends here.
        return;
    }
    const ProceduralPointList& points = incoming.points;
    float step = spacing;
    if (mode == 1)
    {
        // Stretches the step so that a whole number of steps fills the path. A length of 23 at
        // spacing 5 gives trunc(4.6) = 4 steps of 5.75. A path shorter than the spacing gives 0
        // and keeps the plain step; its end is then added after the walk.
        const float length = PathLength(points);
        const float fitted = std::trunc(length / spacing);
        if (fitted > 0.0f)
        {
            step = length / fitted;
        }
    }
    PathCursor cursor;
    ProceduralPoint point;
    if (PointAtPathCursor(points, cursor, point.transform, point.param))
    {
        out.push_back(point);
        while (out.size() < static_cast<size_t>(kMaxPoints))
        {
            // The retry below has to start where the failed step started, so the position is kept
            // before the advance.
            PathCursor before = cursor;
            if (!AdvancePathCursor(points, cursor, step))
            {
                // A walk whose last step lands on the path's end fails that
                // advance, or not, as the summed float distances round: the
                // end is placed when it lies within a sliver of a whole step.
                // The fitted walk places its end below.
                if (mode != 1 &&
                    AdvancePathCursor(points, before, step - spacing * kWalkEndTolerance))
                {
                    // With length 10 and spacing 5, the step from 5 may just miss 10; the retry
                    // with 4.995 succeeds. The path's own last point is used, so its exact frame
                    // and param come out.
                    out.push_back(points.back());
                }
                break;
            }
            if (!PointAtPathCursor(points, cursor, point.transform, point.param))
            {
                break;
            }
            out.push_back(point);
        }
    }
    if (mode == 1 && !out.empty() && out.size() < static_cast<size_t>(kMaxPoints))
    {
        // A point in out proves that the path has points, so back() is valid here. At spacing 5
        // the end is added when it lies more than 0.25 from the last placed point, which avoids
        // two points at one spot.
        const ProceduralPoint& last = points.back();
        if (Length3(TranslationOf(out.back().transform) - TranslationOf(last.transform)) >
            spacing * kFittedEndTolerance)
        {
            out.push_back(last);
        }
    }
    // The ends are dropped from the finished list, not from the path. With length 12, spacing 5
    // and mode 0 the list is 0, 5, 10, and keepLast off removes the point at 10. Emptiness is
    // tested again below because a single point may already be gone.
    if (!keepFirst && !out.empty())
    {
        out.erase(out.begin());
    }
    if (!keepLast && !out.empty())
    {
        out.pop_back();
    }
}

void AlwaysAimUpElement::Load(BinaryReader& reader, RecordReadState&)
{
    ReadVersionOnly(reader);
}

void AlwaysAimUpElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out.clear();
    for (const ProceduralPoint& point : incoming.points)
    {
        ProceduralPoint upright = point;
        const Vector3 y = Row(point.transform, 1);
        const float horizontal = Length3(Vector3(y.x, y.y, 0.0f));
        // The limit is relative, so the size of the frame does not matter. A Y axis of (3, 4, 12)
        // has a horizontal length of 5 and gives Y (0.6, 0.8, 0) and X (0.8, -0.6, 0). The new
        // axes have length 1, so any scale in the old ones is lost.
        if (horizontal > kDegenerateShare * Length3(y) && std::isfinite(horizontal))
        {
            SetRow(upright.transform, 0, Vector3(y.y / horizontal, -y.x / horizontal, 0.0f));
            SetRow(upright.transform, 1, Vector3(y.x / horizontal, y.y / horizontal, 0.0f));
            SetRow(upright.transform, 2, Vector3(0.0f, 0.0f, 1.0f));
        }
        out.push_back(upright);
    }
}

void OnlyAtStartElement::Load(BinaryReader& reader, RecordReadState&)
{
    ReadVersionOnly(reader);
}

void OnlyAtStartElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out.clear();
    if (!incoming.points.empty())
    {
        out.push_back(incoming.points.front());
    }
}

void OnlyAtEndElement::Load(BinaryReader& reader, RecordReadState&)
{
    ReadVersionOnly(reader);
}

void OnlyAtEndElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out.clear();
    if (!incoming.points.empty())
    {
        out.push_back(incoming.points.back());
    }
}

void InBetweenElement::Load(BinaryReader& reader, RecordReadState&)
{
    ReadVersionOnly(reader);
}

void InBetweenElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out.clear();
    const ProceduralPointList& points = incoming.points;
    // Written as i + 1 < size because size() - 1 would wrap on an empty list. Four points give
    // three middles, one point gives none.
    for (size_t i = 0; i + 1 < points.size(); ++i)
    {
        ProceduralPoint middle = PointOnPathSegment(points, static_cast<int32_t>(i), 0.5f);
        const Vector3 along = TranslationOf(middle.transform) - TranslationOf(points[i].transform);
        const float alongLength = Length3(along);
        const Vector3 side = Cross3(Row(middle.transform, 2), along);
        const float sideLength = Length3(side);
        // The cross product shrinks towards zero as the segment nears the Z axis, so side is
        // measured against the segment's length before either is used as a divisor.
        if (alongLength > 0.0f && sideLength > kDegenerateShare * alongLength &&
            std::isfinite(alongLength) && std::isfinite(sideLength))
        {
            const Vector3 y = along / alongLength;
            const Vector3 x = side / sideLength;
            SetRow(middle.transform, 0, x);
            SetRow(middle.transform, 1, y);
            // Z is rebuilt from the new axes so that it stays square to Y on a sloping segment.
            SetRow(middle.transform, 2, NormalizeVector3(Cross3(y, x)));
        }
        else
        {
            // Copies the axes alone: position and param stay those of the halfway point.
            for (int row = 0; row < 3; ++row)
            {
                SetRow(middle.transform, row, Row(points[i].transform, row));
            }
        }
        out.push_back(middle);
    }
}

void TransformElement::Load(BinaryReader& reader, RecordReadState&)
{
    if (reader.ReadInt32() > 1)
    {
        return;
    }
    translation = ReadVector3(reader);
    rotation = ReadVector3(reader);
    scale = ReadVector3(reader);
}

Matrix TransformElement::LocalTransform() const
{
    return LocalFrame(scale, rotation.z * kDegreesToRadians, rotation.x * kDegreesToRadians,
                      rotation.y * kDegreesToRadians, translation);
}

void TransformElement::FilterPoints(ProceduralContext& incoming, ProceduralPointList& out) const
{
    out.clear();
    const Matrix local = LocalTransform();
    for (const ProceduralPoint& point : incoming.points)
    {
        // With local on the left, the offset follows the point's own axes: a translation along Y
        // moves the point the way its Y axis points.
        out.push_back({Matrix44Multiply(local, point.transform), point.param});
    }
}

void RandomTransformElement::Load(BinaryReader& reader, RecordReadState&)
{
    if (reader.ReadInt32() > 1)
    {
        return;
    }
    translationRange = ReadVector3(reader);
    rotationRange = ReadVector3(reader);
    scaleRange = ReadVector3(reader);
}

void RandomTransformElement::FilterPoints(ProceduralContext& incoming,
                                          ProceduralPointList& out) const
{
    out.clear();
    Rng& rng = incoming.rng;
    for (const ProceduralPoint& point : incoming.points)
    {
        // Draws are separate statements because C++ does not fix the order in which a call's
        // arguments are evaluated, and a changed order would give other results for the same seed.
        // A draw of 0.75 with a range of 4 moves by 1; a draw of 0.25 with a scale range of 0.5
        // gives 0.875.
        Vector3 offset;
        offset.x = (rng.NextFloat() - 0.5f) * translationRange.x;
        offset.y = (rng.NextFloat() - 0.5f) * translationRange.y;
        offset.z = (rng.NextFloat() - 0.5f) * translationRange.z;
        const float ax = (rng.NextFloat() - 0.5f) * rotationRange.x;
        const float ay = (rng.NextFloat() - 0.5f) * rotationRange.y;
        const float az = (rng.NextFloat() - 0.5f) * rotationRange.z;
        Vector3 scaled;
        scaled.x = 1.0f + (rng.NextFloat() - 0.5f) * scaleRange.x;
        scaled.y = 1.0f + (rng.NextFloat() - 0.5f) * scaleRange.y;
        scaled.z = 1.0f + (rng.NextFloat() - 0.5f) * scaleRange.z;
        const Matrix local = LocalFrame(scaled, ay * kDegreesToRadians, ax * kDegreesToRadians,
                                        az * kDegreesToRadians, offset);
        out.push_back({Matrix44Multiply(local, point.transform), point.param});
    }
}

void RandomElement::Load(BinaryReader& reader, RecordReadState&)
{
    if (reader.ReadInt32() > 1)
    {
        return;
    }
    perPoint = reader.ReadBoolean();
}

void RandomElement::Execute(ProceduralContext& context, IProceduralResult& result) const
{
    const auto& children = GetChildren();
    if (context.points.empty() || children.empty())
    {
        return;
    }
    CensusRun(CensusCategory::ProceduralElement, GetType());
    // Children run on this copy, so replacing its points leaves context.points whole for the loop
    // below.
    ProceduralContext working = context;
    // Needs at least one child, which the early return ensures, or the modulo would divide by
    // zero. A draw of 7 with three children picks index 1.
    const auto pick = [&working, &children]()
    { return static_cast<size_t>(working.rng.Next()) % children.size(); };
    if (!perPoint)
    {
        ProceduralElement::FilterPoints(context, working.points);
        children[pick()]->Execute(working, result);
        return;
    }
    for (const ProceduralPoint& point : context.points)
    {
        // A point is paid for before its child runs. When Spend refuses, the remaining points are
        // skipped and what earlier ones produced stands.
        if (!working.Spend(1))
        {
            return;
        }
        // The child sees a list of one point, so a picked repeat or in-between child has no
        // segment to work on and yields no points.
        working.points.assign(1, point);
        children[pick()]->Execute(working, result);
    }
}
