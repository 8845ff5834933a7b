#include "visfx/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>

#include <emmintrin.h>

#include "core/BinaryReader.h"
#include "core/MathsIO.h"
#include "render/QuadBatch.h"
#include "visfx/EffectDrawing.h"
#include "visfx/EffectReadContext.h"
#include "visfx/EffectRng.h"
#include "visfx/ObjectEmitter.h"
#include "visfx/ParticlePool.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/VisFXCollisionRegistry.h"

namespace
{

constexpr int kSamples = ParticlesSettings::kSamples;

void BakeConstant(SampledFloatCurve& curve, float value)
{
    curve.Bake(MakeFloatCurve(value, value), kSamples);
}

} // namespace

ParticlesSettings::ParticlesSettings()
{
    BakeConstant(launchSpeed, 5.0f);
    BakeConstant(rateByParameter, 1.0f);
    BakeConstant(speedByParameter, 1.0f);
    BakeConstant(storedCurve, 0.0f);
    colourOverLife.Bake(MakeVector3Curve(Vector3(1, 1, 1), Vector3(1, 1, 1)), kSamples);
    alphaOverLife.Bake(MakeFloatCurve(1.0f, 0.0f), kSamples);
    BakeConstant(alphaByParameter, 1.0f);
    BakeConstant(valueOverLife, 1.0f);
    BakeConstant(sizeOverLife, 0.1f);
    BakeConstant(sizeByParameter, 1.0f);
    BakeConstant(widthOverLife, 1.0f);
}

ParticlesTemplate::ParticlesTemplate()
{
    ParticlePool::Initialize();
}

bool ParticlesTemplate::Read(BinaryReader& reader, EffectReadContext& context)
{
    ParticlesSettings& s = m_settings;
    const int32_t version = context.version;
    bool curvesFit = true;
    s.emissionShape.Read(reader);
    curvesFit = curvesFit && s.emissionRate.Read(reader);
    curvesFit = curvesFit && s.launchSpeed.ReadAndBake(reader, kSamples);
    if (version >= ParticlesSettings::kParameterCurvesVersion)
    {
        curvesFit = curvesFit && s.rateByParameter.ReadAndBake(reader, kSamples);
        curvesFit = curvesFit && s.speedByParameter.ReadAndBake(reader, kSamples);
    }
    s.speedVariance = reader.ReadSingle();
    curvesFit = curvesFit && s.storedCurve.ReadAndBake(reader, kSamples);
    s.drag = reader.ReadSingle();
    s.minLifetime = reader.ReadSingle();
    s.maxLifetime = reader.ReadSingle();
    curvesFit = curvesFit && s.colourOverLife.ReadAndBake(reader, kSamples);
    curvesFit = curvesFit && s.alphaOverLife.ReadAndBake(reader, kSamples);
    if (version >= ParticlesSettings::kParameterCurvesVersion)
    {
        curvesFit = curvesFit && s.alphaByParameter.ReadAndBake(reader, kSamples);
    }
    if (version >= ParticlesSettings::kValueVersion)
    {
        curvesFit = curvesFit && s.valueOverLife.ReadAndBake(reader, kSamples);
    }
    if (version >= ParticlesSettings::kOrientationIntVersion)
    {
        s.orientation = reader.ReadInt32();
    }
    else
    {
        s.orientation = reader.ReadBoolean() ? ParticlesSettings::kAlongVelocity
                                             : ParticlesSettings::kFacingCamera;
    }
    s.stretch = reader.ReadSingle();
    curvesFit = curvesFit && s.sizeOverLife.ReadAndBake(reader, kSamples);
    if (version >= ParticlesSettings::kParameterCurvesVersion)
    {
        curvesFit = curvesFit && s.sizeByParameter.ReadAndBake(reader, kSamples);
    }
    if (version >= ParticlesSettings::kWidthVersion)
    {
        curvesFit = curvesFit && s.widthOverLife.ReadAndBake(reader, kSamples);
    }
    if (!curvesFit)
    {
        return context.Fail("a particle record's curve does not fit in the file");
    }
    s.inheritedVelocity = reader.ReadSingle();
    s.rotation = reader.ReadSingle();
    s.rotationVariance = reader.ReadSingle();
    s.rotationSpeed = reader.ReadSingle();
    s.rotationSpeedVariance = reader.ReadSingle();
    if (version >= ParticlesSettings::kSizeVarianceVersion)
    {
        s.sizeVariance = reader.ReadSingle();
    }
    s.forceMode = reader.ReadInt32();
    s.force = ReadVector3(reader);
    s.forceStrength = reader.ReadSingle();
    if (version >= ParticlesSettings::kParameterCurvesVersion)
    {
        s.storedFlag = reader.ReadBoolean();
    }
    if (version >= ParticlesSettings::kCollisionVersion)
    {
        s.collide = reader.ReadBoolean();
        s.bounce = reader.ReadSingle();
        s.bounceVariance = reader.ReadSingle();
    }
    if (version >= ParticlesSettings::kLocalSpaceVersion)
    {
        s.localSpace = reader.ReadBoolean();
    }
    if (version >= ParticlesSettings::kTurbulenceVersion)
    {
        s.turbulence = ReadVector3(reader);
    }
    if (!CheckNotCutShort(reader, context, "a particle record"))
    {
        return false;
    }
    return RenderObjectBaseTemplate::Read(reader, context);
}

