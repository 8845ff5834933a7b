#pragma once
// View and global commands: display modes, vertical sync, gamma, clear
// colours, anti-aliasing and content-filter levels, clearing a scene or
// everything (with every sound), and re-sending the aspect-ratio notice.
// Values are only stored here; the render interface acts on its flags later
// in the same render step, so several requests in one frame make one event.
#include <cstdint>

#include "core/Color.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

void ExecuteRequestViewModes(EngineModules& modules);
void ExecuteRequestCurrentViewMode(EngineModules& modules);
void ExecuteSetViewMode(EngineModules& modules, const int32_t& mode);
void ExecuteSetVSync(EngineModules& modules, const bool& enabled);
void ExecuteSetGamma(EngineModules& modules, const float& gamma);
void ExecuteSetMaxAntiAliasLevel(EngineModules& modules, const int32_t& level);
// Handle 0: the UI pass's clear colour; otherwise that scene's.
void ExecuteSetClearColor(EngineModules& modules, const ObjectId& scene, const Color& color);
// Handle 0: every render-UI element (3D scenes included) and every cue;
// otherwise every object of that scene, which itself stays.
void ExecuteClearAll(EngineModules& modules, const ObjectId& scene);
// The scene keeps no debugging mode and has nothing to check: both only
// look the scene up.
void ExecuteSceneHook(EngineModules& modules, const ObjectId& scene);
void ExecuteSceneHookWithMode(EngineModules& modules, const ObjectId& scene, const int32_t& mode);
void ExecuteResendAspectRatioEvent(EngineModules& modules);

// clang-format off
#define FJ_VIEW_COMMANDS(X) \
    X(RequestViewModesMessage, Send, CallFunction<&ExecuteRequestViewModes>) \
    X(RequestCurrentViewModeMessage, Send, CallFunction<&ExecuteRequestCurrentViewMode>) \
    X(SetViewModeMessage, Send, CallFunction<&ExecuteSetViewMode>, int32_t) \
    X(SetVSyncMessage, Send, CallFunction<&ExecuteSetVSync>, bool) \
    X(SetGammaMessage, Send, CallFunction<&ExecuteSetGamma>, float) \
    X(SetMaxAntiAliasLevelMessage, Send, CallFunction<&ExecuteSetMaxAntiAliasLevel>, int32_t) \
    X(SetClearColorMessage, Own, CallFunction<&ExecuteSetClearColor>, ObjectId, Color) \
    X(SetContentFilterLevelMessage, Send, OnScene<&RenderScene::SetContentFilterLevel>, ObjectId, int32_t) \
    X(SetDebuggingModeMessage, Send, CallFunction<&ExecuteSceneHookWithMode>, ObjectId, int32_t) \
    X(ClearAllMessage, Own, CallFunction<&ExecuteClearAll>, ObjectId) \
    X(CheckAllClearedMessage, Send, CallFunction<&ExecuteSceneHook>, ObjectId) \
    X(ResendAspectRatioEventMessage, Send, CallFunction<&ExecuteResendAspectRatioEvent>)
// clang-format on

FJ_VIEW_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
