#pragma once
// A small position-based particle simulation that runs beside Box2D in a
// physics puppet: points without orientation moved by a Verlet integrator
// with a fixed step of 1/60 s (one Step per call, no time argument),
// actuators that add forces, and constraints that move particles directly,
// relaxed in repeated passes.
//
// Particles are stored by value in one array; actuators and constraints are
// polymorphic and owned by the system, except the external actuators, which
// the caller keeps alive for the system's lifetime (the physics world's
// gravity). Indices of particles, constraints and owned actuators are
// positions in their lists and stay valid until something before them is
// removed. The system checks no index: callers pass valid ones, and
// SetConstraintAnchor only for position constraints.
//
// Stepping and relaxing allocate nothing. Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Vector.h"

namespace Verlet
{

// The square of the 1/60 s step, and the step, in float precision.
constexpr float kStepSquared = 0.00027777781f;
constexpr float kStep = 0.01666667f;
// Relaxation runs as many passes as its longest stick asks for; a file that
// asks for billions must not hang the game.
constexpr int32_t kMaxRelaxationPasses = 1024;

class ParticleSystem;
class Visitor;

class Particle
{
public:
    explicit Particle(const Vector2& position) : m_position(position), m_previousPosition(position)
    {
    }

    const Vector2& GetPosition() const { return m_position; }
    void SetPosition(const Vector2& position) { m_position = position; }
    const Vector2& GetPreviousPosition() const { return m_previousPosition; }
    void SetPreviousPosition(const Vector2& position) { m_previousPosition = position; }
    const Vector2& GetForce() const { return m_force; }
    void AddForce(const Vector2& force) { m_force = m_force + force; }
    void ClearForce() { m_force = {0.0f, 0.0f}; }
    // 0 makes the particle immovable by forces and sticks.
    float GetInverseMass() const { return m_inverseMass; }
    void SetInverseMass(float inverseMass) { m_inverseMass = inverseMass; }
    // Stores 1/mass for a mass above 0, else 0.
    void SetMass(float mass) { m_inverseMass = mass > 0.0f ? 1.0f / mass : 0.0f; }
    float GetFriction() const { return m_friction; }
    void SetFriction(float friction) { m_friction = friction; }
    // The share of the step's velocity removed each step: 0 keeps it all.
    float GetDamping() const { return m_damping; }
    void SetDamping(float damping) { m_damping = damping; }
    float GetGravityScale() const { return m_gravityScale; }
    void SetGravityScale(float scale) { m_gravityScale = scale; }
    // Carried for the definition's files; the system does not read it.
    float GetSpareValue() const { return m_spareValue; }
    void SetSpareValue(float value) { m_spareValue = value; }
    // The caller's record; not owned, null until set.
    void* GetUserData() const { return m_userData; }
    void SetUserData(void* userData) { m_userData = userData; }

private:
    friend class ParticleSystem;
    Vector2 m_position;
    Vector2 m_previousPosition;
    Vector2 m_force{0.0f, 0.0f};
    float m_inverseMass = 0.5f;
    float m_friction = 0.0f;
    float m_damping = 1.0f;
    float m_gravityScale = 1.0f;
    float m_spareValue = 0.0f;
    void* m_userData = nullptr;
};

class Actuator
{
public:
    virtual ~Actuator() = default;
    // Adds forces to the particles.
    virtual void Apply(std::vector<Particle>& particles, ParticleSystem& system) = 0;
    // True when the actuator refers to the removed particle (it is then
    // destroyed); otherwise it renumbers the particles it holds above it.
    virtual bool OnParticleRemoved(int32_t /*index*/) { return false; }
    virtual void Accept(Visitor& /*visitor*/, ParticleSystem& /*system*/) {}
};

// Every particle: force += gravity x its gravity scale. A force, not an
// acceleration: heavier particles fall slower.
class Gravity : public Actuator
{
public:
    explicit Gravity(const Vector2& gravity) : m_gravity(gravity) {}
    void Apply(std::vector<Particle>& particles, ParticleSystem& system) override;
    const Vector2& GetGravity() const { return m_gravity; }

private:
    Vector2 m_gravity;
};

class Force : public Actuator
{
public:
    Force(int32_t particle, const Vector2& force) : m_particle(particle), m_force(force) {}
    void Apply(std::vector<Particle>& particles, ParticleSystem& system) override;
    bool OnParticleRemoved(int32_t index) override;
    int32_t GetParticle() const { return m_particle; }

private:
    int32_t m_particle;
    Vector2 m_force;
};

// Pulls or pushes two particles towards the rest length, with a force of
// (length - rest) x stiffness; nothing when they (nearly) coincide.
class Spring : public Actuator
{
public:
    Spring(int32_t a, int32_t b, float stiffness, float restLength)
        : m_a(a), m_b(b), m_stiffness(stiffness), m_restLength(restLength)
    {
    }
    void Apply(std::vector<Particle>& particles, ParticleSystem& system) override;
    bool OnParticleRemoved(int32_t index) override;
    int32_t GetParticleA() const { return m_a; }
    int32_t GetParticleB() const { return m_b; }

private:
    int32_t m_a;
    int32_t m_b;
    float m_stiffness;
    float m_restLength;
};

enum class ConstraintType : int32_t
{
    Position = 0,
    Stick = 1,
    Wall = 2,
};

class Constraint
{
public:
    virtual ~Constraint() = default;
    virtual ConstraintType GetType() const = 0;
    // Moves particles; true when the constraint wants another pass.
    virtual bool Satisfy(ParticleSystem& system, int32_t iteration) = 0;
    virtual bool OnParticleRemoved(int32_t /*index*/) { return false; }
    virtual void Accept(Visitor& /*visitor*/, ParticleSystem& /*system*/) {}
};

// Holds a particle at its anchor; the previous position is left alone, so a
// moving anchor gives the particle its velocity.
class PositionConstraint : public Constraint
{
public:
    PositionConstraint(int32_t particle, const Vector2& anchor)
        : m_particle(particle), m_anchor(anchor)
    {
    }
    ConstraintType GetType() const override { return ConstraintType::Position; }
    bool Satisfy(ParticleSystem& system, int32_t iteration) override;
    bool OnParticleRemoved(int32_t index) override;
    void Accept(Visitor& visitor, ParticleSystem& system) override;
    int32_t GetParticle() const { return m_particle; }
    const Vector2& GetAnchor() const { return m_anchor; }
    void SetAnchor(const Vector2& anchor) { m_anchor = anchor; }

private:
    int32_t m_particle;
    Vector2 m_anchor;
};

enum class StickMode : int32_t
{
    Both = 0,
    OnlyLonger = 1,
    OnlyShorter = 2,
};

// Keeps two particles at a length, shared by their inverse masses, for its
// number of passes (and asks for passes until they are used, corrected or
// not). Two immovable or coinciding particles have no direction to share a
// correction along: the stick then leaves them where they are.
class StickConstraint : public Constraint
{
public:
    StickConstraint(int32_t a, int32_t b, float length, int32_t iterations, float stiffness,
                    StickMode mode)
        : m_a(a), m_b(b), m_length(length), m_iterations(iterations), m_stiffness(stiffness),
          m_mode(mode)
    {
    }
    ConstraintType GetType() const override { return ConstraintType::Stick; }
    bool Satisfy(ParticleSystem& system, int32_t iteration) override;
    bool OnParticleRemoved(int32_t index) override;
    void Accept(Visitor& visitor, ParticleSystem& system) override;
    int32_t GetParticleA() const { return m_a; }
    int32_t GetParticleB() const { return m_b; }
    float GetLength() const { return m_length; }
    int32_t GetIterations() const { return m_iterations; }
    StickMode GetMode() const { return m_mode; }

private:
    int32_t m_a;
    int32_t m_b;
    float m_length;
    int32_t m_iterations;
    float m_stiffness;
    StickMode m_mode;
};

// A line every particle stays on the normal's side of; the normal is unit
// length by contract.
class WallConstraint : public Constraint
{
public:
    WallConstraint(const Vector2& point, const Vector2& normal) : m_point(point), m_normal(normal)
    {
    }
    ConstraintType GetType() const override { return ConstraintType::Wall; }
    bool Satisfy(ParticleSystem& system, int32_t iteration) override;
    void Accept(Visitor& visitor, ParticleSystem& system) override;

private:
    Vector2 m_point;
    Vector2 m_normal;
};

// What a debugging view implements to see a system.
class Visitor
{
public:
    virtual ~Visitor() = default;
    virtual void VisitParticle(const Particle& particle, int32_t index, void* userData) = 0;
    virtual void VisitPositionConstraint(const Vector2& anchor, const Particle& particle,
                                         int32_t index) = 0;
    virtual void VisitStick(const Particle& a, const Particle& b, float length, StickMode mode) = 0;
    virtual void VisitWall(const Vector2& point, const Vector2& normal) = 0;
};

class ParticleSystem
{
public:
    ParticleSystem() = default;
    ~ParticleSystem() { Clear(); }
    ParticleSystem(const ParticleSystem&) = delete;
    ParticleSystem& operator=(const ParticleSystem&) = delete;

