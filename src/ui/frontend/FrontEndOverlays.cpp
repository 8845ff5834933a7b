// The FrontEnd's music cue, saving indicator and frame statistics: what it
// keeps on screen or in the speakers besides screens and states. Nothing is
// sent in a step without changes, except the statistics while shown.
#include <algorithm>
#include <cstdio>

#include "core/ConsoleFileSystem.h"
#include "core/Matrix.h"
#include "render/commands/PooledRenderBuffer.h"
#include "ui/elements/UIElement.h"
#include "ui/frontend/FrontEnd.h"

namespace
{

constexpr float kStatisticsTextSize = 16.0f;
constexpr float kStatisticsBoxSize = 500.0f;
constexpr float kStatisticsOffset = 30.0f;
constexpr float kStatisticsDepth = 0.01f;
// The running frame average over about 60 frames.
constexpr float kAverageWeight = 2.0f / 61.0f;
constexpr int kStatisticsBufferSize = 512;

// A figure of the statistics text, rounded as shown; a measurement that is
// not a number shows as 0.
int Rounded(float value)
{
    // Only NaN differs from itself.
    if (!(value == value))
    {
        return 0;
    }
    // Adding just under a half and truncating rounds positive figures: 59.6 becomes 60 and 59.4
    // becomes 59. The clamp keeps infinities and huge values within what an int can hold.
    return static_cast<int>(std::clamp(value + 0.499f, -1.0e9f, 1.0e9f));
}

} // namespace

// Asking for the event already playing changes nothing, so the cue is not restarted. A new event
// resets the position, so SetMusicPosition must be called after this; parameters are kept and sent
// again to the new cue.
void FrontEnd::SetMusic(int32_t event)
{
    if (event == m_musicEvent)
    {
        return;
    }
    m_musicEvent = event;
    m_musicPosition = Vector3();
    m_musicRespawn = true;
    m_musicParamsDirty = true;
}

void FrontEnd::SetMusicPosition(const Vector3& position)
{
    if (!(position == m_musicPosition))
    {
        m_musicPosition = position;
        m_musicPositionDirty = true;
    }
}

void FrontEnd::SetMusicParameter(uint32_t nameHash, float value)
{
    m_musicParams[nameHash] = value;
    m_musicParamsDirty = true;
}

// The respawn comes first so that parameters and position reach the new cue, not the one just
// removed.
void FrontEnd::UpdateMusic(PooledRenderBuffer& buffer)
{
    if (m_musicRespawn)
    {
        if (m_musicCue.IsValid())
        {
            buffer.PushRemove3DCueMessage(m_musicCue);
            m_musicCue = ObjectId();
        }
        if (m_musicEvent != 0)
        {
            m_musicCue = buffer.PushSpawn3DCueMessage(static_cast<uint32_t>(m_musicEvent),
                                                      m_musicPosition, Vector3(), 1.0f);
        }
        m_musicRespawn = false;
        // The spawn already carried the current position, so a separate update would be redundant.
        m_musicPositionDirty = false;
    }
    if (m_musicParamsDirty)
    {
        if (m_musicCue.IsValid())
        {
            for (const auto& [hash, value] : m_musicParams)
            {
                buffer.PushSet3DCueParameterMessage(m_musicCue, hash, value);
            }
        }
        // Cleared even without a cue: the values stay in the map, and the next SetMusic marks them
        // dirty again.
        m_musicParamsDirty = false;
    }
    if (m_musicPositionDirty)
    {
        if (m_musicCue.IsValid())
        {
            buffer.PushUpdate3DCueMessage(m_musicCue, m_musicPosition, Vector3(), 1.0f);
        }
        m_musicPositionDirty = false;
    }
}

void FrontEnd::ShowSavingIndicator()
{
    if (m_savingPuppet != nullptr)
    {
        m_savingPuppet->SetVisible(true);
    }
    // Every call restarts the full hold, so repeated saves keep the indicator up without flicker.
    m_savingTimer = kSavingHoldSeconds;
}

void FrontEnd::FadeSavingIndicator()
{
    m_savingTimer = std::max(0.0f, m_savingTimer - kStepTime);
    if (m_savingPuppet != nullptr)
    {
        // Full opacity lasts until half a second remains, then falls linearly: 0.25 s left gives
        // 0.5. With a hold of 2 s that is 1.5 s solid and 0.5 s of fading.
        const float alpha = std::clamp(m_savingTimer * 2.0f, 0.0f, 1.0f);
        m_savingPuppet->SetColour(Color(1.0f, 1.0f, 1.0f, alpha));
    }
}

// Creates the label empty and keeps its id; UpdateStatisticsLabel needs that id to fill in the
// text.
void FrontEnd::SpawnStatisticsLabel(PooledRenderBuffer& buffer)
{
    m_fpsLabel = buffer.PushSpawnLabelMessage(
        std::string(), MatrixTranslation(kStatisticsOffset, kStatisticsOffset, kStatisticsDepth),
        FilenameIdOf(kStatisticsFont), kStatisticsTextSize, kStatisticsBoxSize, kStatisticsBoxSize,
        0, 0, Color(1.0f, 1.0f, 1.0f, 1.0f));
}

void FrontEnd::UpdateStatisticsLabel(PooledRenderBuffer& buffer)
{
    const FrameTimings timings = m_app->GetFrameTimings();
    // The average starts at 0, so the frame rate reads too high at first and settles as frames
    // come in.
    m_averageFrame += kAverageWeight * (timings.frame - m_averageFrame);
    // The 1 ms floor avoids dividing by zero and caps the figure at 1000 fps.
    const int fps = Rounded(1.0f / std::max(m_averageFrame, 0.001f));
    // Adds up the three times as a share of the frame: 4, 3 and 5 ms in a 16 ms frame give 75
    // percent. Frames shorter than 10 ms count as 10 ms, which lowers their figure.
    const int usage = Rounded((timings.gpu + timings.render + timings.simulation) * 100.0f /
                              std::max(timings.frame, 0.01f));
    char text[kStatisticsBufferSize];
    std::snprintf(text, sizeof(text),
                  "Frame: %dfps\nTotal Frame Usage:%d%%\nCPU Sim:%.1fms Rdr:%.1fms\nGPU:%.1fms\n",
                  fps, usage, static_cast<double>(timings.simulation * 1000.0f),
                  static_cast<double>(timings.render * 1000.0f),
                  static_cast<double>(timings.gpu * 1000.0f));
    buffer.PushUpdateLabelTextMessage(m_fpsLabel, std::string(text));
    buffer.PushUpdatePriorityMessage(m_fpsLabel, kTopPriority);
}
