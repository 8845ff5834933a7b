/*
 * Records where transform objects have been and draws the path as a strip of quads, newest point
 * first. A trail keeps one ring of points and spreads a width about them; a banner keeps two
 * rings, for its parent and the other root, and spans the space between. Update runs the base
 * update, then at intervals drops the oldest point and, while the lifetime lasts, adds a new one.
 * After that the rings only shrink, and the instance stays alive until they are empty.
 */
#include "visfx/Trail.h"

#include <cmath>

#include "core/BinaryReader.h"
#include "render/QuadBatch.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectReadContext.h"
#include "visfx/TransformObjectBase.h"

namespace
{

// Below this squared length a segment has no usable direction.
constexpr float kMinSegmentLengthSq = 0.00001f;

// The point keeps its recorded colour; the fade along the strip is applied anew at each draw,
// since a point's place on the strip changes as newer ones arrive.
Color Faded(const Color& c, const Vector3& along, float alphaAlong)
{
    return Color(c.r * along.x, c.g * along.y, c.b * along.z, c.a * alphaAlong);
}

} // namespace

// Adds dt and tells whether a point is due, carrying the remainder over so that the spacing does
// not drift with the frame rate. Reaching the interval exactly is not enough; it has to be passed.
bool ConsumeRecordingInterval(float& sinceRecording, float dt, float interval)
{
    sinceRecording += dt;
    // Without the reset, one dt that is not finite would stay in the sum and spoil every later
    // test.
    if (!std::isfinite(sinceRecording))
    {
        sinceRecording = 0.0f;
        return false;
    }
    if (!(sinceRecording > interval))
    {
        return false;
    }
    sinceRecording -= interval;
    // Only one point per update: whole intervals beyond it are dropped,
    // leaving at most one.
    if (sinceRecording > interval)
    {
        // With an interval of 1, a sum of 3.5 leaves 2.5 after the subtraction and 0.5 here. A sum
        // of 3 leaves 2, whose remainder is 0, so one whole interval is kept and the next positive
        // dt records at once.
        const float rest = std::fmod(sinceRecording, interval);
        sinceRecording = rest > 0.0f ? rest : interval;
    }
    return true;
}

// Trail --------------------------------------------------------------------

TrailSettings::TrailSettings()
{
    widthOverLife.Bake(MakeFloatCurve(1.0f, 1.0f), kSamples);
    alphaAlong.Bake(MakeFloatCurve(1.0f, 0.0f), kSamples);
    colourAlong.Bake(MakeVector3Curve(Vector3(1, 1, 1), Vector3(1, 1, 1)), kSamples);
    widthAlong.Bake(MakeFloatCurve(0.1f, 0.1f), kSamples);
}

