#pragma once
// The state between two front-end states when the change needs new
// resources (FrontEnd::ChangeState with loading, state id 999). It shows the
// screen "Loading", lets it settle for a moment of real time, releases the
// resources of the state that was left, asks the target state for what it
// will need as one preload batch, waits until the render side reports that
// batch complete and then switches to the target. The screen's progress
// bar ("ProgressBarLoading", when it has one) shows how much of the batch
// the render side has reported loaded.
//
// Main thread only.
#include <cstdint>

#include "core/Timer.h"
#include "render/ObjectId.h"
#include "ui/frontend/State.h"

class ProgressBar;

class LoadingState : public FrontEndState
{
public:
    static constexpr int32_t kStateId = 999;
    // Strictly more than this much real time settles the screen.
    static constexpr float kSettleSeconds = 0.21f;

    enum class Phase : int32_t
    {
        Settling = 0,
        Starting = 1,
        Loading = 2,
        Done = 3,
    };

    // Looks the screen "Loading" up through the front end.
    explicit LoadingState(FrontEnd* frontEnd);

    void OnEnter(PooledRenderBuffer& buffer) override;
    void OnExit(PooledRenderBuffer& buffer) override;
    bool IsBusy() const override { return false; }
    void Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer) override;

    // Written by FrontEnd::ChangeState.
    void SetTarget(int32_t target) { m_target = target; }
    int32_t GetTarget() const { return m_target; }
    Phase GetPhase() const { return m_phase; }
    ObjectId GetBatch() const { return m_batch; }

private:
    void ShowProgress(float fraction);

    int32_t m_loadingScreen;
    // Borrowed from the screen, which lives as long as the front end.
    ProgressBar* m_progressBar;
    Phase m_phase = Phase::Settling;
    ObjectId m_batch;
    Timer m_timer;
    int32_t m_target = -1;
};
