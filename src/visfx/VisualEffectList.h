#pragma once
// The running visual effects of one scene (or of the render-side UI): it
// spawns them from visual-effect resources, finds them by handle, updates
// them every frame, removes the finished ones, sorts them by distance from
// the camera and draws them into quad batches by layer. It also owns the
// scene's effect collision objects.
//
// A frame: the scene's commands (spawn, placement updates, remove, flags),
// then Update, RemoveFinished, and for each of the scene's (layer mask,
// batch) entries Draw then DrawLayer.
//
// Handles: a spawn under a handle already in use leaves the older effect
// running unaddressed; Remove stops the effect under the handle and forgets
// the handle, and the effect fades out by itself (its emitters and flying
// particles run out) until RemoveFinished takes it. One-off effects have no
// handle and may not loop.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <vector>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "visfx/VisFXCollisionRegistry.h"

class Camera;
class QuadBatch;
class VisEffect;
class VisualEffectResource;

class VisualEffectList
{
public:
    // The layer mask of the render-side UI, which draws every layer.
    static constexpr uint32_t kAllLayers = 0x7fffffff;

    VisualEffectList();
    // Deletes every effect, then the collision objects.
    ~VisualEffectList();
    VisualEffectList(const VisualEffectList&) = delete;
    VisualEffectList& operator=(const VisualEffectList&) = delete;

    // Spawns under the handle. Dropped (null) when the resource is not ready
    // (asking requests its load) or gives no effect.
    VisEffect* Spawn(ObjectId handle, VisualEffectResource* resource, const Matrix& sourceMatrix,
                     const Vector3& sourceVelocity, const Matrix& targetMatrix,
                     const Vector3& targetVelocity, float parameter, uint32_t layerFlags);
    // As Spawn without a handle; a looping effect is refused.
    VisEffect* SpawnOneOff(VisualEffectResource* resource, const Matrix& sourceMatrix,
                           const Vector3& sourceVelocity, const Matrix& targetMatrix,
                           const Vector3& targetVelocity, float parameter, uint32_t layerFlags);
    // New placement and parameter for the effect under the handle, if any.
    void UpdateInstance(ObjectId handle, const Matrix& sourceMatrix, const Vector3& sourceVelocity,
                        const Matrix& targetMatrix, const Vector3& targetVelocity, float parameter);
    // Stops the effect under the handle and forgets the handle.
    void Remove(ObjectId handle);
    void SetFlags(ObjectId handle, uint32_t layerFlags);
    // Updates every effect; nothing when dt is not above 0.
    void Update(float dt);
    // Prunes every effect and deletes the ones with nothing left alive.
    void RemoveFinished();
    // Sorts the effects nearest the camera first and finds the collision
    // objects in view. Nothing when there are no effects.
    void Draw(const Camera& camera);
    // Draws, in the order of the last Draw, every effect whose layer flags
    // share a bit with the mask.
    void DrawLayer(const Camera& camera, QuadBatch& batch, uint32_t layerMask);
    // Deletes every effect, looping ones included; collision objects stay.
    void Clear();

    VisEffect* Find(ObjectId handle) const;
    const std::vector<VisEffect*>& GetEffects() const { return m_effects; }
    size_t GetHandleCount() const { return m_handles.size(); }
    VisFXCollisionRegistry& GetCollisionRegistry() { return m_collisionRegistry; }
    uint32_t GetContentLevel() const { return m_contentLevel; }
    void SetContentLevel(uint32_t level) { m_contentLevel = level; }

private:
    VisEffect* Create(VisualEffectResource* resource, const Matrix& sourceMatrix,
                      const Vector3& sourceVelocity, const Matrix& targetMatrix,
                      const Vector3& targetVelocity, float parameter, uint32_t layerFlags);

    std::vector<VisEffect*> m_effects;
    Vector3 m_cameraPosition;
    std::map<uint32_t, VisEffect*> m_handles;
    VisFXCollisionRegistry m_collisionRegistry;
    uint32_t m_contentLevel = 1;
};

// The frame every effect draws against: rows the camera's right, forward
// and up axes, then its position.
Matrix BuildCameraFrame(const Camera& camera);
