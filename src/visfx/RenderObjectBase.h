#pragma once
// What every drawing kind of a visual effect shares (particles, beams,
// billboards, lightning, rings, trails, trailing banners, sun beams).
//
// RenderObjectBaseTemplate: the common fields of a render record in an
// effect file (lifetimes, cycle, colour, alpha and value curves baked into
// samples, the texture and its frame layout, blend type, looping, start
// delay), the instance factory and the frame selection that turns the
// texture settings into the texture coordinates of a quad's four corners.
// Each kind derives its own template, reads its own fields and then calls
// RenderObjectBaseTemplate::Read for the common ones.
//
// RenderObjectBase: one running instance under a transform object of an
// effect: its start delay, age, lifetime, cycle time, and its colour, alpha
// and value at the current life fraction. It waits out its delay (no update,
// no drawing), is updated every frame after that and drawn from its first
// update on. A non-looping instance dies when its age reaches its lifetime;
// a looping one never ages and lives until stopped or cleared.
//
// Templates are read once with their effect resource and never change;
// instances point at them, so the resource outlives every running effect.
// Main thread only.
#include <cstdint>

#include "core/Curve.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "visfx/SampledCurve.h"

class BinaryReader;
class QuadBatch;
class RenderObjectBase;
class TextureResource;
class TransformObjectBase;
class VisFXCollisionRegistry;
struct EffectReadContext;

// Four texture-coordinate corners of a quad and their share of a cross-fade
// between two frames. Corners: 0 top left, 1 top right, 2 bottom left,
// 3 bottom right of the frame.
struct FrameUVs
{
    Vector2 corner[4];
    float weight = 1.0f;
};

class RenderObjectBaseTemplate
{
public:
    static constexpr int32_t kCommonSamples = 100;
    // The first version whose render records carry a value curve.
    static constexpr int32_t kValueCurveVersion = 1026;

    enum FrameMode : int32_t
    {
        kFrameModeWhole = 0,
        kFrameModeOverLife = 1,
        kFrameModeRandom = 2,
    };

    RenderObjectBaseTemplate();
    virtual ~RenderObjectBaseTemplate() = default;
    RenderObjectBaseTemplate(const RenderObjectBaseTemplate&) = delete;
    RenderObjectBaseTemplate& operator=(const RenderObjectBaseTemplate&) = delete;

    // Kinds read their own fields and then call this for the common fields.
    // False refuses the file (cut short, or a curve that does not fit).
    virtual bool Read(BinaryReader& reader, EffectReadContext& context);
    // A new instance of the kind, or null when its pool gives no block.
    virtual RenderObjectBase* CreateKindInstance() const = 0;

    // An instance with a lifetime drawn between the two bounds, or null.
    RenderObjectBase* CreateInstance() const;
    // True when there is no texture or it has finished loading (a failed
    // texture counts: it must not hold the effect back). Asking requests the
    // texture's load.
    bool IsReady() const;
    // True when there is a texture and it is Ready (asking requests its load).
    bool IsTextureReady() const;

    // Frame selection, with the texture's half-texel offsets a (u) and b (v),
    // a life fraction t and a frame number c (an instance's or a particle's
    // seed). Blended (billboards, particles, sun beams): frame mode 1 gives
    // two frames cross-faded by their weights, the other modes one. Plain
    // (beams, lightning, rings, trails, banners): always one frame. Both
    // permute the corners by the UV orientation and map them through the
    // texture's UV transform. A frame grid of no columns or no rows (0 or
    // less) shows the whole texture.
    int GetBlendedFrameUVs(float a, float b, float t, int32_t c, FrameUVs (&out)[2]) const;
    FrameUVs GetFrameUVs(float a, float b, float t, int32_t c) const;
    // The same with the template texture's own half texels (0 without one).
    int GetBlendedFrameUVs(float t, int32_t c, FrameUVs (&out)[2]) const;
    // False when every life fraction and seed gives the same frame (the
    // whole texture), so that a loop over many objects can take it once.
    bool FramesVary() const;
    FrameUVs GetFrameUVs(float t, int32_t c) const;

