#pragma once
// The base of every drawable record of a render scene: what the scene needs
// to cull, order and draw objects of different kinds through one list. A
// record carries its handle, a depth along the camera's forward axis
// (written by the scene's collection), a sort priority and a pass mask.
//
// Batched records put their quads into the scene's quad batch
// (AddToBatch); the others draw themselves (Draw, DrawDepth).
//
// Main thread only.
#include <cstdint>
#include <vector>

#include "core/Matrix.h"
#include "render/ObjectId.h"

class Camera;
class Frustum;
class QuadBatch;
class RenderInterface;
struct SceneLighting;

// Render flags of a record.
enum RenderFlag : uint32_t
{
    // Puts a model into the transparent list (the other kinds ignore it).
    kRenderFlagTransparent = 1,
    // The record takes part in the shadow and depth passes.
    kRenderFlagDepthPasses = 2,
};

class VisibleObjectBase
{
public:
    explicit VisibleObjectBase(ObjectId handle) : m_handle(handle) {}
    virtual ~VisibleObjectBase() = default;
    VisibleObjectBase(const VisibleObjectBase&) = delete;
    VisibleObjectBase& operator=(const VisibleObjectBase&) = delete;

    virtual bool IsVisible(const Frustum& frustum) const = 0;
    virtual void Draw(RenderInterface& /*device*/, const Camera& /*camera*/,
                      const SceneLighting& /*lighting*/)
    {
    }
    virtual void AddToBatch(const Camera& /*camera*/, QuadBatch& /*batch*/) {}
    virtual void DrawDepth(RenderInterface& /*device*/, const Camera& /*camera*/) {}
    virtual uint32_t GetRenderFlags() const = 0;
    virtual bool IsBatched() const = 0;
    virtual const Matrix& GetWorldMatrix() const = 0;
    virtual void SetPassMask(uint32_t mask) { m_passMask = mask; }

    ObjectId GetHandle() const { return m_handle; }
    float GetDepth() const { return m_depth; }
    void SetDepth(float depth) { m_depth = depth; }
    int32_t GetSortPriority() const { return m_sortPriority; }
    void SetSortPriority(int32_t priority) { m_sortPriority = priority; }
    uint32_t GetPassMask() const { return m_passMask; }

private:
    ObjectId m_handle;
    float m_depth = 0.0f;
    int32_t m_sortPriority = 0;
    uint32_t m_passMask = 1;
};

// True when `a` draws before `b`: the deeper first (depths within 0.001
// count as equal), then the higher sort priority, then the higher handle.
// Not a strict weak ordering (the tolerance is not transitive), so it must
// only be used through SortByDrawOrder.
bool CompareDrawOrder(const VisibleObjectBase& a, const VisibleObjectBase& b);

// Sorts by CompareDrawOrder with a stable merge sort, which is well defined
// for any comparison: records the comparison does not order keep their order.
// `scratch` is working room, reused between calls.
void SortByDrawOrder(std::vector<VisibleObjectBase*>& list,
                     std::vector<VisibleObjectBase*>& scratch);
