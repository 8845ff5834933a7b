#pragma once
// A mode of the program (title, main menu, play session, loading, shutdown)
// or a mode inside one (the session's phases), switched by a StateManager.
// A state hears the UI events of the screens it listens to and nothing else
// of the input; the front end keeps input from every screen while the
// top-level manager is busy.
//
// Every operation runs on the main thread inside a front-end step; the
// buffer is the step's command buffer and the events are the render side's
// reports of the last render step (read only, owned by the caller).
#include <cstdint>
#include <string>

#include "app/PlatformEvent.h"
#include "render/ObjectId.h"
#include "render/RenderThreadEvent.h"
#include "ui/elements/UIEvent.h"

class FrontEnd;
class PooledRenderBuffer;

class State : public UIEventListener
{
public:
    ~State() override = default;

    virtual void OnEnter(PooledRenderBuffer& buffer) = 0;
    virtual void OnExit(PooledRenderBuffer& buffer) = 0;
    // False unless the state owns a nested manager, whose answer it gives.
    virtual bool IsBusy() const = 0;
    virtual void OnPlatformEvent(const PlatformEvent& /*event*/) {}
    virtual void Update(const RenderThreadEventList& /*events*/, PooledRenderBuffer& /*buffer*/) {}
    // Sends a preload command into the batch for every resource the state
    // will need.
    virtual void CollectPreloads(ObjectId /*batch*/, PooledRenderBuffer& /*buffer*/) {}
};

// A state of the front end's own manager: it knows the front end, which
// outlives it.
class FrontEndState : public State
{
public:
    explicit FrontEndState(FrontEnd* frontEnd) : m_frontEnd(frontEnd) {}

    void OnPlatformEvent(const PlatformEvent& /*event*/) override {}
    // Lines of debug text the state may add; nothing shows them.
    virtual void AppendDebugText(std::string& /*text*/) {}

    FrontEnd* GetFrontEnd() const { return m_frontEnd; }

protected:
    FrontEnd* m_frontEnd;
};
