/*
 * Runs a two-ended effect by passing each call on to a source tree and a target tree, either of
 * which may be missing. Update and Draw also hand each tree the other's root, so one end can refer
 * to the other. CreateVisEffect builds both trees from the resource's shared templates, wraps them
 * in one owner and places them before handing the effect out. From then on that owner alone
 * deletes them.
 */
#include "visfx/VisEffect.h"

#include "visfx/TransformObjectBase.h"
#include "visfx/VisualEffectTemplates.h"

VisEffect::VisEffect(TransformObjectBase* sourceRoot, TransformObjectBase* targetRoot,
                     uint32_t filenameId, float parameter, uint32_t layerFlags)
    : m_sourceRoot(sourceRoot), m_targetRoot(targetRoot), m_parameter(parameter),
      m_filenameId(filenameId), m_layerFlags(layerFlags)
{
}

VisEffect::~VisEffect()
{
    Release();
}

void VisEffect::SetPlacement(const Matrix& sourceMatrix, const Vector3& sourceVelocity,
                             const Matrix& targetMatrix, const Vector3& targetVelocity)
{
    if (m_sourceRoot != nullptr)
    {
        m_sourceRoot->SetPlacement(sourceMatrix, sourceVelocity);
    }
    if (m_targetRoot != nullptr)
    {
        m_targetRoot->SetPlacement(targetMatrix, targetVelocity);
    }
}

void VisEffect::Update(float dt, VisFXCollisionRegistry* registry)
{
    if (m_sourceRoot != nullptr)
    {
        m_sourceRoot->UpdateTree(dt, nullptr, m_targetRoot, m_parameter, registry);
    }
    // Runs second, so the source root it is given has already been through this step's update.
    if (m_targetRoot != nullptr)
    {
        m_targetRoot->UpdateTree(dt, nullptr, m_sourceRoot, m_parameter, registry);
    }
}

void VisEffect::Prune()
{
    if (m_sourceRoot != nullptr)
    {
        m_sourceRoot->PruneTree();
    }
    if (m_targetRoot != nullptr)
    {
        m_targetRoot->PruneTree();
    }
}

bool VisEffect::IsAlive() const
{
    return (m_sourceRoot != nullptr && m_sourceRoot->IsAlive()) ||
           (m_targetRoot != nullptr && m_targetRoot->IsAlive());
}

void VisEffect::Draw(QuadBatch& batch, const Matrix& cameraFrame)
{
    if (m_sourceRoot != nullptr)
    {
        m_sourceRoot->DrawTree(batch, cameraFrame, m_targetRoot);
    }
    if (m_targetRoot != nullptr)
    {
        m_targetRoot->DrawTree(batch, cameraFrame, m_sourceRoot);
    }
}

void VisEffect::Stop()
{
    if (m_sourceRoot != nullptr)
    {
        m_sourceRoot->StopTree();
    }
    if (m_targetRoot != nullptr)
    {
        m_targetRoot->StopTree();
    }
}

void VisEffect::UpdateCameraDistance(const Vector3& cameraPosition)
{
    // Distance is measured from the source end only; without a source root the world origin stands
    // in. The square is enough for ordering: a source at (3, 4, 0) seen from the origin gives 25.
    const Vector3 p = m_sourceRoot != nullptr ? m_sourceRoot->GetPosition() : Vector3::Zero;
    const Vector3 d = p - cameraPosition;
    m_cameraDistanceSq = Dot3(d, d);
}

void VisEffect::Release()
{
    // Deleting a null root does nothing, and clearing both pointers lets the destructor call this
    // again after an explicit Release.
    delete m_sourceRoot;
    delete m_targetRoot;
    m_sourceRoot = nullptr;
    m_targetRoot = nullptr;
}

VisEffect* CreateVisEffect(const VisualEffectResource& resource, const Matrix& sourceMatrix,
                           const Vector3& sourceVelocity, const Matrix& targetMatrix,
                           const Vector3& targetVelocity, float parameter, uint32_t contentLevel,
                           uint32_t layerFlags)
{
    const VisualEffectTemplates* trees = GetVisualEffectTemplates(resource);
    if (trees == nullptr)
    {
        return nullptr;
    }
    TransformObjectBase* source = trees->GetSourceTree()->CreateInstanceTree(contentLevel);
    TransformObjectBase* target = trees->GetTargetTree()->CreateInstanceTree(contentLevel);
    auto* effect = new VisEffect(source, target, resource.GetFilenameId(), parameter, layerFlags);
    // The pooled operator new is noexcept, so a null block skips the constructor and gives null
    // here. Nothing owns the two trees yet in that case, so they are deleted by hand.
    if (effect == nullptr)
    {
        delete source;
        delete target;
        return nullptr;
    }
    effect->SetPlacement(sourceMatrix, sourceVelocity, targetMatrix, targetVelocity);
    return effect;
}