    // Empties the particles, destroys the constraints and owned actuators,
    // and forgets the external actuators without destroying them.
    void Clear();

    // Appends a particle; returns its index. A mass not above 0 gives an
    // immovable particle.
    int32_t AddParticle(const Vector2& position, float friction, float damping, float mass);
    int32_t AddParticleWithDefaults(const Vector2& position);
    Particle& GetParticle(int32_t index) { return m_particles[static_cast<size_t>(index)]; }
    const Particle& GetParticle(int32_t index) const
    {
        return m_particles[static_cast<size_t>(index)];
    }
    int32_t GetParticleCount() const { return static_cast<int32_t>(m_particles.size()); }
    // Puts the previous position one step of `velocity` behind.
    void SetParticleVelocity(int32_t index, const Vector2& velocity);
    // Moves the particle and stops it.
    void SetParticlePosition(int32_t index, const Vector2& position);
    void SetParticleFriction(int32_t index, float friction);
    void SetParticleDamping(int32_t index, float damping);
    void SetParticleMass(int32_t index, float mass);
    void SetParticleGravityScale(int32_t index, float scale);
    void SetParticleUserData(int32_t index, void* userData);
    void* GetParticleUserData(int32_t index) const;
    // Destroys the constraints and owned actuators that refer to the
    // particle, renumbers the rest, then erases it.
    void RemoveParticle(int32_t index);

