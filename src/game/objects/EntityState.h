#pragma once
// The one running state of an entity (idle, moving, attacking, hit, dead...)
// and the machine that owns the registered states and switches between them.
//
// A change is never immediate: anyone may request a state with a float
// parameter (usually a blend time), and the machine applies the last request
// at its next application point. Ids travel in 6 bits, so every id lies in
// 0..63: 63 is the stopped state and no class uses it; -12345 means no state
// and no pending request. Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "render/ObjectId.h"

class Entity;
class GameCamera;
class GlobalSettingsTemplate;
class ITemplateLoader;
class RenderBuffer;
class Simulation;
struct SimulationContext;

struct EntityStateId
{
    static constexpr int32_t kNone = -12345;
    static constexpr int32_t kIdle = 0;
    static constexpr int32_t kDeath = 8;
    static constexpr int32_t kGhost = 62;
    static constexpr int32_t kStopped = 63;
};

class EntityState
{
public:
    // The blend time of most requests, and every state's parameter until a
    // request applied with render calls replaces it.
    static constexpr float kDefaultParam = 0.05f;

    explicit EntityState(Entity* entity) : m_entity(entity) {}
    virtual ~EntityState() = default;
    EntityState(const EntityState&) = delete;
    EntityState& operator=(const EntityState&) = delete;

    virtual int32_t GetId() const = 0;
    virtual void OnEnter() {}
    virtual void OnExit() {}
    virtual void OnSpawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/)
    {
    }
    virtual void OnDespawn(ObjectId /*scene*/, RenderBuffer& /*buffer*/) {}
    virtual void Update(ObjectId /*scene*/, RenderBuffer& /*buffer*/, const GameCamera* /*view*/) {}
    // Read by the health extension when a hit arrives; the machine itself
    // never consults them.
    virtual bool IsBlocking() const { return false; }
    virtual bool IsBlockingAlt() const { return false; }

    Entity* GetEntity() const { return m_entity; }
    SimulationContext* GetContext() const;
    Simulation* GetSimulation() const;
    const GlobalSettingsTemplate* GetGlobalSettings() const;
    ITemplateLoader* GetTemplateLoader() const;
    float GetParam() const { return m_param; }
    void SetParam(float value) { m_param = value; }

private:
    Entity* m_entity;
    float m_param = kDefaultParam;
};

class EntityStateMachine
{
public:
    explicit EntityStateMachine(Entity* entity) : m_entity(entity) {}
    ~EntityStateMachine() = default;
    EntityStateMachine(const EntityStateMachine&) = delete;
    EntityStateMachine& operator=(const EntityStateMachine&) = delete;

    // Registers the state under its id; when that id is taken the newcomer is
    // deleted and the first registration stays. Null does nothing.
    void AddState(std::unique_ptr<EntityState> state);
    // Replaces any earlier request not yet applied. Any id is accepted: one
    // without a state object becomes the current id with nothing to run.
    void RequestState(int32_t id, float param);
    // Applies a pending request without render calls and without passing the
    // parameter (the state keeps its own). For activation.
    void ApplyPending();
    // Once a step: apply, update the current state, apply again.
    void Update(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    // Switches to the stopped state 63 without render calls.
    void Stop();
    void SpawnCurrent(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);
    void DespawnCurrent(ObjectId scene, RenderBuffer& buffer);

    EntityState* FindState(int32_t id) const;
    EntityState* GetCurrentState() const { return m_current; }
    int32_t GetCurrentId() const { return m_currentId; }
    int32_t GetPendingId() const { return m_pendingId; }
    float GetPendingParam() const { return m_pendingParam; }
    bool IsInState(int32_t id) const { return m_currentId == id; }
    bool HasPending() const { return m_pendingId != EntityStateId::kNone; }
    bool HasState(int32_t id) const { return m_states.count(id) != 0; }

private:
    // Applies a pending request with render calls.
    void ApplyPendingWithRender(ObjectId scene, RenderBuffer& buffer, const GameCamera* view);

    // Switches the current id and its state object, looked up once here
    // rather than on every step.
    void SetCurrent(int32_t id);

    int32_t m_currentId = EntityStateId::kNone;
    EntityState* m_current = nullptr;
    int32_t m_pendingId = EntityStateId::kNone;
    float m_pendingParam = 0.0f;
    std::map<int32_t, std::unique_ptr<EntityState>> m_states;
    [[maybe_unused]] Entity* m_entity;
};

// Every entity gets an Idle state (0), and a replicated one a Ghost state
// (62), from its own constructor. Their classes belong to the character
// code, which registers how to build them at start-up; until then entities
// get no state object for these ids (the ids still apply). Process-wide.
using CoreStateFactory = std::unique_ptr<EntityState> (*)(int32_t id, Entity& entity);
void SetCoreStateFactory(CoreStateFactory factory);
CoreStateFactory GetCoreStateFactory();
