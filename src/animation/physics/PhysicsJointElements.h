#pragma once
// The Box2D joint kinds of a puppet physics definition (types 1 to 7). Each
// record starts with its version byte (0..1). Joints name their bodies (the
// gear joint its two joints) by element index; -1 is the default and nothing
// here checks the indices.
//
// Anchors of distance, friction and pulley joints are in the frame of their
// own body's element; anchors of prismatic, revolute and weld joints, the
// prismatic axis and the pulley's ground anchors are in the puppet's frame.
//
// Flag bytes: bit 0 collide connected everywhere; distance bit 1 has length;
// prismatic bit 1 limit, bit 2 motor, bit 3 line joint; revolute bit 1
// limit, bit 2 motor. Other bits are ignored.
#include <cstdint>

#include <box2d/box2d.h>

#include "animation/physics/TwoDElement.h"
#include "core/Vector.h"

// What every joint between two bodies carries.
class PhysicsJointElement : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    int32_t GetBodyA() const { return m_bodyA; }
    int32_t GetBodyB() const { return m_bodyB; }
    bool GetCollideConnected() const { return m_collideConnected; }

protected:
    // The version byte and the two body indices; false past the maximum.
    bool ReadBodies(BinaryReader& reader);
    void SetCollideConnected(uint8_t flags) { m_collideConnected = (flags & 1u) != 0; }

private:
    int32_t m_bodyA = -1;
    int32_t m_bodyB = -1;
    bool m_collideConnected = false;
};

// Body A, body B, anchor A, anchor B, float frequency (Hz), float damping
// ratio, uint8 flags, float length when flag bit 1 is set. The stored length
// is kept but a built joint takes its length from the anchors.
class PhysicsDistanceJoint : public PhysicsJointElement
{
public:
    TwoDElementType GetType() const override { return TwoDElementType::DistanceJoint; }
    bool Read(BinaryReader& reader) override;

    const Vector2& GetAnchorA() const { return m_anchorA; }
    const Vector2& GetAnchorB() const { return m_anchorB; }
    float GetFrequency() const { return m_frequency; }
    float GetDampingRatio() const { return m_dampingRatio; }
    bool HasLength() const { return m_hasLength; }
    float GetLength() const { return m_length; }

private:
    Vector2 m_anchorA{0.0f, 0.0f};
    Vector2 m_anchorB{0.0f, 0.0f};
    float m_frequency = 1.0f;
    float m_dampingRatio = 1.0f;
    bool m_hasLength = false;
    float m_length = 1.0f;
};

// Body A, body B, anchor A, anchor B, float maximum force, float maximum
// torque, uint8 flags.
class PhysicsFrictionJoint : public PhysicsJointElement
{
public:
    TwoDElementType GetType() const override { return TwoDElementType::FrictionJoint; }
    bool Read(BinaryReader& reader) override;

    const Vector2& GetAnchorA() const { return m_anchorA; }
    const Vector2& GetAnchorB() const { return m_anchorB; }
    float GetMaxForce() const { return m_maxForce; }
    float GetMaxTorque() const { return m_maxTorque; }

private:
    Vector2 m_anchorA{0.0f, 0.0f};
    Vector2 m_anchorB{0.0f, 0.0f};
    float m_maxForce = 1.0f;
    float m_maxTorque = 1.0f;
};

// Body A, body B, anchor, axis, uint8 flags, lower and upper translation
// when bit 1 is set, maximum motor force and motor speed when bit 2 is set.
// With bit 3 the joint is a line joint: translation along the axis with the
// rotation free.
class PhysicsPrismaticJoint : public PhysicsJointElement
{
public:
    TwoDElementType GetType() const override { return TwoDElementType::PrismaticJoint; }
    bool Read(BinaryReader& reader) override;

