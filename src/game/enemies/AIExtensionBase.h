#pragma once
// The base of the AIs that plan their movement (melee, ranged, loot goblin).
// An enemy is steered through the same controller input a player's pad
// fills: every step, on the peer that owns the entity only, the AI releases
// every button and the sticks, thinks (chooses an AI state and its
// parameters), and runs its AI state machine, whose current state presses
// buttons and sets the stick for this one step. The entity's character
// states do the rest.
//
// It also keeps the player the enemy target assignment handed it, and owns
// the path follower that turns lane waypoints into stick values and
// lane-change presses. Nothing of the AI is replicated: other peers see the
// entity's own replicated state. Sibling extensions are looked up on each
// activation and may be absent. Main thread only.
#include <cstdint>

#include "core/Vector.h"
#include "game/enemies/AIStateMachine.h"
#include "game/objects/EntityExtension.h"

class NavPath;
class PhysicsExtension;

class AIExtensionBase : public EntityExtension
{
public:
    // The lane-change press cooldown of AIs that do not say otherwise.
    static constexpr float kDefaultLaneChangeCooldown = 0.5f;
    // A waypoint counts as reached within this of its x when it is the last.
    static constexpr float kLastWaypointTolerance = 0.1f;
    // The stick leans by this per unit of distance to the waypoint.
    static constexpr float kStickGain = 5.0f;
    // The lane-change corridor starts this share of the body behind it.
    static constexpr float kCorridorBack = 0.99f * 0.6f;
    static constexpr float kCorridorHalfDepth = 2.0f * 0.45f;
    static constexpr float kCorridorHalfHeight = 0.5f;
    // Buttons the path follower presses for a lane change.
    static constexpr int32_t kLaneUpButton = 15;
    static constexpr int32_t kLaneDownButton = 17;

    AIExtensionBase(int32_t type, Entity* entity, const EntityExtensionTemplate* extensionTemplate);

    // The target id goes to the other AI of the same type.
    void CopyStateTo(EntityExtension& other) const override;
    // Physics, the concrete AI's states, Idle entered, cooldown 0.
    void OnActivate() override;
    // The machine stops (id 10000): the current state exits, none enters.
    void OnDeactivate() override;
    void OnSpawn(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    void OnDespawn(ObjectId scene, RenderBuffer& buffer) override;
    // Locally owned entities only: input released, cooldown run down, think,
    // the AI state's step.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view) override;
    bool ListensToEvents() const override { return true; }
    // Stores the target of a target event; other kinds are ignored.
    void HandleEvent(const EntityEvent& event) override;

    // The weight the target assignment gives the enemy.
    virtual int32_t GetTargetWeight() const = 0;
    // Registers the concrete AI's states (replacing earlier ones).
    virtual void CreateAIStates() = 0;
    // Chooses the AI state for this step.
    virtual void Think() = 0;
    virtual float GetLaneChangeCooldown() const { return kDefaultLaneChangeCooldown; }

    // A registered state other than the current one becomes pending.
    void GoToState(int32_t id) { m_states.Request(id); }
    void GoToIdle() { GoToState(AIStateId::Idle); }
    void GoToAnnounce() { GoToState(AIStateId::Announce); }
    void GoToMeleeAttack() { GoToState(AIStateId::MeleeAttack); }
    void GoToMeleeSupport() { GoToState(AIStateId::MeleeSupport); }
    // Hands the parameters to the registered state (also while it runs, so a
    // running approach picks them up), then asks for it.
    void MoveToEntity(uint16_t targetId, float distance, bool keepInView);
    void MoveToPosition(const Vector3& point, bool hold);
    // One step along the path: drops reached waypoints, leans the stick
    // toward the next one and presses a lane change when the corridor into
    // its lane is clear. An empty path releases the whole input.
    void FollowPath(NavPath& path);

    uint16_t GetTargetId() const { return m_targetId; }
    void SetTargetId(uint16_t id) { m_targetId = id; }
    AIStateMachine& GetStateMachine() { return m_states; }
    const AIStateMachine& GetStateMachine() const { return m_states; }
    PhysicsExtension* GetPhysics() const { return m_physics; }
    float GetLaneChangeTimer() const { return m_laneChangeTimer; }

protected:
    AIStateMachine m_states;
    PhysicsExtension* m_physics = nullptr;
    // Counts down; a lane change is pressed only at 0 or below.
    float m_laneChangeTimer = 0.0f;
    uint16_t m_targetId = 0;
};

// -1, 0 or +1.
inline float SignOf(float value)
{
    return value > 0.0f ? 1.0f : (value < 0.0f ? -1.0f : 0.0f);
}
