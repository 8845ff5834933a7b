/*
 * Builds the strips of quads that join an effect's two ends. A template's Read fills its settings,
 * and the instances it creates look them up through the template. Beam works out its geometry in
 * Draw from where the nodes are at that moment, keeping only a width factor from Update. Lightning
 * does the reverse: Update stores the points when a rebuild is due, and Draw makes a strip of them
 * without looking at the nodes.
 */
#include "visfx/Beam.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "render/QuadBatch.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"
#include "visfx/Trail.h"
#include "visfx/TransformObjectBase.h"

namespace
{

Vector3 PositionOrOrigin(const TransformObjectBase* node)
{
    return node != nullptr ? node->GetPosition() : Vector3::Zero;
}

// The object's colour and alpha times the curves along the strip at t.
Color ColourAlong(const RenderObjectBase& object, const Vector3Curve& colour,
                  const FloatCurve& alpha, float t)
{
    const Vector3 c = colour.Evaluate(t);
    const Vector3& own = object.GetColour();
    return Color(own.x * c.x, own.y * c.y, own.z * c.z, object.GetAlpha() * alpha.Evaluate(t));
}

} // namespace

// Beam ---------------------------------------------------------------------

bool BeamTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    BeamSettings& s = m_settings;
    const int32_t version = context.version;
    if (!ReadGeneratedCount(reader, context, s.segments, "a beam's segment count"))
    {
        return false;
    }
    // Fields are read in file order, not in order of version: the width-by-parameter curve needs
    // 1022 but sits before the colour curve. A field the record lacks keeps its default, so a 1010
    // record has a facing while its parameter curve stays at 1.
    if (version >= BeamSettings::kFacingVersion)
    {
        s.facing = reader.ReadInt32();
    }
    bool curvesFit = s.width.Read(reader);
    if (version >= BeamSettings::kWidthByParameterVersion)
    {
        curvesFit = curvesFit && s.widthByParameter.Read(reader);
    }
    curvesFit = curvesFit && s.colourAlong.Read(reader) && s.alphaAlong.Read(reader);
    if (!curvesFit)
    {
        return context.Fail("a beam's curve does not fit in the file");
    }
    if (version >= BeamSettings::kSegmentsByLengthVersion)
    {
        s.segmentsByLength = reader.ReadBoolean();
        s.segmentLength = reader.ReadSingle();
    }
    if (!CheckNotCutShort(reader, context, "a beam record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* BeamTemplate::CreateKindInstance() const
{
    // The instance reads its settings through this template, which must therefore outlive it.
    return new Beam(this);
}

void Beam::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                  float parameter, VisFXCollisionRegistry* registry)
{
    // Needs the parameter alone, so it can be set ahead of the base update. It starts at 0, so a
    // beam drawn before its first update has no width.
    m_widthFactor = Settings().widthByParameter.Evaluate(parameter);
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
}

int32_t Beam::GetSegmentCount(const Vector3& sourceToTarget) const
{
    const BeamSettings& s = Settings();
    if (!s.segmentsByLength)
    {
        return s.segments;
    }
    // Compared as a float first: a zero segment length or a huge beam must
    // not reach the integer conversion.
    const float f = Length3(sourceToTarget) / s.segmentLength;
    // With segments 1 long, a 2.5 beam gives f = 2.5 and 3 segments; a beam of exactly 2 also gets
    // 3. From f = 99 on, infinity included, the answer is 100.
    if (f >= static_cast<float>(BeamSettings::kMaxSegmentsByLength - 1))
    {
        return BeamSettings::kMaxSegmentsByLength;
    }
    // Catches a negative segment length, and the NaN of a zero-length beam with zero-length
    // segments.
    if (!(f >= 0.0f))
    {
        return 1;
    }
    return static_cast<int32_t>(f) + 1;
}

void Beam::Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
                TransformObjectBase* otherRoot)
{
    if (!m_template->IsTextureReady())
    {
        return;
    }
    const BeamSettings& s = Settings();
    const Vector3 source = PositionOrOrigin(parent);
    const Vector3 target = PositionOrOrigin(otherRoot);
    const Vector3 eye = MatrixRow(cameraFrame, 3);
    const Vector3 d = target - source;

    Vector3 side;
    // The side is the direction the strip is widened in. Facing 0 takes it once, from the eye as
    // seen at the source, so the whole beam shares one side and does not twist.
    switch (s.facing)
    {
    case 0:
        side = NormaliseOrZero(Cross3(d, eye - source));
        break;
    case 1:
    {
        const Vector3 u = NormaliseOrZero(d);
        // The cross product with Z vanishes for a beam running along Z, so within about 8 degrees
        // of it the X axis is used instead.
        side = std::fabs(u.z) < 0.99f ? NormaliseOrZero(Cross3(Vector3(0, 0, 1), u))
                                      : Vector3(1, 0, 0);
        break;
    }
    case 2:
    {
        const Vector3 u = NormaliseOrZero(d);
        side = std::fabs(u.x) < 0.99f ? NormaliseOrZero(Cross3(Vector3(1, 0, 0), u))
                                      : NormaliseOrZero(Cross3(Vector3(0, 1, 0), u));
        break;
    }
    default:
        break;
    }

    const int32_t n = GetSegmentCount(d);
    if (n < 1)
    {
        return;
    }
    const FrameUVs uv = m_template->GetFrameUVs(GetLifeFraction(), m_seed);
    const Vector3 step = d / static_cast<float>(n);
    Vector3 point = source;
    Vector3 previousA;
    Vector3 previousB;
    Color previousColor;
    // Runs n + 1 times, once per cross-section: with n = 4, t is 0, 0.25, 0.5, 0.75 and 1. The
    // first pass has no predecessor and only stores its edge.
    for (int32_t k = 0; k <= n; ++k)
    {
        const float t = static_cast<float>(k) / static_cast<float>(n);
        const float half = s.width.Evaluate(t) * 0.5f * m_widthFactor;
        const Vector3 a = point - side * half;
        const Vector3 b = point + side * half;
        const Color color = ColourAlong(*this, s.colourAlong, s.alphaAlong, t);
        if (k > 0)
        {
            AddStripSegment(batch, *this, uv, b, a, previousA, previousB, color, previousColor);
        }
        previousA = a;
        previousB = b;
        previousColor = color;
        point = point + step;
    }
}

