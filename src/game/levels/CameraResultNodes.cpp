/*
 * Steers the simulation's camera from two kinds of trigger result node. Each template reads its
 * settings relative to the section, and CreateNode adds the section's x so that the node holds
 * world coordinates. A node changes the camera in Start and undoes that in OnEnd, or earlier for
 * the pan, whose clock runs inside IsFinished. Without a simulation the camera calls are skipped,
 * but the pan's clock still runs to its end.
 */
#include "game/levels/CameraResultNodes.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{

// IsFinished adds this on each call, so the pan's times are true seconds only when it is called 60
// times a second.
constexpr float kCameraResultNodesStep = 1.0f / 60.0f;
constexpr int32_t kMaxLockVersion = 1;

SimulationListener* CameraResultNodesListenerOf(const SimulationContext& context)
{
    return context.simulation != nullptr ? context.simulation->GetListener() : nullptr;
}

} // namespace

void CameraLockResultNode::Start(SimulationContext& context)
{
    if (context.simulation != nullptr)
    {
        m_lockHandle = context.simulation->AddCameraLock(m_left, m_right);
    }
}

void CameraLockResultNode::OnEnd(SimulationContext& context)
{
    // A handle of -1 means that no lock was taken; the go-ahead panel below does not depend on it.
    if (context.simulation != nullptr && m_lockHandle != -1)
    {
        context.simulation->RemoveCameraLock(m_lockHandle);
    }
    if (SimulationListener* listener = CameraResultNodesListenerOf(context))
    {
        listener->ShowGoAhead();
    }
    m_lockHandle = -1;
}

std::unique_ptr<TriggerResultNode> CameraLockResultNodeTemplate::CreateNode(float chunkX, Rng&,
                                                                            ITemplateLoader&) const
{
    // A template range of 0 to 15 in a section at x 30 becomes a lock from 30 to 45.
    return std::make_unique<CameraLockResultNode>(left + chunkX, right + chunkX);
}

void CameraLockResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    if (reader.ReadByte() > kMaxLockVersion)
    {
        return;
    }
    left = reader.ReadSingle();
    right = reader.ReadSingle();
}

void CameraCinematicPanResultNode::Start(SimulationContext& context)
{
    if (context.simulation != nullptr)
    {
        context.simulation->StartCameraPan(m_settings.target, m_settings.zoom, m_settings.panInTime,
                                           m_settings.busy);
    }
}

bool CameraCinematicPanResultNode::IsFinished(SimulationContext& context)
{
    // The clock is 0 only until the first addition below, so the snap is made on the first call
    // and not again.
    if (m_elapsed == 0.0f && m_settings.snap && context.simulation != nullptr)
    {
        context.simulation->SnapCamera();
    }
    m_elapsed += kCameraResultNodesStep;
    if (!m_introDone && m_elapsed > m_settings.bossIntroDelay)
    {
        // Set even when there is no intro to show, so the delay is acted on once.
        m_introDone = true;
        SimulationListener* listener = CameraResultNodesListenerOf(context);
        if (listener != nullptr && m_settings.bossIntro != 0 && m_settings.bossIntroDuration > 0.0f)
        {
            listener->ShowBossIntro(m_settings.bossIntro, m_settings.bossIntroValue,
                                    m_settings.bossIntroDuration);
        }
    }
    // With the default times the pan back starts at 1 + 2.5 = 3.5 seconds and the node finishes
    // just after 4. Clearing the flag keeps OnEnd from requesting the pan back a second time.
    if (m_elapsed >= m_settings.panInTime + m_settings.holdTime && m_backPending)
    {
        m_backPending = false;
        if (context.simulation != nullptr)
        {
            context.simulation->EndCameraPan(m_settings.panBackTime);
        }
    }
    return m_elapsed > m_settings.panBackTime + m_settings.panInTime + m_settings.holdTime;
}

void CameraCinematicPanResultNode::OnEnd(SimulationContext& context)
{
    // A pan back still pending here means the node ended before its hold ran out, so the pan must
    // be ended now.
    if (!m_backPending)
    {
        return;
    }
    m_backPending = false;
    if (context.simulation != nullptr)
    {
        context.simulation->EndCameraPan(m_settings.panBackTime);
    }
}

std::unique_ptr<TriggerResultNode>
CameraCinematicPanResultNodeTemplate::CreateNode(float chunkX, Rng&, ITemplateLoader&) const
{
    CinematicPanSettings world = settings;
    world.target.x += chunkX;
    return std::make_unique<CameraCinematicPanResultNode>(world);
}

void CameraCinematicPanResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    settings.panInTime = reader.ReadSingle();
    settings.panBackTime = reader.ReadSingle();
    settings.holdTime = reader.ReadSingle();
    settings.busy = reader.ReadByte() != 0;
    settings.target = ReadVector3(reader);
    if (version >= 9)
    {
        settings.zoom = reader.ReadSingle();
    }
    settings.snap = reader.ReadByte() != 0;
    if (version >= 7)
    {
        ReadFilenameId(settings.bossIntro, reader);
        settings.bossIntroValue = reader.ReadInt32();
    }
    if (version >= 8)
    {
        settings.bossIntroDelay = reader.ReadSingle();
        settings.bossIntroDuration = reader.ReadSingle();
    }
    else
    {
        settings.bossIntroDelay = settings.panInTime;
        settings.bossIntroDuration = settings.holdTime;
    }
}
