/*
 * Delivers queued network events to the current sub-state, trying on arrival, after each update
 * and after a pending state is applied, so events held back while busy go out soon after.
 */
#include "session/states/StateManagerNet.h"

#include "session/states/OnlineState.h"

StateManagerNet::~StateManagerNet()
{
    m_queue.clear();
}

void StateManagerNet::Enqueue(const NetEvent& event)
{
    m_queue.push_back(event);
    PumpMessages();
}

void StateManagerNet::PumpMessages()
{
    while (!m_queue.empty())
    {
        // Asked again before each event, because handling one may start a state change; the rest
        // then wait in the queue.
        if (IsBusy())
        {
            return;
        }
        // Copied and removed before delivery, so a handler that enqueues, and so pumps again,
        // cannot receive the same event twice.
        const NetEvent event = m_queue.front();
        m_queue.pop_front();
        if (auto* current = dynamic_cast<StateNet*>(GetCurrentState()))
        {
            current->OnNetEvent(event);
        }
    }
}

void StateManagerNet::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    StateManager::Update(events, buffer);
    PumpMessages();
}

void StateManagerNet::ApplyPendingState(PooledRenderBuffer& buffer)
{
    StateManager::ApplyPendingState(buffer);
    PumpMessages();
}

NetworkSession* OnlineSubState::GetNetworkSession() const
{
    return m_owner != nullptr ? m_owner->GetNetworkSession() : nullptr;
}

FrontEnd* OnlineSubState::GetFrontEnd() const
{
    return m_owner != nullptr ? m_owner->GetFrontEnd() : nullptr;
}
