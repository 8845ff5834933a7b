/*
 * Ties animated sprites and puppets to the scene: time moves in Advance or Update, and quads go
 * out later through AddToBatch. A sprite may be pinned to a fixed time. Puppets form trees through
 * plain pointers held on both sides, so linking, unlinking and destruction must change both ends
 * together; an update starts at a root and recurses into its children. A puppet can also keep the
 * quads of one pose for the later passes of a frame, and whatever changes its look through the
 * record drops them first.
 */
#include "render/scene/AnimatedRecords.h"

#include "render/Frustum.h"

SpriteInformation::SpriteInformation(std::unique_ptr<SceneSpriteInstance> instance,
                                     const Matrix& world, const Color& color,
                                     bool removeWhenFinished, ObjectId handle)
    : VisibleObjectBase(handle), m_instance(std::move(instance)),
      m_removeWhenFinished(removeWhenFinished)
{
    // The instance must not be null: it is used unchecked here and in the other methods.
    m_instance->SetWorldMatrix(world);
    m_instance->SetColor(color);
}

void SpriteInformation::AddToBatch(const Camera& /*camera*/, QuadBatch& batch)
{
    m_instance->Update(batch);
}

bool SpriteInformation::Advance(float dt)
{
    // Zero or more means pinned. After SetTime(2.5), each Advance puts the clock back to 2.5 and
    // steps it by 0, whatever dt was; a negative time sets the clock but does not pin.
    if (m_pinnedTime >= 0.0f)
    {
        m_instance->SetTime(m_pinnedTime);
        dt = 0.0f;
    }
    const bool finished = m_instance->Advance(dt);
    // Without the removal flag a finished sprite reports false and stays in the scene.
    return finished && m_removeWhenFinished;
}

void SpriteInformation::SetAnimation(uint32_t nameHash, float startTime)
{
    m_instance->SetAnimation(nameHash, startTime);
    m_pinnedTime = kNotPinned;
}

void SpriteInformation::SetTime(float time)
{
    m_instance->SetTime(time);
    m_pinnedTime = time;
}

void SpriteInformation::SetGroupVisibility(uint32_t group, bool visible)
{
    m_instance->SetGroupVisible(group, visible);
}

PuppetInformation::PuppetInformation(std::unique_ptr<ScenePuppetInstance> instance,
                                     const Matrix& world, const Color& color,
                                     const Color& overlayColor, float value,
                                     bool removeWhenFinished, uint32_t renderFlags, ObjectId handle)
    : VisibleObjectBase(handle), m_instance(std::move(instance)),
      m_removeWhenFinished(removeWhenFinished), m_renderFlags(renderFlags)
{
    SetPlacement(world, color, overlayColor, value);
}

PuppetInformation::~PuppetInformation()
{
    // Children are not owned and may outlive this puppet, so their parent pointers are cleared
    // before they dangle.
    for (PuppetAttachment& attachment : m_attachments)
    {
        attachment.child->m_parent = nullptr;
    }
    m_attachments.clear();
    // The parent still lists this puppet by plain pointer; left there, its next Update would reach
    // freed memory.
    if (m_parent != nullptr)
    {
        m_parent->RemoveAttachment(*this);
    }
}

bool PuppetInformation::IsVisible(const Frustum& frustum) const
{
    return frustum.ContainsBox(m_instance->GetWorldBounds());
}

void PuppetInformation::AddToBatch(const Camera& /*camera*/, QuadBatch& batch)
{
    // The quads are in world space, whatever the camera: a pose kept from
    // an earlier pass of the frame is added again as it is.
    if (m_poseKept && batch.AddKept(m_keptPose))
    {
        return;
    }
    // Reached with no kept pose, or when the batch could not add it again; without a pending
    // request the puppet is posed just for this pass.
    if (!m_keepPose)
    {
        m_instance->UpdatePose(batch);
        return;
    }
    // The request is used up by one attempt. The mark must be taken before posing, so that only
    // this puppet's quads lie after it; if the batch cannot keep them, later passes pose anew.
    m_keepPose = false;
    const QuadBatch::Mark mark = batch.GetMark();
    m_instance->UpdatePose(batch);
    m_poseKept = batch.KeepAdded(mark, m_keptPose);
}