    const Vector2& GetAnchor() const { return m_anchor; }
    const Vector2& GetAxis() const { return m_axis; }
    bool IsLimitEnabled() const { return m_enableLimit; }
    bool IsMotorEnabled() const { return m_enableMotor; }
    bool IsLineJoint() const { return m_lineJoint; }
    float GetLowerTranslation() const { return m_lowerTranslation; }
    float GetUpperTranslation() const { return m_upperTranslation; }
    float GetMaxMotorForce() const { return m_maxMotorForce; }
    float GetMotorSpeed() const { return m_motorSpeed; }

private:
    Vector2 m_anchor{0.0f, 0.0f};
    Vector2 m_axis{0.0f, 0.0f};
    bool m_enableLimit = false;
    bool m_enableMotor = false;
    bool m_lineJoint = false;
    float m_lowerTranslation = 0.0f;
    float m_upperTranslation = 0.0f;
    float m_maxMotorForce = 0.0f;
    float m_motorSpeed = 0.0f;
};

// Body A, body B, anchor, uint8 flags, lower and upper angle when bit 1 is
// set, maximum motor torque and motor speed when bit 2 is set.
class PhysicsRevoluteJoint : public PhysicsJointElement
{
public:
    TwoDElementType GetType() const override { return TwoDElementType::RevoluteJoint; }
    bool Read(BinaryReader& reader) override;

    const Vector2& GetAnchor() const { return m_anchor; }
    bool IsLimitEnabled() const { return m_enableLimit; }
    bool IsMotorEnabled() const { return m_enableMotor; }
    float GetLowerAngle() const { return m_lowerAngle; }
    float GetUpperAngle() const { return m_upperAngle; }
    float GetMaxMotorTorque() const { return m_maxMotorTorque; }
    float GetMotorSpeed() const { return m_motorSpeed; }

private:
    Vector2 m_anchor{0.0f, 0.0f};
    bool m_enableLimit = false;
    bool m_enableMotor = false;
    float m_lowerAngle = 0.0f;
    float m_upperAngle = 0.0f;
    float m_maxMotorTorque = 0.0f;
    float m_motorSpeed = 0.0f;
};

// Body A, body B, anchor, uint8 flags.
class PhysicsWeldJoint : public PhysicsJointElement
{
public:
    TwoDElementType GetType() const override { return TwoDElementType::WeldJoint; }
    bool Read(BinaryReader& reader) override;

    const Vector2& GetAnchor() const { return m_anchor; }

private:
    Vector2 m_anchor{0.0f, 0.0f};
};

// Body A, body B, anchor A, anchor B, uint8 flags, ground anchor A, ground
// anchor B, float ratio.
class PhysicsPulleyJoint : public PhysicsJointElement
{
public:
    TwoDElementType GetType() const override { return TwoDElementType::PulleyJoint; }
    bool Read(BinaryReader& reader) override;

    const Vector2& GetAnchorA() const { return m_anchorA; }
    const Vector2& GetAnchorB() const { return m_anchorB; }
    const Vector2& GetGroundAnchorA() const { return m_groundAnchorA; }
    const Vector2& GetGroundAnchorB() const { return m_groundAnchorB; }
    float GetRatio() const { return m_ratio; }

private:
    Vector2 m_anchorA{0.0f, 0.0f};
    Vector2 m_anchorB{0.0f, 0.0f};
    Vector2 m_groundAnchorA{0.0f, 0.0f};
    Vector2 m_groundAnchorB{0.0f, 0.0f};
    float m_ratio = 1.0f;
};

// Joint 1, joint 2 (element indices of joint elements), float ratio.
class PhysicsGearJoint : public TwoDElement
{
public:
    static constexpr int32_t kMaxVersion = 1;

    TwoDElementType GetType() const override { return TwoDElementType::GearJoint; }
    bool Read(BinaryReader& reader) override;

    int32_t GetJoint1() const { return m_joint1; }
    int32_t GetJoint2() const { return m_joint2; }
    float GetRatio() const { return m_ratio; }

private:
    int32_t m_joint1 = -1;
    int32_t m_joint2 = -1;
    float m_ratio = 1.0f;
};
