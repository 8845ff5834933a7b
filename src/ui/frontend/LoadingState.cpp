/*
 * Runs a load as a sequence of phases, advancing at most one phase per Update. OnEnter rewinds to
 * the first phase, so one object serves load after load. The batch id allocated in Starting ties
 * the later progress events to this run, and the change to m_target comes one Update after the
 * batch is complete.
 */
#include "ui/frontend/LoadingState.h"

#include "render/commands/PooledRenderBuffer.h"
#include "ui/frontend/FrontEnd.h"
#include "ui/widgets/ProgressBar.h"

// The screen index is declared before the bar and so is set before the lookup that uses it. The
// cast gives null for a missing element or one of another type, which ShowProgress tolerates.
LoadingState::LoadingState(FrontEnd* frontEnd)
    : FrontEndState(frontEnd), m_loadingScreen(frontEnd->FindRequiredScreen("Loading")),
      m_progressBar(dynamic_cast<ProgressBar*>(
          frontEnd->FindScreenElement(m_loadingScreen, "ProgressBarLoading")))
{
}

void LoadingState::ShowProgress(float fraction)
{
    if (m_progressBar != nullptr)
    {
        m_progressBar->SetValue(fraction);
    }
}

void LoadingState::OnEnter(PooledRenderBuffer& /*buffer*/)
{
    m_frontEnd->ShowScreen(m_loadingScreen);
    m_phase = Phase::Settling;
    m_timer.Reset();
    ShowProgress(0.0f);
}

void LoadingState::OnExit(PooledRenderBuffer& /*buffer*/)
{
    m_frontEnd->HideScreen(m_loadingScreen);
}

void LoadingState::Update(const RenderThreadEventList& events, PooledRenderBuffer& buffer)
{
    switch (m_phase)
    {
    case Phase::Settling:
        if (m_timer.Elapsed() > kSettleSeconds)
        {
            m_phase = Phase::Starting;
        }
        break;
    case Phase::Starting:
    {
        m_timer.Reset();
        // Lowering the stack releases what the state that was left loaded;
        // raising it again loads the target's resources at a fresh level.
        buffer.PushPopResourceStackMessage();
        buffer.PushPushResourceStackMessage();
        m_batch = buffer.AllocateObjectId();
        if (State* target = m_frontEnd->GetState(m_target))
        {
            target->CollectPreloads(m_batch, buffer);
        }
        buffer.PushEndPreloadBatchMessage(m_batch);
        m_phase = Phase::Loading;
        break;
    }
    case Phase::Loading:
        for (const auto& event : events)
        {
            if (event && event->GetType() == RenderThreadEvent::kPreloadProgress)
            {
                const auto& progress = static_cast<const RenderThreadPreloadProgressEvent&>(*event);
                // Reports for another batch must neither move this bar nor end this load.
                if (progress.batchId != m_batch)
                {
                    continue;
                }
                // The percentage becomes a fraction: 45 gives 0.45.
                ShowProgress(static_cast<float>(progress.percent) / 100.0f);
                if (progress.percent >= 100)
                {
                    m_phase = Phase::Done;
                }
            }
        }
        break;
    case Phase::Done:
        m_frontEnd->ChangeState(m_target, false);
        break;
    }
}