// Lightning ----------------------------------------------------------------

bool LightningTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    LightningSettings& s = m_settings;
    // The bolt's points live in a fixed array; a count outside it is held
    // to the nearest count the array can draw.
    s.points = std::clamp(reader.ReadInt32(), LightningSettings::kMinPoints,
                          LightningSettings::kMaxPoints);
    if (!s.widthAlong.Read(reader) || !s.colourAlong.Read(reader) || !s.alphaAlong.Read(reader))
    {
        return context.Fail("a lightning curve does not fit in the file");
    }
    s.jitter.x = reader.ReadSingle();
    if (context.version >= LightningSettings::kJitterPerAxisVersion)
    {
        s.jitter.y = reader.ReadSingle();
        s.jitter.z = reader.ReadSingle();
    }
    else
    {
        s.jitter.y = s.jitter.x;
        s.jitter.z = s.jitter.x;
    }
    if (!CheckNotCutShort(reader, context, "a lightning record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* LightningTemplate::CreateKindInstance() const
{
    return new Lightning(this);
}

void Lightning::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                       float parameter, VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    if (!ConsumeRecordingInterval(m_sinceRebuild, dt, kRebuildInterval))
    {
        return;
    }
    const LightningSettings& s = Settings();
    const int32_t n = s.points;
    // Both ends must be in place first, since Subdivide derives the points between them from these
    // two.
    m_points[0] = PositionOrOrigin(parent);
    m_points[n - 1] = PositionOrOrigin(otherRoot);
    if (n >= 3)
    {
        Subdivide(0, n - 1, s.jitter.x, s.jitter.y, s.jitter.z);
    }
}

void Lightning::Subdivide(int32_t a, int32_t b, float jitterX, float jitterY, float jitterZ)
{
    // The recursion fills the half before the midpoint and the loop moves on to the half after it,
    // until no index lies between a and b. For 0 to 4 it sets point 2 with the full jitter, then 1
    // and 3 with half of it. Points a and b are read but not written.
    Rng& rng = GetEffectRng();
    int32_t m = (a + b) / 2;
    while (m != a && m != b)
    {
        // Separate variables fix which draw goes to which axis; C++ leaves the order of calls
        // inside an argument list open.
        const float r1 = rng.NextFloat();
        const float r2 = rng.NextFloat();
        const float r3 = rng.NextFloat();
        m_points[m] = (m_points[a] + m_points[b]) * 0.5f +
                      Vector3(jitterX * (r1 - 0.5f), jitterY * (r2 - 0.5f), jitterZ * (r3 - 0.5f));
        Subdivide(a, m, jitterX / 2.0f, jitterY / 2.0f, jitterZ / 2.0f);
        a = m;
        m = (m + b) / 2;
        jitterX /= 2.0f;
        jitterY /= 2.0f;
        jitterZ /= 2.0f;
    }
}

void Lightning::Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* /*parent*/,
                     TransformObjectBase* /*otherRoot*/)
{
    const LightningSettings& s = Settings();
    const int32_t n = s.points;
    // Fewer than two points would leave no neighbour for the direction and a division by zero in
    // t.
    if (!m_template->IsTextureReady() || n <= 1)
    {
        return;
    }
    const FrameUVs uv = m_template->GetFrameUVs(GetLifeFraction(), m_seed);
    const Vector3 eye = MatrixRow(cameraFrame, 3);
    Vector3 previousA;
    Vector3 previousB;
    Color previousColor;
    for (int32_t k = 0; k < n; ++k)
    {
        const Vector3& p = m_points[k];
        // Points from the later point back to the earlier one in both cases. The first point has
        // no predecessor and borrows the direction of the first segment, so its side agrees with
        // that of point 1 and the strip does not start with a twist.
        const Vector3 along = k == 0 ? p - m_points[1] : m_points[k - 1] - p;
        const Vector3 side = NormaliseOrZero(Cross3(eye - p, along));
        const float t = static_cast<float>(k) / static_cast<float>(n - 1);
        const float half = s.widthAlong.Evaluate(t) * 0.5f;
        const Vector3 a = p - side * half;
        const Vector3 b = p + side * half;
        const Color color = ColourAlong(*this, s.colourAlong, s.alphaAlong, t);
        if (k > 0)
        {
            AddStripSegment(batch, *this, uv, a, b, previousB, previousA, color, previousColor);
        }
        previousA = a;
        previousB = b;
        previousColor = color;
    }
}
