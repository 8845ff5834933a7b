#pragma once
// Camera and camera-shake commands: create, move, configure, select and
// remove the cameras of a 3D scene and drive its shake. Every one but the
// global strength names its scene first and does nothing when the scene is
// gone. See RenderBufferMessage.h for the table form.
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

// Clamps to 0..1 (NaN and anything not above 0 give 0) and stores it as the
// scale of every scene's shake.
void ExecuteSetCameraShakeGlobalStrength(EngineModules& modules, const float& strength);

// The payload holds the field of view before the perspective flag; the
// scene takes them the other way round.
void ExecuteSetCameraParameters(EngineModules& modules, const ObjectId& scene,
                                const ObjectId& camera, const float& fieldOfViewDegrees,
                                const bool& perspective, const float& nearZ, const float& farZ,
                                const float& skew);

// clang-format off
#define FJ_CAMERA_COMMANDS(X) \
    X(SpawnCameraMessage, Spawn1, OnScene<&RenderScene::SpawnCamera>, ObjectId, ObjectId, Vector3, Vector3, Vector3) \
    X(UpdateCameraMessage, Send, OnScene<&RenderScene::UpdateCamera>, ObjectId, ObjectId, Vector3, Vector3, Vector3) \
    X(RemoveCameraMessage, Send, OnScene<&RenderScene::RemoveCamera>, ObjectId, ObjectId) \
    X(SetCurrentCameraMessage, Send, OnScene<&RenderScene::SetCurrentCamera>, ObjectId, ObjectId) \
    X(SetCameraParametersMessage, Own, CallFunction<&ExecuteSetCameraParameters>, ObjectId, ObjectId, float, bool, float, float, float) \
    X(SpawnCameraShakeMessage, Spawn1, OnScene<&RenderScene::SpawnCameraShake>, ObjectId, ObjectId, Vector3, float, float) \
    X(UpdateCameraShakeMessage, Send, OnScene<&RenderScene::UpdateCameraShake>, ObjectId, ObjectId, Vector3, float, float) \
    X(RemoveCameraShakeMessage, Send, OnScene<&RenderScene::RemoveCameraShake>, ObjectId, ObjectId) \
    X(SpawnOneOffCameraShakeMessage, Send, OnScene<&RenderScene::SpawnOneOffCameraShake>, ObjectId, Vector3, float, float) \
    X(SetCameraShakeGlobalStrengthMessage, Send, CallFunction<&ExecuteSetCameraShakeGlobalStrength>, float)
// clang-format on

FJ_CAMERA_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
