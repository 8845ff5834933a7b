/*
 * Turns the common fields of an effect's render record into running instances, keeps each one's
 * age, colour, alpha and value current, and works out the texture coordinates of its quads. A
 * template reads and bakes the record once; the instances it creates point back at it and hold
 * just their own state. UpdateIfDue counts the start delay down before it lets the virtual Update
 * run, and DrawIfStarted holds Draw back until that has happened. Frame corners come from a grid
 * cell or the whole texture, then pass through the orientation and the texture's transform.
 */
#include "visfx/RenderObjectBase.h"

#include <algorithm>
#include <cmath>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "render/QuadBatch.h"
#include "resources/TextureResource.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"

namespace
{

// Which old corner each new corner takes, by UV orientation 0 to 5.
constexpr int kCornerOrder[6][4] = {
    {0, 1, 2, 3}, // unchanged
    {1, 0, 3, 2}, // mirrored in u
    {2, 3, 0, 1}, // mirrored in v
    {1, 3, 0, 2}, // a quarter turn
    {3, 2, 1, 0}, // a half turn
    {2, 0, 3, 1}, // a quarter turn the other way
};

} // namespace

RenderObjectBaseTemplate::RenderObjectBaseTemplate()
{
    // Alpha fades from 1 to 0 by default while the other three curves stay at 1. The value default
    // also serves records older than kValueCurveVersion, which carry nothing to replace it.
    m_colourCurve.Bake(MakeVector3Curve(Vector3(1, 1, 1), Vector3(1, 1, 1)), kCommonSamples);
    m_alphaCurve.Bake(MakeFloatCurve(1.0f, 0.0f), kCommonSamples);
    m_parameterAlphaCurve.Bake(MakeFloatCurve(1.0f, 1.0f), kCommonSamples);
    m_valueCurve.Bake(MakeFloatCurve(1.0f, 1.0f), kCommonSamples);
}

// The reads follow the order of the fields in the record, so moving or dropping one shifts every
// field after it.
bool RenderObjectBaseTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    reader.ReadString(); // the name is not kept
    m_lifetimeMin = reader.ReadSingle();
    m_lifetimeMax = reader.ReadSingle();
    m_overLifetime = reader.ReadBoolean();
    m_cycleDuration = reader.ReadSingle();
    if (!m_colourCurve.ReadAndBake(reader, kCommonSamples) ||
        !m_alphaCurve.ReadAndBake(reader, kCommonSamples) ||
        !m_parameterAlphaCurve.ReadAndBake(reader, kCommonSamples))
    {
        return context.Fail("a render record's curve does not fit in the file");
    }
    uint32_t textureId = 0;
    ReadFilenameId(textureId, reader);
    // Id 0 means no texture. The reader is tested first so that an id from a record that ran out
    // of data is not requested.
    if (textureId != 0 && context.requester != nullptr && !reader.Failed())
    {
        // The requester answers null for an id cached under another type.
        m_texture = static_cast<TextureResource*>(
            context.requester->GetResource(ResourceType::Texture, textureId));
    }
    m_frameMode = reader.ReadInt32();
    m_frameColumns = reader.ReadInt32();
    m_frameRows = reader.ReadInt32();
    m_blendType = reader.ReadInt32();
    m_looping = reader.ReadBoolean();
    m_uvOrientation = reader.ReadInt32();
    m_startDelay = reader.ReadSingle();
    // A looping instance does not age, so a fraction of its lifetime would stand still; the cycle
    // has to drive its curves instead.
    if (m_looping)
    {
        m_overLifetime = false;
    }
    if (context.version >= kValueCurveVersion && !m_valueCurve.ReadAndBake(reader, kCommonSamples))
    {
        return context.Fail("a render record's value curve does not fit in the file");
    }
    return CheckNotCutShort(reader, context, "a render record");
}

