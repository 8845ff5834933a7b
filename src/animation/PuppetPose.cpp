/*
 * Flattens a puppet's node tree into per-instance states, then poses, simulates and walks them
 * each frame. Build fixes the order that later steps rely on: a parent's state is made before its
 * children's, so one forward pass over a list can combine states with their parents, and a sorted
 * index finds a state by its node. Update composes the bones, lets the dynamics replace the
 * transforms of swinging ones, and only then composes what hangs on them. Simulated positions stay
 * in the states between frames, while the animated values are meant to be reset from the nodes.
 */
#include "animation/PuppetPose.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>

#include "animation/ColorModulate.h"
#include "animation/PuppetAnimation.h"
#include "animation/PuppetData.h"
#include "animation/PuppetNode.h"
#include "animation/PuppetNodeKinds.h"
#include "animation/SkinMap.h"
#include "core/Census.h"
#include "core/MemoryPool.h"

namespace
{

// Starting capacities, not limits: the vectors grow when a puppet has more nodes.
constexpr size_t kScratchRoom = 100;
constexpr size_t kBoneRoom = 50;

// Scratch vectors shared by every pose; they keep their room between uses.
std::vector<PuppetNode*>& NodeStack()
{
    static std::vector<PuppetNode*> stack = []
    {
        std::vector<PuppetNode*> v;
        v.reserve(kScratchRoom);
        return v;
    }();
    return stack;
}

std::vector<NodePoseInfo*>& EmitterList()
{
    static std::vector<NodePoseInfo*> list = []
    {
        std::vector<NodePoseInfo*> v;
        v.reserve(kScratchRoom);
        return v;
    }();
    return list;
}

// Filled by UpdateDynamics and read by IntegrateDynamics and RelaxDynamics within the same call.
// It keeps the order of m_boneStates, so a parent bone is handled before its children.
std::vector<NodePoseInfo*>& DynamicList()
{
    static std::vector<NodePoseInfo*> list;
    return list;
}

bool IsSkinSelectorOrFolder(const PuppetNode& node)
{
    return node.GetTypeId() == kPuppetNodeSkinSelector || node.GetTypeId() == kPuppetNodeFolder;
}

// Nodes that are never a parent state: their children hang on the nearest
// posed ancestor.
bool IsPassedOverAsParent(const PuppetNode& node)
{
    return IsSkinSelectorOrFolder(node) || node.GetTypeId() == kPuppetNodeContentFilter;
}

// The cast is unchecked: the caller must already know that the state's node is a bone.
const PuppetNodeBone& BoneOf(const NodePoseInfo& state)
{
    return static_cast<const PuppetNodeBone&>(*state.node);
}

// A bone the dynamics move: dynamic, and of a length the length constraint
// can hold (a bone of no length would divide by zero).
bool IsSimulated(const NodePoseInfo* state)
{
    return state != nullptr && state->dynamic && state->node->GetTypeId() == kPuppetNodeBone &&
           BoneOf(*state).GetLength() > 0.0f;
}

// Mass 0 or less counts as immovable by the pin correction rather than as an
// infinite inverse mass.
float InverseMass(const PuppetNodeBone& bone)
{
    return bone.GetMass() > 0.0f ? 1.0f / bone.GetMass() : 0.0f;
}

Vector2 PositionOf(const NodePoseInfo& state)
{
    return {state.transform.x, state.transform.y};
}

// The tail as the composed pose has it, without any swing. It reads the state's transform, so it
// must be called after the bones are composed and before UpdateDynamics writes the simulated
// result back.
Vector2 RestTail(const NodePoseInfo& state)
{
    return PositionOf(state) + state.transform.GetDirection() * BoneOf(state).GetLength();
}

// Orders the node index by node, as std::map orders an animation's tracks.
struct PoseNodeBefore
{
    bool operator()(const std::pair<const PuppetNode*, NodePoseInfo*>& entry,
                    const PuppetNode* node) const
    {
        return std::less<const PuppetNode*>()(entry.first, node);
    }
};

} // namespace

// The parent that gains the bone child need not be a bone itself. The raw pointers in both
// directions hold because Clear frees all states of a pose together.
NodePoseInfo::NodePoseInfo(PuppetNode& node_, NodePoseInfo* parentState)
    : parent(parentState), node(&node_)
{
    if (node_.GetTypeId() == kPuppetNodeBone && parentState != nullptr)
    {
        parentState->boneChildren.push_back(this);
    }
    ResetFromNode();
}

