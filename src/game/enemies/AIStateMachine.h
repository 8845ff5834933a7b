#pragma once
// The small state machine an AI extension runs beside the entity's own one.
// An AI state does not move the entity itself: each step it presses buttons
// and sets the stick of the entity's controller input, which the entity's
// character states then turn into movement and attacks as for a player.
//
// A state becomes current only through the pending slot, applied at the start
// and at the end of the machine's step (so a state chosen in the AI's think
// takes over in the same step). Asking for the current state, or for an id
// that was never registered, changes nothing. The machine owns its states.
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "render/ObjectId.h"

class Entity;
class GameCamera;
class RenderBuffer;

// The ids of the AI states.
struct AIStateId
{
    enum : int32_t
    {
        Idle = 0,
        MoveToEntity = 1,
        MeleeAttack = 2,
        MoveToPosition = 3,
        Announce = 4,
        MeleeSupport = 5,
        // The machine of a deactivated AI: no state is ever registered under it.
        Stopped = 10000,
        // Nothing current, nothing pending.
        None = -12345,
    };
};

class AIState
{
public:
    explicit AIState(Entity* entity) : m_entity(entity) {}
    virtual ~AIState() = default;
    AIState(const AIState&) = delete;
    AIState& operator=(const AIState&) = delete;

    virtual int32_t GetId() const = 0;
    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
    {
    }
    virtual void OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/) {}
    virtual void Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/) {}

    Entity* GetEntity() const { return m_entity; }

protected:
    Entity* m_entity;
};

class AIStateMachine
{
public:
    // Registers the state under its id; an earlier state of that id is
    // deleted. Null is ignored.
    void AddState(std::unique_ptr<AIState> state);
    bool HasState(int32_t id) const { return m_states.count(id) != 0; }
    AIState* FindState(int32_t id) const;
    bool IsCurrent(int32_t id) const { return m_currentId == id; }
    int32_t GetCurrentId() const { return m_currentId; }
    int32_t GetPendingId() const { return m_pendingId; }
    AIState* GetCurrentState() const { return FindState(m_currentId); }

    // Makes a registered state other than the current one pending.
    void Request(int32_t id);
    // Pending applied, the current state's update, pending applied again.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // Switches at once, with exit and enter but no despawn or spawn.
    void ResetTo(int32_t id);
    // Despawn and exit the current state, enter and spawn the pending one.
    void ApplyPending(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);

private:
    std::map<int32_t, std::unique_ptr<AIState>> m_states;
    int32_t m_currentId = AIStateId::None;
    int32_t m_pendingId = AIStateId::None;
};
