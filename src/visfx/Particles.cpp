#include "visfx/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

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

    // The arrays a moved survivor copies unchanged, looked up once.
    float* kept[std::size(kKept) + std::size(kKeptTurned) + 2];
    size_t keptCount = 0;
    for (const Field field : kKept)
    {
        kept[keptCount++] = store[field];
    }
    for (const Field field : step.alongVelocity ? std::span<const Field>(kKeptAlong)
                                                : std::span<const Field>(kKeptTurned))
    {
        kept[keptCount++] = store[field];
    }
    kept[keptCount++] = lifetime;
    kept[keptCount++] = bounce;

    const float dt = step.dt;
    const bool along = step.alongVelocity;
    const float drag = s.drag;
    const Vector3 force = s.force;
    const Vector3 turbulence = s.turbulence;
    // The unchanged fields move in runs after the walk: between two deaths
    // the survivors keep their distance, so each run is one block copy.
    struct Run
    {
        int32_t first;
        int32_t end;
        int32_t shift;
    };
    static std::vector<Run> runs;
    runs.clear();
    int32_t runEnd = store.End();
    int32_t to = store.End();
    for (int32_t from = store.End() - 1; from >= store.Begin(); --from)
    {
        const float newAge = age[from] + dt;
        if (newAge > lifetime[from])
        {
            // The run's survivors, [from + 1, runEnd), went to [to, ...).
            if (from + 1 < runEnd && to != from + 1)
            {
                runs.push_back(Run{from + 1, runEnd, to - (from + 1)});
            }
            runEnd = from;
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
    if (store.Begin() < runEnd && to != store.Begin())
    {
        runs.push_back(Run{store.Begin(), runEnd, to - store.Begin()});
    }
    // Newest run first: each lands above what the older runs still hold.
    for (size_t f = 0; f < keptCount; ++f)
    {
        for (const Run& run : runs)
        {
            std::memmove(kept[f] + run.first + run.shift, kept[f] + run.first,
                         sizeof(float) * static_cast<size_t>(run.end - run.first));
        }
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

// The colour curve's three components at once.
void ColourValues(const LifeCurve<Vector3>& curve, __m128 life, const int32_t (&shared)[4],
                  __m128& r, __m128& g, __m128& b)
{
    if (curve.constant)
    {
        r = _mm_set1_ps(curve.value.x);
        g = _mm_set1_ps(curve.value.y);
        b = _mm_set1_ps(curve.value.z);
        return;
    }
    int32_t own[4];
    if (curve.ownIndex)
    {
        Indices(SampledCurveView<float>{nullptr, curve.view.lastIndex, curve.view.last,
                                        curve.view.start, curve.view.scale},
                life, own);
    }
    const int32_t(&at)[4] = curve.ownIndex ? own : shared;
    const Vector3& v0 = curve.view.samples[at[0]];
    const Vector3& v1 = curve.view.samples[at[1]];
    const Vector3& v2 = curve.view.samples[at[2]];
    const Vector3& v3 = curve.view.samples[at[3]];
    r = _mm_setr_ps(v0.x, v1.x, v2.x, v3.x);
    g = _mm_setr_ps(v0.y, v1.y, v2.y, v3.y);
    b = _mm_setr_ps(v0.z, v1.z, v2.z, v3.z);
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

// Where the look and layout passes read and write particles: the store's
// arrays, or a scratch copy of the last few.
struct Lanes
{
    float* field[ParticleStore::kFieldCount];
};

// The look of four particles (from `at` on) over their life, and their quad
// layout: each operation is the one the step-by-step rule takes, in its
// order, on four particles at once.
void LookAndLayFour(const Lanes& lanes, int32_t at, const ParticleStep& step)
{
    const auto load = [&](Field f) { return _mm_loadu_ps(lanes.field[f] + at); };
    const auto store = [&](Field f, __m128 value) { _mm_storeu_ps(lanes.field[f] + at, value); };

    const __m128 life = _mm_div_ps(load(Field::kAge), load(Field::kLifetime));
    store(Field::kLifeFraction, life);
    int32_t shared[4] = {0, 0, 0, 0};
    if (step.lifeIndex.lastIndex >= 0)
    {
        Indices(step.lifeIndex, life, shared);
    }
    __m128 red;
    __m128 green;
    __m128 blue;
    ColourValues(step.colourOverLife, life, shared, red, green, blue);
    store(Field::kColorR, _mm_mul_ps(load(Field::kLaunchR), red));
    store(Field::kColorG, _mm_mul_ps(load(Field::kLaunchG), green));
    store(Field::kColorB, _mm_mul_ps(load(Field::kLaunchB), blue));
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
    for (int32_t f = 0; f < ParticleStore::kFieldCount; ++f)
    {
        lanes.field[f] = store[static_cast<Field>(f)];
    }
    int32_t slot = first;
    for (; slot + 4 <= end; slot += 4)
    {
        LookAndLayFour(lanes, slot, step);
    }
    const int32_t rest = end - slot;
    if (rest > 0)
    {
        alignas(16) float scratch[ParticleStore::kFieldCount][4] = {};
        Lanes copy;
        for (int32_t f = 0; f < ParticleStore::kFieldCount; ++f)
        {
            // Lanes past the end hold an age of 0 over a lifetime of 1.
            scratch[f][0] = scratch[f][1] = scratch[f][2] = scratch[f][3] =
                f == Field::kLifetime || f == Field::kEmitterScale ? 1.0f : 0.0f;
            std::memcpy(scratch[f], store[static_cast<Field>(f)] + slot,
                        sizeof(float) * static_cast<size_t>(rest));
            copy.field[f] = scratch[f];
        }
        LookAndLayFour(copy, 0, step);
        for (int32_t f = 0; f < ParticleStore::kFieldCount; ++f)
        {
            std::memcpy(store[static_cast<Field>(f)] + slot, scratch[f],
                        sizeof(float) * static_cast<size_t>(rest));
        }
    }
}

// Four 3-vectors, one per lane.
struct Lanes3
{
    __m128 x;
    __m128 y;
    __m128 z;
};

Lanes3 Splat(const Vector3& v)
{
    return {_mm_set1_ps(v.x), _mm_set1_ps(v.y), _mm_set1_ps(v.z)};
}
Lanes3 operator+(const Lanes3& a, const Lanes3& b)
{
    return {_mm_add_ps(a.x, b.x), _mm_add_ps(a.y, b.y), _mm_add_ps(a.z, b.z)};
}
Lanes3 operator-(const Lanes3& a, const Lanes3& b)
{
    return {_mm_sub_ps(a.x, b.x), _mm_sub_ps(a.y, b.y), _mm_sub_ps(a.z, b.z)};
}
Lanes3 operator*(const Lanes3& a, __m128 f)
{
    return {_mm_mul_ps(a.x, f), _mm_mul_ps(a.y, f), _mm_mul_ps(a.z, f)};
}
Lanes3 operator/(const Lanes3& a, __m128 f)
{
    return {_mm_div_ps(a.x, f), _mm_div_ps(a.y, f), _mm_div_ps(a.z, f)};
}
// Cross3's products and differences, in its order.
Lanes3 Cross(const Lanes3& a, const Lanes3& b)
{
    return {_mm_sub_ps(_mm_mul_ps(a.y, b.z), _mm_mul_ps(a.z, b.y)),
            _mm_sub_ps(_mm_mul_ps(a.z, b.x), _mm_mul_ps(a.x, b.z)),
            _mm_sub_ps(_mm_mul_ps(a.x, b.y), _mm_mul_ps(a.y, b.x))};
}
__m128 LengthOf(const Lanes3& v)
{
    return _mm_sqrt_ps(
        _mm_add_ps(_mm_add_ps(_mm_mul_ps(v.x, v.x), _mm_mul_ps(v.y, v.y)), _mm_mul_ps(v.z, v.z)));
}
// `yes` where the mask is set, else `no`.
Lanes3 Select(__m128 mask, const Lanes3& yes, const Lanes3& no)
{
    const auto pick = [mask](__m128 a, __m128 b)
    { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    return {pick(yes.x, no.x), pick(yes.y, no.y), pick(yes.z, no.z)};
}
// NormaliseOrZero, four at a time.
Lanes3 NormaliseOrZero(const Lanes3& v)
{
    const __m128 length = LengthOf(v);
    return Select(_mm_cmpgt_ps(length, _mm_setzero_ps()), v / length, Splat(Vector3::Zero));
}

// PackColor of four colours at once, channel by channel: each clamped to
// [0, 1] (not a number: 0), times 255, truncated, red in the lowest byte.
void PackColors(__m128 r, __m128 g, __m128 b, __m128 a, uint32_t (&out)[4])
{
    const auto channel = [](__m128 v)
    {
        // max(v, 0) gives 0 for not a number: the second operand wins.
        v = _mm_min_ps(_mm_max_ps(v, _mm_setzero_ps()), _mm_set1_ps(1.0f));
        return _mm_cvttps_epi32(_mm_mul_ps(v, _mm_set1_ps(255.0f)));
    };
    const __m128i packed =
        _mm_or_si128(_mm_or_si128(channel(r), _mm_slli_epi32(channel(g), 8)),
                     _mm_or_si128(_mm_slli_epi32(channel(b), 16), _mm_slli_epi32(channel(a), 24)));
    _mm_store_si128(reinterpret_cast<__m128i*>(out), packed);
}

// What the corners of an emitter's quads are laid out from.
struct QuadLayout
{
    int32_t orientation = 0;
    bool localSpace = false;
    const Matrix* world = nullptr;
    Vector3 axisX;
    Vector3 axisY;
    Vector3 axisZ;
    Vector3 eye;
    Vector3 cameraRight;
    Vector3 cameraUp;
    // The stored directions are each particle's velocity over its speed, as
    // the last update left them (velocities unchanged since).
    bool directionsCurrent = false;
};

// The four corners of up to four particles' quads (the store's slots), each
// with the operations of the one-by-one layout in their order. Lanes past
// `count` repeat the first particle and are not used.
void LayQuads(const ParticleStore& store, const QuadLayout& layout, const int32_t (&slots)[4],
              int32_t count, Lanes3 (&c)[4])
{
    int32_t at[4];
    for (int32_t lane = 0; lane < 4; ++lane)
    {
        at[lane] = slots[lane < count ? lane : 0];
    }
    const auto gather = [&](Field field)
    {
        const float* values = store[field];
        return _mm_setr_ps(values[at[0]], values[at[1]], values[at[2]], values[at[3]]);
    };
    Lanes3 p{gather(Field::kPositionX), gather(Field::kPositionY), gather(Field::kPositionZ)};
    if (layout.localSpace)
    {
        // TransformCoord's sums, in its order.
        const float* e = layout.world->m;
        const auto row = [&](int column)
        {
            return _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(p.x, _mm_set1_ps(e[column])),
                                                    _mm_mul_ps(p.y, _mm_set1_ps(e[4 + column]))),
                                         _mm_mul_ps(p.z, _mm_set1_ps(e[8 + column]))),
                              _mm_set1_ps(e[12 + column]));
        };
        p = Lanes3{row(0), row(1), row(2)};
    }
    const Lanes3 d = Splat(layout.eye) - p;
    if (layout.orientation == ParticlesSettings::kAlongVelocity)
    {
        const __m128 h = gather(Field::kHalfSize);
        const Lanes3 velocity{gather(Field::kVelocityX), gather(Field::kVelocityY),
                              gather(Field::kVelocityZ)};
        // Moving: a speed above 0, that is a square length above 0.
        const __m128 squared = _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(velocity.x, velocity.x), _mm_mul_ps(velocity.y, velocity.y)),
            _mm_mul_ps(velocity.z, velocity.z));
        const __m128 moving = _mm_cmpgt_ps(squared, _mm_setzero_ps());
        // The velocity over its speed: the update's own quotients, which it
        // took from these very velocities, when they are current.
        const Lanes3 along0 = layout.directionsCurrent
                                  ? Lanes3{gather(Field::kDirectionX), gather(Field::kDirectionY),
                                           gather(Field::kDirectionZ)}
                                  : velocity / _mm_sqrt_ps(squared);
        Lanes3 along = along0;
        // A particle at rest stands along the camera's up axis crossed with
        // the view; the other way round is needed only when one is at rest.
        if (_mm_movemask_ps(moving) != 0xF)
        {
            along = Select(moving, along, NormaliseOrZero(Cross(Splat(layout.cameraUp), d)));
        }
        const Lanes3 hw = NormaliseOrZero(Cross(along, d)) * h;
        const Lanes3 ha = along * _mm_mul_ps(h, gather(Field::kStretch));
        c[0] = p - hw + ha;
        c[1] = p + hw + ha;
        c[2] = p + hw - ha;
        c[3] = p - hw - ha;
    }
    else
    {
        Lanes3 right = Splat(Vector3(0.0f, 1.0f, 0.0f));
        Lanes3 up = Splat(Vector3(1.0f, 0.0f, 0.0f));
        switch (layout.orientation)
        {
        case ParticlesSettings::kFacingCamera:
            right = Splat(layout.cameraRight);
            up = Splat(layout.cameraUp);
            break;
        case ParticlesSettings::kAroundX:
            right = Splat(layout.axisX);
            up = NormaliseOrZero(Cross(right, d));
            break;
        case ParticlesSettings::kAroundY:
            right = Splat(layout.axisY);
            up = NormaliseOrZero(Cross(right, d));
            break;
        case ParticlesSettings::kAroundZ:
            up = Splat(-layout.axisZ);
            right = NormaliseOrZero(Cross(d, up));
            break;
        case ParticlesSettings::kPlaneXY:
            right = Splat(layout.axisX);
            up = Splat(layout.axisY);
            break;
        case ParticlesSettings::kPlaneYZ:
            right = Splat(layout.axisY);
            up = Splat(layout.axisZ);
            break;
        case ParticlesSettings::kPlaneXZ:
            right = Splat(layout.axisX);
            up = Splat(layout.axisZ);
            break;
        default:
            break;
        }
        const __m128 cosine = gather(Field::kCosineTerm);
        const __m128 sine = gather(Field::kSineTerm);
        const Lanes3 wr = right * gather(Field::kWidth);
        const __m128 sum = _mm_add_ps(cosine, sine);
        const __m128 difference = _mm_sub_ps(cosine, sine);
        const __m128 reverse = _mm_sub_ps(sine, cosine);
        c[0] = p - wr * sum + up * difference;
        c[1] = p + wr * difference + up * sum;
        c[2] = p + wr * sum + up * reverse;
        c[3] = p + wr * reverse - up * sum;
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
    // Its direction need not be its velocity's any more.
    m_directionsCurrent = false;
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
        m_directionsCurrent = step.alongVelocity;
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
    QuadLayout layout;
    layout.orientation = s.orientation;
    layout.localSpace = s.localSpace;
    layout.world = &m;
    layout.axisX = MatrixRow(m, 0);
    layout.axisY = MatrixRow(m, 1);
    layout.axisZ = MatrixRow(m, 2);
    layout.eye = MatrixRow(cameraFrame, 3);
    layout.cameraRight = MatrixRow(cameraFrame, 0);
    layout.cameraUp = MatrixRow(cameraFrame, 2);
    layout.directionsCurrent = m_directionsCurrent;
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
    const float* const alpha = store[Field::kColorA];
    const float* const red = store[Field::kColorR];
    const float* const green = store[Field::kColorG];
    const float* const blue = store[Field::kColorB];
    const float* const value = store[Field::kQuadValue];
    const float* const life = store[Field::kLifeFraction];
    const float* const seed = store[Field::kSeed];

    // Room for every particle at once; the quads are written straight into
    // the batch, with the parts they share packed once.
    int32_t room = 0;
    QuadBatchVertex* out = batch.ReserveQuads(blendType, store.Count(), room);
    int32_t written = 0;
    const uint32_t packedNone = PackColor(kNoColor);
    // The texture's corners when every particle shows the whole of it: the
    // second half of each vertex's second 16 bytes (normal y, z, uv) and the
    // first half of its third (uv1), the same for every quad.
    __m128 wholeUv[4] = {};
    __m128 wholeUv1[4] = {};
    if (!framesVary)
    {
        const int order[4] = {0, 1, 3, 2};
        for (int k = 0; k < 4; ++k)
        {
            const Vector2& corner = whole[0].corner[order[k]];
            wholeUv[k] = _mm_setr_ps(0.0f, 0.0f, corner.x, corner.y);
            wholeUv1[k] = _mm_setr_ps(corner.x, corner.y, 0.0f, 0.0f);
        }
    }
    // The visible particles, newest first, four at a time: their corners are
    // laid out and their colours and values packed together, then their
    // vertices written straight from the lanes.
    int32_t slots[4];
    int32_t lanes = 0;
    FrameUVs uvs[4][2];
    const auto writeQuads = [&]
    {
        Lanes3 c[4];
        LayQuads(store, layout, slots, lanes, c);
        alignas(16) float weights[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        int sets[4] = {1, 1, 1, 1};
        if (framesVary)
        {
            for (int32_t lane = 0; lane < lanes; ++lane)
            {
                const int32_t slot = slots[lane];
                sets[lane] = m_template->GetBlendedFrameUVs(
                    life[slot], static_cast<int32_t>(seed[slot]), uvs[lane]);
                weights[lane] = sets[lane] == 2 ? uvs[lane][1].weight : 0.0f;
            }
        }
        const auto gather = [&](const float* values)
        {
            return _mm_setr_ps(values[slots[0]], values[slots[lanes > 1 ? 1 : 0]],
                               values[slots[lanes > 2 ? 2 : 0]], values[slots[lanes > 3 ? 3 : 0]]);
        };
        alignas(16) uint32_t packed[4];
        alignas(16) uint32_t params[4];
        PackColors(gather(red), gather(green), gather(blue), gather(alpha), packed);
        PackColors(gather(value), _mm_set1_ps(0.5f), _mm_setzero_ps(), _mm_load_ps(weights),
                   params);
        __m128 colours[4];
        for (int32_t lane = 0; lane < 4; ++lane)
        {
            colours[lane] = _mm_castsi128_ps(
                _mm_setr_epi32(0, 0, static_cast<int>(packed[lane]), static_cast<int>(packedNone)));
        }
        QuadBatchVertex* quad = out + 4 * written;
        for (int k = 0; k < 4; ++k)
        {
            // Corner k of the four quads: (x, y, z, normal x = 0) per lane.
            __m128 x = c[k].x;
            __m128 y = c[k].y;
            __m128 z = c[k].z;
            __m128 w = _mm_setzero_ps();
            _MM_TRANSPOSE4_PS(x, y, z, w);
            const __m128 position[4] = {x, y, z, w};
            // Corners 0, 1, 2, 3 take the frame's corners 0, 1, 3, 2.
            const int corner = k < 2 ? k : 5 - k;
            if (!framesVary)
            {
                const __m128 uv = wholeUv[k];
                const __m128 uv1 = wholeUv1[k];
                for (int32_t lane = 0; lane < lanes; ++lane)
                {
                    auto* to = reinterpret_cast<float*>(quad + 4 * lane + k);
                    _mm_storeu_ps(to, position[lane]);
                    _mm_storeu_ps(to + 4, uv);
                    _mm_storeu_ps(to + 8, _mm_or_ps(uv1, colours[lane]));
                    std::memcpy(to + 12, &params[lane], sizeof(uint32_t));
                }
                continue;
            }
            for (int32_t lane = 0; lane < lanes; ++lane)
            {
                auto* to = reinterpret_cast<float*>(quad + 4 * lane + k);
                const FrameUVs& first = uvs[lane][0];
                const FrameUVs& second = sets[lane] == 2 ? uvs[lane][1] : first;
                _mm_storeu_ps(to, position[lane]);
                _mm_storeu_ps(to + 4, _mm_setr_ps(0.0f, 0.0f, first.corner[corner].x,
                                                  first.corner[corner].y));
                _mm_storeu_ps(to + 8, _mm_or_ps(_mm_setr_ps(second.corner[corner].x,
                                                            second.corner[corner].y, 0.0f, 0.0f),
                                                colours[lane]));
                std::memcpy(to + 12, &params[lane], sizeof(uint32_t));
            }
        }
        written += lanes;
        lanes = 0;
    };
    for (int32_t slot = store.End() - 1; slot >= store.Begin(); --slot)
    {
        if (!(alpha[slot] > 0.0f))
        {
            continue;
        }
        if (written + lanes == room)
        {
            batch.RefuseQuad(blendType);
            continue;
        }
        slots[lanes++] = slot;
        if (lanes == 4)
        {
            writeQuads();
        }
    }
    if (lanes > 0)
    {
        writeQuads();
    }
    batch.CommitQuads(view, blendType, written);
}
