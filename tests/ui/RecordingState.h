/*
 * Stands in for a real state in tests of the front end's state changes. Its callbacks note
 * themselves in a journal that several states can share, which lets a test compare the order of
 * calls across states. The enter, exit and update callbacks then pass on the change that a test
 * has set in the matching public field, through the state manager if there is one and otherwise
 * through the front end.
 */
#pragma once
// A front-end state that writes what happens to it into a shared journal
// ("enter 2", "exit 2", "update 2", "preload 2", "platform 2:11") and can be
// told to request a change at one of its moments.
#include <cstdint>
#include <string>
#include <vector>

#include "render/commands/PooledRenderBuffer.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/frontend/State.h"
#include "ui/frontend/StateManager.h"

namespace fetest
{

class RecordingState : public FrontEndState
{
public:
    RecordingState(int32_t id, std::vector<std::string>* journal, FrontEnd* frontEnd = nullptr,
                   StateManager* manager = nullptr)
        : FrontEndState(frontEnd), m_id(id), m_journal(journal), m_manager(manager)
    {
    }

    void OnEnter(PooledRenderBuffer&) override
    {
        Note("enter");
        Request(requestOnEnter);
    }
    void OnExit(PooledRenderBuffer&) override
    {
        Note("exit");
        Request(requestOnExit);
    }
    bool IsBusy() const override { return busy; }
    void OnPlatformEvent(const PlatformEvent& event) override
    {
        Note("platform " + std::to_string(event.type));
    }
    void Update(const RenderThreadEventList&, PooledRenderBuffer&) override
    {
        Note("update");
        Request(requestOnUpdate);
        // Update runs again and again, so its request is used up after one call. The requests for
        // enter and exit stay set and are repeated each time.
        requestOnUpdate = kNone;
    }
    void CollectPreloads(ObjectId batch, PooledRenderBuffer& buffer) override
    {
        Note("preload");
        buffer.PushPreloadResourceMessage(batch, preloadFile, 1);
    }
    bool HandleUIEvent(UIEvent& event) override
    {
        uiEvents.push_back(event.type);
        return false;
    }

    // Marks that no request is set. It lies far from small ids, so even -1 can be requested.
    static constexpr int32_t kNone = -999999;
    int32_t requestOnEnter = kNone;
    int32_t requestOnExit = kNone;
    int32_t requestOnUpdate = kNone;
    bool busy = false;
    uint32_t preloadFile = 0;
    std::vector<UIEventType> uiEvents;

private:
    void Note(const std::string& what) { m_journal->push_back(what + " " + std::to_string(m_id)); }
    void Request(int32_t id)
    {
        if (id == kNone)
        {
            return;
        }
        // The manager takes precedence when both are given. With neither, the request is dropped
        // without a word.
        if (m_manager != nullptr)
        {
            m_manager->SetNextState(id);
        }
        else if (m_frontEnd != nullptr)
        {
            m_frontEnd->ChangeState(id, false);
        }
    }

    int32_t m_id;
    // Not owned and used without a null check, so the journal must exist for as long as the state
    // is called.
    std::vector<std::string>* m_journal;
    StateManager* m_manager;
};

} // namespace fetest
