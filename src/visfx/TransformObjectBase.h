#pragma once
// A node of a running effect's instance tree: a world matrix and a velocity,
// up to 4 child transform objects and up to 10 render objects, all owned.
// Each frame a node computes its world from its template, its parent and,
// for some kinds, the root of the effect's other tree; then its children
// update, then its render objects.
//
// Conventions: row-vector matrices (a point is a row vector multiplied on
// the left), translation in the fourth row, world = local x parent world,
// Z up. A node's position is its world's translation row.
//
// Ownership: a node owns its children and render objects and deletes them
// with itself; a root is owned by its VisEffect. Nodes live in blocks of
// their kind's pool (VisFXPool.h). Main thread only.
#include <cstdint>

#include "core/Matrix.h"
#include "core/Vector.h"

class QuadBatch;
class RenderObjectBase;
class TransformObjectBaseTemplate;
class VisFXCollisionRegistry;

class TransformObjectBase
{
public:
    static constexpr int kMaxChildren = 4;
    static constexpr int kMaxRenderObjects = 10;

    explicit TransformObjectBase(const TransformObjectBaseTemplate* objectTemplate);
    // Deletes every child and every render object.
    virtual ~TransformObjectBase();
    TransformObjectBase(const TransformObjectBase&) = delete;
    TransformObjectBase& operator=(const TransformObjectBase&) = delete;

    // Base: it still holds children or render objects.
    virtual bool IsAlive() const;
    // Base: true. False leaves the node's subtree undrawn this frame.
    virtual bool PrepareDraw(const Matrix& cameraFrame);
    // Computes world and velocity. `parent` is null for a root; `otherRoot`
    // is the root of the effect's other tree.
    virtual void Update(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                        float parameter, VisFXCollisionRegistry* registry) = 0;

    // Appends the child, or deletes it at once when 4 are held. Null is
    // ignored.
    void AddChild(TransformObjectBase* child);
    // Appends the render object, or deletes it at once when 10 are held.
    void AddRenderObject(RenderObjectBase* renderObject);

    // For the roots: the placement given at spawn and by later updates.
    void SetPlacement(const Matrix& world, const Vector3& velocity);

    // This node's Update, then each child's UpdateTree with this node as
    // parent, then each render object's UpdateIfDue: parents always update
    // before their children.
    void UpdateTree(float dt, TransformObjectBase* parent, TransformObjectBase* otherRoot,
                    float parameter, VisFXCollisionRegistry* registry);
    // When PrepareDraw allows: each child's subtree, then this node's render
    // objects.
    void DrawTree(QuadBatch& batch, const Matrix& cameraFrame, TransformObjectBase* otherRoot);
    // Prunes each child's subtree and deletes the children and render
    // objects that are no longer alive; survivors keep their order.
    void PruneTree();
    // Stops every render object of the subtree (emitters keep emitting).
    void StopTree();

    const TransformObjectBaseTemplate* GetTemplate() const { return m_template; }
    const Matrix& GetWorld() const { return m_world; }
    Vector3 GetPosition() const { return Vector3(m_world.m[12], m_world.m[13], m_world.m[14]); }
    const Vector3& GetVelocity() const { return m_velocity; }
    uint32_t GetContentLevel() const { return m_contentLevel; }
    void SetContentLevel(uint32_t level) { m_contentLevel = level; }
    int GetChildCount() const { return m_childCount; }
    TransformObjectBase* GetChild(int index) const { return m_children[index]; }
    int GetRenderObjectCount() const { return m_renderCount; }
    RenderObjectBase* GetRenderObject(int index) const { return m_renderObjects[index]; }

protected:
    const TransformObjectBaseTemplate* m_template;
    Matrix m_world;
    Vector3 m_velocity;
    TransformObjectBase* m_children[kMaxChildren] = {};
    int m_childCount = 0;
    RenderObjectBase* m_renderObjects[kMaxRenderObjects] = {};
    int m_renderCount = 0;
    uint32_t m_contentLevel = 0;
};
