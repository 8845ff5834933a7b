#pragma once
// The three small states that end things: ShutdownState (front-end state
// 4) shows "Shutdown" for a moment and ends the main loop;
// OnlineShutdownState (sub-state 7), through which every session ends,
// saves the players' progress, shows a connection error, leaves the session
// and goes to the main menu (or back into a new session for an invite);
// VoyageStartState (sub-state 4) plays the voyage start cut scene, which the
// host's players skip by holding A.
//
// Main thread only.
#include <cstdint>
#include <memory>

#include "session/states/PuppetSceneView.h"
#include "session/states/StateManagerNet.h"

class Puppet;

// The localised string of a connection error code; 0 for code 0 (no
// message).
int32_t ConnectionErrorText(int32_t code);

class ShutdownState : public FrontEndState
{
public:
    static constexpr float kQuitAfter = 0.3f;

    explicit ShutdownState(FrontEnd* frontEnd);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;

private:
    int32_t m_screen;
    float m_timer = 0.0f;
};

class OnlineShutdownState : public OnlineSubState
{
public:
    static constexpr float kMinimumSeconds = 0.2f;

    explicit OnlineShutdownState(OnlineState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool AllowsInGameMenu() override { return false; }

private:
    int32_t m_screen;
    float m_timer = 0.0f;
};

class VoyageStartState : public OnlineSubState
{
public:
    static constexpr float kSkipHoldSeconds = 1.0f;
    static constexpr const char* kPuppet = "DATA:Puppets\\TitleScreen\\VOYAGESTART01.PUPPET";

    explicit VoyageStartState(OnlineState* owner);
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool AllowsInGameMenu() override { return false; }
    float GetSkipHold() const { return m_skipHold; }

private:
    float Duration() const;

    int32_t m_screen;
    float m_timer = 0.0f;
    Puppet* m_skip;
    float m_skipHold = 0.0f;
    std::unique_ptr<PuppetSceneView> m_view;
};
