/*
 * Keeps a tree of transform nodes and walks it depth-first to update, draw, stop and prune it.
 * Each node stores its children and render objects in two fixed arrays whose used slots run from 0
 * to the count without gaps, which lets the walks skip null checks. UpdateTree passes each node
 * down as the parent of what it holds, so positions flow from the root outwards. PruneTree works
 * the other way, emptying the deepest nodes before judging those above them.
 */
#include "visfx/TransformObjectBase.h"

#include "core/Census.h"
#include "visfx/RenderObjectBase.h"

TransformObjectBase::TransformObjectBase(const TransformObjectBaseTemplate* objectTemplate)
    : m_template(objectTemplate)
{
}

TransformObjectBase::~TransformObjectBase()
{
    // Deleting a child runs this same destructor on it, so the whole subtree goes with the node.
    for (int i = 0; i < m_childCount; ++i)
    {
        delete m_children[i];
    }
    for (int i = 0; i < m_renderCount; ++i)
    {
        delete m_renderObjects[i];
    }
    m_childCount = 0;
    m_renderCount = 0;
}

bool TransformObjectBase::IsAlive() const
{
    // A node that was given nothing, or whose contents have all been pruned, counts as dead and is
    // deleted by its parent's next PruneTree.
    return m_childCount != 0 || m_renderCount != 0;
}

bool TransformObjectBase::PrepareDraw(const Matrix& /*cameraFrame*/)
{
    return true;
}

void TransformObjectBase::AddChild(TransformObjectBase* child)
{
    if (child == nullptr)
    {
        return;
    }
    if (m_childCount < kMaxChildren)
    {
        m_children[m_childCount++] = child;
    }
    else
    {
        // Ownership passes to the node on both paths, so the caller must not use the pointer after
        // the call: a fifth child is already gone on return.
        delete child;
    }
}

void TransformObjectBase::AddRenderObject(RenderObjectBase* renderObject)
{
    if (renderObject == nullptr)
    {
        return;
    }
    if (m_renderCount < kMaxRenderObjects)
    {
        m_renderObjects[m_renderCount++] = renderObject;
    }
    else
    {
        delete renderObject;
    }
}

void TransformObjectBase::SetPlacement(const Matrix& world, const Vector3& velocity)
{
    m_world = world;
    m_velocity = velocity;
}

void TransformObjectBase::UpdateTree(float dt, TransformObjectBase* parent,
                                     TransformObjectBase* otherRoot, float parameter,
                                     VisFXCollisionRegistry* registry)
{
    if (m_template != nullptr)
    {
        CensusRun(CensusCategory::VisualEffectObject, m_template->GetTagKind());
    }
    // Runs before both loops because they hand this node on as the parent. The loops read the
    // counts afterwards, so a child added during Update is updated in the same pass.
    Update(dt, parent, otherRoot, parameter, registry);
    for (int i = 0; i < m_childCount; ++i)
    {
        m_children[i]->UpdateTree(dt, this, otherRoot, parameter, registry);
    }
    for (int i = 0; i < m_renderCount; ++i)
    {
        m_renderObjects[i]->UpdateIfDue(dt, this, otherRoot, parameter, registry);
    }
}

void TransformObjectBase::DrawTree(QuadBatch& batch, const Matrix& cameraFrame,
                                   TransformObjectBase* otherRoot)
{
    if (!PrepareDraw(cameraFrame))
    {
        return;
    }
    for (int i = 0; i < m_childCount; ++i)
    {
        m_children[i]->DrawTree(batch, cameraFrame, otherRoot);
    }
    for (int i = 0; i < m_renderCount; ++i)
    {
        m_renderObjects[i]->DrawIfStarted(batch, cameraFrame, this, otherRoot);
    }
}

void TransformObjectBase::PruneTree()
{
    int kept = 0;
    for (int i = 0; i < m_childCount; ++i)
    {
        TransformObjectBase* child = m_children[i];
        // Pruning the child before asking whether it is alive lets a chain of emptied nodes
        // collapse in one call.
        child->PruneTree();
        if (child->IsAlive())
        {
            // Survivors slide down over the gaps; kept never passes i, so no unread slot is
            // overwritten. With A, B, C and B dead, slots 0 and 1 hold A and C, and slot 2 is
            // cleared below.
            m_children[kept++] = child;
        }
        else
        {
            delete child;
        }
    }
    for (int i = kept; i < m_childCount; ++i)
    {
        m_children[i] = nullptr;
    }
    m_childCount = kept;

    kept = 0;
    for (int i = 0; i < m_renderCount; ++i)
    {
        RenderObjectBase* renderObject = m_renderObjects[i];
        if (renderObject->IsAlive(this))
        {
            m_renderObjects[kept++] = renderObject;
        }
        else
        {
            delete renderObject;
        }
    }
    for (int i = kept; i < m_renderCount; ++i)
    {
        m_renderObjects[i] = nullptr;
    }
    m_renderCount = kept;
}

void TransformObjectBase::StopTree()
{
    for (int i = 0; i < m_childCount; ++i)
    {
        m_children[i]->StopTree();
    }
    for (int i = 0; i < m_renderCount; ++i)
    {
        // Nothing is deleted here; a stopped object stays in its slot until PruneTree finds it no
        // longer alive.
        m_renderObjects[i]->Stop();
    }
}