RenderObjectBase* RenderObjectBaseTemplate::CreateInstance() const
{
    RenderObjectBase* instance = CreateKindInstance();
    if (instance == nullptr)
    {
        return nullptr;
    }
    // The lifetime is drawn after the kind's constructor has drawn its seed, so the order of the
    // two fixes which random numbers each gets. With bounds 2 and 3 a draw of 0.25 gives a
    // lifetime of 2.25.
    const float r = GetEffectRng().NextFloat();
    instance->SetLifetime(m_lifetimeMin + r * (m_lifetimeMax - m_lifetimeMin));
    return instance;
}

bool RenderObjectBaseTemplate::IsReady() const
{
    return m_texture == nullptr || m_texture->HasFinishedLoading();
}

bool RenderObjectBaseTemplate::IsTextureReady() const
{
    return m_texture != nullptr && m_texture->IsReady();
}

int64_t RenderObjectBaseTemplate::FrameCount() const
{
    // The 0 sends callers to the whole texture and keeps FrameCorners from dividing by zero
    // columns. The product below is taken in 64 bits because two large 32-bit sides could
    // overflow.
    if (m_frameColumns <= 0 || m_frameRows <= 0)
    {
        return 0;
    }
    return int64_t{m_frameColumns} * int64_t{m_frameRows};
}

FrameUVs RenderObjectBaseTemplate::WholeTexture(float a, float b) const
{
    FrameUVs uvs;
    uvs.corner[0] = Vector2(a, 1.0f - b);
    uvs.corner[1] = Vector2(1.0f - a, 1.0f - b);
    uvs.corner[2] = Vector2(a, b);
    uvs.corner[3] = Vector2(1.0f - a, b);
    return uvs;
}

// Frames are numbered along the rows: in a grid of 4 columns and 2 rows, frame 5 is column 1 of
// row 1, so u runs from 0.25 to 0.5 and v from 0.5 to 1. The offsets a and b then pull each edge
// inwards, which keeps filtering from picking up the neighbouring frames. Needs a column count
// above 0.
FrameUVs RenderObjectBaseTemplate::FrameCorners(float a, float b, int64_t frame) const
{
    const auto columns = static_cast<float>(m_frameColumns);
    const auto rows = static_cast<float>(m_frameRows);
    const auto column = static_cast<float>(frame % m_frameColumns);
    const auto row = static_cast<float>(frame / m_frameColumns);
    const float left = column / columns + a;
    const float right = (column + 1.0f) / columns - a;
    const float top = row / rows + b;
    const float bottom = (row + 1.0f) / rows - b;
    FrameUVs uvs;
    uvs.corner[0] = Vector2(left, top);
    uvs.corner[1] = Vector2(right, top);
    uvs.corner[2] = Vector2(left, bottom);
    uvs.corner[3] = Vector2(right, bottom);
    return uvs;
}

void RenderObjectBaseTemplate::Finish(FrameUVs& uvs) const
{
    // The range test also guards the table index; an orientation outside 1 to 5 leaves the corners
    // as they are. The copy is needed because the corners are overwritten while others still have
    // to be read from their old places.
    if (m_uvOrientation > 0 && m_uvOrientation <= 5)
    {
        const FrameUVs old = uvs;
        for (int i = 0; i < 4; ++i)
        {
            uvs.corner[i] = old.corner[kCornerOrder[m_uvOrientation][i]];
        }
    }
    if (m_texture != nullptr)
    {
        const Matrix& transform = m_texture->GetUVTransform();
        for (Vector2& corner : uvs.corner)
        {
            corner = TransformCoord2D(corner, transform);
        }
    }
}