    int32_t AddGravity(const Vector2& gravity);
    int32_t AddForce(int32_t particle, const Vector2& force);
    int32_t AddSpring(int32_t a, int32_t b, float restLength, float stiffness);
    // Not owned: the caller keeps it alive for the system's lifetime.
    void AddExternalActuator(Actuator* actuator);
    int32_t AddPositionConstraint(int32_t particle, const Vector2& anchor);
    int32_t AddStickConstraint(int32_t a, int32_t b, float length, int32_t iterations,
                               float stiffness, StickMode mode);
    int32_t AddWallConstraint(const Vector2& point, const Vector2& normal);
    void SetConstraintAnchor(int32_t constraint, const Vector2& anchor);
    void RemoveActuator(int32_t index);
    void RemoveConstraint(int32_t index);
    int32_t GetConstraintCount() const { return static_cast<int32_t>(m_constraints.size()); }
    int32_t GetActuatorCount() const { return static_cast<int32_t>(m_actuators.size()); }
    Constraint& GetConstraint(int32_t index) { return *m_constraints[static_cast<size_t>(index)]; }

    // While a grab is active, every relaxation pass places the particle at
    // the grab point plus its offset when the grab began, kept within the
    // maximum distance of the anchor (0: no limit).
    void BeginGrab(const Vector2& point, int32_t particle, const Vector2& anchor,
                   float maxDistance);
    void MoveGrab(const Vector2& point);
    void EndGrab();
    bool IsGrabActive() const { return m_grabActive; }
    int32_t GetGrabbedParticle() const { return m_grabParticle; }

    // Forces, integration, then relaxation.
    void Step();
    void ApplyForces();
    void Integrate();
    void SatisfyConstraints();
    // How many passes the last relaxation ran.
    int32_t GetLastRelaxationPasses() const { return m_lastPasses; }

    // The particles, then the constraints, then the owned actuators.
    void Visit(Visitor& visitor);

private:
    void RemoveParticleReferences(int32_t index);

    std::vector<Particle> m_particles;
    std::vector<std::unique_ptr<Constraint>> m_constraints;
    std::vector<std::unique_ptr<Actuator>> m_actuators;
    std::vector<Actuator*> m_externalActuators;
    bool m_grabActive = false;
    Vector2 m_grabPoint{0.0f, 0.0f};
    Vector2 m_grabOffset{0.0f, 0.0f};
    int32_t m_grabParticle = -1;
    Vector2 m_grabAnchor{0.0f, 0.0f};
    float m_grabMaxDistance = 1.0f;
    int32_t m_lastPasses = 0;
};

} // namespace Verlet
