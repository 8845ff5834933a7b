#pragma once
// One running visual effect: the two instance trees built from a
// visual-effect resource (the source end and the target end), its handle,
// parameter and layer flags. It lives while either tree holds a living
// object; deleting it deletes both trees, whose objects hand their blocks
// back to their pools.
//
// Main thread only.
#include <cstdint>

#include "core/Matrix.h"
#include "core/Vector.h"
#include "render/ObjectId.h"
#include "visfx/VisFXPool.h"

class QuadBatch;
class TransformObjectBase;
class VisFXCollisionRegistry;
class VisualEffectResource;

class VisEffect : public PooledObject<VisEffect>
{
public:
    static constexpr const char* kPoolName = "VisEffect";
    static constexpr int kPoolBlocks = 400;

    // Takes ownership of both roots (either may be null).
    VisEffect(TransformObjectBase* sourceRoot, TransformObjectBase* targetRoot, uint32_t filenameId,
              float parameter, uint32_t layerFlags);
    ~VisEffect();
    VisEffect(const VisEffect&) = delete;
    VisEffect& operator=(const VisEffect&) = delete;

    // Places the source root and the target root.
    void SetPlacement(const Matrix& sourceMatrix, const Vector3& sourceVelocity,
                      const Matrix& targetMatrix, const Vector3& targetVelocity);
    // The source tree, then the target tree, each seeing the other's root.
    void Update(float dt, VisFXCollisionRegistry* registry);
    void Prune();
    bool IsAlive() const;
    void Draw(QuadBatch& batch, const Matrix& cameraFrame);
    // Stops every render object of both trees; emitters and flying
    // particles run out by themselves.
    void Stop();
    void UpdateCameraDistance(const Vector3& cameraPosition);
    // Deletes both trees.
    void Release();

    float GetCameraDistanceSq() const { return m_cameraDistanceSq; }
    TransformObjectBase* GetSourceRoot() const { return m_sourceRoot; }
    TransformObjectBase* GetTargetRoot() const { return m_targetRoot; }
    float GetParameter() const { return m_parameter; }
    void SetParameter(float parameter) { m_parameter = parameter; }
    ObjectId GetHandle() const { return m_handle; }
    void SetHandle(ObjectId handle) { m_handle = handle; }
    uint32_t GetFilenameId() const { return m_filenameId; }
    uint32_t GetLayerFlags() const { return m_layerFlags; }
    void SetLayerFlags(uint32_t flags) { m_layerFlags = flags; }

private:
    float m_cameraDistanceSq = 0.0f;
    TransformObjectBase* m_sourceRoot;
    TransformObjectBase* m_targetRoot;
    float m_parameter;
    ObjectId m_handle;
    uint32_t m_filenameId;
    uint32_t m_layerFlags;
};

// A new running effect from a loaded resource's trees at a content level,
// placed; null when the resource has no trees (an effect whose roots were
// both left out by content filters is made, and dies at its first pruning).
// The resource must outlive the effect (its templates are shared).
VisEffect* CreateVisEffect(const VisualEffectResource& resource, const Matrix& sourceMatrix,
                           const Vector3& sourceVelocity, const Matrix& targetMatrix,
                           const Vector3& targetVelocity, float parameter, uint32_t contentLevel,
                           uint32_t layerFlags);
