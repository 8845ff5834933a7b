#pragma once
// Model commands: models from model files and custom models built by the
// game, their placement, pass mask, sort priority, bone poses and per-model
// shader variables. The custom-model command keeps its own deep copy of the
// mesh, so the sender may change or drop its data at once. A missing scene,
// model or shader variable makes a command do nothing.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"
#include "resources/CustomModelData.h"

// The payload names the file before the new id.
void ExecuteSpawnModel(EngineModules& modules, const ObjectId& scene, const uint32_t& filenameId,
                       const ObjectId& model, const Matrix& world, const uint32_t& drawFlags);

// clang-format off
#define FJ_MODEL_COMMANDS(X) \
    X(SpawnModelMessage, Spawn2, CallFunction<&ExecuteSpawnModel>, ObjectId, uint32_t, ObjectId, Matrix, uint32_t) \
    X(SpawnCustomModelMessage, Spawn1, OnScene<&RenderScene::SpawnCustomModel>, ObjectId, ObjectId, CustomModelData, Matrix, uint32_t) \
    X(UpdateModelMessage, Send, OnScene<&RenderScene::UpdateModel>, ObjectId, ObjectId, Matrix) \
    X(RemoveModelMessage, Send, OnScene<&RenderScene::RemoveModel>, ObjectId, ObjectId) \
    X(SetModelFlagsMessage, Send, OnScene<&RenderScene::SetModelFlags>, ObjectId, ObjectId, uint32_t) \
    X(SetModelSortPriorityMessage, Send, OnScene<&RenderScene::SetModelSortPriority>, ObjectId, ObjectId, int32_t) \
    X(SetModelBoneTransformMessage, Send, OnScene<&RenderScene::SetModelBoneTransform>, ObjectId, ObjectId, uint32_t, Matrix) \
    X(RegisterShaderVariableMessage, Spawn2, OnSceneByIdValue<&RenderScene::RegisterShaderVariable>, ObjectId, ObjectId, ObjectId, CommandText) \
    X(SetModelExtraFloatParameter, Send, OnSceneByIdValue<&RenderScene::SetModelExtraFloatParameter>, ObjectId, ObjectId, ObjectId, float) \
    X(SetModelExtraVector3Parameter, Send, OnSceneByIdValue<&RenderScene::SetModelExtraVector3Parameter>, ObjectId, ObjectId, ObjectId, Vector3) \
    X(SetModelExtraMatrixParameter, Send, OnSceneByIdValue<&RenderScene::SetModelExtraMatrixParameter>, ObjectId, ObjectId, ObjectId, Matrix) \
    X(SetModelExtraTextureParameter, Send, OnSceneByIdValue<&RenderScene::SetModelExtraTextureParameter>, ObjectId, ObjectId, ObjectId, uint32_t) \
    X(SetModelExtraColorParameter, Send, OnSceneByIdValue<&RenderScene::SetModelExtraColorParameter>, ObjectId, ObjectId, ObjectId, Color)
// clang-format on

FJ_MODEL_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
