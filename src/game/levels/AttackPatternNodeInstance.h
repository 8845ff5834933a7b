#pragma once
// One node of a running attack pattern. Every step the pattern resets the
// instance's properties from its node's defaults, applies the timeline's
// tracks, places it, and then calls Update, which turns the properties into
// effects: puppets and scene overrides (render commands), area attacks and
// spawned entities. Stop removes whatever the instance still shows.
//
// Area-attack and spawn nodes act once each time their enabled property
// turns on; puppets and overrides show while it is on. Main thread only.
#include <cstdint>

#include "core/Matrix.h"
#include "game/levels/AttackPatternTimeline.h"
#include "render/ObjectId.h"

class AttackPatternNode;
class AttackPatternNodeAreaAttack;
class AttackPatternNodeColorGrading;
class AttackPatternNodePuppet;
class AttackPatternNodeSpawnEntity;
class AttackPatternNodeVignette;
class Camera;
class RenderBuffer;
struct SimulationContext;

// What a running pattern hands its node instances.
struct AttackPatternUpdateContext
{
    SimulationContext* context = nullptr;
    uint16_t ownerId = 0;
    // The owner's template kind; the side of the pattern's area attacks.
    int32_t ownerKind = 0;
};

class AttackPatternNodeInstance
{
public:
    // A copy of the node's defaults; `parent` (may be null) outlives it.
    AttackPatternNodeInstance(const AttackPatternNode* node, AttackPatternNodeInstance* parent);
    virtual ~AttackPatternNodeInstance() = default;
    AttackPatternNodeInstance(const AttackPatternNodeInstance&) = delete;
    AttackPatternNodeInstance& operator=(const AttackPatternNodeInstance&) = delete;

    // One step of the effect at `world` (the instance's world transform);
    // `facing` false for a pattern mirrored in x. `camera` may be null.
    virtual void Update(const AttackPatternUpdateContext& context, ObjectId scene,
                        RenderBuffer& buffer, const Camera* camera, const Matrix& world,
                        bool facing);
    virtual void Stop(const AttackPatternUpdateContext& context, ObjectId scene,
                      RenderBuffer& buffer);

    const AttackPatternNode* GetNode() const { return m_node; }
    AttackPatternNodeInstance* GetParent() const { return m_parent; }
    bool IsEnabled() const { return properties.GetBool(AttackPatternProperty::Enabled); }

    AttackPatternNodeProperties properties;
    Matrix local;

protected:
    // Called where the node does its work (an attack loosed, an entity
    // spawned, an override or a puppet shown, a transform placed for its
    // children): counts it as run in the census, and the folders above it,
    // which hold no instance of their own.
    void CountWork() const;

    const AttackPatternNode* m_node;
    AttackPatternNodeInstance* m_parent;
};

class AttackPatternNodeAreaAttackInstance : public AttackPatternNodeInstance
{
public:
    AttackPatternNodeAreaAttackInstance(const AttackPatternNodeAreaAttack* node,
                                        AttackPatternNodeInstance* parent);
    void Update(const AttackPatternUpdateContext& context, ObjectId scene, RenderBuffer& buffer,
                const Camera* camera, const Matrix& world, bool facing) override;

private:
    const AttackPatternNodeAreaAttack* m_attack;
    bool m_fired = false;
};

class AttackPatternNodeSpawnEntityInstance : public AttackPatternNodeInstance
{
public:
    AttackPatternNodeSpawnEntityInstance(const AttackPatternNodeSpawnEntity* node,
                                         AttackPatternNodeInstance* parent);
    void Update(const AttackPatternUpdateContext& context, ObjectId scene, RenderBuffer& buffer,
                const Camera* camera, const Matrix& world, bool facing) override;

private:
    const AttackPatternNodeSpawnEntity* m_spawn;
    bool m_fired = false;
};

class AttackPatternNodeColorGradingInstance : public AttackPatternNodeInstance
{
public:
    AttackPatternNodeColorGradingInstance(const AttackPatternNodeColorGrading* node,
                                          AttackPatternNodeInstance* parent);
    void Update(const AttackPatternUpdateContext& context, ObjectId scene, RenderBuffer& buffer,
                const Camera* camera, const Matrix& world, bool facing) override;
    void Stop(const AttackPatternUpdateContext& context, ObjectId scene,
              RenderBuffer& buffer) override;

    ObjectId GetRenderObject() const { return m_object; }

private:
    const AttackPatternNodeColorGrading* m_grading;
    ObjectId m_object;
    bool m_active = false;
};

class AttackPatternNodeVignetteInstance : public AttackPatternNodeInstance
{
public:
    AttackPatternNodeVignetteInstance(const AttackPatternNodeVignette* node,
                                      AttackPatternNodeInstance* parent);
    void Update(const AttackPatternUpdateContext& context, ObjectId scene, RenderBuffer& buffer,
                const Camera* camera, const Matrix& world, bool facing) override;
    void Stop(const AttackPatternUpdateContext& context, ObjectId scene,
              RenderBuffer& buffer) override;

    ObjectId GetRenderObject() const { return m_object; }

private:
    const AttackPatternNodeVignette* m_vignette;
    ObjectId m_object;
    bool m_active = false;
};

class AttackPatternNodePuppetInstance : public AttackPatternNodeInstance
{
public:
    static constexpr uint32_t kSpawnFlags = 6;
    static constexpr float kBlend = 0.05f;

    // The skin seed is taken from the calendar clock now.
    AttackPatternNodePuppetInstance(const AttackPatternNodePuppet* node,
                                    AttackPatternNodeInstance* parent);
    void Update(const AttackPatternUpdateContext& context, ObjectId scene, RenderBuffer& buffer,
                const Camera* camera, const Matrix& world, bool facing) override;
    void Stop(const AttackPatternUpdateContext& context, ObjectId scene,
              RenderBuffer& buffer) override;

    ObjectId GetRenderObject() const { return m_object; }
    uint32_t GetSkinSeed() const { return m_skinSeed; }

private:
    const AttackPatternNodePuppet* m_puppet;
    ObjectId m_object;
    uint32_t m_skinSeed;
};
