/*
 * Builds a flat list of node instances from a template tree and steps them against one timeline.
 * The constructor links each instance to its nearest non-folder ancestor, and PlayTimeline binds
 * the track sets to those instances. Update then works in two passes: the first settles the
 * enabled flags and placements from parent to child, the second lets the nodes act on the settled
 * result. Both passes rely on parents standing before their children in m_nodes.
 */
#include "game/levels/AttackPatternInstance.h"

#include <algorithm>

#include "game/levels/AttackPatternTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"

namespace
{
bool ByNode(const std::pair<const AttackPatternNode*, size_t>& a,
            const std::pair<const AttackPatternNode*, size_t>& b)
{
    return a.first < b.first;
}

} // namespace

AttackPatternInstance::AttackPatternInstance(const AttackPatternTemplate& patternTemplate,
                                             uint16_t ownerId, int32_t ownerKind)
    : m_template(patternTemplate), m_ownerId(ownerId), m_ownerKind(ownerKind)
{
    std::vector<const AttackPatternNode*> nodes;
    patternTemplate.CollectNodes(nodes);
    for (const AttackPatternNode* node : nodes)
    {
        if (node->GetKind() == AttackPatternNodeKind::Folder)
        {
            continue;
        }
        // Folders have no instance, so the walk goes up past them to the first real ancestor. That
        // ancestor was handled earlier in this loop, so FindInstance gives null only if its kind
        // creates no instance.
        AttackPatternNodeInstance* parent = nullptr;
        for (const AttackPatternNode* up = node->GetParent(); up != nullptr; up = up->GetParent())
        {
            if (up->GetKind() != AttackPatternNodeKind::Folder)
            {
                parent = FindInstance(up);
                break;
            }
        }
        std::unique_ptr<AttackPatternNodeInstance> instance = node->CreateInstance(parent);
        if (!instance)
        {
            continue;
        }
        // Only the node pointer takes part in the ordering; the zero index is a filler for the
        // search key. Inserting at the lower bound keeps m_index sorted for FindInstance.
        const auto at = std::lower_bound(m_index.begin(), m_index.end(),
                                         std::make_pair(node, size_t{0}), ByNode);
        m_index.insert(at, {node, m_nodes.size()});
        m_nodes.push_back(std::move(instance));
    }
}

AttackPatternInstance::~AttackPatternInstance() = default;

AttackPatternNodeInstance* AttackPatternInstance::FindInstance(const AttackPatternNode* node) const
{
    const auto at =
        std::lower_bound(m_index.begin(), m_index.end(), std::make_pair(node, size_t{0}), ByNode);
    return at != m_index.end() && at->first == node ? m_nodes[at->second].get() : nullptr;
}

void AttackPatternInstance::PlayTimeline(uint32_t nameHash)
{
    m_timeline = m_template.FindTimeline(nameHash);
    m_time = 0.0f;
    // The old entries point at the previous timeline's track sets, so they go even when no new
    // timeline is found.
    m_driven.clear();
    if (m_timeline == nullptr)
    {
        return;
    }
    for (const auto& [node, tracks] : m_timeline->GetTrackSets())
    {
        if (AttackPatternNodeInstance* instance = FindInstance(node))
        {
            m_driven.push_back({instance, tracks.get()});
        }
    }
}

bool AttackPatternInstance::Update(SimulationContext* context, ObjectId scene, RenderBuffer& buffer,
                                   const Camera* camera)
{
    const bool followCamera = m_template.FollowsCamera();
    if (followCamera)
    {
        const Simulation* simulation = context != nullptr ? context->simulation : nullptr;
        const float x = simulation != nullptr ? simulation->GetCameraPosition().x : 0.0f;
        // Replaces the transform given at the start: the pattern keeps only the camera's x, with
        // no start position and no mirroring.
        m_world = MatrixTranslation(x, 0.0f, 0.0f);
    }
    for (const auto& instance : m_nodes)
    {
        // Starting from the template's values keeps last step's track results and inherited
        // enabled flags from carrying over.
        instance->properties = instance->GetNode()->properties;
    }
    if (m_timeline == nullptr)
    {
        return false;
    }
    // The clock moves before the tracks apply, so the first acting step is at 1/60 s. With a
    // duration of 0.04 s, the steps at 0.0167 and 0.0333 act and the third, at 0.05, ends the
    // pattern.
    m_time += kStep;
    if (m_time >= m_timeline->GetDuration())
    {
        m_time = m_timeline->GetDuration();
        return false;
    }
    for (const Driven& driven : m_driven)
    {
        driven.tracks->Apply(driven.instance->properties, m_time, 1.0f);
    }
    for (const auto& instance : m_nodes)
    {
        AttackPatternNodeInstance* parent = instance->GetParent();
        bool enabled = instance->properties.GetBool(AttackPatternProperty::Enabled);
        if (parent != nullptr)
        {
            // The parent's flag already includes its own ancestors', so one look up is enough at
            // any depth.
            enabled = enabled && parent->properties.GetBool(AttackPatternProperty::Enabled);
        }
        instance->properties.SetBoolIfPresent(AttackPatternProperty::Enabled, enabled);
        if (enabled)
        {
            Matrix local = MatrixTranslationVector(
                instance->properties.GetVector3(AttackPatternProperty::Position));
            if (parent != nullptr &&
                instance->properties.HasInherit(AttackPatternProperty::Position))
            {
                // A child at x 1 under a parent at x 2 lands at x 3. Without the inherit flag its
                // position counts from the pattern's origin.
                local = Matrix44Multiply(local, parent->local);
            }
            instance->local = local;
        }
    }
    const AttackPatternUpdateContext update{context, m_ownerId, m_ownerKind};
    const bool facing = followCamera || m_facing;
    // Disabled nodes are called too: that is how they notice being switched off, remove what they
    // show and get ready to fire again.
    for (const auto& instance : m_nodes)
    {
        instance->Update(update, scene, buffer, camera, Matrix44Multiply(instance->local, m_world),
                         facing);
    }
    return true;
}

void AttackPatternInstance::Stop(SimulationContext* context, ObjectId scene, RenderBuffer& buffer)
{
    const AttackPatternUpdateContext update{context, m_ownerId, m_ownerKind};
    for (const auto& instance : m_nodes)
    {
        instance->Stop(update, scene, buffer);
    }
}