RenderObjectBase* ParticlesTemplate::CreateKindInstance() const
{
    return new Particles(this);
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
        : view(curve.View()), constant(curve.IsConstant())
    {
        if (constant)
        {
            // Every index reads the one value.
            value = view.Sample(0.0f);
        }
        else
        {
            ownIndex = !view.SameIndexAs(shared);
        }
    }

    SampledCurveView<T> view;
    T value{};
    bool constant = true;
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

float Length(float x, float y, float z)
{
    return std::sqrt(x * x + y * y + z * z);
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
};

using Field = ParticleStore::Field;

uint32_t BitsOf(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The motion of every particle, newest first: ageing, death, forces, drag,
// turbulence, the move, the spin and the bounces. The survivors are written
// back with the dead closed up: walking down from the newest, each survivor
// goes to the highest slot not yet written, so the older ones move up and the
// order is kept. Returns the new first slot. The generator's state is a local,
// so that it stays in a register; without collisions the loop calls nothing
// but the rare sine and cosine of a rotation that changed.
template <bool kCollide>
int32_t MoveParticles(ParticleStore& store, const ParticleStep& step, uint32_t& rngState)
{
    const ParticlesSettings& s = step.settings;
    float* const px = store[Field::kPositionX];
    float* const py = store[Field::kPositionY];
    float* const pz = store[Field::kPositionZ];
    float* const vx = store[Field::kVelocityX];
    float* const vy = store[Field::kVelocityY];
    float* const vz = store[Field::kVelocityZ];
    float* const rotation = store[Field::kRotation];
    float* const spin = store[Field::kRotationSpeed];
    float* const age = store[Field::kAge];
    float* const lifetime = store[Field::kLifetime];
    float* const bounce = store[Field::kBounce];
    float* const rotationCos = store[Field::kRotationCos];
    float* const rotationSin = store[Field::kRotationSin];
    // What a surviving particle carries unchanged to its new slot: the
    // launch values, and the terms of the layout its emitter does not use.
    static constexpr Field kKept[] = {Field::kSizeFactor, Field::kEmitterScale, Field::kSeed,
                                      Field::kLaunchR,    Field::kLaunchG,      Field::kLaunchB,
                                      Field::kLaunchA,    Field::kLaunchValue};
    static constexpr Field kKeptAlong[] = {Field::kCosineTerm, Field::kSineTerm};
    static constexpr Field kKeptTurned[] = {Field::kDirectionX, Field::kDirectionY,
                                            Field::kDirectionZ, Field::kStretch};

    const float dt = step.dt;
    const bool along = step.alongVelocity;
    const float drag = s.drag;
    const Vector3 force = s.force;
    const Vector3 turbulence = s.turbulence;
    int32_t to = store.End();
    for (int32_t from = store.End() - 1; from >= store.Begin(); --from)
    {
        const float newAge = age[from] + dt;
        if (newAge > lifetime[from])
        {
            continue;
        }
        --to;
        float x = px[from];
        float y = py[from];
        float z = pz[from];
        Vector3 a = force;
        if (step.pointSign != 0.0f)
        {
            // Towards the other end: point - position; away from the
            // emitter: position - point.
            const Vector3 d = (step.point - Vector3(x, y, z)) * step.pointSign;
            const float length = Length(d.x, d.y, d.z);
            if (length != 0.0f)
            {
                a = d * s.forceStrength / length;
            }
        }
        Vector3 v(vx[from], vy[from], vz[from]);
        a = a - v * drag;
        // Three numbers are drawn even without turbulence, so that every
        // effect sees the same sequence whatever the others' settings.
        if (step.turbulent)
        {
            float r1;
            float r2;
            float r3;
            RngTripleStream::NextFloats(rngState, r1, r2, r3);
            a.x += (2.0f * r1 - 1.0f) * turbulence.x;
            a.y += (2.0f * r2 - 1.0f) * turbulence.y;
            a.z += (2.0f * r3 - 1.0f) * turbulence.z;
        }
        else
        {
            RngTripleStream::Skip(rngState);
        }
        v = v + a * dt;
        const Vector3 previous(x, y, z);
        Vector3 p = previous + v * dt;
        const float oldRotation = rotation[from];
        const float newRotation = oldRotation + spin[from] * dt;
        float newSpin = spin[from];

        if (kCollide && step.registry != nullptr)
        {
            Vector3 n;
            float objectBounce = 0.0f;
            Vector3 objectVelocity;
            if (step.registry->Collide(previous, p, v, n, objectBounce, objectVelocity))
            {
                v = v - n * (2.0f * Dot3(v, n));
                const float k = bounce[from] * objectBounce;
                v = v * k;
                const float c = Clamp(k, 0.0f, 1.0f);
                v = objectVelocity * (1.0f - c) + v * c;
                newSpin *= k;
            }
        }

        if (to != from)
        {
            for (const Field field : kKept)
            {
                store[field][to] = store[field][from];
            }
            for (const Field field :
                 along ? std::span<const Field>(kKeptAlong) : std::span<const Field>(kKeptTurned))
            {
                store[field][to] = store[field][from];
            }
            lifetime[to] = lifetime[from];
            bounce[to] = bounce[from];
        }
        if (!along)
        {
            // The rotation's cosine and sine are taken again only when it
            // changed; a particle that does not spin keeps them.
            if (BitsOf(newRotation) != BitsOf(oldRotation))
            {
                ::sincosf(newRotation, &rotationSin[to], &rotationCos[to]);
            }
            else if (to != from)
            {
                rotationCos[to] = rotationCos[from];
                rotationSin[to] = rotationSin[from];
            }
        }
        age[to] = newAge;
        px[to] = p.x;
        py[to] = p.y;
        pz[to] = p.z;
        vx[to] = v.x;
        vy[to] = v.y;
        vz[to] = v.z;
        rotation[to] = newRotation;
        spin[to] = newSpin;
    }
    return to;
}

// Four values of a baked table at four indices.
template <class T> __m128 Gather(const T* samples, const int32_t (&at)[4], int component)
{
    const auto value = [&](int lane)
    {
        if constexpr (std::is_same_v<T, Vector3>)
        {
            const Vector3& v = samples[at[lane]];
            return component == 0 ? v.x : (component == 1 ? v.y : v.z);
        }
        else
        {
            return samples[at[lane]];
        }
    };
    return _mm_setr_ps(value(0), value(1), value(2), value(3));
}

// The four samples SampledCurveView::Index takes for four positions: the
// position scaled into the table, clamped to it (not a number: 0), truncated.
void Indices(const SampledCurveView<float>& view, __m128 x, int32_t (&at)[4])
{
    const __m128 f = _mm_mul_ps(_mm_sub_ps(x, _mm_set1_ps(view.start)), _mm_set1_ps(view.scale));
    // max(f, 0) gives 0 for not a number: the second operand wins.
    const __m128 clamped = _mm_min_ps(_mm_max_ps(f, _mm_setzero_ps()), _mm_set1_ps(view.last));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(at), _mm_cvttps_epi32(clamped));
}

template <class T>
__m128 LifeValues(const LifeCurve<T>& curve, __m128 life, const int32_t (&shared)[4],
                  int component = 0)
{
    if (curve.constant)
    {
        if constexpr (std::is_same_v<T, Vector3>)
        {
            return _mm_set1_ps(component == 0 ? curve.value.x
                                              : (component == 1 ? curve.value.y : curve.value.z));
        }
        else
        {
            return _mm_set1_ps(curve.value);
        }
    }
    if (curve.ownIndex)
    {
        int32_t own[4];
        Indices(SampledCurveView<float>{nullptr, curve.view.lastIndex, curve.view.last,
                                        curve.view.start, curve.view.scale},
                life, own);
        return Gather(curve.view.samples, own, component);
    }
    return Gather(curve.view.samples, shared, component);
}

// Where the look and layout passes read and write four particles: the
// store's slots, or a scratch copy for the last few.
struct Lanes
{
    float* field[ParticleStore::kFieldCount];
};

// The look of four particles over their life, and their quad layout: each
// operation is the one the step-by-step rule takes, in its order, on four
// particles at once.
void LookAndLayFour(const Lanes& lanes, const ParticleStep& step)
{
    const auto load = [&](Field f) { return _mm_loadu_ps(lanes.field[f]); };
    const auto store = [&](Field f, __m128 value) { _mm_storeu_ps(lanes.field[f], value); };

    const __m128 life = _mm_div_ps(load(Field::kAge), load(Field::kLifetime));
    store(Field::kLifeFraction, life);
    int32_t shared[4] = {0, 0, 0, 0};
    if (step.lifeIndex.lastIndex >= 0)
    {
        Indices(step.lifeIndex, life, shared);
    }
    store(Field::kColorR,
          _mm_mul_ps(load(Field::kLaunchR), LifeValues(step.colourOverLife, life, shared, 0)));
    store(Field::kColorG,
          _mm_mul_ps(load(Field::kLaunchG), LifeValues(step.colourOverLife, life, shared, 1)));
    store(Field::kColorB,
          _mm_mul_ps(load(Field::kLaunchB), LifeValues(step.colourOverLife, life, shared, 2)));
    store(Field::kColorA, _mm_mul_ps(_mm_mul_ps(load(Field::kLaunchA),
                                                LifeValues(step.alphaOverLife, life, shared)),
                                     _mm_set1_ps(step.alphaFactor)));
    store(Field::kQuadValue,
          _mm_mul_ps(LifeValues(step.valueOverLife, life, shared), load(Field::kLaunchValue)));
    __m128 halfSize = _mm_mul_ps(LifeValues(step.sizeOverLife, life, shared), _mm_set1_ps(0.5f));
    halfSize = _mm_mul_ps(halfSize, _mm_set1_ps(step.sizeFactorNow));
    halfSize = _mm_mul_ps(halfSize, load(Field::kSizeFactor));
    const __m128 scale = load(Field::kEmitterScale);
    halfSize = _mm_mul_ps(halfSize, scale);
    store(Field::kHalfSize, halfSize);
    store(Field::kWidth, LifeValues(step.widthOverLife, life, shared));

    if (step.alongVelocity)
    {
        const __m128 x = load(Field::kVelocityX);
        const __m128 y = load(Field::kVelocityY);
        const __m128 z = load(Field::kVelocityZ);
        const __m128 speed = _mm_sqrt_ps(
            _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z)));
        // Where the speed is 0 the direction is (1, 0, 0); the quotients
        // there are not used.
        const __m128 moving = _mm_cmpgt_ps(speed, _mm_setzero_ps());
        const auto pick = [&](__m128 quotient, __m128 rest)
        { return _mm_or_ps(_mm_and_ps(moving, quotient), _mm_andnot_ps(moving, rest)); };
        store(Field::kDirectionX, pick(_mm_div_ps(x, speed), _mm_set1_ps(1.0f)));
        store(Field::kDirectionY, pick(_mm_div_ps(y, speed), _mm_setzero_ps()));
        store(Field::kDirectionZ, pick(_mm_div_ps(z, speed), _mm_setzero_ps()));
        const __m128 stretched = _mm_div_ps(_mm_mul_ps(_mm_set1_ps(step.settings.stretch), speed),
                                            _mm_mul_ps(scale, _mm_set1_ps(100.0f)));
        store(Field::kStretch, _mm_add_ps(stretched, _mm_set1_ps(1.0f)));
    }
    else
    {
        store(Field::kCosineTerm, _mm_mul_ps(load(Field::kRotationCos), halfSize));
        store(Field::kSineTerm, _mm_mul_ps(load(Field::kRotationSin), halfSize));
    }
}

