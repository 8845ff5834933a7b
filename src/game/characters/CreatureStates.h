#pragma once
// States of single kinds of creature, driven by their AI or by a wake-in
// entrance: Teleport of the teleporting AI, Wake of entities that enter the
// level through a wake, and BatFly and BatAttack of the bat AI. Requests act
// only on locally owned entities. Main thread only.
#include <cstdint>

#include "core/Vector.h"
#include "game/characters/CharacterState.h"
#include "game/simulation/AreaAttackDescription.h"

class EntityTemplate;
class WakeExtensionTemplate;

class Teleport : public CharacterState
{
public:
    static constexpr float kDuration = 0.25f;
    static constexpr int32_t kTeleportEvent = 100;

    explicit Teleport(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::Teleport; }
    // Called by the AI before it requests the state.
    void SetDestination(const Vector3& position);

    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    const Vector3& GetDestination() const { return m_destination; }
    int32_t GetDestinationLane() const { return m_destinationLane; }

private:
    float m_timeLeft = 0.0f;
    Vector3 m_start;
    Vector3 m_destination;
    int32_t m_destinationLane = 0;
};

// The entrance of a wake entity: it travels from its start point back to
// where it was spawned, then is replaced by the entity it brings in (which
// takes its facing) or removed.
class Wake : public CharacterState
{
public:
    // A duration below this counts as this in the interpolation.
    static constexpr float kMinDuration = 0.01f;

    Wake(Entity* entity, const WakeExtensionTemplate& wakeTemplate);
    int32_t GetId() const override { return CharacterStateId::Wake; }
    // The template that replaces this entity when the wake ends; null
    // removes it instead.
    void SetReplacementTemplate(const EntityTemplate* replacement) { m_replacement = replacement; }

    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    const Vector3& GetStart() const { return m_start; }
    const Vector3& GetEnd() const { return m_end; }
    // The id of the entity that replaced this one, 0 until then.
    uint16_t GetReplacedBy() const { return m_replacedBy; }

private:
    const WakeExtensionTemplate& m_template;
    const EntityTemplate* m_replacement = nullptr;
    float m_timeLeft = 0.0f;
    Vector3 m_start;
    Vector3 m_end;
    uint16_t m_replacedBy = 0;
    bool m_done = false;
};

// The bat's tuning and body, as the bat AI holds them (its extension,
// type 217, implements this).
class BatAIHooks
{
public:
    struct Tuning
    {
        float hoverSpeed = 1.0f;
        float chaseSpeed = 3.0f;
        float flightHeight = 2.0f;
        float strikeDelay = 0.3f;
        float attackDuration = 1.0f;
        bool endAtOnce = false;
        const AreaAttackDescription* strike = nullptr;
    };

    virtual ~BatAIHooks() = default;
    virtual const Tuning& GetBatTuning() const = 0;
    virtual void SetPosition(const Vector3& position) = 0;
};

class BatFly : public CharacterState
{
public:
    static constexpr int32_t kBatAIType = 217;
    // Within this distance (x and depth) the bat has arrived.
    static constexpr float kArrivalDistance = 0.75f;

    explicit BatFly(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::BatFly; }
    // Where to fly (x, depth), and whether to chase (fly at the chase speed)
    // or hover there.
    void SetTarget(const Vector2& target, bool moving);
    bool HasArrived() const;

    void OnEnter() override;
    void OnExit() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

private:
    void PlayFlight();

    bool m_moving = false;
    bool m_animationDirty = false;
    Vector2 m_target;
};

class BatAttack : public CharacterState
{
public:
    explicit BatAttack(Entity* entity) : CharacterState(entity) {}
    int32_t GetId() const override { return CharacterStateId::BatAttack; }
    bool IsDone() const;

    void OnEnter() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;

    bool HasStruck() const { return m_struck; }

private:
    float m_time = 0.0f;
    bool m_struck = false;
};

// Creators for the AI templates that register these states (Teleport,
// BatFly, BatAttack).
void RegisterCreatureStateCreators();