    float GetLifetimeMin() const { return m_lifetimeMin; }
    float GetLifetimeMax() const { return m_lifetimeMax; }
    float GetStartDelay() const { return m_startDelay; }
    bool IsLooping() const { return m_looping; }
    bool IsOverLifetime() const { return m_overLifetime; }
    float GetCycleDuration() const { return m_cycleDuration; }
    // True when the life fraction follows the cycle rather than the lifetime.
    bool FollowsCycle() const { return m_looping || !m_overLifetime; }
    const SampledVector3Curve& GetColourCurve() const { return m_colourCurve; }
    const SampledFloatCurve& GetAlphaCurve() const { return m_alphaCurve; }
    const SampledFloatCurve& GetParameterAlphaCurve() const { return m_parameterAlphaCurve; }
    const SampledFloatCurve& GetValueCurve() const { return m_valueCurve; }
    TextureResource* GetTexture() const { return m_texture; }
    int32_t GetFrameMode() const { return m_frameMode; }
    int32_t GetFrameColumns() const { return m_frameColumns; }
    int32_t GetFrameRows() const { return m_frameRows; }
    int32_t GetBlendType() const { return m_blendType; }
    int32_t GetUVOrientation() const { return m_uvOrientation; }
    // The record's tag as EffectTagKind numbers it, for the census.
    int32_t GetTagKind() const { return m_tagKind; }
    void SetTagKind(int32_t kind) { m_tagKind = kind; }

private:
    // The corners of frame f of the grid, or of the whole texture.
    FrameUVs FrameCorners(float a, float b, int64_t frame) const;
    FrameUVs WholeTexture(float a, float b) const;
    // The UV orientation, then the texture's UV transform.
    void Finish(FrameUVs& uvs) const;
    // The grid's frame count, or 0 when it has no columns or rows.
    int64_t FrameCount() const;

    float m_lifetimeMin = 2.0f;
    float m_lifetimeMax = 3.0f;
    float m_startDelay = 0.0f;
    bool m_looping = false;
    bool m_overLifetime = true;
    float m_cycleDuration = 1.0f;
    SampledVector3Curve m_colourCurve;
    SampledFloatCurve m_alphaCurve;
    SampledFloatCurve m_parameterAlphaCurve;
    SampledFloatCurve m_valueCurve;
    TextureResource* m_texture = nullptr;
    int32_t m_frameMode = 0;
    int32_t m_frameColumns = 1;
    int32_t m_frameRows = 1;
    int32_t m_blendType = 0;
    int32_t m_uvOrientation = 0;
    int32_t m_tagKind = 0;
};

class RenderObjectBase
{
public:
    explicit RenderObjectBase(const RenderObjectBaseTemplate* objectTemplate);
    virtual ~RenderObjectBase() = default;
    RenderObjectBase(const RenderObjectBase&) = delete;
    RenderObjectBase& operator=(const RenderObjectBase&) = delete;

    // Base: lifetime > elapsed (false when either is not a number).
    virtual bool IsAlive(const TransformObjectBase* parent) const;
    // Base: marks the instance started, ages it (unless looping), advances
    // its cycle and samples colour, alpha (times the parameter alpha at the
    // effect parameter) and value at the life fraction. Kinds run it as part
    // of their own update.
    virtual void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                        float parameter, VisFXCollisionRegistry* registry);
    // Adds the kind's quads. `cameraFrame` rows: right, forward, up, eye.
    virtual void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
                      TransformObjectBase* otherRoot) = 0;

    // Counts down the start delay; once it is over, Update with the full dt.
    void UpdateIfDue(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                     float parameter, VisFXCollisionRegistry* registry);
    // Draw, once the delay is over and the first update has run.
    void DrawIfStarted(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
                       TransformObjectBase* otherRoot);
    // Ends the instance's life: the base alive test fails from now on.
    void Stop() { m_elapsed = m_lifetime; }

    // Cycle time / cycle duration when the life fraction follows the cycle,
    // else min(elapsed / lifetime, 1).
    float GetLifeFraction() const;
    // min(elapsed / lifetime, 1), whatever the flags.
    float GetAgeFraction() const;
    float GetCycleTime() const;
    // The time one run of the life fraction spans: the cycle duration or the
    // lifetime.
    float GetCurrentDuration() const;

    const RenderObjectBaseTemplate* GetTemplate() const { return m_template; }
    float GetDelay() const { return m_delay; }
    float GetElapsed() const { return m_elapsed; }
    float GetLifetime() const { return m_lifetime; }
    void SetLifetime(float lifetime) { m_lifetime = lifetime; }
    const Vector3& GetColour() const { return m_colour; }
    float GetAlpha() const { return m_alpha; }
    float GetValue() const { return m_value; }
    int32_t GetSeed() const { return m_seed; }
    bool IsStarted() const { return m_started; }

protected:
    const RenderObjectBaseTemplate* m_template;
    float m_delay;
    float m_elapsed = 0.0f;
    float m_cycleTime = 0.0f;
    float m_lifetime = 1.0f;
    Vector3 m_colour;
    float m_alpha = 0.0f;
    float m_value = 0.0f;
    int32_t m_seed;
    bool m_started = false;
};