// Leaves the dynamics fields (head, tail, their previous positions and the initialised flag)
// alone, so a swinging bone carries its motion over from frame to frame.
void NodePoseInfo::ResetFromNode()
{
    inheritFlags = node->GetInheritFlags();
    transform = node->GetLocalTransform();
    color = node->GetColor();
    addColor = node->GetAddColor();
    value = node->GetValue();
    visible = node->IsVisible();
    dynamic = node->IsDynamic();
    freeHead = node->HasFreeHead();
    lightParameter1 = node->GetLightParameter1();
    lightParameter2 = node->GetLightParameter2();
    skew = node->GetSkew();
}

MemoryPool& GetNodePoseInfoPool()
{
    static MemoryPool pool(static_cast<int>(sizeof(NodePoseInfo)), 1500, "NodePoseInfo", false);
    return pool;
}

PuppetPose::~PuppetPose()
{
    Clear();
}

void PuppetPose::Clear()
{
    MemoryPool& pool = GetNodePoseInfoPool();
    for (NodePoseInfo* state : m_states)
    {
        // The states are built by placement new in pool blocks, so the destructor must be run by
        // hand; otherwise the memory of boneChildren would leak.
        state->~NodePoseInfo();
        pool.Free(state);
    }
    m_states.clear();
    m_boneStates.clear();
    m_otherStates.clear();
    m_nodeIndex.clear();
    m_nameIndex.clear();
    m_drawList.clear();
    // Build calls Clear too, so a gravity set before Build is lost and has to be set again
    // afterwards.
    m_gravity = kDefaultGravity;
    m_dynamicsTime = 0.0f;
}

void PuppetPose::Build(PuppetData& puppet, const SkinMap* chosenSkins, uint32_t contentLevel)
{
    m_puppet = &puppet;
    Clear();
    std::vector<PuppetNode*>& stack = NodeStack();
    std::vector<NodePoseInfo*>& emitters = EmitterList();
    stack.clear();
    emitters.clear();
    stack.push_back(puppet.GetRoot());
    m_states.reserve(kScratchRoom);
    m_otherStates.reserve(kScratchRoom);
    m_boneStates.reserve(kBoneRoom);

    MemoryPool& pool = GetNodePoseInfoPool();
    while (!stack.empty())
    {
        PuppetNode* node = stack.back();
        stack.pop_back();
        if (node == nullptr)
        {
            continue;
        }
        if (node->GetTypeId() == kPuppetNodeSkinSelector)
        {
            const auto& selector = static_cast<const PuppetNodeSkinSelector&>(*node);
            if (chosenSkins == nullptr ||
                !chosenSkins->Matches(selector.GetSelectorHash(), selector.GetSkinHash()))
            {
                continue;
            }
        }
        if (node->GetTypeId() == kPuppetNodeContentFilter)
        {
            // A filter's work is its choice, whichever way it goes.
            CensusRun(CensusCategory::PuppetNode, node->GetTypeId());
            if ((contentLevel &
                 static_cast<const PuppetNodeContentFilter&>(*node).GetContentMask()) == 0)
            {
                continue;
            }
        }
        // Children are pushed before the folder test below, so the contents of a folder or chosen
        // skin selector are still visited although the node itself gets no state. A rejected
        // selector or filter has already left the loop, which drops its whole subtree.
        for (int i = 0; i < node->GetChildCount(); ++i)
        {
            stack.push_back(node->GetChild(i));
        }
        if (IsSkinSelectorOrFolder(*node))
        {
            // Their work is done here: choosing what the pose holds.
            CensusRun(CensusCategory::PuppetNode, node->GetTypeId());
            continue;
        }

        // An image in a folder under a bone gets the bone's state as parent. The folder's own
        // transform, colour and visibility therefore play no part in the pose.
        const PuppetNode* ancestor = node->GetParent();
        while (ancestor != nullptr && IsPassedOverAsParent(*ancestor))
        {
            ancestor = ancestor->GetParent();
        }
        NodePoseInfo* parentState = ancestor != nullptr ? FindState(ancestor) : nullptr;
        auto* state = new (pool.Alloc()) NodePoseInfo(*node, parentState);
        const int index = static_cast<int>(m_states.size());
        m_states.push_back(state);
        if (node->GetTypeId() == kPuppetNodeBone)
        {
            m_boneStates.push_back(state);
        }
        else
        {
            m_otherStates.push_back(state);
        }
        const uint32_t kind = node->GetKindFlags();
        // Nodes that act without being drawn are held back here and put behind the drawn ones at
        // the end, in the order of the walk.
        if ((kind & kPuppetKindActs) != 0 && (kind & kPuppetKindDrawn) == 0)
        {
            emitters.push_back(state);
        }
        // Inserted in place rather than sorted once at the end, because FindState searches this
        // index for parents while the walk is still running.
        m_nodeIndex.insert(
            std::lower_bound(m_nodeIndex.begin(), m_nodeIndex.end(), node, PoseNodeBefore{}),
            {node, state});
        // When several nodes share a name hash, the one visited last takes the entry.
        m_nameIndex[node->GetNameHash()] = index;
    }

    for (PuppetNode* node : puppet.GetDrawList())
    {
        // Nodes in subtrees that were skipped above have no state and drop out of the draw list
        // here.
        if (NodePoseInfo* state = FindState(node))
        {
            m_drawList.push_back(state);
        }
    }
    m_drawList.insert(m_drawList.end(), emitters.begin(), emitters.end());
}

