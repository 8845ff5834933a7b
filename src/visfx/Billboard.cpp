/*
 * Draws the effect kinds that are laid out around a single node: camera-dependent or fixed quads,
 * flat or conical rings, and fans of spinning beams. Each template reads its own fields and then
 * the base record, and creates instances that refer back to it. Update turns the life fraction and
 * effect parameter into sizes held by the instance, and Draw places them with the node's world
 * matrix. Billboards and sun beams share GetBillboardAxes for their layout and AddBlendedQuad for
 * output, while rings build their own geometry and use a single UV set.
 */
#include "visfx/Billboard.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "render/QuadBatch.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"
#include "visfx/TransformObjectBase.h"

namespace
{

const Matrix& WorldOf(const TransformObjectBase* node)
{
    return node != nullptr ? node->GetWorld() : Matrix::Identity;
}

Color ObjectColor(const RenderObjectBase& object, float alpha)
{
    const Vector3& c = object.GetColour();
    return Color(c.x, c.y, c.z, alpha);
}

// The second UV set and the blend towards it of a blended frame pick.
struct BlendedCorners
{
    FrameUVs sets[2];
    int count = 1;
    // With one set the second repeats the first and the blend is 0, so the quad call needs no
    // separate path.
    const FrameUVs& Second() const { return count == 2 ? sets[1] : sets[0]; }
    float Blend() const { return count == 2 ? sets[1].weight : 0.0f; }
};

void AddBlendedQuad(QuadBatch& batch, const RenderObjectBase& object, const Vector3& p0,
                    const Vector3& p1, const Vector3& p2, const Vector3& p3,
                    const BlendedCorners& uvs, const Color& color)
{
    const RenderObjectBaseTemplate& t = *object.GetTemplate();
    const FrameUVs& a = uvs.sets[0];
    const FrameUVs& b = uvs.Second();
    // Corners 0 and 1 lie on one edge of the frame, 2 and 3 on the opposite edge in the same
    // direction. The quad's points go round its outline, so 3 must come before 2; in plain order
    // the texture would cross over itself.
    batch.AddQuadWithSecondUV(TextureViewOf(t), p0, p1, p2, p3, Vector3::Zero, a.corner[0],
                              a.corner[1], a.corner[3], a.corner[2], b.corner[0], b.corner[1],
                              b.corner[3], b.corner[2], uvs.Blend(), color, kNoColor,
                              object.GetValue(), t.GetBlendType(), 0.5f, 0.0f);
}

BlendedCorners PickFrames(const RenderObjectBase& object)
{
    BlendedCorners uvs;
    uvs.count = object.GetTemplate()->GetBlendedFrameUVs(object.GetLifeFraction(), object.GetSeed(),
                                                         uvs.sets);
    return uvs;
}

} // namespace

// Returns the directions a quad is spanned by and the one its offset moves it along. Matrix rows 0
// to 2 are axes and row 3 is the position, so d runs from the node to the camera. World axes are
// used with their length, which is how the node's scale reaches the quad.
BillboardAxes GetBillboardAxes(int32_t orientation, const Matrix& world, const Matrix& cameraFrame)
{
    const Vector3 x = MatrixRow(world, 0);
    const Vector3 y = MatrixRow(world, 1);
    const Vector3 z = MatrixRow(world, 2);
    const Vector3 d = MatrixRow(cameraFrame, 3) - MatrixRow(world, 3);
    const Vector3 cameraRight = MatrixRow(cameraFrame, 0);
    const Vector3 cameraUp = MatrixRow(cameraFrame, 2);
    BillboardAxes axes;
    switch (orientation)
    {
    case 0:
        axes.horizontal = cameraRight * Length3(y);
        axes.vertical = -cameraUp * Length3(x);
        axes.offset = NormaliseOrZero(d);
        break;
    // The quad holds on to the node's X axis and turns about it to face the camera. With the
    // camera exactly on that axis the cross product is zero and the quad collapses to a line.
    // Cases 2 and 3 do the same about Y and Z.
    case 1:
        axes.horizontal = x;
        axes.vertical = NormaliseOrZero(Cross3(x, d)) * Length3(y);
        axes.offset = x;
        break;
    case 2:
        axes.horizontal = y;
        axes.vertical = NormaliseOrZero(Cross3(y, d)) * Length3(y);
        axes.offset = y;
        break;
    case 3:
        axes.vertical = -z;
        axes.horizontal = NormaliseOrZero(Cross3(d, axes.vertical)) * Length3(x);
        axes.offset = -z;
        break;
    // Cases 4 to 6 use the node's own axes, scale included, and ignore the camera.
    case 4:
        axes = {x, y, z};
        break;
    case 5:
        axes = {y, z, x};
        break;
    case 6:
        axes = {x, z, y};
        break;
    // Faces the camera like case 0 but leaves out the node's scale; Draw adds the lift that makes
    // it stand.
    case BillboardSettings::kStandingOrientation:
        axes.horizontal = cameraRight;
        axes.vertical = -cameraUp;
        axes.offset = NormaliseOrZero(d);
        break;
    default:
        break;
    }
    return axes;
}

