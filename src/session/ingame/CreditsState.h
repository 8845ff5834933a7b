#pragma once
// Session sub-state 9: the credits over the title tableau. Twenty seconds of
// the tableau (the music starts after the first one and a half), then the
// lines scroll up half a unit a step until the credit strings run out, then
// the tableau's closing animation for ten seconds; then the home destination
// is chosen (host), progress is saved and the voyage end follows
// (sub-state 6). The host's players can cut it short by holding confirm for
// a second. Every peer runs the ending on its own; clients then follow the
// host's sub-state.
//
// Main thread only.
#include <array>
#include <cstdint>
#include <memory>

#include "session/states/PuppetSceneView.h"
#include "session/states/StateManagerNet.h"

class Label;
class Puppet;

class CreditsState : public OnlineSubState
{
public:
    static constexpr int32_t kLines = 15;
    static constexpr float kLineHeight = 62.0f;
    static constexpr float kScrollStep = 0.5f;
    static constexpr int32_t kFirstLine = 7986;
    // Credit strings are the localisation's ids in this range.
    static constexpr int32_t kCreditsFirst = 8000;
    static constexpr int32_t kCreditsLast = 8999;
    static constexpr float kIntroSeconds = 20.0f;
    static constexpr float kMusicBelow = 18.5f;
    static constexpr float kOutroSeconds = 10.0f;
    static constexpr float kSkipHoldSeconds = 1.0f;
    static constexpr const char* kPuppet = "DATA:Puppets\\TitleScreen\\CREDITS.PUPPET";
    static constexpr const char* kHome = "DATA:Destinations\\Start.Destination";

    explicit CreditsState(OnlineState* owner);

    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    bool AllowsInGameMenu() override { return false; }

    float GetScroll() const { return m_scroll; }
    int32_t GetFirstLine() const { return m_firstLine; }
    float GetIntroTime() const { return m_introTime; }
    float GetOutroTime() const { return m_outroTime; }
    float GetSkipHeld() const { return m_skipHeld; }
    bool IsEnded() const { return m_ended; }
    const PuppetSceneView& GetView() const { return *m_view; }

private:
    void Scroll();
    void RefreshLines();
    void Finish();

    int32_t m_screen = -1;
    Puppet* m_skip = nullptr;
    std::array<Label*, kLines> m_lines{};
    std::unique_ptr<PuppetSceneView> m_view;
    float m_skipHeld = 0.0f;
    bool m_musicPending = false;
    float m_scroll = 0.0f;
    int32_t m_firstLine = kFirstLine;
    float m_introTime = 0.0f;
    float m_outroTime = 0.0f;
    bool m_ended = false;
};
