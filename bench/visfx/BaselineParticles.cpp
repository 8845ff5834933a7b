// The particle emitter as it was before each emitter kept its particles in a
// store of its own, unchanged but for its names: see BaselineParticles.h.
#include "BaselineParticles.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>

#include "render/QuadBatch.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectRng.h"
#include "visfx/ObjectEmitter.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/VisFXCollisionRegistry.h"

namespace baseline
{

void BaselinePool::Initialize(uint32_t shuffleSeed)
{
    // The free list in a random order, as a pool that has been in use for
    // a while hands its records out.
    std::vector<int32_t> order(kBaselineCapacity);
    std::iota(order.begin(), order.end(), 0);
    if (shuffleSeed != 0)
    {
        std::mt19937 random(shuffleSeed);
        std::shuffle(order.begin(), order.end(), random);
    }
    for (int32_t i = 0; i + 1 < kBaselineCapacity; ++i)
    {
        s_records[order[static_cast<size_t>(i)]].next = order[static_cast<size_t>(i) + 1];
    }
    s_records[order.back()].next = -1;
    s_freeHead = order.front();
}

int32_t BaselinePool::CountFree()
{
    int32_t count = 0;
    for (int32_t i = s_freeHead; i >= 0 && count <= kBaselineCapacity; i = s_records[i].next)
    {
        ++count;
    }
    return count;
}

namespace
{

// A curve over the particle's life as one update reads it: most are
// constants (no lookup at all), and most others are baked over the same key
// times as the first that is not, so that one index serves them all. Every
// value is the one SampledCurve::Sample gives.
template <class T> struct LifeCurve
{
    LifeCurve(const SampledCurve<T>& curve, const SampledCurveView<float>& shared)
        : view(curve.View())
    {
        if (curve.IsConstant())
        {
            // Every index reads the one value.
            value = view.Sample(0.0f);
            samples = &value;
            mask = 0;
        }
        else
        {
            ownIndex = !view.SameIndexAs(shared);
        }
    }
    // It points into itself.
    LifeCurve(const LifeCurve&) = delete;
    LifeCurve& operator=(const LifeCurve&) = delete;

    // The value at the shared index, for a curve without an index of its own.
    T At(int32_t sharedIndex) const { return samples[sharedIndex & mask]; }
    T Sample(float life, int32_t sharedIndex) const
    {
        return ownIndex ? view.Sample(life) : At(sharedIndex);
    }

    SampledCurveView<T> view;
    T value{};
    const T* samples = view.samples;
    int32_t mask = -1;
    bool ownIndex = false;
};

// The view whose index the life curves share: that of the first of them
// that is not a constant (none: no index is needed).
SampledCurveView<float> SharedLifeIndex(const ParticlesSettings& s)
{
    for (const SampledFloatCurve* curve :
         {&s.alphaOverLife, &s.sizeOverLife, &s.valueOverLife, &s.widthOverLife})
    {
        if (!curve->IsConstant())
        {
            return curve->View();
        }
    }
    if (!s.colourOverLife.IsConstant())
    {
        const SampledCurveView<Vector3> colour = s.colourOverLife.View();
        return SampledCurveView<float>{nullptr, colour.lastIndex, colour.last, colour.start,
                                       colour.scale};
    }
    return SampledCurveView<float>{};
}

// What every particle of one emitter shares in one update, read once.
struct ParticleStep
{
    ParticleStep(float dt_, const ParticlesSettings& s, const TransformObjectBase* emitter,
                 const TransformObjectBase* otherRoot, float sizeFactorNow_, float alphaFactor_,
                 const VisFXCollisionRegistry* registry_)
        : dt(dt_), settings(s), registry(registry_), sizeFactorNow(sizeFactorNow_),
          alphaFactor(alphaFactor_)
    {
        if (s.forceMode == ParticlesSettings::kTowardsOtherEnd && otherRoot != nullptr)
        {
            point = otherRoot->GetPosition();
            pointSign = 1.0f;
        }
        else if (s.forceMode == ParticlesSettings::kAwayFromEmitter && emitter != nullptr)
        {
            point = emitter->GetPosition();
            pointSign = -1.0f;
        }
        turbulent = s.turbulence != Vector3::Zero;
        alongVelocity = s.orientation == ParticlesSettings::kAlongVelocity;
    }