bool TrailTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    TrailSettings& s = m_settings;
    if (!s.widthOverLife.ReadAndBake(reader, TrailSettings::kSamples))
    {
        return context.Fail("a trail's curve does not fit in the file");
    }
    s.length = reader.ReadInt32();
    if (!s.alphaAlong.ReadAndBake(reader, TrailSettings::kSamples) ||
        !s.colourAlong.ReadAndBake(reader, TrailSettings::kSamples) ||
        !s.widthAlong.ReadAndBake(reader, TrailSettings::kSamples))
    {
        return context.Fail("a trail's curve does not fit in the file");
    }
    // Older records have no facing field and keep the default; reading one anyway would take bytes
    // of the common fields.
    if (context.version >= TrailSettings::kFacingVersion)
    {
        s.facing = reader.ReadInt32();
    }
    // Checked before the common fields are read, so that a short record is reported as a trail's
    // and the base does not go on from a failed reader.
    if (!CheckNotCutShort(reader, context, "a trail record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* TrailTemplate::CreateKindInstance() const
{
    return new Trail(this);
}

// The remaining points keep the trail alive past its lifetime, so that its tail runs out instead
// of vanishing.
bool Trail::IsAlive(const TransformObjectBase* /*parent*/) const
{
    return m_lifetime > m_elapsed || !m_points.Empty();
}

void Trail::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                   float parameter, VisFXCollisionRegistry* registry)
{
    // Has to come first: the steps below use the age, life fraction, colour and alpha it sets.
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    if (!ConsumeRecordingInterval(m_sinceRecording, dt, kInterval))
    {
        return;
    }
    const TrailSettings& s = Settings();
    const float width = s.widthOverLife.Sample(GetLifeFraction());
    ++m_stepCount;
    // With a length of 20 the limit is 10. Steps 1 to 9 just add points; from the tenth on, each
    // step drops the oldest before adding one, so the trail holds at 9 if the ring has room for
    // them.
    const auto limit = static_cast<int32_t>(static_cast<float>(s.length) * 0.5f);
    if (m_stepCount >= limit)
    {
        // The count is held at the limit, so a point is dropped at each further step, also after
        // the lifetime has ended. That is what empties the ring and lets IsAlive turn false.
        m_stepCount = limit;
        m_points.PopBack();
    }
    if (m_lifetime > m_elapsed)
    {
        // On a full ring the push adds nothing and the newest point is
        // overwritten instead.
        m_points.PushFront(TrailPoint());
        TrailPoint& newest = m_points[0];
        newest.position = parent != nullptr ? parent->GetPosition() : Vector3::Zero;
        // Width and colour are stored as they are now, so older parts of the trail keep the look
        // they were recorded with.
        newest.width = width;
        newest.color = Color(m_colour.x, m_colour.y, m_colour.z, m_alpha);
    }
}

void Trail::Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* /*parent*/,
                 TransformObjectBase* /*otherRoot*/)
{
    const uint32_t n = m_points.Count();
    if (!m_template->IsTextureReady() || n < 2)
    {
        return;
    }
    const TrailSettings& s = Settings();
    const FrameUVs uv = m_template->GetFrameUVs(GetLifeFraction(), m_seed);
    const Vector3 eye = MatrixRow(cameraFrame, 3);
    const float lengthSteps = static_cast<float>(s.length) * 0.5f;

    Vector3 usable;
    Vector3 side;
    Vector3 previousA;
    Vector3 previousB;
    Color previousColor;
    for (uint32_t i = 0; i < n; ++i)
    {
        const TrailPoint& point = m_points[i];
        // Both forms point from the older point to the newer one. Mixing the directions would flip
        // the side vector and twist the strip.
        const Vector3 candidate = i == 0 ? point.position - m_points[1].position
                                         : m_points[i - 1].position - point.position;
        // The newest segment's direction is taken as it is, however short:
        // the test is only there to let a later standing-still stretch reuse
        // a direction, and a slow trail's every step is shorter than it.
        if (i == 0 || Dot3(candidate, candidate) > kMinSegmentLengthSq)
        {
            usable = candidate;
        }
        switch (s.facing)
        {
        case TrailSettings::kFaceCamera:
            // At right angles to both the line of sight and the path, so the strip turns its face
            // to the camera at each point.
            side = NormaliseOrZero(Cross3(eye - point.position, usable));
            break;
        case TrailSettings::kFlat:
            // At right angles to the z axis and the path, which lays the strip flat. A path
            // straight along z has no such direction and gets no width.
            side = NormaliseOrZero(Cross3(Vector3(0.0f, 0.0f, 1.0f), usable));
            break;
        case TrailSettings::kUpright:
            side = Vector3(0.0f, 0.0f, 1.0f);
            break;
        default:
            break; // the previous side, which starts as no width
        }
        // Gives the place along the strip, small at the newest end. With a length of 20 and 9
        // points at step count 10, x runs from 0.1 to 0.9. Once no points are added n falls while
        // the count stays, so the points left over move on towards the far end of the curves.
        const float x =
            (static_cast<float>(m_stepCount) - static_cast<float>(n) + static_cast<float>(i)) /
            lengthSteps;
        const float half = 0.5f * point.width * s.widthAlong.Sample(x);
        const Vector3 a = point.position - side * half;
        const Vector3 b = point.position + side * half;
        const Color color =
            i == 0 ? kNoColor : Faded(point.color, s.colourAlong.Sample(x), s.alphaAlong.Sample(x));
        if (i > 0)
        {
            // The previous edge is passed b before a, so that the four points go round the quad
            // and do not cross.
            AddStripSegment(batch, *this, uv, a, b, previousB, previousA, color, previousColor);
        }
        previousA = a;
        previousB = b;
        previousColor = color;
    }
}