// Billboard ----------------------------------------------------------------

bool BillboardTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    BillboardSettings& s = m_settings;
    const int32_t version = context.version;
    bool curvesFit = s.sizeOverLife.Read(reader);
    // Read even if the size curve failed. That does no harm, because a false curvesFit fails the
    // record below before the value is used.
    s.orientation = reader.ReadInt32();
    if (version >= BillboardSettings::kAspectVersion)
    {
        curvesFit = curvesFit && s.aspectOverLife.Read(reader);
    }
    if (version >= BillboardSettings::kOffsetVersion)
    {
        s.offset = reader.ReadSingle();
    }
    if (version >= BillboardSettings::kAngleVersion)
    {
        s.fadeByAngle = reader.ReadBoolean();
        curvesFit = curvesFit && s.sizeByAngle.Read(reader) && s.aspectByAngle.Read(reader) &&
                    s.alphaByAngle.Read(reader);
    }
    if (version >= BillboardSettings::kParameterVersion)
    {
        curvesFit = curvesFit && s.sizeByParameter.Read(reader) && s.aspectByParameter.Read(reader);
    }
    if (!curvesFit)
    {
        return context.Fail("a billboard's curve does not fit in the file");
    }
    if (!CheckNotCutShort(reader, context, "a billboard record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* BillboardTemplate::CreateKindInstance() const
{
    return new Billboard(this);
}

void Billboard::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                       float parameter, VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    const BillboardSettings& s = Settings();
    // Taken after the base update, so any change that update makes to the life fraction is already
    // in the size and aspect.
    const float t = GetLifeFraction();
    m_size = s.sizeOverLife.Evaluate(t) * s.sizeByParameter.Evaluate(parameter);
    m_aspect = s.aspectOverLife.Evaluate(t) * s.aspectByParameter.Evaluate(parameter);
}

void Billboard::Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
                     TransformObjectBase* /*otherRoot*/)
{
    if (!m_template->IsTextureReady() || !(m_alpha > 0.0f))
    {
        return;
    }
    const BillboardSettings& s = Settings();
    const Matrix& world = WorldOf(parent);
    const BillboardAxes axes = GetBillboardAxes(s.orientation, world, cameraFrame);
    // Local copies, so that the angle factors below apply to this draw only and do not build up in
    // the members from frame to frame.
    float size = m_size;
    float aspect = m_aspect;
    float alpha = m_alpha;
    if (s.fadeByAngle)
    {
        // Gives 0 when the node's Y axis points the same way as row 1 of the camera frame, 0.5 at
        // right angles and 1 when opposed. The world axis keeps its scale, so the clamp is needed:
        // at scale 3 the dot product can reach 3, which would give -1.
        const float a =
            Clamp(0.5f - 0.5f * Dot3(MatrixRow(world, 1), MatrixRow(cameraFrame, 1)), 0.0f, 1.0f);
        size *= s.sizeByAngle.Evaluate(a);
        aspect *= s.aspectByAngle.Evaluate(a);
        alpha *= s.alphaByAngle.Evaluate(a);
    }
    // Size is a half extent, as the corners lie at plus and minus h and v. With unit axes, size 2
    // and aspect 0.5 make a quad 2 wide and 4 high.
    const Vector3 h = axes.horizontal * (size * aspect);
    const Vector3 v = axes.vertical * size;
    Vector3 o = axes.offset * s.offset;
    if (s.orientation == BillboardSettings::kStandingOrientation)
    {
        // Lifts the quad by half its height so that its lower edge rests on the node: without
        // angle fading, a size of 2 covers 0 to 4 along the camera's up axis instead of -2 to 2.
        o = o + MatrixRow(cameraFrame, 2) * m_size;
    }
    const Vector3 p = MatrixRow(world, 3);
    AddBlendedQuad(batch, *this, p + v - h + o, p + v + h + o, p - v + h + o, p - v - h + o,
                   PickFrames(*this), ObjectColor(*this, alpha));
}

// Ring ---------------------------------------------------------------------

