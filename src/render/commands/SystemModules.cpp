/*
 * Owns the engine modules and passes command buffers and events between game code and the render
 * step. GetRenderBuffer hands out a buffer, SubmitRenderBuffer queues it with its time, and
 * RenderStep executes the queue, loads resources, draws and keeps the buffers for reuse. Events
 * collect in one list during the step and move to a second, which TakeEvents empties. RenderStep
 * does not present the frame; Present is a separate call.
 */
#include "render/commands/SystemModules.h"

#include <algorithm>

#include "Packages/FMod/SoundManager.h"
#include "core/Log.h"
#include "core/Vector.h"
#include "render/RenderInterface.h"
#include "render/ui/RenderThread.h"
#include "resources/GameResourceManager.h"

std::unique_ptr<SystemModules>
SystemModules::Create(int32_t rate, std::unique_ptr<RenderInterface> renderInterface,
                      StringPool* stringPool, std::unique_ptr<SoundManager> soundManager)
{
    std::unique_ptr<SystemModules> modules(new SystemModules(rate, std::move(renderInterface)));
    // On failure the partly built object is destroyed on return, so the destructor must cope with
    // a null sound manager.
    if (!modules->CreateModules(stringPool, std::move(soundManager)))
    {
        EchoLogLine("\n***FATAL ERROR***: Cannot initialize System Modules.\n");
        return nullptr;
    }
    return modules;
}

SystemModules::SystemModules(int32_t rate, std::unique_ptr<RenderInterface> renderInterface)
    : m_rate(rate), m_renderInterface(std::move(renderInterface))
{
    // m_engine holds plain pointers and owns nothing. The interface may be null, hence the checks
    // before each use.
    m_engine.renderInterface = m_renderInterface.get();
    m_engine.buttonAssignmentMap = &m_buttonAssignments;
    m_engine.buttonAssignments = &m_buttonAssignments;
}

bool SystemModules::CreateModules(StringPool* stringPool,
                                  std::unique_ptr<SoundManager> soundManager)
{
    // Each module is entered in m_engine once built, so those constructed later can find it there.
    m_engine.stringPool = stringPool;
    m_resources = std::make_unique<GameResourceManager>(m_engine);
    m_engine.gameResourceManager = m_resources.get();
    m_sound = soundManager ? std::move(soundManager) : CreateSoundManager();
    m_engine.soundManager = m_sound.get();
    m_renderModules = std::make_unique<RenderModules>(&m_engine);
    // The puppets' and sprites' sound nodes play through the same manager as
    // the sound-cue commands.
    m_renderModules->animation.soundManager = m_sound.get();
    m_renderThread = std::make_unique<RenderThread>(m_renderModules.get());
    m_renderModules->renderThread = m_renderThread.get();
    m_engine.renderThread = m_renderThread.get();
    return m_sound != nullptr;
}

SystemModules::~SystemModules()
{
    // Buffers go first, then the render thread, while the render modules it was built on still
    // exist.
    m_spare.clear();
    m_submitted.clear();
    m_gameEvents.clear();
    m_renderEvents.clear();
    m_renderThread.reset();
    m_engine.renderThread = nullptr;
    m_resources.reset();
    m_engine.gameResourceManager = nullptr;
    m_sound.reset();
    m_engine.soundManager = nullptr;
    m_renderModules.reset();
    m_renderInterface.reset();
}

PooledRenderBuffer* SystemModules::GetRenderBuffer()
{
    // Executed commands are deleted here, not in RenderStep, which leaves them alive in the spare
    // buffers.
    for (BufferPtr& buffer : m_spare)
    {
        buffer->Clear();
    }
    PooledRenderBuffer* handedOut = nullptr;
    if (!m_spare.empty())
    {
        // The caller owns the buffer until SubmitRenderBuffer wraps it again.
        handedOut = m_spare.back().release();
        m_spare.pop_back();
    }
    else
    {
        handedOut = CreateRenderBuffer();
    }
    ++m_buffersOut;
    return handedOut;
}

void SystemModules::SubmitRenderBuffer(PooledRenderBuffer* buffer, float time)
{
    if (buffer != nullptr)
    {
        buffer->MarkSubmitted();
        m_submitted.emplace_back(buffer);
    }
    // Times add up until the next step: 0.02 and 0.03 give 0.05, while -1 adds 0. A null buffer
    // still adds its time.
    m_accumulatedTime += std::max(time, 0.0f);
    --m_buffersOut;
}

void SystemModules::RenderStep()
{
    if (!m_stopwatch)
    {
        m_stopwatch = std::make_unique<Timer>();
    }

    // The queue is emptied before anything executes, so a buffer submitted meanwhile waits for the
    // next step instead of changing the list being walked.
    for (BufferPtr& buffer : m_submitted)
    {
        m_executing.push_back(std::move(buffer));
    }
    m_submitted.clear();
    const float stepTime = m_accumulatedTime;
    m_accumulatedTime = 0.0f;
    m_lastStepTime = stepTime;
    for (BufferPtr& buffer : m_executing)
    {
        buffer->Execute(m_engine);
        m_spare.push_back(std::move(buffer));
    }
    m_executing.clear();

    if (m_renderInterface)
    {
        m_renderInterface->PostViewModes(m_renderEvents);
    }
    m_resources->LoadPending(GameResourceManager::kFrameBudgetSeconds, m_renderEvents);
    // The first time is what the game submitted, 0 if nothing was; the second is the stopwatch's
    // lap.
    m_renderThread->UpdateUIElements(stepTime, m_stopwatch->Lap());

    if (m_renderInterface)
    {
        int32_t width = 0;
        int32_t height = 0;
        m_renderInterface->GetWindowSize(width, height);
        // A 0 by 0 window skips only the drawing; sound, EndFrame and the event hand-over still
        // run.
        if (width != 0 || height != 0)
        {
            m_renderThread->PrepareFrame(m_renderEvents);
            Color clear = m_renderThread->GetClearColor();
            clear.a = 1.0f;
            m_renderInterface->SetViewport(0, 0, width, height);
            m_renderInterface->ClearBackBuffer(clear);
            m_renderThread->DrawFrame();
        }
    }
    m_sound->Update(0.0f);
    m_renderThread->EndFrame();
    ++m_renderStepCount;
    MoveRenderEventsToGame();
}

void SystemModules::MoveRenderEventsToGame()
{
    for (auto& event : m_renderEvents)
    {
        // Appended, so events from several steps wait in order until taken.
        m_gameEvents.push_back(std::move(event));
    }
    m_renderEvents.clear();
}

void SystemModules::TakeEvents(RenderThreadEventList& events)
{
    // Without this the swap would queue the caller's old events for delivery again.
    events.clear();
    events.swap(m_gameEvents);
}

Vector2 SystemModules::WindowToUIPosition(const Vector2& position) const
{
    if (!m_renderInterface)
    {
        return position;
    }
    return m_renderThread->WindowToUIPosition(*m_renderInterface, position);
}

void SystemModules::Present()
{
    if (m_renderInterface)
    {
        m_renderInterface->Present();
    }
}

void SystemModules::LeaveExclusiveFullscreen()
{
    if (m_renderInterface)
    {
        m_renderInterface->LeaveFullscreen();
    }
}

void SystemModules::EnterBackground()
{
    m_renderThread->ReleaseDeviceObjects();
    m_resources->EnterBackground(m_renderEvents);
    // Handed over now, without waiting for another render step.
    MoveRenderEventsToGame();
}

void SystemModules::EnterForeground()
{
    m_resources->EnterForeground(m_renderEvents);
    MoveRenderEventsToGame();
}
