#pragma once
// Puppet commands: skeletal 2D characters and props from puppet files in a
// 3D scene, optionally one-off (removed when their animations end), with
// their placement, colours, animation layers, time, skin, node overrides and
// links to a node of another puppet. The scene refuses a link of a puppet to
// itself, into a loop, or of a child that already hangs somewhere. A missing
// scene or id makes a command do nothing.
#include <cstdint>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Transform2D.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"

// clang-format off
#define FJ_PUPPET_COMMANDS(X) \
    X(SpawnPuppetMessage, OwnSpawn1, OnScene<&RenderScene::SpawnPuppet>, ObjectId, ObjectId, uint32_t, Matrix, Color, Color, float, uint32_t, uint32_t) \
    X(UpdatePuppetMessage, Send, OnScene<&RenderScene::UpdatePuppet>, ObjectId, ObjectId, Matrix, Color, Color, float) \
    X(SetPuppetColorMessage, Send, OnScene<&RenderScene::SetPuppetColor>, ObjectId, ObjectId, Color, Color, float) \
    X(SetPuppetAnimationMessage, Send, OnScene<&RenderScene::SetPuppetAnimation>, ObjectId, ObjectId, uint32_t, uint32_t, float, uint32_t) \
    X(SetPuppetTimeMessage, Send, OnScene<&RenderScene::SetPuppetTime>, ObjectId, ObjectId, float, uint32_t) \
    X(SetPuppetTargetTimeMessage, Send, OnScene<&RenderScene::SetPuppetTargetTime>, ObjectId, ObjectId, float, uint32_t) \
    X(SetPuppetAnimationSpeedMultiplierMessage, Send, OnScene<&RenderScene::SetPuppetAnimationSpeedMultiplier>, ObjectId, ObjectId, float, uint32_t) \
    X(SetPuppetSkinMessage, Send, OnScene<&RenderScene::SetPuppetSkin>, ObjectId, ObjectId, uint32_t, uint32_t) \
    X(SetPuppetNodeLocalTransformMessage, Send, OnScene<&RenderScene::SetPuppetNodeLocalTransform>, ObjectId, ObjectId, uint32_t, PuppetTransform2D) \
    X(SetPuppetFlagsMessage, Send, OnScene<&RenderScene::SetPuppetFlags>, ObjectId, ObjectId, uint32_t) \
    X(SetPuppetSortPriorityMessage, Send, OnScene<&RenderScene::SetPuppetSortPriority>, ObjectId, ObjectId, int32_t) \
    X(LinkPuppetsMessage, Send, OnScene<&RenderScene::LinkPuppets>, ObjectId, ObjectId, ObjectId, uint32_t, float, uint32_t) \
    X(UnlinkPuppetsMessage, Send, OnScene<&RenderScene::UnlinkPuppets>, ObjectId, ObjectId, ObjectId) \
    X(RemovePuppetMessage, Send, OnScene<&RenderScene::RemovePuppet>, ObjectId, ObjectId)
// clang-format on

FJ_PUPPET_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
