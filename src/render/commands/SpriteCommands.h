#pragma once
// Sprite commands: animated 2D node sets from sprite files in a 3D scene,
// optionally one-off (removed when their animation ends), with their
// placement, colour, animation, time, speed, node groups and node transform
// overrides. The transform list command keeps its own copy of the list. A
// missing scene or id makes a command do nothing.
#include <cstdint>
#include <vector>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

// clang-format off
#define FJ_SPRITE_COMMANDS(X) \
    X(SpawnSpriteMessage, OwnSpawn1, OnScene<&RenderScene::SpawnSprite>, ObjectId, ObjectId, uint32_t, Matrix, Color, uint32_t) \
    X(UpdateSpriteMessage, Send, OnScene<&RenderScene::UpdateSprite>, ObjectId, ObjectId, Matrix, Color) \
    X(SetSpriteColorMessage, Send, OnScene<&RenderScene::SetSpriteColor>, ObjectId, ObjectId, Color) \
    X(SetSpriteAnimationMessage, Send, OnScene<&RenderScene::SetSpriteAnimation>, ObjectId, ObjectId, uint32_t, float) \
    X(SetSpriteTimeMessage, Send, OnScene<&RenderScene::SetSpriteTime>, ObjectId, ObjectId, float) \
    X(SetSpriteAnimationSpeedMultiplierMessage, Send, OnScene<&RenderScene::SetSpriteAnimationSpeedMultiplier>, ObjectId, ObjectId, float) \
    X(SetSpriteGroupVisibilityMessage, Send, OnScene<&RenderScene::SetSpriteGroupVisibility>, ObjectId, ObjectId, uint32_t, bool) \
    X(SetSpriteNodeLocalTransformMessage, Send, OnScene<&RenderScene::SetSpriteNodeLocalTransform>, ObjectId, ObjectId, uint32_t, Transform2D) \
    X(SetSpriteTransformsMessage, Send, OnScene<&RenderScene::SetSpriteTransforms>, ObjectId, ObjectId, std::vector<Transform2D>) \
    X(SetSpriteFlagsMessage, Send, OnScene<&RenderScene::SetSpriteFlags>, ObjectId, ObjectId, uint32_t) \
    X(SetSpriteSortPriorityMessage, Send, OnScene<&RenderScene::SetSpriteSortPriority>, ObjectId, ObjectId, int32_t) \
    X(RemoveSpriteMessage, Send, OnScene<&RenderScene::RemoveSprite>, ObjectId, ObjectId)
// clang-format on

FJ_SPRITE_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
