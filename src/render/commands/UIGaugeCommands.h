#pragma once
// Render-UI commands of the widgets without text of their own: progress
// bars, loading icons, nine-slice renderable panels, help button bars, touch
// joysticks and scroll bars. Only the help button bar's entry command owns
// memory (its copy of the label text). Lookup, kind checks and spawns as in
// UISceneCommands.h.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/commands/UISceneCommands.h"

// A panel without a texture (id 0) is not created, so later commands for its
// id do nothing.
void ExecuteSpawnRenderablePanel(EngineModules& modules, const ObjectId& id,
                                 const Matrix& transform, const float& width, const float& height,
                                 const Color& color, const uint32_t& textureId,
                                 const float& borderFractionU, const float& borderFractionV,
                                 const float& borderWidth, const float& borderHeight,
                                 const int32_t& cornerLayer, const int32_t& edgeLayer,
                                 const int32_t& centreLayer);

// The joystick's centre and touch position are UI-unit pairs; its radii are
// the dead zone and full deflection.
// clang-format off
#define FJ_UI_GAUGE_COMMANDS(X) \
    X(SpawnProgressBarMessage, Spawn0, OnRenderThread<&RenderThread::SpawnProgressBar>, ObjectId, float, Matrix, float, float, Color, bool, bool, int32_t) \
    X(UpdateProgressBarMessage, Send, OnRenderThread<&RenderThread::UpdateProgressBar>, ObjectId, float, Matrix, float, float, Color, bool, bool) \
    X(RemoveProgressBarMessage, Send, OnRenderThread<&RenderThread::RemoveProgressBar>, ObjectId) \
    X(SpawnLoadingIconMessage, Spawn0, OnRenderThread<&RenderThread::SpawnLoadingIcon>, ObjectId, Matrix, float, float, Color, int32_t) \
    X(UpdateLoadingIconMessage, Send, OnRenderThread<&RenderThread::UpdateLoadingIcon>, ObjectId, Matrix, float, float, Color) \
    X(RemoveLoadingIconMessage, Send, OnRenderThread<&RenderThread::RemoveLoadingIcon>, ObjectId) \
    X(SpawnRenderablePanelMessage, Spawn0, CallFunction<&ExecuteSpawnRenderablePanel>, ObjectId, Matrix, float, float, Color, uint32_t, float, float, float, float, int32_t, int32_t, int32_t) \
    X(UpdateRenderablePanelMessage, Send, OnRenderThread<&RenderThread::UpdateRenderablePanel>, ObjectId, Matrix, float, float, Color) \
    X(RemoveRenderablePanelMessage, Send, OnRenderThread<&RenderThread::RemoveRenderablePanel>, ObjectId) \
    X(SpawnHelpButtonBarMessage, Spawn0, OnRenderThread<&RenderThread::SpawnHelpButtonBar>, ObjectId, Matrix, float, float, Color) \
    X(UpdateHelpButtonBarMessage, Send, OnRenderThread<&RenderThread::UpdateHelpButtonBar>, ObjectId, Matrix, float, float, Color) \
    X(AddHelpButtonBarButtonMessage, Send, OnRenderThread<&RenderThread::AddHelpButtonBarButton>, ObjectId, int32_t, CommandText) \
    X(ClearHelpButtonBarButtonsMessage, Send, OnRenderThread<&RenderThread::ClearHelpButtonBarButtons>, ObjectId) \
    X(RemoveHelpButtonBarMessage, Send, OnRenderThread<&RenderThread::RemoveHelpButtonBar>, ObjectId) \
    X(SpawnJoystickMessage, Spawn0, OnRenderThread<&RenderThread::SpawnJoystick>, ObjectId, Matrix, float, float, Vector2, float, float) \
    X(UpdateJoystickMessage, Send, OnRenderThread<&RenderThread::UpdateJoystick>, ObjectId, Matrix, float, float) \
    X(UpdateJoystickCenterMessage, Send, OnRenderThread<&RenderThread::UpdateJoystickCenter>, ObjectId, Vector2, float, float) \
    X(UpdateJoystickTouchMessage, Send, OnRenderThread<&RenderThread::UpdateJoystickTouch>, ObjectId, bool, Vector2) \
    X(RemoveJoystickMessage, Send, OnRenderThread<&RenderThread::RemoveJoystick>, ObjectId) \
    X(SpawnScrollBarMessage, Spawn0, OnRenderThread<&RenderThread::SpawnScrollBar>, ObjectId, Matrix, float, float, Color, bool, float, float) \
    X(UpdateScrollBarMessage, Send, OnRenderThread<&RenderThread::UpdateScrollBar>, ObjectId, Matrix, float, float, Color, float, float) \
    X(RemoveScrollBarMessage, Send, OnRenderThread<&RenderThread::RemoveScrollBar>, ObjectId)
// clang-format on

FJ_UI_GAUGE_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
