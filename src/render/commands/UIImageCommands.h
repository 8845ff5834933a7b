#pragma once
// Render-UI commands of images, sprites, puppets and visual effects in the
// UI: the texture element (static art, buttons in image mode), UI sprites,
// UI puppets and UI visual effects. Each element fetches its resource when it
// is next drawn; these commands only record ids and values. Lookup, kind
// checks and spawns as in UISceneCommands.h.
//
// The texture values come from screen files, so the texture commands clamp
// them before they reach the element: the orientation to 0..6, columns and
// rows to at least 1, the flip-book period to above 0, the mask mode to 0..4
// and the mask value to at least 0.
//
// The visual effect's payload keeps the send operation's order (the size
// before the second placement).
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/commands/UISceneCommands.h"

// The texture element's values as a screen file may give them, and as the
// element gets them.
struct UITextureValues
{
    static constexpr int32_t kMaxOrientation = 6;
    static constexpr int32_t kMaxMaskMode = 4;
    // The shortest flip-book period: one frame of a 1000 Hz display.
    static constexpr float kMinPeriod = 0.001f;

    static int32_t ClampOrientation(int32_t orientation);
    // At least 1.
    static int32_t ClampCount(int32_t count);
    // Above 0 (NaN and anything below give kMinPeriod).
    static float ClampPeriod(float period);
    static int32_t ClampMaskMode(int32_t mode);
    // At least 0 (NaN gives 0).
    static float ClampMaskValue(float value);
};

void ExecuteSpawnTexture(EngineModules& modules, const ObjectId& id, const uint32_t& textureId,
                         const Matrix& transform, const float& width, const float& height,
                         const Color& color, const int32_t& orientation, const int32_t& layer,
                         const bool& flipbook, const int32_t& columns, const int32_t& rows,
                         const float& period, const int32_t& maskMode, const float& maskValue);
void ExecuteUpdateFullTexture(EngineModules& modules, const ObjectId& id, const uint32_t& textureId,
                              const Matrix& transform, const float& width, const float& height,
                              const Color& color, const int32_t& orientation, const int32_t& layer);
void ExecuteUpdateTextureMask(EngineModules& modules, const ObjectId& id, const float& maskValue);

// clang-format off
#define FJ_UI_IMAGE_COMMANDS(X) \
    X(SpawnTextureMessage, Spawn0, CallFunction<&ExecuteSpawnTexture>, ObjectId, uint32_t, Matrix, float, float, Color, int32_t, int32_t, bool, int32_t, int32_t, float, int32_t, float) \
    X(UpdateTextureMessage, Send, OnRenderThread<&RenderThread::UpdateTexture>, ObjectId, Matrix, Color) \
    X(UpdateFullTextureMessage, Send, CallFunction<&ExecuteUpdateFullTexture>, ObjectId, uint32_t, Matrix, float, float, Color, int32_t, int32_t) \
    X(UpdateTextureMaskMessage, Send, CallFunction<&ExecuteUpdateTextureMask>, ObjectId, float) \
    X(RemoveTextureMessage, Send, OnRenderThread<&RenderThread::RemoveTexture>, ObjectId) \
    X(SpawnUISpriteMessage, Spawn0, OnRenderThread<&RenderThread::SpawnUISprite>, ObjectId, uint32_t, Matrix, float, float, Color, uint32_t) \
    X(UpdateUISpriteMessage, Send, OnRenderThread<&RenderThread::UpdateUISprite>, ObjectId, Matrix, Color) \
    X(UpdateFullUISpriteMessage, Send, OnRenderThread<&RenderThread::UpdateFullUISprite>, ObjectId, uint32_t, Matrix, float, float, Color) \
    X(SetUISpriteAnimationMessage, Send, OnRenderThread<&RenderThread::SetUISpriteAnimation>, ObjectId, uint32_t) \
    X(SetUISpritePositioningMessage, Send, OnRenderThread<&RenderThread::SetUISpritePositioning>, ObjectId, float, float, float) \
    X(RemoveUISpriteMessage, Send, OnRenderThread<&RenderThread::RemoveUISprite>, ObjectId) \
    X(SpawnUIPuppetMessage, Spawn0, OnRenderThread<&RenderThread::SpawnUIPuppet>, ObjectId, uint32_t, Matrix, float, float, Color, Color) \
    X(UpdateUIPuppetMessage, Send, OnRenderThread<&RenderThread::UpdateUIPuppet>, ObjectId, Matrix, Color, Color) \
    X(UpdateFullUIPuppetMessage, Send, OnRenderThread<&RenderThread::UpdateFullUIPuppet>, ObjectId, uint32_t, Matrix, float, float, Color, Color) \
    X(SetUIPuppetAnimationMessage, Send, OnRenderThread<&RenderThread::SetUIPuppetAnimation>, ObjectId, uint32_t, uint32_t, float) \
    X(SetUIPuppetAnimationTimeMessage, Send, OnRenderThread<&RenderThread::SetUIPuppetAnimationTime>, ObjectId, float) \
    X(SetUIPuppetAnimationTargetTimeMessage, Send, OnRenderThread<&RenderThread::SetUIPuppetAnimationTargetTime>, ObjectId, float) \
    X(SetUIPuppetPositioningMessage, Send, OnRenderThread<&RenderThread::SetUIPuppetPositioning>, ObjectId, float, float, float) \
    X(SetUIPuppetSkinMessage, Send, OnRenderThread<&RenderThread::SetUIPuppetSkin>, ObjectId, uint32_t, uint32_t) \
    X(RemoveUIPuppetMessage, Send, OnRenderThread<&RenderThread::RemoveUIPuppet>, ObjectId) \
    X(SpawnUIVisualEffectMessage, Spawn0, OnRenderThread<&RenderThread::SpawnUIVisualEffect>, ObjectId, uint32_t, Matrix, float, float, Matrix, Color) \
    X(UpdateUIVisualEffectMessage, Send, OnRenderThread<&RenderThread::UpdateUIVisualEffect>, ObjectId, Matrix, Matrix, Color) \
    X(UpdateFullUIVisualEffectMessage, Send, OnRenderThread<&RenderThread::UpdateFullUIVisualEffect>, ObjectId, uint32_t, Matrix, float, float, Matrix, Color) \
    X(RemoveUIVisualEffectMessage, Send, OnRenderThread<&RenderThread::RemoveUIVisualEffect>, ObjectId)
// clang-format on

FJ_UI_IMAGE_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