int RenderObjectBaseTemplate::GetBlendedFrameUVs(float a, float b, float t, int32_t c,
                                                 FrameUVs (&out)[2]) const
{
    const int64_t frames = FrameCount();
    int count = 1;
    if (m_frameMode == kFrameModeOverLife && frames > 0)
    {
        const int64_t last = frames - 1;
        // A life fraction that is not a number, or below 0, shows the first
        // frame; one beyond 1 the last.
        const float life = t >= 0.0f ? t : 0.0f;
        // Life is cut into as many steps as there are gaps between frames, so the last frame is
        // reached exactly at the end. With 5 frames and life 0.3 the step is 0.25, f is 1.2 and w
        // is 0.2: frame 1 weighs 0.8 and frame 2 weighs 0.2. The max keeps a single frame from
        // dividing by zero.
        const float step = 1.0f / static_cast<float>(std::max<int64_t>(last, 1));
        const float w = std::fmod(life, step) / step;
        const float f = static_cast<float>(last) * life;
        const int64_t frame = f >= static_cast<float>(last) ? last : static_cast<int64_t>(f);
        out[0] = FrameCorners(a, b, frame);
        out[0].weight = 1.0f - w;
        out[1] = FrameCorners(a, b, std::min(frame + 1, last));
        out[1].weight = w;
        count = 2;
    }
    else if (m_frameMode == kFrameModeRandom && frames > 0)
    {
        // The seed may be negative, and is widened before the sign change because the lowest
        // 32-bit value has no positive counterpart. With 4 frames, seed -7 picks frame 3.
        out[0] = FrameCorners(a, b, (c >= 0 ? c : -int64_t{c}) % frames);
    }
    else
    {
        out[0] = WholeTexture(a, b);
    }
    for (int i = 0; i < count; ++i)
    {
        Finish(out[i]);
    }
    return count;
}

FrameUVs RenderObjectBaseTemplate::GetFrameUVs(float a, float b, float t, int32_t c) const
{
    const int64_t frames = FrameCount();
    FrameUVs uvs;
    if (m_frameMode == kFrameModeOverLife && frames > 0)
    {
        const float life = t >= 0.0f ? t : 0.0f;
        // Without a cross-fade each frame gets an equal share of life, so this scales by the frame
        // count and not by the count less one. With 4 frames, life 0.5 shows frame 2, and from
        // 0.75 on frame 3 stays.
        const float f = static_cast<float>(frames) * life;
        const int64_t frame =
            f >= static_cast<float>(frames - 1) ? frames - 1 : static_cast<int64_t>(f);
        uvs = FrameCorners(a, b, frame);
    }
    else if (m_frameMode == kFrameModeRandom && frames > 0)
    {
        uvs = FrameCorners(a, b, (c >= 0 ? c : -int64_t{c}) % frames);
    }
    else
    {
        uvs = WholeTexture(a, b);
    }
    Finish(uvs);
    return uvs;
}

// Must name the same modes as the two frame selectors. A new mode that picks by life or seed
// belongs here too, or callers that take the frame once would show it on every object.
bool RenderObjectBaseTemplate::FramesVary() const
{
    return (m_frameMode == kFrameModeOverLife || m_frameMode == kFrameModeRandom) &&
           FrameCount() > 0;
}

int RenderObjectBaseTemplate::GetBlendedFrameUVs(float t, int32_t c, FrameUVs (&out)[2]) const
{
    const float a = m_texture ? m_texture->GetHalfTexelU() : 0.0f;
    const float b = m_texture ? m_texture->GetHalfTexelV() : 0.0f;
    return GetBlendedFrameUVs(a, b, t, c, out);
}

FrameUVs RenderObjectBaseTemplate::GetFrameUVs(float t, int32_t c) const
{
    const float a = m_texture ? m_texture->GetHalfTexelU() : 0.0f;
    const float b = m_texture ? m_texture->GetHalfTexelV() : 0.0f;
    return GetFrameUVs(a, b, t, c);
}

// The delay is copied because each instance counts down its own. The lifetime stays at its default
// until CreateInstance sets it.
RenderObjectBase::RenderObjectBase(const RenderObjectBaseTemplate* objectTemplate)
    : m_template(objectTemplate), m_delay(objectTemplate->GetStartDelay()),
      m_seed(GetEffectRng().Next())
{
}

bool RenderObjectBase::IsAlive(const TransformObjectBase* /*parent*/) const
{
    return m_lifetime > m_elapsed;
}

