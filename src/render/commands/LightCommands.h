#pragma once
// Light commands: ambient, directional (with its shadow values) and omni
// lights of a 3D scene, each kind in its own table, and the scene's omni-light
// multiplier. A missing scene or an id missing from its kind's table makes
// the command do nothing.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

// clang-format off
#define FJ_LIGHT_COMMANDS(X) \
    X(SpawnAmbientLightMessage, Spawn1, OnScene<&RenderScene::SpawnAmbientLight>, ObjectId, ObjectId, Color, float) \
    X(UpdateAmbientLightMessage, Send, OnScene<&RenderScene::UpdateAmbientLight>, ObjectId, ObjectId, Color, float) \
    X(RemoveAmbientLightMessage, Send, OnScene<&RenderScene::RemoveAmbientLight>, ObjectId, ObjectId) \
    X(SpawnDirectionalLightMessage, Spawn1, OnScene<&RenderScene::SpawnDirectionalLight>, ObjectId, ObjectId, Matrix, Color, float, float, float, float, float, int32_t, float) \
    X(UpdateDirectionalLightMessage, Send, OnScene<&RenderScene::UpdateDirectionalLight>, ObjectId, ObjectId, Matrix, Color, float) \
    X(RemoveDirectionalLightMessage, Send, OnScene<&RenderScene::RemoveDirectionalLight>, ObjectId, ObjectId) \
    X(SpawnOmniLightMessage, Spawn1, OnScene<&RenderScene::SpawnOmniLight>, ObjectId, ObjectId, Vector3, Color, float, float, float) \
    X(UpdateOmniLightMessage, Send, OnScene<&RenderScene::UpdateOmniLight>, ObjectId, ObjectId, Vector3, Color, float, float, float) \
    X(RemoveOmniLightMessage, Send, OnScene<&RenderScene::RemoveOmniLight>, ObjectId, ObjectId) \
    X(SetOmniLightMultiplierMessage, Send, OnScene<&RenderScene::SetOmniLightMultiplier>, ObjectId, float)
// clang-format on

FJ_LIGHT_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