// The look and layout of the particles in [first, end), four at a time; the
// last few go through a scratch copy.
void LookAndLay(ParticleStore& store, int32_t first, const ParticleStep& step)
{
    const int32_t end = store.End();
    Lanes lanes;
    int32_t slot = first;
    for (; slot + 4 <= end; slot += 4)
    {
        for (int32_t f = 0; f < ParticleStore::kFieldCount; ++f)
        {
            lanes.field[f] = store[static_cast<Field>(f)] + slot;
        }
        LookAndLayFour(lanes, step);
    }
    const int32_t rest = end - slot;
    if (rest > 0)
    {
        alignas(16) float scratch[ParticleStore::kFieldCount][4] = {};
        for (int32_t f = 0; f < ParticleStore::kFieldCount; ++f)
        {
            // Lanes past the end hold an age of 0 over a lifetime of 1.
            scratch[f][0] = scratch[f][1] = scratch[f][2] = scratch[f][3] =
                f == Field::kLifetime || f == Field::kEmitterScale ? 1.0f : 0.0f;
            std::memcpy(scratch[f], store[static_cast<Field>(f)] + slot,
                        sizeof(float) * static_cast<size_t>(rest));
            lanes.field[f] = scratch[f];
        }
        LookAndLayFour(lanes, step);
        for (int32_t f = 0; f < ParticleStore::kFieldCount; ++f)
        {
            std::memcpy(store[static_cast<Field>(f)] + slot, scratch[f],
                        sizeof(float) * static_cast<size_t>(rest));
        }
    }
}

} // namespace