void PuppetPose::ResetStates()
{
    for (NodePoseInfo* state : m_states)
    {
        state->ResetFromNode();
    }
}

void PuppetPose::ApplyAnimation(const PuppetAnimation& animation, float time, float weight)
{
    // Both sides are sorted by node: one walk pairs them.
    auto state = m_nodeIndex.begin();
    const std::less<const PuppetNode*> before;
    for (const auto& [node, tracks] : animation.GetNodeTracks())
    {
        // The iterator is not moved after a match; the next track's node is greater, so this loop
        // steps past the matched state then.
        while (state != m_nodeIndex.end() && before(state->first, node))
        {
            ++state;
        }
        if (state == m_nodeIndex.end())
        {
            break;
        }
        if (state->first == node)
        {
            tracks->Apply(*state->second, time, weight);
        }
    }
}

void PuppetPose::SetNodeLocalTransform(uint32_t nameHash, const PuppetTransform2D& transform)
{
    auto it = m_nameIndex.find(nameHash);
    if (it == m_nameIndex.end())
    {
        return;
    }
    NodePoseInfo& state = *m_states[static_cast<size_t>(it->second)];
    state.transform = transform;
    // Without these flags ComposeStates keeps the given transform as it is, while colour and
    // visibility still come from the parent. ResetStates restores both transform and flags, so the
    // override must be set again after each reset and before Update.
    state.inheritFlags &=
        ~uint32_t{kPuppetInheritPosition | kPuppetInheritRotation | kPuppetInheritScale};
}

void PuppetPose::Update(float dt)
{
    // The order matters: the dynamics need bones in puppet space, and the other nodes must be
    // composed after the swing so that they follow the moved bones.
    ComposeStates(m_boneStates);
    UpdateDynamics(dt);
    ComposeStates(m_otherStates);
    if (CensusActive())
    {
        for (const NodePoseInfo* state : m_states)
        {
            if (state->visible)
            {
                CensusRun(CensusCategory::PuppetNode, state->node->GetTypeId());
            }
        }
    }
}

void PuppetPose::ComposeStates(const std::vector<NodePoseInfo*>& states)
{
    for (NodePoseInfo* s : states)
    {
        const NodePoseInfo* p = s->parent;
        if (p != nullptr)
        {
            s->visible = s->visible && p->visible;
        }
        // A hidden state keeps its local values uncomposed. That does no harm to its children,
        // since they become hidden through the line above before they would read them.
        if (!s->visible || p == nullptr)
        {
            continue;
        }
        const auto transformFlags = static_cast<TransformInheritFlags>(
            s->inheritFlags &
            (kPuppetInheritPosition | kPuppetInheritRotation | kPuppetInheritScale));
        s->transform =
            ComposePuppetTransform2D(s->transform, p->transform, transformFlags,
                                     (s->node->GetKindFlags() & kPuppetKindUniformScale) != 0);
        if ((s->inheritFlags & kPuppetInheritColor) != 0)
        {
            s->color = ModulateColor(s->color, p->color);
        }
        if ((s->inheritFlags & kPuppetInheritAddColor) != 0)
        {
            // Add colours sum up instead of multiplying, so each channel is held to 0 to 1: 0.7
            // from the parent and 0.6 from the node give 1, not 1.3.
            const Color sum = p->addColor + s->addColor;
            s->addColor = {Clamp(sum.r, 0.0f, 1.0f), Clamp(sum.g, 0.0f, 1.0f),
                           Clamp(sum.b, 0.0f, 1.0f), Clamp(sum.a, 0.0f, 1.0f)};
        }
    }
}