// Trailing banner ----------------------------------------------------------

TrailingBannerSettings::TrailingBannerSettings()
{
    alphaAlong.Bake(MakeFloatCurve(1.0f, 0.0f), kSamples);
    colourAlong.Bake(MakeVector3Curve(Vector3(1, 1, 1), Vector3(1, 1, 1)), kSamples);
}

bool TrailingBannerTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    TrailingBannerSettings& s = m_settings;
    s.length = reader.ReadInt32();
    if (!s.alphaAlong.ReadAndBake(reader, TrailingBannerSettings::kSamples) ||
        !s.colourAlong.ReadAndBake(reader, TrailingBannerSettings::kSamples))
    {
        return context.Fail("a banner's curve does not fit in the file");
    }
    if (!CheckNotCutShort(reader, context, "a banner record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* TrailingBannerTemplate::CreateKindInstance() const
{
    return new TrailingBanner(this);
}

bool TrailingBanner::IsAlive(const TransformObjectBase* /*parent*/) const
{
    // Testing one ring is enough, because both gain and lose points in the same steps.
    return m_lifetime > m_elapsed || !m_ownSide.Empty();
}

void TrailingBanner::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                            float parameter, VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    if (!ConsumeRecordingInterval(m_sinceRecording, dt, kInterval))
    {
        return;
    }
    const TrailingBannerSettings& s = Settings();
    ++m_stepCount;
    // Unlike the trail, the banner uses its full length as the limit: a length of 10 settles at 9
    // points if the rings have room.
    if (m_stepCount >= s.length)
    {
        m_stepCount = s.length;
        m_ownSide.PopBack();
        m_otherSide.PopBack();
    }
    if (m_lifetime > m_elapsed)
    {
        const Color color(m_colour.x, m_colour.y, m_colour.z, m_alpha);
        // Both sides are pushed even when a transform is missing, with the origin in its place.
        // Index i must mean the same step in both rings, or the edges would join points of
        // different times.
        m_ownSide.PushFront(
            BannerPoint{parent != nullptr ? parent->GetPosition() : Vector3::Zero, color});
        m_otherSide.PushFront(
            BannerPoint{otherRoot != nullptr ? otherRoot->GetPosition() : Vector3::Zero, color});
    }
}

void TrailingBanner::Draw(QuadBatch& batch, const Matrix& /*cameraFrame*/,
                          TransformObjectBase* /*parent*/, TransformObjectBase* /*otherRoot*/)
{
    const uint32_t n = m_ownSide.Count();
    if (!m_template->IsTextureReady() || n < 2)
    {
        return;
    }
    const TrailingBannerSettings& s = Settings();
    const FrameUVs uv = m_template->GetFrameUVs(GetLifeFraction(), m_seed);
    const auto length = static_cast<float>(s.length);
    // The two rings are pushed and popped together, so they hold the same
    // number of points.
    const uint32_t other = m_otherSide.Count();

    // The newest edge takes this colour, as in the trail. Starting the loop at 1 then gives each
    // pass a previous edge to join to.
    Color previousColor = kNoColor;
    for (uint32_t i = 1; i < n && i < other; ++i)
    {
        // The same place along the strip as in Trail::Draw, measured against the full length.
        const float x =
            (static_cast<float>(m_stepCount) - static_cast<float>(n) + static_cast<float>(i)) /
            length;
        const Color color =
            Faded(m_ownSide[i].color, s.colourAlong.Sample(x), s.alphaAlong.Sample(x));
        AddStripSegment(batch, *this, uv, m_ownSide[i].position, m_otherSide[i].position,
                        m_otherSide[i - 1].position, m_ownSide[i - 1].position, color,
                        previousColor);
        previousColor = color;
    }
}
