#pragma once
// The particle emitter, render kind "PART": launches particles from its
// emission shape at a rate over its own life, and keeps them in a list of
// records of the shared ParticlePool. Each particle then moves under a force
// (constant, towards the effect's other end, or away from the emitter),
// drag and turbulence, may bounce off the scene's effect collision objects,
// and changes colour, alpha, size and width over its own life. Each live
// particle is one quad, laid out by one of eight orientations (see
// ParticlesSettings::orientation).
//
// Every curve read per particle or per frame is baked into 200 samples when
// the template is read; only the emission rate stays a curve, since it is
// integrated. Emission is the area under the rate curve between the last
// update's life fraction and this one's, times the current duration, plus
// the fraction carried from the frame before; it runs only while the
// emitter's lifetime lasts and its alpha is above 0.
//
// Each emitter keeps its live particles in a store of its own, field by
// field (ParticleStore), newest last; the ParticlePool only counts how many
// may live at once. An emitter lives while it may still emit or while it
// holds particles; destroying it returns all its particles to the pool.
#include <cstdint>

#include "core/Curve.h"
#include "visfx/EmitterShape.h"
#include "visfx/ParticlePool.h"
#include "visfx/ParticleStore.h"
#include "visfx/RenderObjectBase.h"
#include "visfx/SampledCurve.h"
#include "visfx/VisFXPool.h"

struct ParticlesSettings
{
    static constexpr int32_t kSamples = 200;
    // The versions that added fields.
    static constexpr int32_t kParameterCurvesVersion = 1002;
    static constexpr int32_t kSizeVarianceVersion = 1013;
    static constexpr int32_t kWidthVersion = 1018;
    static constexpr int32_t kOrientationIntVersion = 1020;
    static constexpr int32_t kCollisionVersion = 1021;
    static constexpr int32_t kValueVersion = 1026;
    static constexpr int32_t kLocalSpaceVersion = 1027;
    static constexpr int32_t kTurbulenceVersion = 1028;

    enum Orientation : int32_t
    {
        kAlongVelocity = 0, // stretched along the motion, turned to the camera
        kFacingCamera = 1,  // the camera's right and up axes
        kAroundX = 2,       // about the emitter's X axis, turned to the camera
        kAroundY = 3,       // about the emitter's Y axis, turned to the camera
        kAroundZ = 4,       // down the emitter's Z axis, turned to the camera
        kPlaneXY = 5,       // in the emitter's XY plane
        kPlaneYZ = 6,       // in the emitter's YZ plane
        kPlaneXZ = 7,       // in the emitter's XZ plane
    };
    enum ForceMode : int32_t
    {
        kConstantForce = 0,
        kTowardsOtherEnd = 1,
        kAwayFromEmitter = 2,
    };

    ParticlesSettings();

    EmitterShape emissionShape;
    FloatCurve emissionRate{100.0f, 100.0f}; // per second of the emitter's life
    SampledFloatCurve launchSpeed;           // at the emitter's life fraction
    SampledFloatCurve rateByParameter;       // at the effect parameter
    SampledFloatCurve speedByParameter;      // at the effect parameter
    float speedVariance = 50.0f;             // percent, either way
    SampledFloatCurve storedCurve;           // kept; nothing reads it
    float drag = 0.5f;
    float minLifetime = 2.0f;
    float maxLifetime = 3.0f;
    SampledVector3Curve colourOverLife;
    SampledFloatCurve alphaOverLife;
    SampledFloatCurve alphaByParameter; // at the clamped parameter
    SampledFloatCurve valueOverLife;
    int32_t orientation = kAlongVelocity;
    float stretch = 30.0f;
    SampledFloatCurve sizeOverLife;
    SampledFloatCurve sizeByParameter; // at the clamped parameter
    SampledFloatCurve widthOverLife;
    float inheritedVelocity = 0.0f; // percent
    float rotation = 0.0f;
    float rotationVariance = 0.0f;
    float rotationSpeed = 0.0f;
    float rotationSpeedVariance = 0.0f;
    float sizeVariance = 0.0f; // fraction, either way
    int32_t forceMode = kConstantForce;
    Vector3 force{0.0f, 0.0f, -3.0f};
    float forceStrength = 10.0f;
    bool storedFlag = true; // kept; nothing reads it
    bool collide = false;
    float bounce = 0.5f;
    float bounceVariance = 0.0f; // percent, either way
    bool localSpace = false;     // particles live in the emitter's space
    Vector3 turbulence;
};

class ParticlesTemplate : public RenderObjectBaseTemplate
{
public:
    // Also links the particle pool, the first time.
    ParticlesTemplate();

    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    RenderObjectBase* CreateKindInstance() const override;
    const ParticlesSettings& GetSettings() const { return m_settings; }

private:
    ParticlesSettings m_settings;
};

class Particles : public RenderObjectBase, public PooledObject<Particles>
{
public:
    static constexpr const char* kPoolName = "Particles";
    static constexpr int kPoolBlocks = 200;

    explicit Particles(const ParticlesTemplate* t);
    // Returns every particle of the list to the pool.
    ~Particles() override;

    bool IsAlive(const TransformObjectBase* parent) const override;
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    // Draws only with a texture that is ready (asking requests its load).
    void Draw(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* parent,
              TransformObjectBase* otherRoot) override;

    // Launches one particle from the emission shape placed by `world`; false
    // (nothing drawn from the generator) when the pool is empty.
    bool EmitParticle(const Matrix& world, const Vector3& sourceVelocity, float speed,
                      float emitterScale);
    // One quad per live particle with an alpha above 0, newest first.
    void DrawParticles(QuadBatch& batch, const Matrix& cameraFrame,
                       const TransformObjectBase* emitter) const;

    int32_t CountParticles() const { return m_particles.Count(); }
    // The live particle `index` places from the newest (0), as one record;
    // index in [0, CountParticles()).
    ParticleRecord GetParticle(int32_t index) const;
    // Replaces that particle's fields (for tests and tools that place one).
    void SetParticle(int32_t index, const ParticleRecord& record);
    float GetEmissionCarry() const { return m_emissionCarry; }

private:
    const ParticlesTemplate& Template() const
    {
        return *static_cast<const ParticlesTemplate*>(m_template);
    }

    ParticleStore m_particles;
    // Set by an update that laid its particles along their velocities: each
    // stored direction is then its particle's velocity over its speed (a
    // launch since is not drawn before the next update; SetParticle clears
    // it).
    bool m_directionsCurrent = false;
    float m_emissionCarry = 0.0f;
    float m_clampedParameter = 0.0f;
    float m_previousLifeFraction = 0.0f;
};