void PuppetPose::UpdateDynamics(float dt)
{
    std::vector<NodePoseInfo*>& dynamic = DynamicList();
    dynamic.clear();
    for (NodePoseInfo* s : m_boneStates)
    {
        if (!IsSimulated(s))
        {
            // A bone that leaves the simulation forgets its motion, so it starts from its current
            // pose at rest when it becomes dynamic again.
            s->dynamicsInitialised = false;
            continue;
        }
        if (!s->dynamicsInitialised)
        {
            // Equal current and previous positions mean zero velocity in the Verlet step.
            s->head = s->previousHead = PositionOf(*s);
            s->tail = s->previousTail = RestTail(*s);
            s->dynamicsInitialised = true;
        }
        // An anchored head is fixed to the composed pose. Under a simulated parent the head is
        // instead pulled to the parent by RelaxDynamics, and with no parent or a free head it
        // simply falls.
        s->anchored = s->parent != nullptr && !IsSimulated(s->parent) && !s->freeHead;
        s->rigidTail = false;
        // A child bone that is not simulated was composed from this bone's unswung pose, so the
        // tail is held there to keep the two joined.
        for (const NodePoseInfo* child : s->boneChildren)
        {
            if (!IsSimulated(child))
            {
                s->rigidTail = true;
                break;
            }
        }
        dynamic.push_back(s);
    }
    // Time is simulated only while something moves: a pose whose bones turn
    // dynamic later must not catch up on all the time before in one frame.
    if (dynamic.empty())
    {
        m_dynamicsTime = 0.0f;
        return;
    }
    m_dynamicsTime += dt;
    // The remainder is carried to the next frame. With 0.04 s gathered, two steps run (0.04 to
    // 0.0233 to 0.0067) and 0.0067 s stays.
    while (m_dynamicsTime > kStep)
    {
        m_dynamicsTime -= kStep;
        IntegrateDynamics();
        for (int i = 0; i < kRelaxIterations; ++i)
        {
            RelaxDynamics();
        }
    }
    // Written back only after the last step, because the steps read the composed transform for
    // anchors, rigid tails and scale. This also runs on frames without a step, which then show the
    // last simulated positions.
    for (NodePoseInfo* s : dynamic)
    {
        s->transform = MakeLookAtTransform2D(s->head, s->tail, s->transform.GetScale());
        s->inheritFlags &=
            ~uint32_t{kPuppetInheritPosition | kPuppetInheritRotation | kPuppetInheritScale};
    }
}

void PuppetPose::IntegrateDynamics()
{
    // The velocity is implied by the last two positions, as a distance per step, so the old
    // position has to be saved before the point moves.
    auto verlet = [this](Vector2& point, Vector2& previous, float drag)
    {
        const Vector2 v = point - previous;
        previous = point;
        point = point + v + (m_gravity - v * drag) * kStepSquared;
    };
    for (NodePoseInfo* s : DynamicList())
    {
        const PuppetNodeBone& bone = BoneOf(*s);
        // Dividing by the step turns distance per step into velocity. The part of the motion lost
        // per step is damping times mass times kStep: damping 6 and mass 1 take away a tenth.
        const float drag = bone.GetDamping() * bone.GetMass() / kStep;
        if (s->anchored)
        {
            s->head = s->previousHead = PositionOf(*s);
        }
        else
        {
            verlet(s->head, s->previousHead, drag);
        }
        if (s->rigidTail)
        {
            s->tail = s->previousTail = RestTail(*s);
        }
        else
        {
            verlet(s->tail, s->previousTail, drag);
        }
    }
}

