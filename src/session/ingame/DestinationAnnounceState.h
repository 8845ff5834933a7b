#pragma once
// Session sub-state 8: the name of the next destination for three seconds,
// with each player's character running in its own skins and equipment, then
// the level itself (sub-state 5). The players' panel input is blocked
// meanwhile.
//
// Main thread only.
#include <array>
#include <cstdint>

#include "core/Rng.h"
#include "session/states/StateManagerNet.h"

class Label;
class Puppet;

class DestinationAnnounceState : public OnlineSubState
{
public:
    static constexpr float kShowSeconds = 3.0f;

    explicit DestinationAnnounceState(OnlineState* owner);

    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    bool AllowsInGameMenu() override { return false; }

    float GetTimeShown() const { return m_timeShown; }

private:
    void RefreshName();
    void DressPuppet(uint32_t slot, Puppet& puppet);

    int32_t m_screen = -1;
    Label* m_name = nullptr;
    Puppet* m_destination = nullptr;
    std::array<Puppet*, 3> m_players{};
    float m_timeShown = 0.0f;
    bool m_blockHeld = false;
    Rng m_rng{0};
};
