#pragma once
// The Verlet kinds of a puppet physics definition (types 100 to 105), each
// record starting with its version byte (0..1). Particle references are
// element indices of particle elements; nothing here checks them.
//
// Particle: friction, damping, mass, spare value, grab radius, maximum grab
// distance (floats), bool grabbable, uint32 user value, float gravity scale.
// Stick: int32 A, int32 B, float length, int32 iterations, float stiffness,
// int32 mode. Spring: int32 A, int32 B, float length, float stiffness.
// Force: int32 particle, float strength. Position constraint: int32
// particle, bool animated. Body constraint: int32 particle, int32 body (a
// rigid body or bone element).
//
// A stick or spring length of 0 stands for the distance between the two
// particles as built.
#include <cstdint>

#include "animation/physics/TwoDElement.h"
#include "animation/physics/VerletParticleSystem.h"

class VerletParticle : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::VerletParticle; }
    bool Read(BinaryReader& reader) override;

    float GetFriction() const { return m_friction; }
    float GetDamping() const { return m_damping; }
    // Not above 0 makes an immovable particle.
    float GetMass() const { return m_mass; }
    float GetSpareValue() const { return m_spareValue; }
    float GetGrabRadius() const { return m_grabRadius; }
    float GetMaxGrabDistance() const { return m_maxGrabDistance; }
    bool IsGrabbable() const { return m_grabbable; }
    uint32_t GetUserValue() const { return m_userValue; }
    float GetGravityScale() const { return m_gravityScale; }

private:
    float m_friction = 0.0f;
    float m_damping = 0.0f;
    float m_mass = 1.0f;
    float m_spareValue = 0.0f;
    float m_grabRadius = 1.0f;
    float m_maxGrabDistance = 1.0f;
    bool m_grabbable = false;
    uint32_t m_userValue = 0;
    float m_gravityScale = 1.0f;
};

class VerletStick : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::VerletStick; }
    bool Read(BinaryReader& reader) override;

    int32_t GetParticleA() const { return m_particleA; }
    int32_t GetParticleB() const { return m_particleB; }
    float GetLength() const { return m_length; }
    int32_t GetIterations() const { return m_iterations; }
    float GetStiffness() const { return m_stiffness; }
    Verlet::StickMode GetMode() const { return m_mode; }

private:
    int32_t m_particleA = -1;
    int32_t m_particleB = -1;
    float m_length = 0.0f;
    int32_t m_iterations = 2;
    float m_stiffness = 1.0f;
    Verlet::StickMode m_mode = Verlet::StickMode::Both;
};

class VerletSpring : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::VerletSpring; }
    bool Read(BinaryReader& reader) override;

    int32_t GetParticleA() const { return m_particleA; }
    int32_t GetParticleB() const { return m_particleB; }
    float GetLength() const { return m_length; }
    float GetStiffness() const { return m_stiffness; }

private:
    int32_t m_particleA = -1;
    int32_t m_particleB = -1;
    float m_length = 0.0f;
    float m_stiffness = 0.0f;
};

// A constant force along the element's own Y axis.
class VerletForce : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::VerletForce; }
    bool Read(BinaryReader& reader) override;

    int32_t GetParticle() const { return m_particle; }
    float GetStrength() const { return m_strength; }

private:
    int32_t m_particle = -1;
    float m_strength = 0.0f;
};

class VerletPositionConstraint : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::VerletPositionConstraint; }
    bool IsAnimated() const override { return m_animated; }
    bool Read(BinaryReader& reader) override;

    int32_t GetParticle() const { return m_particle; }

private:
    int32_t m_particle = -1;
    bool m_animated = false;
};

class VerletBodyConstraint : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::VerletBodyConstraint; }
    bool Read(BinaryReader& reader) override;

    int32_t GetParticle() const { return m_particle; }
    int32_t GetBody() const { return m_body; }

private:
    int32_t m_particle = -1;
    int32_t m_body = -1;
};
