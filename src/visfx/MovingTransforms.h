#pragma once
// The transform kinds that move or turn a node by themselves, with their
// templates:
//
//   tag    template                          instance
//   CIRC   CircularMovementTemplate          CircularMovement         circles its parent in the XY
//   plane AIMA   AimAtTargetTransformTemplate      AimAtTargetTransform     one axis turned to the
//   other tree RNDT   RandomTransformTemplate           RandomTransform          offset and turned
//   at random, once SR2T   SourceToTargetMovementTemplate    SourceToTargetMovement   travels from
//   its parent to the other tree ATCO   AttachToCollisionObjectTemplate   AttachToCollisionObject
//   dropped onto a collision object, rides it ANIT   AnimatedTransformTemplate AnimatedTransform
//   offset and turned by keyframe curves
//
// The other root is the root of the effect's other tree. Nodes that follow
// their parent take its velocity as their own.
#include <cstdint>

#include "core/Curve.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"
#include "visfx/TransformObjectBase.h"
#include "visfx/TransformObjectBaseTemplate.h"
#include "visfx/VisFXPool.h"

class CircularMovementTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;

    struct Settings
    {
        float radius = 1.0f;
        float period = 4.0f;       // seconds per turn; 0 or less: the node does not move
        bool faceDirection = true; // X axis points outward along the radius
        bool reverse = false;
    };
    const Settings& GetSettings() const { return m_settings; }

private:
    Settings m_settings;
};

class CircularMovement : public TransformObjectBase, public PooledObject<CircularMovement>
{
public:
    static constexpr const char* kPoolName = "CircularMovement";
    static constexpr int kPoolBlocks = 5;

    explicit CircularMovement(const CircularMovementTemplate* t) : TransformObjectBase(t) {}
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    float GetPhase() const { return m_phase; }

private:
    float m_phase = 0.0f;
};

class AimAtTargetTransformTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;

    struct Settings
    {
        int32_t aimAxis = 0; // 0 X, 1 Y, 2 Z; any other value collapses the axes
    };
    const Settings& GetSettings() const { return m_settings; }

private:
    Settings m_settings;
};

class AimAtTargetTransform : public TransformObjectBase, public PooledObject<AimAtTargetTransform>
{
public:
    static constexpr const char* kPoolName = "AimAtTargetTransform";
    static constexpr int kPoolBlocks = 5;

    explicit AimAtTargetTransform(const AimAtTargetTransformTemplate* t) : TransformObjectBase(t) {}
    // Without a parent the node aims from the origin; without another root,
    // at the origin. When the two points coincide it aims along +X.
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
};

class RandomTransformTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;

    struct Settings
    {
        Vector3 offsetRange;   // full width of the offset on each axis
        Vector3 rotationRange; // full width of the turn about each axis, radians
    };
    const Settings& GetSettings() const { return m_settings; }

private:
    Settings m_settings;
};

class RandomTransform : public TransformObjectBase, public PooledObject<RandomTransform>
{
public:
    static constexpr const char* kPoolName = "RandomTransform";
    static constexpr int kPoolBlocks = 100;

    // Draws the random placement (six numbers of the effect generator).
    explicit RandomTransform(const RandomTransformTemplate* t);
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    const Matrix& GetRandomLocal() const { return m_randomLocal; }

private:
    Matrix m_randomLocal;
};

class SourceToTargetMovementTemplate : public TransformObjectBaseTemplate
{
public:
    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;

    struct Settings
    {
        FloatCurve progressCurve; // progress over the normalised time; no keys: 0
        bool looping = false;
        float duration = 1.0f;
        bool straightLine = true; // false: a curved path leaving along X
    };
    const Settings& GetSettings() const { return m_settings; }

private:
    Settings m_settings;
};

class SourceToTargetMovement : public TransformObjectBase,
                               public PooledObject<SourceToTargetMovement>
{
public:
    static constexpr const char* kPoolName = "SourceToTargetMovement";
    static constexpr int kPoolBlocks = 100;

    explicit SourceToTargetMovement(const SourceToTargetMovementTemplate* t)
        : TransformObjectBase(t)
    {
    }
    // Placed by the time before this frame's dt is added; velocity untouched.
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    float GetTime() const { return m_time; }

private:
    float m_time = 0.0f;
};

class AttachToCollisionObjectTemplate : public TransformObjectBaseTemplate
{
public:
    static constexpr int32_t kSnapVersion = 1023;

    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;

    struct Settings
    {
        // Drop onto the surface that was hit; false in files that predate it.
        bool snapToSurface = false;
    };
    const Settings& GetSettings() const { return m_settings; }

private:
    Settings m_settings;
};

class AttachToCollisionObject : public TransformObjectBase,
                                public PooledObject<AttachToCollisionObject>
{
public:
    static constexpr const char* kPoolName = "AttachToCollisionObject";
    static constexpr int kPoolBlocks = 20;
    // How far below the ray's start a hit still snaps the node down.
    static constexpr float kSnapDistance = 4.0f;
    static constexpr float kRayLift = 0.5f;

    explicit AttachToCollisionObject(const AttachToCollisionObjectTemplate* t)
        : TransformObjectBase(t)
    {
    }
    // At the first update, casts a ray straight down from just above its
    // parent and attaches to what it hits (or to nothing); from then on it
    // follows that object's world matrix.
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    bool IsAttached() const { return m_attached; }
    ObjectId GetAttachedObject() const { return m_attachedObject; }

private:
    bool m_attached = false;
    Matrix m_attachLocal;
    ObjectId m_attachedObject;
};

class AnimatedTransformTemplate : public TransformObjectBaseTemplate
{
public:
    enum PlayMode : int32_t
    {
        kLoop = 0,
        kBackAndForth = 1,
        kOnce = 2,
    };

    bool Read(BinaryReader& reader, EffectReadContext& context) override;
    TransformObjectBase* CreateInstance(uint32_t contentLevel) const override;

    struct Settings
    {
        Vector3Curve positionCurve; // offset over the normalised time
        Vector3Curve rotationCurve; // degrees about x, y, z
        float duration = 1.0f;
        int32_t playMode = kLoop;
    };
    const Settings& GetSettings() const { return m_settings; }

private:
    Settings m_settings;
};

class AnimatedTransform : public TransformObjectBase, public PooledObject<AnimatedTransform>
{
public:
    static constexpr const char* kPoolName = "AnimatedTransform";
    static constexpr int kPoolBlocks = 5;

    explicit AnimatedTransform(const AnimatedTransformTemplate* t) : TransformObjectBase(t) {}
    void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                float parameter, VisFXCollisionRegistry* registry) override;
    float GetTime() const { return m_time; }

private:
    float m_time = 0.0f;
};
