#pragma once
// Draw buffer, Indicator3D and Text3D commands of a 3D scene. A draw buffer
// is built by the game on the heap and handed over with its spawn: the
// command owns it until its execution hands it to the scene, and frees it
// itself when no scene takes it (the scene is gone, or the command is never
// executed). Texts are copied. A missing scene or id makes a command do
// nothing.
#include <cstdint>
#include <memory>

#include "core/Color.h"
#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/DrawBuffer.h"
#include "render/scene/RenderScene.h"

// Written by hand: it moves what it owns into the scene.
class SpawnDrawBufferMessage final : public RenderBufferMessage
{
public:
    static constexpr int kIdIndex = kSpawnAt1;

    SpawnDrawBufferMessage(ObjectId scene, ObjectId object, std::unique_ptr<DrawBuffer> buffer,
                           const Matrix& world, uint32_t drawFlags)
        : m_scene(scene), m_object(object), m_buffer(std::move(buffer)), m_world(world),
          m_drawFlags(drawFlags)
    {
    }

    void Execute(EngineModules& modules) override;

    // Null once the scene has taken it.
    const DrawBuffer* GetDrawBuffer() const { return m_buffer.get(); }

private:
    ObjectId m_scene;
    ObjectId m_object;
    std::unique_ptr<DrawBuffer> m_buffer;
    Matrix m_world;
    uint32_t m_drawFlags;
};

// The payload holds the marked position before the size; the scene takes
// the size and edge fraction first.
void ExecuteSpawnIndicator3D(EngineModules& modules, const ObjectId& scene, const ObjectId& marker,
                             const uint32_t& firstTexture, const uint32_t& secondTexture,
                             const Vector3& position, const float& size, const float& edgeFraction,
                             const Color& color);

// clang-format off
#define FJ_DRAW_BUFFER_COMMANDS(X) \
    X(UpdateDrawBufferMessage, Send, OnScene<&RenderScene::UpdateDrawBuffer>, ObjectId, ObjectId, Matrix) \
    X(SetDrawBufferFlagsMessage, Send, OnScene<&RenderScene::SetDrawBufferFlags>, ObjectId, ObjectId, uint32_t) \
    X(SetDrawBufferSortPriorityMessage, Send, OnScene<&RenderScene::SetDrawBufferSortPriority>, ObjectId, ObjectId, int32_t) \
    X(RemoveDrawBufferMessage, Send, OnScene<&RenderScene::RemoveDrawBuffer>, ObjectId, ObjectId) \
    X(SpawnIndicator3DMessage, OwnSpawn1, CallFunction<&ExecuteSpawnIndicator3D>, ObjectId, ObjectId, uint32_t, uint32_t, Vector3, float, float, Color) \
    X(UpdateIndicator3DMessage, Send, OnScene<&RenderScene::UpdateIndicator3D>, ObjectId, ObjectId, Vector3, Color) \
    X(SetIndicator3DSizeMultiplierMessage, Send, OnScene<&RenderScene::SetIndicator3DSizeMultiplier>, ObjectId, float) \
    X(RemoveIndicator3DMessage, Send, OnScene<&RenderScene::RemoveIndicator3D>, ObjectId, ObjectId) \
    X(SpawnText3DMessage, Spawn1, OnScene<&RenderScene::SpawnText3D>, ObjectId, ObjectId, uint32_t, CommandText, Matrix, float, float, float, int32_t, int32_t, int32_t, Color, float) \
    X(UpdateText3DPositionMessage, Send, OnScene<&RenderScene::UpdateText3DPosition>, ObjectId, ObjectId, Matrix, float, float, Color, float) \
    X(UpdateText3DSizeMessage, Send, OnScene<&RenderScene::UpdateText3DSize>, ObjectId, ObjectId, float) \
    X(UpdateText3DTextMessage, Send, OnScene<&RenderScene::UpdateText3DText>, ObjectId, ObjectId, CommandText) \
    X(SetText3DFlagsMessage, Send, OnScene<&RenderScene::SetText3DFlags>, ObjectId, ObjectId, uint32_t) \
    X(SetText3DSortPriorityMessage, Send, OnScene<&RenderScene::SetText3DSortPriority>, ObjectId, ObjectId, int32_t) \
    X(RemoveText3DMessage, Send, OnScene<&RenderScene::RemoveText3D>, ObjectId, ObjectId)
// The commands written by hand, for the block size.
#define FJ_DRAW_BUFFER_HAND_WRITTEN_COMMANDS(X) \
    X(SpawnDrawBufferMessage, OwnSpawn1, void)
// clang-format on

FJ_DRAW_BUFFER_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
