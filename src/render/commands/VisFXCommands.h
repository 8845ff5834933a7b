#pragma once
// Visual effect and sky box commands of a 3D scene: effects started under an
// id or one-off, moved, re-layered and stopped; the collision objects effect
// particles collide with; the scene's sky box. An effect file must be loaded
// before its spawn runs, or the spawn is dropped. A collision shape is the
// command's until its execution hands it to the scene's registry, and is freed
// with the command when no scene takes it. A missing scene or id makes a
// command do nothing.
#include <cstdint>
#include <memory>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "render/commands/RenderBufferMessage.h"
#include "render/scene/RenderScene.h"
#include "visfx/VisFXCollisionRegistry.h"

// Written by hand: it moves its shape into the scene.
class SpawnVisFXCollisionObjectMessage final : public RenderBufferMessage
{
public:
    static constexpr int kIdIndex = kSpawnAt1;

    SpawnVisFXCollisionObjectMessage(ObjectId scene, ObjectId object,
                                     std::unique_ptr<VisFXCollisionShape> shape,
                                     const Matrix& world, const Vector3& velocity,
                                     const Vector3& extra)
        : m_scene(scene), m_object(object), m_shape(std::move(shape)), m_world(world),
          m_velocity(velocity), m_extra(extra)
    {
    }

    void Execute(EngineModules& modules) override;

    // Null once the scene has taken it.
    const VisFXCollisionShape* GetShape() const { return m_shape.get(); }

private:
    ObjectId m_scene;
    ObjectId m_object;
    std::unique_ptr<VisFXCollisionShape> m_shape;
    Matrix m_world;
    Vector3 m_velocity;
    Vector3 m_extra;
};

// A spawned effect starts drawn in layer 1.
void ExecuteSpawnVisFX(EngineModules& modules, const ObjectId& scene, const uint32_t& effectId,
                       const ObjectId& effect, const Matrix& source, const Vector3& sourceVelocity,
                       const Matrix& target, const Vector3& targetVelocity, const float& parameter);
void ExecuteSpawnOneOffVisFX(EngineModules& modules, const ObjectId& scene,
                             const uint32_t& effectId, const Matrix& source,
                             const Vector3& sourceVelocity, const Matrix& target,
                             const Vector3& targetVelocity, const float& parameter);
void ExecuteUpdateVisFXCollisionObject(EngineModules& modules, const ObjectId& scene,
                                       const ObjectId& object, const Matrix& world,
                                       const Vector3& velocity, const Vector3& extra);
void ExecuteSpawnSkyBox(EngineModules& modules, const ObjectId& scene, const uint32_t& textureId,
                        const bool& flag);

// SetVisFXFlagsMessage has no send operation (Own, none written).
// clang-format off
#define FJ_VISFX_COMMANDS(X) \
    X(SpawnVisFXMessage, Spawn2, CallFunction<&ExecuteSpawnVisFX>, ObjectId, uint32_t, ObjectId, Matrix, Vector3, Matrix, Vector3, float) \
    X(SpawnOneOffVisFXMessage, Send, CallFunction<&ExecuteSpawnOneOffVisFX>, ObjectId, uint32_t, Matrix, Vector3, Matrix, Vector3, float) \
    X(UpdateVisFXMessage, Send, OnScene<&RenderScene::UpdateVisFX>, ObjectId, ObjectId, Matrix, Vector3, Matrix, Vector3, float) \
    X(SetVisFXFlagsMessage, Own, OnScene<&RenderScene::SetVisFXFlags>, ObjectId, ObjectId, uint32_t) \
    X(RemoveVisFXMessage, Send, OnScene<&RenderScene::RemoveVisFX>, ObjectId, ObjectId) \
    X(StopAllVisFXMessage, Send, OnScene<&RenderScene::StopAllVisFX>, ObjectId) \
    X(UpdateVisFXCollisionObjectMessage, Send, CallFunction<&ExecuteUpdateVisFXCollisionObject>, ObjectId, ObjectId, Matrix, Vector3, Vector3) \
    X(RemoveVisFXCollisionObjectMessage, Send, OnScene<&RenderScene::RemoveVisFXCollisionObject>, ObjectId, ObjectId) \
    X(SpawnSkyBoxMessage, Send, CallFunction<&ExecuteSpawnSkyBox>, ObjectId, uint32_t, bool) \
    X(RemoveSkyBoxMessage, Send, OnScene<&RenderScene::RemoveSkyBox>, ObjectId)
#define FJ_VISFX_HAND_WRITTEN_COMMANDS(X) \
    X(SpawnVisFXCollisionObjectMessage, OwnSpawn1, void)
// clang-format on

FJ_VISFX_COMMANDS(FJ_DEFINE_RENDER_COMMAND)
