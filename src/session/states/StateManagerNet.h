#pragma once
// The play session's nested state machine and the base of its sub-states.
//
// StateManagerNet is a StateManager that also queues connection events and
// hands them, in arrival order, to the current sub-state, but never while a
// sub-state change is pending or the current sub-state reports itself busy:
// an event that arrives between SetNextState and ApplyPendingState reaches
// the new sub-state after its OnEnter. With no current sub-state and no
// change pending, a queued event is dropped.
//
// OnlineSubState is the base of every session sub-state: it knows its
// owning OnlineState and adds the hooks through which the session talks to
// it (character confirmed, player removed, entity animations, its part of
// session blob 1, the in-game menu gate).
//
// Main thread only.
#include <cstdint>
#include <deque>
#include <string>

#include "net/NetEvent.h"
#include "ui/frontend/State.h"
#include "ui/frontend/StateManager.h"

class BitStreamReader;
class BitStreamWriter;
class EntityTemplate;
class FrontEnd;
class NetworkSession;
class OnlineState;

// A state that can receive connection events from its manager's queue.
class StateNet : public State
{
public:
    bool HandleUIEvent(UIEvent& /*event*/) override { return false; }
    virtual void OnNetEvent(const NetEvent& /*event*/) {}
};

class StateManagerNet : public StateManager
{
public:
    StateManagerNet() = default;
    ~StateManagerNet() override;

    // Appends a copy (sharing the message) and pumps at once.
    void Enqueue(const NetEvent& event);
    // Delivers queued events until the queue is empty or the manager is busy.
    void PumpMessages();
    size_t GetQueuedCount() const { return m_queue.size(); }

    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    void ApplyPendingState(PooledRenderBuffer& buffer) override;

private:
    std::deque<NetEvent> m_queue;
};

class OnlineSubState : public StateNet
{
public:
    // `owner` outlives the sub-state (it owns the manager that owns this).
    explicit OnlineSubState(OnlineState* owner) : m_owner(owner) {}

    virtual void OnCharacterConfirmed(int32_t /*slot*/) {}
    virtual void ReservedHook(int32_t /*value*/) {}
    virtual void OnPlayerRemoved(int32_t /*player*/) {}
    virtual void PlayEntityAnimation(int32_t /*entityId*/, uint32_t /*animation*/) {}
    // The sub-state's part of session blob 1; the reader must read exactly
    // what the writer writes.
    virtual void WriteSessionBlob(BitStreamWriter& /*writer*/) {}
    // The reader keeps what it read aside and acts on nothing: the rest of
    // the blob may still turn out short. ApplySessionBlob then acts on it,
    // once the whole blob has read.
    virtual void ReadSessionBlob(BitStreamReader& /*reader*/) {}
    virtual void ApplySessionBlob() {}
    virtual bool AllowsInGameMenu() = 0;
    virtual void ReservedHook2() {}
    virtual void AppendDebugText(std::string& /*text*/) {}
    virtual bool LeavingForfeitsTreasures() { return true; }
    // Whether a level runs under this sub-state.
    virtual bool IsLevelRunning() const { return false; }
    // Peer `sender` credits a kill to this machine's slot `slot` (0-2): the
    // running level counts it once it has seen the fall; outside a level it
    // counts nothing.
    virtual void CreditKill(uint8_t /*sender*/, uint32_t /*slot*/) {}
    // Whether entity `id` is a player character of template `playerTemplate`
    // that peer `client` owns in the running level, or made and another
    // machine holds for now. Without a level there is nothing to resolve ids
    // against, and any id passes.
    virtual bool IsPlayerEntityOf(uint16_t /*id*/, uint8_t /*client*/,
                                  const EntityTemplate* /*playerTemplate*/) const
    {
        return true;
    }

    // Null outside a session.
    NetworkSession* GetNetworkSession() const;
    FrontEnd* GetFrontEnd() const;
    OnlineState* GetOwner() const { return m_owner; }

protected:
    OnlineState* m_owner;
};