void RenderObjectBase::Update(float dt, TransformObjectBase* /*parent*/,
                              TransformObjectBase* /*otherRoot*/, float parameter,
                              VisFXCollisionRegistry* /*registry*/)
{
    m_started = true;
    if (!m_template->IsLooping())
    {
        m_elapsed += dt;
    }
    // The remainder carries over, so a cycle of 2 at time 1.9 goes to 0.2 after a dt of 0.3. A
    // cycle duration of 0 gives a value that is not a number, which the curves answer with their
    // first sample.
    m_cycleTime =
        static_cast<float>(std::fmod(static_cast<double>(m_cycleTime) + dt,
                                     static_cast<double>(m_template->GetCycleDuration())));
    // Taken after the age and cycle have moved on, so that the samples belong to the time being
    // drawn. The parameter alpha alone is looked up by the effect parameter.
    const float t = GetLifeFraction();
    m_colour = m_template->GetColourCurve().Sample(t);
    m_alpha = m_template->GetAlphaCurve().Sample(t) *
              m_template->GetParameterAlphaCurve().Sample(parameter);
    m_value = m_template->GetValueCurve().Sample(t);
}

void RenderObjectBase::UpdateIfDue(float dt, TransformObjectBase* parent,
                                   TransformObjectBase* otherRoot, float parameter,
                                   VisFXCollisionRegistry* registry)
{
    m_delay -= dt;
    if (m_delay <= 0.0f)
    {
        // Set back to 0 so that the countdown does not run ever further below it on later updates.
        m_delay = 0.0f;
        CensusRun(CensusCategory::VisualEffectObject, m_template->GetTagKind());
        Update(dt, parent, otherRoot, parameter, registry);
    }
}

void RenderObjectBase::DrawIfStarted(QuadBatch& batch, const Matrix& cameraFrame,
                                     TransformObjectBase* parent, TransformObjectBase* otherRoot)
{
    // The started flag matters for an instance without delay: until its first update, its colour
    // and alpha have not been sampled.
    if (m_delay <= 0.0f && m_started)
    {
        Draw(batch, cameraFrame, parent, otherRoot);
    }
}

float RenderObjectBase::GetLifeFraction() const
{
    if (m_template->FollowsCycle())
    {
        return m_cycleTime / m_template->GetCycleDuration();
    }
    return std::min(m_elapsed / m_lifetime, 1.0f);
}

float RenderObjectBase::GetAgeFraction() const
{
    // Clamped because a kind can outlive its lifetime, as a trail does while points remain.
    return std::min(m_elapsed / m_lifetime, 1.0f);
}

float RenderObjectBase::GetCycleTime() const
{
    const float duration = m_template->GetCycleDuration();
    if (m_template->FollowsCycle())
    {
        return std::fmod(m_cycleTime, duration);
    }
    // Maps the life onto one cycle: an age of 1 in a lifetime of 4 with a cycle of 2 gives 0.5.
    return std::min(m_elapsed / m_lifetime, 1.0f) * duration;
}

float RenderObjectBase::GetCurrentDuration() const
{
    return m_template->FollowsCycle() ? m_template->GetCycleDuration() : m_lifetime;
}

// The points go round the quad, p0 and p1 on the current edge, then p2 and p3 on the previous one.
// The corners are stored row by row, so the last two are swapped to match. Each segment shows the
// whole frame.
void AddStripSegment(QuadBatch& batch, const RenderObjectBase& object, const FrameUVs& uv,
                     const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3,
                     const Color& edge, const Color& previousEdge)
{
    const RenderObjectBaseTemplate& t = *object.GetTemplate();
    batch.AddGradientQuad(TextureViewOf(t), p0, p1, p2, p3, Vector3::Zero, uv.corner[0],
                          uv.corner[1], uv.corner[3], uv.corner[2], edge, edge, previousEdge,
                          previousEdge, kNoColor, object.GetValue(), t.GetBlendType(), 0.5f, 0.0f);
}

gpu::SampledView* TextureViewOf(const RenderObjectBaseTemplate& objectTemplate)
{
    TextureResource* texture = objectTemplate.GetTexture();
    return texture != nullptr ? texture->GetShaderResourceView() : nullptr;
}
