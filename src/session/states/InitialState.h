#pragma once
// The first front-end state (1): preloads what the title and menus need,
// then every shader, grading table, puppet, effect, font and picture of the
// archive while the "Intro" screen plays for at least 7.5 s, and leaves to
// the main menu, or straight into a session when the program was started
// ("connect_lobby") or asked to join a lobby.
//
// Main thread only.
#include <cstdint>

#include "render/ObjectId.h"
#include "ui/frontend/State.h"

class UIElement;

// The platform's validity rules for a 64-bit lobby or user id.
bool IsValidPlatformId(uint64_t id);

class InitialState : public FrontEndState
{
public:
    static constexpr float kIntroSeconds = 7.5f;

    explicit InitialState(FrontEnd* frontEnd);
    bool HandleUIEvent(UIEvent& /*event*/) override { return false; }
    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void OnPlatformEvent(const PlatformEvent& event) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    virtual bool HasOwnQuery() const { return false; }

    int32_t GetPhase() const { return m_phase; }
    ObjectId GetTitleBatch() const { return m_titleBatch; }
    ObjectId GetFullBatch() const { return m_fullBatch; }
    uint64_t GetLobbyToJoin() const { return m_lobby; }
    float GetElapsed() const { return m_elapsed; }

private:
    ObjectId SendBatch(PooledRenderBuffer& buffer, bool full);
    static bool IsFinished(const RenderThreadEventList& events, ObjectId batch);

    int32_t m_screen;
    int32_t m_phase = 0;
    ObjectId m_titleBatch;
    ObjectId m_fullBatch;
    float m_elapsed = 0.0f;
    UIElement* m_loadingIcon;
    uint64_t m_lobby = 0;
    // The lobby came from the switch "connect_lobby" (not an invitation).
    bool m_lobbyFromSwitch = false;
};
