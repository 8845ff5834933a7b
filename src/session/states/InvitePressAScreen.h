#pragma once
// The prompt the play session shows after joining a lobby without knowing
// the player's device (an invite or the "connect_lobby" switch): press A or
// X within ten seconds to join, else the session ends. While shown it holds
// one input block of the player slots and consumes every event of its
// screen.
//
// Main thread only.
#include <cstdint>

#include "ui/elements/UIEvent.h"

class OnlineState;
class Puppet;

class InvitePressAScreen : public UIEventListener
{
public:
    static constexpr float kTimeoutSeconds = 10.0f;
    static constexpr int32_t kLayer = 10;

    explicit InvitePressAScreen(OnlineState& owner);
    void Show();
    void Hide();
    void Update();
    bool HandleUIEvent(UIEvent& event) override;
    bool IsShown() const { return m_shown; }
    float GetElapsed() const { return m_elapsed; }

private:
    OnlineState& m_owner;
    int32_t m_screen;
    bool m_shown = false;
    Puppet* m_timeout;
    float m_elapsed = 0.0f;
};