    static float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

    float dt;
    const ParticlesSettings& settings;
    const VisFXCollisionRegistry* registry;
    float sizeFactorNow;
    float alphaFactor;
    // The point of attraction (+1) or repulsion (-1); 0: the constant force.
    Vector3 point;
    float pointSign = 0.0f;
    bool turbulent = false;
    bool alongVelocity = false;
    // Without any curve to look up, every life gives index 0.
    SampledCurveView<float> lifeIndex = SharedLifeIndex(settings);
    LifeCurve<Vector3> colourOverLife{settings.colourOverLife, lifeIndex};
    LifeCurve<float> alphaOverLife{settings.alphaOverLife, lifeIndex};
    LifeCurve<float> valueOverLife{settings.valueOverLife, lifeIndex};
    LifeCurve<float> sizeOverLife{settings.sizeOverLife, lifeIndex};
    LifeCurve<float> widthOverLife{settings.widthOverLife, lifeIndex};
    // Some curve is baked over other key times than the shared index's.
    bool ownIndices = colourOverLife.ownIndex || alphaOverLife.ownIndex || valueOverLife.ownIndex ||
                      sizeOverLife.ownIndex || widthOverLife.ownIndex;
};

// A life curve's value: with kOwnIndices, some curves may need an index of
// their own; without, every one reads the shared index.
template <bool kOwnIndices, class T>
[[gnu::always_inline]] inline T LifeValue(const LifeCurve<T>& curve, float life, int32_t at)
{
    return kOwnIndices ? curve.Sample(life, at) : curve.At(at);
}

// The motion and the look of one particle, all but its quad layout;
// false when it has died. Inlined into the emitter's loop: a call per
// particle costs as much as a good part of the work. The generator's state
// is a local of the caller's, so that it stays in a register. Without
// collisions there is no call in it either, which would make every value
// the loop keeps in a register spill around it.
template <bool kCollide, bool kOwnIndices>
[[gnu::always_inline]] inline bool MoveParticle(ParticleRecord& r, const ParticleStep& step,
                                                uint32_t& rngState)
{
    const float dt = step.dt;
    r.age += dt;
    if (r.age > r.lifetime)
    {
        return false;
    }
    const ParticlesSettings& s = step.settings;

    Vector3 a = s.force;
    if (step.pointSign != 0.0f)
    {
        // Towards the other end: point - position; away from the emitter:
        // position - point.
        const Vector3 d = (step.point - r.position) * step.pointSign;
        const float length = ParticleStep::Length(d);
        if (length != 0.0f)
        {
            a = d * s.forceStrength / length;
        }
    }
    a = a - r.velocity * s.drag;
    // Three numbers are drawn even without turbulence, so that every effect
    // sees the same sequence whatever the others' settings.
    if (step.turbulent)
    {
        float r1;
        float r2;
        float r3;
        RngTripleStream::NextFloats(rngState, r1, r2, r3);
        a.x += (2.0f * r1 - 1.0f) * s.turbulence.x;
        a.y += (2.0f * r2 - 1.0f) * s.turbulence.y;
        a.z += (2.0f * r3 - 1.0f) * s.turbulence.z;
    }
    else
    {
        RngTripleStream::Skip(rngState);
    }

    r.velocity = r.velocity + a * dt;
    const Vector3 previousPosition = r.position;
    r.position = r.position + r.velocity * dt;
    r.rotation += r.rotationSpeed * dt;

    if (kCollide && step.registry != nullptr)
    {
        Vector3 n;
        float objectBounce = 0.0f;
        Vector3 objectVelocity;
        if (step.registry->Collide(previousPosition, r.position, r.velocity, n, objectBounce,
                                   objectVelocity))
        {
            r.velocity = r.velocity - n * (2.0f * Dot3(r.velocity, n));
            const float k = r.bounce * objectBounce;
            r.velocity = r.velocity * k;
            const float c = Clamp(k, 0.0f, 1.0f);
            r.velocity = objectVelocity * (1.0f - c) + r.velocity * c;
            r.rotationSpeed *= k;
        }
    }

    const float life = r.age / r.lifetime;
    r.lifeFraction = life;
    const int32_t at = step.lifeIndex.Index(life);
    const Vector3 rgb = LifeValue<kOwnIndices>(step.colourOverLife, life, at);
    r.color = Color(r.launchColor.r * rgb.x, r.launchColor.g * rgb.y, r.launchColor.b * rgb.z,
                    r.launchColor.a * LifeValue<kOwnIndices>(step.alphaOverLife, life, at) *
                        step.alphaFactor);
    r.quadValue = LifeValue<kOwnIndices>(step.valueOverLife, life, at) * r.launchValue;
    r.halfSize = LifeValue<kOwnIndices>(step.sizeOverLife, life, at) * 0.5f * step.sizeFactorNow *
                 r.sizeFactor * r.emitterScale;
    r.width = LifeValue<kOwnIndices>(step.widthOverLife, life, at);
    return true;
}

// The quad layout of a particle that has moved: its direction and stretch
// along the velocity, or its turned half size.
[[gnu::always_inline]] inline void LayParticle(ParticleRecord& r, float stretch, bool alongVelocity)
{
    if (alongVelocity)
    {
        const float speed = ParticleStep::Length(r.velocity);
        r.direction = speed > 0.0f ? r.velocity / speed : Vector3(1.0f, 0.0f, 0.0f);
        r.stretch = stretch * speed / (r.emitterScale * 100.0f) + 1.0f;
    }
    else
    {
        r.cosineTerm = std::cos(r.rotation) * r.halfSize;
        r.sineTerm = std::sin(r.rotation) * r.halfSize;
    }
}

// Lays out the quads of a run of particles that have moved. A pass of its
// own, over records still in the cache: the square root and divisions (or
// the sine and cosine call, which would make the motion's many live values
// spill around it) then overlap from particle to particle instead of
// stretching the motion loop's every step.
void LayParticles(ParticleRecord* records, const int32_t* indices, int count, float stretch,
                  bool alongVelocity)
{
    for (int i = 0; i < count; ++i)
    {
        LayParticle(records[indices[i]], stretch, alongVelocity);
    }
}

// Moves, ages and lays out every particle of the list that starts at
// `first`, releasing the dead ones.
template <bool kCollide, bool kOwnIndices>
void UpdateParticles(int32_t& first, const ParticleStep& step)
{
    RngTripleStream stream(GetEffectRng());
    uint32_t rngState = stream.GetState();
    ParticleRecord* records = BaselinePool::Records();
    const float stretch = step.settings.stretch;
    constexpr int kRun = 64;
    int32_t moved[kRun];
    int count = 0;
    int32_t previous = -1;
    int32_t index = first;
    while (index >= 0)
    {
        ParticleRecord& record = records[index];
        const int32_t next = record.next;
        if (MoveParticle<kCollide, kOwnIndices>(record, step, rngState))
        {
            previous = index;
            moved[count++] = index;
            if (count == kRun)
            {
                LayParticles(records, moved, count, stretch, step.alongVelocity);
                count = 0;
            }
        }
        else
        {
            if (previous < 0)
            {
                first = next;
            }
            else
            {
                records[previous].next = next;
            }
            BaselinePool::Release(index);
        }
        index = next;
    }
    LayParticles(records, moved, count, stretch, step.alongVelocity);
    stream.SetState(rngState);
}

} // namespace

BaselineParticles::BaselineParticles(const ParticlesTemplate* t) : RenderObjectBase(t) {}

BaselineParticles::~BaselineParticles()
{
    while (m_firstParticle >= 0)
    {
        const int32_t index = m_firstParticle;
        m_firstParticle = BaselinePool::Get(index).next;
        BaselinePool::Release(index);
    }
}

bool BaselineParticles::IsAlive(const TransformObjectBase* /*parent*/) const
{
    return m_firstParticle >= 0 || m_lifetime > m_elapsed;
}

int32_t BaselineParticles::CountParticles() const
{
    int32_t count = 0;
    for (int32_t i = m_firstParticle; i >= 0; i = BaselinePool::Get(i).next)
    {
        ++count;
    }
    return count;
}

void BaselineParticles::Update(float dt, TransformObjectBase* parent,
                               TransformObjectBase* otherRoot, float parameter,
                               VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    const ParticlesSettings& s = Template().GetSettings();
    const float k = Clamp(parameter, 0.0f, 1.0f);
    m_clampedParameter = k;
    const float sizeFactor = s.sizeByParameter.Sample(k);
    const float alphaFactor = s.alphaByParameter.Sample(k);
    const VisFXCollisionRegistry* collideWith = s.collide ? registry : nullptr;

    const ParticleStep step(dt, s, parent, otherRoot, sizeFactor, alphaFactor, collideWith);
    // One loop for each combination, so that the common one (no collisions,
    // one shared index) has neither the collision call nor the per-curve
    // index tests in it.
    if (collideWith != nullptr)
    {
        UpdateParticles<true, true>(m_firstParticle, step);
    }
    else if (step.ownIndices)
    {
        UpdateParticles<false, true>(m_firstParticle, step);
    }
    else
    {
        UpdateParticles<false, false>(m_firstParticle, step);
    }

    if (!(m_lifetime > m_elapsed))
    {
        return;
    }
    const float t = GetLifeFraction();
    if (m_previousLifeFraction > t)
    {
        m_previousLifeFraction = 0.0f;
    }
    if (m_alpha > 0.0f)
    {
        float n = s.emissionRate.Integrate(m_previousLifeFraction, t);
        n *= s.rateByParameter.Sample(parameter);
        const float x = GetCurrentDuration() * n + m_emissionCarry;
        const int count = SplitEmitCount(x, kBaselineCapacity, m_emissionCarry);
        const float speed = s.launchSpeed.Sample(t) * s.speedByParameter.Sample(parameter);
        const Matrix& parentWorld = parent != nullptr ? parent->GetWorld() : Matrix::Identity;
        const Matrix& world = s.localSpace ? Matrix::Identity : parentWorld;
        const Vector3 sourceVelocity =
            s.localSpace || parent == nullptr ? Vector3::Zero : parent->GetVelocity();
        const float scale = Length3(MatrixRow(parentWorld, 0));
        for (int i = 0; i < count; ++i)
        {
            // An empty pool stays empty for the rest of this loop.
            if (!EmitParticle(world, sourceVelocity, speed, scale))
            {
                break;
            }
        }
    }
    m_previousLifeFraction = t;
}

bool BaselineParticles::EmitParticle(const Matrix& world, const Vector3& sourceVelocity,
                                     float speed, float emitterScale)
{
    const int32_t index = BaselinePool::Allocate();
    if (index < 0)
    {
        return false;
    }
    const ParticlesSettings& s = Template().GetSettings();
    Vector3 p;
    Vector3 d;
    s.emissionShape.Sample(p, d);
    const Vector3 position = TransformCoord(p, world);
    const Vector3 direction = TransformNormal(d, world);

    Rng& rng = GetEffectRng();
    const auto r = NextFloats<6>(rng);
    // Each variance spreads its value either way: (2 r - 1) runs over [-1, 1].
    auto spread = [](float random) { return 2.0f * random - 1.0f; };
    const float launchSpeed = speed * (1.0f + spread(r[0]) * s.speedVariance / 100.0f);
    const Vector3 velocity =
        direction * launchSpeed + sourceVelocity * s.inheritedVelocity / 100.0f;
    const float rotation = s.rotation + spread(r[1]) * s.rotationVariance;
    const float rotationSpeed = s.rotationSpeed + spread(r[2]) * s.rotationSpeedVariance;
    const float sizeFactor = 1.0f + spread(r[3]) * s.sizeVariance;
    const float bounce = s.bounce * (1.0f + spread(r[4]) * s.bounceVariance / 100.0f);
    const float lifetime = s.minLifetime + r[5] * (s.maxLifetime - s.minLifetime);
    const int32_t seed = rng.Next();

    ParticleRecord& record = BaselinePool::Get(index);
    record.Init(position, velocity, rotation, rotationSpeed, sizeFactor, emitterScale, lifetime,
                Color(m_colour.x, m_colour.y, m_colour.z, m_alpha), m_value, seed, bounce);
    record.next = m_firstParticle;
    m_firstParticle = index;
    return true;
}

void BaselineParticles::Draw(QuadBatch& batch, const Matrix& cameraFrame,
                             TransformObjectBase* parent, TransformObjectBase* /*otherRoot*/)
{
    if (!m_template->IsTextureReady())
    {
        return;
    }
    DrawParticles(batch, cameraFrame, parent);
}

void BaselineParticles::DrawParticles(QuadBatch& batch, const Matrix& cameraFrame,
                                      const TransformObjectBase* emitter) const
{
    const ParticlesSettings& s = Template().GetSettings();
    const Matrix& m = emitter != nullptr ? emitter->GetWorld() : Matrix::Identity;
    const Vector3 axisX = MatrixRow(m, 0);
    const Vector3 axisY = MatrixRow(m, 1);
    const Vector3 axisZ = MatrixRow(m, 2);
    const Vector3 eye = MatrixRow(cameraFrame, 3);
    const Vector3 cameraRight = MatrixRow(cameraFrame, 0);
    const Vector3 cameraUp = MatrixRow(cameraFrame, 2);
    gpu::SampledView* view = TextureViewOf(*m_template);
    const int32_t blendType = m_template->GetBlendType();
    // A texture shown whole gives every particle the same corners.
    const bool framesVary = m_template->FramesVary();
    FrameUVs whole[2];
    if (!framesVary)
    {
        m_template->GetBlendedFrameUVs(0.0f, 0, whole);
    }

    for (int32_t index = m_firstParticle; index >= 0;)
    {
        const ParticleRecord& r = BaselinePool::Get(index);
        index = r.next;
        if (!(r.color.a > 0.0f))
        {
            continue;
        }
        const Vector3 p = s.localSpace ? TransformCoord(r.position, m) : r.position;
        const Vector3 d = eye - p;
        Vector3 corners[4];
        if (s.orientation == ParticlesSettings::kAlongVelocity)
        {
            const float h = r.halfSize;
            const float speed = ParticleStep::Length(r.velocity);
            const Vector3 along =
                speed > 0.0f ? r.velocity / speed : NormaliseOrZero(Cross3(cameraUp, d));
            const Vector3 side = NormaliseOrZero(Cross3(along, d));
            const Vector3 hw = side * h;
            const Vector3 ha = along * (h * r.stretch);
            corners[0] = p - hw + ha;
            corners[1] = p + hw + ha;
            corners[2] = p + hw - ha;
            corners[3] = p - hw - ha;
        }
        else
        {
            Vector3 right;
            Vector3 up;
            switch (s.orientation)
            {
            case ParticlesSettings::kFacingCamera:
                right = cameraRight;
                up = cameraUp;
                break;
            case ParticlesSettings::kAroundX:
                right = axisX;
                up = NormaliseOrZero(Cross3(right, d));
                break;
            case ParticlesSettings::kAroundY:
                right = axisY;
                up = NormaliseOrZero(Cross3(right, d));
                break;
            case ParticlesSettings::kAroundZ:
                up = -axisZ;
                right = NormaliseOrZero(Cross3(d, up));
                break;
            case ParticlesSettings::kPlaneXY:
                right = axisX;
                up = axisY;
                break;
            case ParticlesSettings::kPlaneYZ:
                right = axisY;
                up = axisZ;
                break;
            case ParticlesSettings::kPlaneXZ:
                right = axisX;
                up = axisZ;
                break;
            default:
                right = Vector3(0.0f, 1.0f, 0.0f);
                up = Vector3(1.0f, 0.0f, 0.0f);
                break;
            }
            const float c = r.cosineTerm;
            const float sn = r.sineTerm;
            const Vector3 wr = right * r.width;
            corners[0] = p - wr * (c + sn) + up * (c - sn);
            corners[1] = p + wr * (c - sn) + up * (c + sn);
            corners[2] = p + wr * (c + sn) + up * (sn - c);
            corners[3] = p + wr * (sn - c) - up * (c + sn);
        }

        FrameUVs uvs[2];
        int sets = 1;
        if (framesVary)
        {
            sets = m_template->GetBlendedFrameUVs(r.lifeFraction, r.seed, uvs);
        }
        else
        {
            uvs[0] = whole[0];
        }
        const FrameUVs& second = sets == 2 ? uvs[1] : uvs[0];
        batch.AddQuadWithSecondUV(
            view, corners[0], corners[1], corners[2], corners[3], Vector3::Zero, uvs[0].corner[0],
            uvs[0].corner[1], uvs[0].corner[3], uvs[0].corner[2], second.corner[0],
            second.corner[1], second.corner[3], second.corner[2], sets == 2 ? uvs[1].weight : 0.0f,
            r.color, kNoColor, r.quadValue, blendType, 0.5f, 0.0f);
    }
}

} // namespace baseline
