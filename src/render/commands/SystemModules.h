#pragma once
// The engine core the game object makes at start-up: it owns the render
// interface and the engine modules (renderer context, resource manager, sound
// manager), circulates the render buffers between the fixed steps that fill
// them and the render step that executes them, and carries the render side's
// events back to the game.
//
// A step takes a buffer with GetRenderBuffer and gives it back with
// SubmitRenderBuffer; once per frame RenderStep executes every buffer
// submitted since the last one, in submission order, and then drives the
// render side. Executed buffers are kept as spares and cleared only when the
// next step takes one, so a command's block stays in use for about a frame.
//
// Main thread only.
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Timer.h"
#include "render/RenderInterface.h"
#include "render/RenderThreadEvent.h"
#include "render/commands/ButtonAssignmentMap.h"
#include "render/commands/PooledRenderBuffer.h"
#include "render/scene/RenderModules.h"
#include "resources/EngineModules.h"

class GameResourceManager;
class RenderInterface;
class RenderThread;
class SoundManager;
class StringPool;
struct Vector2;

class SystemModules
{
public:
    // The engine modules' settings that commands change in place live in
    // the render modules (content filter, shake strength, anti-aliasing).

    // Takes the render interface (null draws nothing, as in tests and
    // tools); `stringPool` is borrowed for the whole run and may be null.
    // A null `soundManager` makes the game's own. Null when the modules
    // cannot be made, after the fatal line.
    static std::unique_ptr<SystemModules> Create(int32_t rate,
                                                 std::unique_ptr<RenderInterface> renderInterface,
                                                 StringPool* stringPool,
                                                 std::unique_ptr<SoundManager> soundManager = {});
    // Destroys the spare and submitted buffers unexecuted, the events, the
    // renderer context, the resource manager, the sound manager and the render
    // interface, in that order.
    ~SystemModules();
    SystemModules(const SystemModules&) = delete;
    SystemModules& operator=(const SystemModules&) = delete;

    // The buffer of a step: the spares are cleared first, then the last one
    // is handed out (or a new one made).
    PooledRenderBuffer* GetRenderBuffer();
    // Queues the buffer for the next render step and adds the step's length
    // (negative counts as 0). A null buffer only adds its time.
    void SubmitRenderBuffer(PooledRenderBuffer* buffer, float time);
    // Once per frame.
    void RenderStep();
    // Moves the events of past render steps, in posting order, into `events`
    // (which is emptied first).
    void TakeEvents(RenderThreadEventList& events);
    Vector2 WindowToUIPosition(const Vector2& position) const;
    void Present();
    void LeaveExclusiveFullscreen();
    // The switch to the background and back, for the platform's events:
    // the renderer lets go of its device objects (RenderThread::
    // ReleaseDeviceObjects) and the resource manager releases every
    // resource, blocking until done; coming back loads them again,
    // blocking too. The resource manager's events join the next TakeEvents.
    void EnterBackground();
    void EnterForeground();

    EngineModules& GetEngineModules() { return m_engine; }
    RenderModules& GetRenderModules() { return *m_renderModules; }
    RenderThread& GetRenderThread() { return *m_renderThread; }
    GameResourceManager& GetResourceManager() { return *m_resources; }
    SoundManager& GetSoundManager() { return *m_sound; }
    int32_t GetRate() const { return m_rate; }
    int32_t GetRenderStepCount() const { return m_renderStepCount; }
    int32_t GetBuffersOut() const { return m_buffersOut; }
    size_t GetSpareCount() const { return m_spare.size(); }
    size_t GetSubmittedCount() const { return m_submitted.size(); }
    // The step time the last render step handed the render-UI elements.
    float GetLastStepTime() const { return m_lastStepTime; }

private:
    SystemModules(int32_t rate, std::unique_ptr<RenderInterface> renderInterface);
    bool CreateModules(StringPool* stringPool, std::unique_ptr<SoundManager> soundManager);
    // The render side's events of a step join those the game takes next.
    void MoveRenderEventsToGame();

    struct BufferDeleter
    {
        void operator()(PooledRenderBuffer* buffer) const { DestroyRenderBuffer(buffer); }
    };
    using BufferPtr = std::unique_ptr<PooledRenderBuffer, BufferDeleter>;

    std::vector<BufferPtr> m_executing;
    std::vector<BufferPtr> m_spare;
    std::vector<BufferPtr> m_submitted;
    int32_t m_buffersOut = 0;
    RenderThreadEventList m_renderEvents;
    int32_t m_renderStepCount = 0;
    RenderThreadEventList m_gameEvents;
    float m_accumulatedTime = 0.0f;
    int32_t m_rate;
    float m_lastStepTime = 0.0f;
    std::unique_ptr<Timer> m_stopwatch;

    std::unique_ptr<RenderInterface> m_renderInterface;
    // The button glyph map of the whole run: the engine modules point at it
    // for the commands that set it and the text layout that reads it.
    ButtonAssignmentMap m_buttonAssignments;
    EngineModules m_engine;
    std::unique_ptr<RenderModules> m_renderModules;
    std::unique_ptr<SoundManager> m_sound;
    std::unique_ptr<GameResourceManager> m_resources;
    std::unique_ptr<RenderThread> m_renderThread;
};