// One pass over the bones: first each bone's length is restored, then its head is joined to a
// simulated parent. Each correction disturbs the others, so several passes are run per step.
// Moving points without touching their previous positions also feeds the correction into the
// velocity.
void PuppetPose::RelaxDynamics()
{
    for (NodePoseInfo* s : DynamicList())
    {
        const PuppetNodeBone& bone = BoneOf(*s);
        if (s->anchored)
        {
            s->head = s->previousHead = PositionOf(*s);
        }
        // A child's joint correction in the pass before may have moved this tail, so it is put
        // back.
        if (s->rigidTail)
        {
            s->tail = s->previousTail = RestTail(*s);
        }

        const Vector2 d = s->tail - s->head;
        const float l = Length2(d);
        const float wHead = s->anchored ? 0.0f : 1.0f;
        const float wTail = s->rigidTail ? 0.0f : 1.0f;
        // Coinciding ends give no direction to pull along.
        if (wHead + wTail > 0.0f && l > 0.0f)
        {
            // Shares the length error between the ends that may move. For length 1 stretched to
            // 1.2 with both ends free, f is 0.2 / 2.4 and each end moves 0.1; with the head
            // anchored, the tail moves the whole 0.2.
            const float f = (l - bone.GetLength()) / ((wHead + wTail) * l);
            s->head = s->head + d * (f * wHead);
            s->tail = s->tail - d * (f * wTail);
        }

        NodePoseInfo* p = s->parent;
        if (p != nullptr && IsSimulated(p) && !s->freeHead)
        {
            // The joint is the bone's rest position from the node, not the animated one, placed in
            // the frame that the parent's simulated ends span at this moment.
            const PuppetTransform2D parentFrame =
                MakeLookAtTransform2D(p->head, p->tail, p->transform.GetScale());
            const PuppetTransform2D& rest = bone.GetLocalTransform();
            const Vector2 target = parentFrame.TransformPoint({rest.x, rest.y});
            const float iSelf = InverseMass(bone);
            const float iParent = InverseMass(BoneOf(*p));
            if (iSelf + iParent > 0.0f)
            {
                // The lighter bone gives way more: with mass 1 here and mass 3 in the parent, this
                // head takes 3/4 of the gap and the parent's tail 1/4.
                const Vector2 e = s->head - target;
                s->head = s->head - e * (iSelf / (iSelf + iParent));
                p->tail = p->tail + e * (iParent / (iSelf + iParent));
            }
        }
    }
}

// Draw and Emit share this walk, so a node gets the same depth offset in both.
template <class Visit> void PuppetPose::WalkDrawList(const Matrix& world, Visit visit)
{
    float depth = 0.0f;
    for (NodePoseInfo* s : m_drawList)
    {
        if (!s->visible)
        {
            continue;
        }
        Matrix m = s->transform.ToMatrix();
        // Element 14 is the z translation. It is shifted before the world matrix is applied, so
        // the spacing follows the world's scale.
        m.m[14] += depth;
        visit(*s, Matrix44Multiply(m, world));
        // Only visible nodes use up a step: the third visible one lies at 0.0002 however many
        // hidden ones come before it.
        depth += kDepthStep;
    }
}

void PuppetPose::Draw(QuadBatch& batch, const Matrix& world, const Color& puppetColor,
                      const Color& overlayColor, float vertexValue)
{
    WalkDrawList(world, [&](NodePoseInfo& s, const Matrix& nodeWorld)
                 { s.node->Draw(batch, nodeWorld, s, puppetColor, overlayColor, vertexValue); });
}

void PuppetPose::Emit(SpawnedEffectRegistry& registry, const Matrix& world)
{
    WalkDrawList(world, [&](NodePoseInfo& s, const Matrix& nodeWorld)
                 { s.node->Emit(registry, nodeWorld, s); });
}

// When the node has no state, `out` is left untouched.
bool PuppetPose::GetNodeMatrix(const PuppetNode* node, Matrix& out) const
{
    const NodePoseInfo* state = FindState(node);
    if (state == nullptr)
    {
        return false;
    }
    out = state->transform.ToMatrix();
    return true;
}

NodePoseInfo* PuppetPose::FindState(const PuppetNode* node) const
{
    auto it = std::lower_bound(m_nodeIndex.begin(), m_nodeIndex.end(), node, PoseNodeBefore{});
    // The lower bound is only the first entry not before the node, so the match must be checked. A
    // null node finds nothing, since Build never indexes one.
    return it != m_nodeIndex.end() && it->first == node ? it->second : nullptr;
}
