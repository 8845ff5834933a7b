#pragma once
// Sprite3D commands: one textured quad in a 3D scene, placed by a world
// transform with a width, a height and a colour. The spawn stores nothing
// when the texture cannot be had; a missing scene or id makes a command do
// nothing.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

// clang-format off
#define FJ_SPRITE3D_COMMANDS(X) \
    X(SpawnSprite3DMessage, Spawn1, OnScene<&RenderScene::SpawnSprite3D>, ObjectId, ObjectId, uint32_t, Matrix, float, float, Color) \
    X(UpdateSprite3DMessage, Send, OnScene<&RenderScene::UpdateSprite3D>, ObjectId, ObjectId, Matrix, float, float, Color) \
    X(SetSprite3DSettingsMessage, Send, OnScene<&RenderScene::SetSprite3DSettings>, ObjectId, ObjectId, uint32_t, uint32_t) \
    X(SetSprite3DFlagsMessage, Send, OnScene<&RenderScene::SetSprite3DFlags>, ObjectId, ObjectId, uint32_t) \
    X(SetSprite3DSortPriorityMessage, Send, OnScene<&RenderScene::SetSprite3DSortPriority>, ObjectId, ObjectId, int32_t) \
    X(RemoveSprite3DMessage, Send, OnScene<&RenderScene::RemoveSprite3D>, ObjectId, ObjectId)
// clang-format on

FJ_SPRITE3D_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
