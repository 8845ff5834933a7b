#pragma once
// View and global commands: display modes, vertical sync, gamma, clear
// colours, anti-aliasing and content-filter levels, clearing a scene or
// everything (with every sound), and re-sending the aspect-ratio notice.
// Values are only stored here; the render interface acts on its flags later
// in the same render step, so several requests in one frame make one event.
#include <cstdint>

#include "core/Color.h"
#include "render/ObjectId.h"
#include "render/RenderInterfaceBase.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"
#include "render/ui/RenderThread.h"

// The modules' render interface; null without one.
RenderInterfaceBase* RenderInterfaceOf(EngineModules& modules);
template <auto Method> using OnRenderInterface = OnModule<&RenderInterfaceOf, Method>;

void ExecuteSetMaxAntiAliasLevel(EngineModules& modules, const int32_t& level);
// Handle 0: the UI pass's clear colour; otherwise that scene's.
void ExecuteSetClearColor(EngineModules& modules, const ObjectId& scene, const Color& color);
// Handle 0: every render-UI element (3D scenes included) and every cue;
// otherwise every object of that scene, which itself stays.
void ExecuteClearAll(EngineModules& modules, const ObjectId& scene);
// The scene has nothing to check: only looks the scene up.
void ExecuteSceneHook(EngineModules& modules, const ObjectId& scene);

// clang-format off
#define FJ_VIEW_COMMANDS(X) \
    X(RequestViewModesMessage, Send, OnRenderInterface<&RenderInterfaceBase::RequestViewModes>) \
    X(RequestCurrentViewModeMessage, Send, OnRenderInterface<&RenderInterfaceBase::RequestCurrentViewMode>) \
    X(SetViewModeMessage, Send, OnRenderInterface<&RenderInterfaceBase::SelectViewMode>, int32_t) \
    X(SetVSyncMessage, Send, OnRenderInterface<&RenderInterfaceBase::SetVSync>, bool) \
    X(SetGammaMessage, Send, OnRenderThread<&RenderThread::SetGamma>, float) \
    X(SetMaxAntiAliasLevelMessage, Send, CallFunction<&ExecuteSetMaxAntiAliasLevel>, int32_t) \
    X(SetClearColorMessage, Own, CallFunction<&ExecuteSetClearColor>, ObjectId, Color) \
    X(SetContentFilterLevelMessage, Send, OnScene<&RenderScene::SetContentFilterLevel>, ObjectId, int32_t) \
    X(SetDebuggingModeMessage, Send, OnScene<&RenderScene::SetDebuggingMode>, ObjectId, int32_t) \
    X(ClearAllMessage, Own, CallFunction<&ExecuteClearAll>, ObjectId) \
    X(CheckAllClearedMessage, Send, CallFunction<&ExecuteSceneHook>, ObjectId) \
    X(ResendAspectRatioEventMessage, Send, OnRenderThread<&RenderThread::ResendAspectRatioEvent>)
// clang-format on

FJ_VIEW_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