// Particles ----------------------------------------------------------------

Particles::Particles(const ParticlesTemplate* t) : RenderObjectBase(t) {}

Particles::~Particles()
{
    ParticlePool::Release(m_particles.Count());
}

bool Particles::IsAlive(const TransformObjectBase* /*parent*/) const
{
    return !m_particles.IsEmpty() || m_lifetime > m_elapsed;
}

ParticleRecord Particles::GetParticle(int32_t index) const
{
    return m_particles.Get(m_particles.End() - 1 - index);
}

void Particles::SetParticle(int32_t index, const ParticleRecord& record)
{
    m_particles.Set(m_particles.End() - 1 - index, record);
}

void Particles::Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                       float parameter, VisFXCollisionRegistry* registry)
{
    RenderObjectBase::Update(dt, parent, otherRoot, parameter, registry);
    const ParticlesSettings& s = Template().GetSettings();
    const float k = Clamp(parameter, 0.0f, 1.0f);
    m_clampedParameter = k;
    const float sizeFactor = s.sizeByParameter.Sample(k);
    const float alphaFactor = s.alphaByParameter.Sample(k);
    const VisFXCollisionRegistry* collideWith = s.collide ? registry : nullptr;

    if (!m_particles.IsEmpty())
    {
        const ParticleStep step(dt, s, parent, otherRoot, sizeFactor, alphaFactor, collideWith);
        RngTripleStream stream(GetEffectRng());
        uint32_t rngState = stream.GetState();
        // The motion first, one particle after another (the generator and the
        // collisions are taken in that order); then the look and layout of
        // the survivors, which depend on nothing but each particle's own
        // fields, four at a time.
        const int32_t before = m_particles.Count();
        const int32_t first = collideWith != nullptr
                                  ? MoveParticles<true>(m_particles, step, rngState)
                                  : MoveParticles<false>(m_particles, step, rngState);
        stream.SetState(rngState);
        m_particles.SetBegin(first);
        ParticlePool::Release(before - m_particles.Count());
        LookAndLay(m_particles, first, step);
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
        const int count = SplitEmitCount(x, ParticlePool::kCapacity, m_emissionCarry);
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

bool Particles::EmitParticle(const Matrix& world, const Vector3& sourceVelocity, float speed,
                             float emitterScale)
{
    if (!ParticlePool::Allocate())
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

    ParticleRecord record;
    record.Init(position, velocity, rotation, rotationSpeed, sizeFactor, emitterScale, lifetime,
                Color(m_colour.x, m_colour.y, m_colour.z, m_alpha), m_value, seed, bounce);
    // The newest particle goes last.
    m_particles.Set(m_particles.Append(), record);
    return true;
}

void Particles::Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
                     TransformObjectBase* /*otherRoot*/)
{
    if (!m_template->IsTextureReady())
    {
        return;
    }
    DrawParticles(batch, cameraFrame, parent);
}

void Particles::DrawParticles(QuadBatch& batch, const Matrix& cameraFrame,
                              const TransformObjectBase* emitter) const
{
    if (m_particles.IsEmpty())
    {
        return;
    }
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
    const ParticleStore& store = m_particles;
    const float* const px = store[Field::kPositionX];
    const float* const py = store[Field::kPositionY];
    const float* const pz = store[Field::kPositionZ];
    const float* const alpha = store[Field::kColorA];

    // Room for every particle at once; the quads are written straight into
    // the batch, with the parts they share packed once.
    int32_t room = 0;
    QuadBatchVertex* out = batch.ReserveQuads(blendType, store.Count(), room);
    int32_t written = 0;
    const uint32_t packedNone = PackColor(kNoColor);
    for (int32_t slot = store.End() - 1; slot >= store.Begin(); --slot)
    {
        if (!(alpha[slot] > 0.0f))
        {
            continue;
        }
        if (written == room)
        {
            batch.RefuseQuad(blendType);
            continue;
        }
        const Vector3 stored(px[slot], py[slot], pz[slot]);
        const Vector3 p = s.localSpace ? TransformCoord(stored, m) : stored;
        const Vector3 d = eye - p;
        Vector3 corners[4];
        if (s.orientation == ParticlesSettings::kAlongVelocity)
        {
            const float h = store[Field::kHalfSize][slot];
            const Vector3 velocity(store[Field::kVelocityX][slot], store[Field::kVelocityY][slot],
                                   store[Field::kVelocityZ][slot]);
            const float speed = Length(velocity.x, velocity.y, velocity.z);
            const Vector3 along =
                speed > 0.0f ? velocity / speed : NormaliseOrZero(Cross3(cameraUp, d));
            const Vector3 side = NormaliseOrZero(Cross3(along, d));
            const Vector3 hw = side * h;
            const Vector3 ha = along * (h * store[Field::kStretch][slot]);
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
            const float c = store[Field::kCosineTerm][slot];
            const float sn = store[Field::kSineTerm][slot];
            const Vector3 wr = right * store[Field::kWidth][slot];
            corners[0] = p - wr * (c + sn) + up * (c - sn);
            corners[1] = p + wr * (c - sn) + up * (c + sn);
            corners[2] = p + wr * (c + sn) + up * (sn - c);
            corners[3] = p + wr * (sn - c) - up * (c + sn);
        }

        FrameUVs uvs[2];
        int sets = 1;
        if (framesVary)
        {
            sets = m_template->GetBlendedFrameUVs(store[Field::kLifeFraction][slot],
                                                  static_cast<int32_t>(store[Field::kSeed][slot]),
                                                  uvs);
        }
        else
        {
            uvs[0] = whole[0];
        }
        const FrameUVs& second = sets == 2 ? uvs[1] : uvs[0];
        const Vector2 uv[4] = {uvs[0].corner[0], uvs[0].corner[1], uvs[0].corner[3],
                               uvs[0].corner[2]};
        const Vector2 uv1[4] = {second.corner[0], second.corner[1], second.corner[3],
                                second.corner[2]};
        const uint32_t packed = PackColor(store[Field::kColorR][slot], store[Field::kColorG][slot],
                                          store[Field::kColorB][slot], alpha[slot]);
        const uint32_t params =
            PackColor(store[Field::kQuadValue][slot], 0.5f, 0.0f, sets == 2 ? uvs[1].weight : 0.0f);
        WriteQuadVertices(out + 4 * written, corners, Vector3::Zero, uv, uv1, packed, packedNone,
                          params);
        ++written;
    }
    batch.CommitQuads(view, blendType, written);
}
