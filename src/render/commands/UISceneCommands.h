#pragma once
// Render-UI commands shared by every element or by the UI as a whole: the 3D
// scene element (whose id is the handle of every 3D-scene command), draw
// priority, scissor clipping, the force-post-effects element, the skin and the
// limits of the UI target. See RenderBufferMessage.h for the table form.
//
// Every render-UI command acts on the renderer context's one element table.
// An update finds its element by id and does nothing when the id names no
// element or one of another kind; a spawn onto an id in use releases the
// element it displaces first (RenderThread). Without a renderer context in
// the modules every command here does nothing.
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"
#include "render/ui/RenderThread.h"

// The payload keeps the send operation's order (the scene flags after the
// size), which is also the order the context's spawn handler takes.
// clang-format off
#define FJ_UI_SCENE_TABLE_COMMANDS(X) \
    X(Spawn3DSceneMessage, Spawn0, OnRenderThread<&RenderThread::Spawn3DScene>, ObjectId, Matrix, float, float, uint32_t, Color) \
    X(Update3DSceneMessage, Send, OnRenderThread<&RenderThread::Update3DScene>, ObjectId, Matrix, float, float, Color) \
    X(Remove3DSceneMessage, Send, OnRenderThread<&RenderThread::Remove3DScene>, ObjectId) \
    X(SetSceneUpdateSpeedMultiplierMessage, Send, OnScene<&RenderScene::SetSceneUpdateSpeedMultiplier>, ObjectId, float) \
    X(UpdatePriorityMessage, Send, OnRenderThread<&RenderThread::UpdatePriority>, ObjectId, int32_t) \
    X(SpawnScissorMessage, Spawn0, OnRenderThread<&RenderThread::SpawnScissor>, ObjectId, Matrix, float, float, bool) \
    X(UpdateScissorMessage, Send, OnRenderThread<&RenderThread::UpdateScissor>, ObjectId, Matrix, float, float) \
    X(RemoveScissorMessage, Send, OnRenderThread<&RenderThread::RemoveScissor>, ObjectId) \
    X(SpawnForcePostEffectsMessage, Spawn0, OnRenderThread<&RenderThread::SpawnForcePostEffects>, ObjectId) \
    X(RemoveForcePostEffectsMessage, Send, OnRenderThread<&RenderThread::RemoveForcePostEffects>, ObjectId) \
    X(SetAspectRatioLimitsMessage, Send, OnRenderThread<&RenderThread::SetAspectRatioLimits>, float, float) \
    X(SetRenderUITargetSizeLimitMessage, Send, OnRenderThread<&RenderThread::SetTargetSizeLimit>, int32_t, int32_t)

// With the skin command, which is written by hand below.
#define FJ_UI_SCENE_COMMANDS(X) \
    FJ_UI_SCENE_TABLE_COMMANDS(X) \
    X(SetSkinMessage, Send, void)
// clang-format on

FJ_UI_SCENE_TABLE_COMMANDS(FJ_DEFINE_RENDER_COMMAND)

// Hands the game's skin to the renderer context, which owns it from then on
// and deletes it when the next skin replaces it. Until it executes the command
// owns the skin: a buffer destroyed unexecuted, or a missing context, deletes
// it with the command. A null skin sends nothing useful and changes nothing.
class SetSkinMessage final : public RenderBufferMessage
{
public:
    static constexpr int kIdIndex = kNoId;

    explicit SetSkinMessage(std::unique_ptr<UISkin> skin) : m_skin(std::move(skin)) {}
    // Takes ownership of `skin`.
    explicit SetSkinMessage(UISkin* skin) : m_skin(skin) {}

    void Execute(EngineModules& modules) override;

    const UISkin* GetSkin() const { return m_skin.get(); }

private:
    std::unique_ptr<UISkin> m_skin;
};