bool RingTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    RingSettings& s = m_settings;
    const int32_t version = context.version;
    bool curvesFit = s.radius.Read(reader) && s.thickness.Read(reader);
    if (version >= RingSettings::kHeightVersion)
    {
        curvesFit = curvesFit && s.height.Read(reader);
    }
    // Checked before the count, which would otherwise be read from wherever a failed curve left
    // the reader.
    if (!curvesFit)
    {
        return context.Fail("a ring's curve does not fit in the file");
    }
    if (!ReadGeneratedCount(reader, context, s.segments, "a ring's segment count"))
    {
        return false;
    }
    if (version >= RingSettings::kRepeatsVersion)
    {
        s.textureRepeats = reader.ReadInt32();
    }
    if (version >= RingSettings::kParameterVersion &&
        !(s.radiusByParameter.Read(reader) && s.thicknessByParameter.Read(reader) &&
          s.heightByParameter.Read(reader)))
    {
        return context.Fail("a ring's curve does not fit in the file");
    }
    if (!CheckNotCutShort(reader, context, "a ring record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* RingTemplate::CreateKindInstance() const
{
    return new Ring(this);
}

void Ring::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                  float parameter, VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    const RingSettings& s = Settings();
    const float t = GetLifeFraction();
    const float radius = s.radius.Evaluate(t) * s.radiusByParameter.Evaluate(parameter);
    const float thickness = s.thickness.Evaluate(t) * s.thicknessByParameter.Evaluate(parameter);
    // Thickness goes to both sides of the radius: 1 and 0.25 give a band from 0.75 to 1.25. A
    // thickness above the radius closes the hole, so 0.1 and 0.25 give a disc of radius 0.35.
    m_innerRadius = std::max(radius - thickness, 0.0f);
    m_outerRadius = std::max(radius + thickness, 0.0f);
    m_height = s.height.Evaluate(t) * s.heightByParameter.Evaluate(parameter);
}

void Ring::Draw(QuadBatch& batch, const Matrix& /*cameraFrame*/, TransformObjectBase* parent,
                TransformObjectBase* /*otherRoot*/)
{
    const RingSettings& s = Settings();
    const int32_t n = s.segments;
    if (!m_template->IsTextureReady() || n <= 0)
    {
        return;
    }
    const Matrix& world = WorldOf(parent);
    const float step = kTwoPi / static_cast<float>(n);
    const FrameUVs uv = m_template->GetFrameUVs(GetLifeFraction(), m_seed);
    const float repeat = static_cast<float>(s.textureRepeats) / static_cast<float>(n);
    const Color color = ObjectColor(*this, m_alpha);
    gpu::SampledView* view = TextureViewOf(*m_template);
    auto inner = [&](float a)
    {
        return TransformCoord(Vector3(m_innerRadius * std::cos(a), m_innerRadius * std::sin(a), 0),
                              world);
    };
    // Only the outer edge is raised by the height, so a height other than 0 turns the flat ring
    // into a cone.
    auto outer = [&](float a)
    {
        return TransformCoord(
            Vector3(m_outerRadius * std::cos(a), m_outerRadius * std::sin(a), m_height), world);
    };
    for (int32_t i = 0; i < n; ++i)
    {
        const float a0 = static_cast<float>(i) * step;
        const float a1 = static_cast<float>(i + 1) * step;
        // Each u stays within 0 to 1 because it blends between the corners of one frame; beyond 1
        // it would run into whatever lies next to that frame. With 12 segments and 3 repeats, each
        // covers 0.25 and segment 4 starts again at 0. The repeats come out even when the segment
        // count is a multiple of them; otherwise the segment crossing 1 is cut off there.
        const float u0 = std::fmod(static_cast<float>(i) * repeat, 1.0f);
        const float u1 = std::min(u0 + repeat, 1.0f);
        batch.AddQuad(view, inner(a0), inner(a1), outer(a1), outer(a0), Vector3::Zero,
                      LerpVector2(uv.corner[0], uv.corner[1], u0),
                      LerpVector2(uv.corner[0], uv.corner[1], u1),
                      LerpVector2(uv.corner[2], uv.corner[3], u1),
                      LerpVector2(uv.corner[2], uv.corner[3], u0), color, kNoColor, m_value,
                      m_template->GetBlendType(), 0.5f, 0.0f);
    }
}

// Sun beams ----------------------------------------------------------------

bool SunBeamsTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    SunBeamsSettings& s = m_settings;
    if (!s.lengthOverLife.Read(reader))
    {
        return context.Fail("a sun-beam curve does not fit in the file");
    }
    s.offset = reader.ReadSingle();
    s.orientation = reader.ReadInt32();
    s.spinSpeed = reader.ReadSingle();
    s.spinSpeedVariance = reader.ReadSingle();
    if (!ReadGeneratedCount(reader, context, s.beamCount, "a sun-beam count"))
    {
        return false;
    }
    s.angleVariance = reader.ReadSingle();
    s.beamWidth = reader.ReadSingle();
    s.beamWidthVariance = reader.ReadSingle();
    s.lengthVariance = reader.ReadSingle();
    if (context.version >= SunBeamsSettings::kParameterVersion && !s.lengthByParameter.Read(reader))
    {
        return context.Fail("a sun-beam curve does not fit in the file");
    }
    if (!CheckNotCutShort(reader, context, "a sun-beam record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* SunBeamsTemplate::CreateKindInstance() const
{
    return new SunBeams(this);
}

// All random choices are made here, once per instance, so a fan keeps its shape while it spins. A
// spin speed of 1 with a variance of 0.5 ends up between 0.75 and 1.25.
SunBeams::SunBeams(const SunBeamsTemplate* t) : RenderObjectBase(t)
{
    const SunBeamsSettings& s = t->GetSettings();
    Rng& rng = GetEffectRng();
    m_spinSpeed = s.spinSpeed + (rng.NextFloat() - 0.5f) * s.spinSpeedVariance;
    // A negative count cast to size_t would ask for an enormous reservation.
    if (s.beamCount > 0)
    {
        m_wedges.reserve(static_cast<size_t>(s.beamCount));
    }
    for (int32_t k = 0; k < s.beamCount; ++k)
    {
        const float r1 = rng.NextFloat();
        const float r2 = rng.NextFloat();
        const float r3 = rng.NextFloat();
        // Angle offset and width are in radians, as they go straight into the cosine and sine.
        // Length variance is a percentage of the full spread: 20 gives factors from 0.9 to 1.1.
        m_wedges.push_back(Wedge{(r1 - 0.5f) * s.angleVariance,
                                 s.beamWidth + (r2 - 0.5f) * s.beamWidthVariance,
                                 1.0f + (r3 - 0.5f) * s.lengthVariance * 0.01f});
    }
}

void SunBeams::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                      float parameter, VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    const SunBeamsSettings& s = Settings();
    m_length =
        s.lengthOverLife.Evaluate(GetLifeFraction()) * s.lengthByParameter.Evaluate(parameter);
    // One fmod, never a loop: a fast spin over a long frame would otherwise
    // cost a subtraction per turn.
    m_spinAngle = std::fmod(m_spinAngle + m_spinSpeed * dt, kTwoPi);
    // fmod keeps the sign of its input, so a backward spin gives a negative angle: -0.5 becomes
    // about 5.78.
    if (m_spinAngle < 0.0f)
    {
        m_spinAngle += kTwoPi;
    }
    // Adding a full turn to a tiny negative angle can round up to exactly kTwoPi, and a NaN would
    // carry over into each later frame. Both restart at 0.
    if (!(m_spinAngle >= 0.0f && m_spinAngle < kTwoPi))
    {
        m_spinAngle = 0.0f;
    }
}

void SunBeams::Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
                    TransformObjectBase* /*otherRoot*/)
{
    // An empty fan must stop here, since the spacing below divides by the number of wedges.
    if (!m_template->IsTextureReady() || !(m_alpha > 0.0f) || m_wedges.empty())
    {
        return;
    }
    const SunBeamsSettings& s = Settings();
    const Matrix& world = WorldOf(parent);
    // Only the billboard layouts 0 to 6 apply to a fan.
    const int32_t orientation =
        s.orientation == BillboardSettings::kStandingOrientation ? -1 : s.orientation;
    // An orientation of -1 matches no case, so the axes stay as BillboardAxes starts them.
    const BillboardAxes axes = GetBillboardAxes(orientation, world, cameraFrame);
    const Vector3 centre = MatrixRow(world, 3) + axes.offset * s.offset;
    const Vector3 h = axes.horizontal * m_length;
    const Vector3 v = axes.vertical * m_length;
    const BlendedCorners uvs = PickFrames(*this);
    const Color color = ObjectColor(*this, m_alpha);
    const float spacing = kTwoPi / static_cast<float>(m_wedges.size());
    for (size_t k = 0; k < m_wedges.size(); ++k)
    {
        const Wedge& wedge = m_wedges[k];
        // Wedges share the circle evenly before their own offset shifts them: four of them start a
        // quarter turn apart. Widths do not depend on the spacing, so neighbours may overlap or
        // leave gaps.
        const float a0 = m_spinAngle + static_cast<float>(k) * spacing + wedge.angleOffset;
        const float a1 = a0 + wedge.width;
        const float l = wedge.lengthFactor * m_length;
        // Turns the quad corner v - h by the angle a: 0 gives v - h and a quarter turn gives -v -
        // h. The squares of the two factors add up to 2 at any angle, so with perpendicular axes
        // of equal length the tip keeps its distance from the centre as it spins.
        auto off = [&](float a)
        {
            const float c = std::cos(a);
            const float sn = std::sin(a);
            return (v * (c - sn) - h * (c + sn)) * l;
        };
        // The last two points coincide at the centre, which folds the quad into a triangle with
        // its wide end outside.
        AddBlendedQuad(batch, *this, centre + off(a0), centre + off(a1), centre, centre, uvs,
                       color);
    }
}
