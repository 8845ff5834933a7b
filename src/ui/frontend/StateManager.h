#pragma once
// Holds the states of one level by id and switches between them in two
// phases: SetNextState only records the request; the owner applies it at a
// fixed point of its step with ApplyPendingState, which gives the old state
// its OnExit and the new one its OnEnter. The front end owns the top-level
// manager; states with modes of their own own a nested one.
//
// The current id need not name a registered state (at start, or after a
// switch to an unregistered id such as -1); operations on the current state
// then do nothing.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>

#include "core/Census.h"
#include "ui/frontend/State.h"

class StateManager
{
public:
    // "No state": neither current at start nor requested.
    static constexpr int32_t kNoState = -12345;

    StateManager() = default;
    virtual ~StateManager();
    StateManager(const StateManager&) = delete;
    StateManager& operator=(const StateManager&) = delete;

    // The manager owns the state from then on; a second state under the
    // same id replaces (and deletes) the first. Null is ignored.
    void AddState(int32_t id, std::unique_ptr<State> state);
    State* GetState(int32_t id) const;
    State* GetCurrentState() const { return GetState(m_current); }
    int32_t GetCurrentId() const { return m_current; }
    int32_t GetPendingId() const { return m_pending; }
    bool IsCurrentState(int32_t id) const { return m_current == id; }
    // Replaces any earlier request; kNoState cancels it.
    void SetNextState(int32_t id) { m_pending = id; }
    // A change is pending, or the current state reports itself busy.
    bool IsBusy() const;
    void OnPlatformEvent(const PlatformEvent& event);
    // Every registered state, current or not, in ascending id order.
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer);

    // The current state's update.
    virtual void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer);
    // Exits the old state, then enters the requested one. The request is
    // read after OnExit, so a request made there wins; a request made in
    // OnEnter stays pending for the next apply.
    virtual void ApplyPendingState(PooledRenderBuffer& buffer);

    // Names the kind of states this manager switches, so that a census run
    // counts the states registered here and each one entered.
    void SetCensusCategory(CensusCategory category);

private:
    CensusCategory m_censusCategory = CensusCategory::Count;
    int32_t m_current = kNoState;
    int32_t m_pending = kNoState;
    std::map<int32_t, std::unique_ptr<State>> m_states;
};
