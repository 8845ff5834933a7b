#pragma once
// Two result nodes that steer the simulation's camera, on the host only (the
// camera state they change reaches the clients with the simulation's state):
// - a camera lock (kind 2) keeps the camera inside an x range while its
//   subtree runs, typically around a fight, and shows the go-ahead panel
//   when it lets go;
// - a cinematic pan (kind 5) pans the camera to a point, holds it there,
//   pans back, and can show a boss intro while it holds; while it runs the
//   simulation can count as busy, so that players take no damage.
//
// Camera lock body: byte version (0 or 1; another keeps the defaults), float
// left, float right (relative to the section).
// Cinematic pan body: byte version (6 to 9; another keeps the defaults),
// float pan-in time, float pan-back time, float hold time, byte busy, 3
// floats target, float zoom (version 9), byte snap, the boss intro's path and
// int32 value (versions 7 to 9), float intro delay and float intro duration
// (versions 8 and 9; earlier versions take the pan-in time and the hold
// time). Main thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "core/Vector.h"
#include "game/levels/TriggerResultNode.h"

class CameraLockResultNode : public TriggerResultNode
{
public:
    CameraLockResultNode(float left, float right) : m_left(left), m_right(right) {}
    void AppendDebugName(std::string& text) const override { text += "CameraLockResultNode"; }

    int32_t GetLockHandle() const { return m_lockHandle; }
    float GetLeft() const { return m_left; }
    float GetRight() const { return m_right; }

protected:
    void Start(SimulationContext& context) override;
    // Releases the lock (when one is held) and shows the go-ahead panel.
    void OnEnd(SimulationContext& context) override;

private:
    int32_t m_lockHandle = -1;
    float m_left;
    float m_right;
};

class CameraLockResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float left = 0.0f;
    float right = 15.0f;
};

struct CinematicPanSettings
{
    float panInTime = 1.0f;
    float panBackTime = 0.5f;
    float holdTime = 2.5f;
    bool busy = true;
    Vector3 target;
    float zoom = 1.0f;
    bool snap = false;
    // A puppet filename id; 0 for none.
    uint32_t bossIntro = 0;
    int32_t bossIntroValue = -1;
    float bossIntroDelay = 1.0f;
    float bossIntroDuration = 2.0f;
};

class CameraCinematicPanResultNode : public TriggerResultNode
{
public:
    // The target is a world position.
    explicit CameraCinematicPanResultNode(const CinematicPanSettings& settings)
        : m_settings(settings)
    {
    }
    void AppendDebugName(std::string& text) const override
    {
        text += "CameraCinematicPanResultNode";
    }

    float GetElapsed() const { return m_elapsed; }
    bool IsBackPending() const { return m_backPending; }
    bool IsIntroDone() const { return m_introDone; }

protected:
    void Start(SimulationContext& context) override;
    // The timeline: snap at the first step, the boss intro once its delay
    // has passed, the pan back after the pan-in and the hold, finished once
    // the pan back has had its time too.
    bool IsFinished(SimulationContext& context) override;
    // Requests the pan back unless the timeline did.
    void OnEnd(SimulationContext& context) override;

private:
    CinematicPanSettings m_settings;
    float m_elapsed = 0.0f;
    bool m_backPending = true;
    bool m_introDone = false;
};

class CameraCinematicPanResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    static constexpr int32_t kMinVersion = 6;
    static constexpr int32_t kMaxVersion = 9;

    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // The target relative to the section.
    CinematicPanSettings settings;
};