void PuppetInformation::KeepNextPose()
{
    m_keepPose = true;
    // Drops the pose of the last frame, which AddToBatch would otherwise add again before looking
    // at the new request.
    m_poseKept = false;
}

void PuppetInformation::ForgetPose()
{
    m_keepPose = false;
    m_poseKept = false;
}

void PuppetInformation::SetPassMask(uint32_t mask)
{
    ForgetPose();
    VisibleObjectBase::SetPassMask(mask);
    m_instance->SetPassMask(mask);
}

bool PuppetInformation::Link(PuppetInformation& parent, PuppetInformation& child,
                             uint32_t nodeNameHash, float verticalOffset, uint32_t inheritFlags)
{
    if (child.m_parent != nullptr)
    {
        return false;
    }
    // The child is a root here, so a loop exists exactly when the child is
    // the parent or one of the parent's ancestors.
    for (const PuppetInformation* p = &parent; p != nullptr; p = p->m_parent)
    {
        // With A holding B and B holding C, linking A under C walks C, B, A and is refused at A.
        // Linking a puppet to itself is refused at the first step.
        if (p == &child)
        {
            return false;
        }
    }
    child.m_parent = &parent;
    parent.m_attachments.push_back(
        PuppetAttachment{verticalOffset, nodeNameHash, inheritFlags, &child});
    return true;
}

void PuppetInformation::RemoveAttachment(PuppetInformation& child)
{
    for (auto it = m_attachments.begin(); it != m_attachments.end(); ++it)
    {
        if (it->child == &child)
        {
            // Erasing invalidates the iterator, so the loop must end here.
            m_attachments.erase(it);
            child.m_parent = nullptr;
            return;
        }
    }
}

bool PuppetInformation::Update(float dt)
{
    ForgetPose();
    // The parent goes first, so children are placed on its nodes as they stand after this step.
    const bool done = m_instance->Update(dt, m_removeWhenFinished);
    for (PuppetAttachment& attachment : m_attachments)
    {
        // Found again every frame, never kept: a release and reload of the
        // parent's puppet frees its nodes and builds new ones.
        const ScenePuppetInstance::Node node =
            m_instance->FindNodeByNameHash(attachment.nodeNameHash);
        ScenePuppetInstance& child = *attachment.child->m_instance;
        if (node != nullptr)
        {
            // The node's matrix is applied first, then the puppet's placement. The offset is added
            // after both, so neither scales or rotates it: a height of 40 with an offset of 5
            // gives 45.
            Matrix world = Matrix44Multiply(m_instance->GetNodeWorldMatrix(node),
                                            m_instance->GetWorldMatrix());
            world.m[13] += attachment.verticalOffset;
            child.SetWorldMatrix(world);
            const uint32_t flags = attachment.inheritFlags;
            // SetColors writes all three values, so those not inherited are read back from the
            // child. Flags of 5 (1 + 4) take the parent's colour and value and leave the child its
            // overlay colour.
            child.SetColors((flags & PuppetAttachment::kInheritColor) ? m_instance->GetColor()
                                                                      : child.GetColor(),
                            (flags & PuppetAttachment::kInheritOverlayColor)
                                ? m_instance->GetOverlayColor()
                                : child.GetOverlayColor(),
                            (flags & PuppetAttachment::kInheritValue) ? m_instance->GetValue()
                                                                      : child.GetValue());
        }
        // Runs even when the node was not found; the child then keeps its last placement. It must
        // follow the writes above, which bypass the child's record: this call forgets the child's
        // kept pose and places its own children from the new matrix.
        attachment.child->Update(dt);
    }
    return done && m_removeWhenFinished;
}

void PuppetInformation::SetPlacement(const Matrix& world, const Color& color,
                                     const Color& overlayColor, float value)
{
    // Kept quads are already in world space with their colours, so they would show the old
    // placement.
    ForgetPose();
    m_instance->SetWorldMatrix(world);
    m_instance->SetColors(color, overlayColor, value);
}
