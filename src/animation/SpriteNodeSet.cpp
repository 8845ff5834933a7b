/*
 * Builds a sprite's node tree from its file record and evaluates it into per-node arrays indexed
 * like m_nodes. The set owns the nodes in file order, while parent and child links are plain
 * pointers between them. To draw, EvaluateLocal fills transforms and colours, EvaluateTransforms
 * combines them in place down from the roots, and BuildMatrices emits the visible nodes, so the
 * three must run in that order, with ComputeGroupVisibility at some point before the last.
 * EvaluateAnimatedLocals and EvaluateWorldRecursive work on transforms alone, without colours or
 * overrides.
 */
#include "animation/SpriteNodeSet.h"

#include <utility>

#include "animation/ColorModulate.h"
#include "animation/SpriteNodeKinds.h"
#include "core/BinaryReader.h"
#include "core/BitArray.h"
#include "core/Census.h"
#include "core/Hash.h"
#include "core/Log.h"

SpriteNode::~SpriteNode() = default;

// A plain transform node draws nothing and takes no depth step; it matters through the children
// that inherit from it.
bool SpriteNode::Emit(QuadBatch& /*batch*/, SpawnedEffectRegistry& /*registry*/,
                      const Matrix& /*world*/, const Color& /*color*/, const Color& /*secondColor*/,
                      float /*vertexValue*/, float /*time*/)
{
    return false;
}

// The base kind has no fields beyond the common ones, so it consumes nothing and cannot fail.
bool SpriteNode::Read(BinaryReader& /*reader*/, ResourceRequester* /*requester*/)
{
    return true;
}

bool SpriteNode::IsReady()
{
    return true;
}

Transform2D SpriteNode::EvaluateLocalTransform(float time) const
{
    return Transform2D(m_position.Evaluate(time), m_angle.Evaluate(time), m_scale.Evaluate(time));
}

Transform2D SpriteNode::EvaluateWorldTransform(float time, const Transform2D& parent) const
{
    return ComposeTransform2D(EvaluateLocalTransform(time), parent, GetInheritFlags());
}

// The colour curve is left out on purpose of this test: it tells whether the local transform can
// change over time, which is what EvaluateAnimatedLocals needs to know.
bool SpriteNode::IsAnimated() const
{
    return m_position.HasMoreThanOneKey() || m_angle.HasMoreThanOneKey() ||
           m_scale.HasMoreThanOneKey();
}

// Returns null for an unknown type, which CreateSpriteNode refuses, since the length of an unknown
// record cannot be known.
std::unique_ptr<SpriteNode> ConstructSpriteNode(int32_t type)
{
    std::unique_ptr<SpriteNode> node;
    switch (type)
    {
    case kSpriteNodeTransform:
        node = std::make_unique<SpriteNode>();
        break;
    case kSpriteNodeQuad:
        node = std::make_unique<Quad>();
        break;
    case kSpriteNodeVisFX:
        node = std::make_unique<VisFXNode>();
        break;
    case kSpriteNodeSound:
        node = std::make_unique<SoundNode>();
        break;
    case kSpriteNodePolygon:
        node = std::make_unique<SpritePolygon>();
        break;
    case kSpriteNodeCameraShake:
        node = std::make_unique<CameraShakeNode>();
        break;
    default:
        break;
    }
    return node;
}

// Reads the common fields, then lets the constructed kind read the rest. Null means refused; the
// reader is not marked failed on each of these paths, so CreateSpriteNodeSet marks it itself.
std::unique_ptr<SpriteNode> CreateSpriteNode(BinaryReader& reader, ResourceRequester* requester)
{
    const int32_t version = reader.ReadInt32();
    if (version > SpriteNode::kMaxVersion)
    {
        Log(kLogAlways, kLogResources, "Sprite node of version %d refused", version);
        return nullptr;
    }
    const int32_t type = reader.ReadInt32();
    std::unique_ptr<SpriteNode> node = ConstructSpriteNode(type);
    if (!node)
    {
        Log(kLogAlways, kLogResources, "Sprite node of unknown type %d refused", type);
        return nullptr;
    }
    // The name is kept as a hash, which is what FindNodeIndex compares.
    node->m_id = HashName(reader.ReadString().c_str());
    if (!node->m_position.Read(reader) || !node->m_angle.Read(reader) ||
        !node->m_scale.Read(reader) || !node->m_color.Read(reader))
    {
        return nullptr;
    }
    uint32_t flags = reader.ReadUInt32();
    if (version < SpriteNode::kInheritFlagsVersion)
    {
        // Records older than kInheritFlagsVersion get these bits switched on whatever they stored.
        flags |= SpriteNode::kForcedColorFlags;
    }
    const uint32_t group = version >= SpriteNode::kGroupVersion ? reader.ReadUInt32() : 0;
    // The group shares one word with the flags, in the bits from kGroupShift up. Records too old
    // to carry a group land in group 0.
    node->m_flags = flags | (group << SpriteNode::kGroupShift);
    // The Failed test also catches a flags or group read that ran past the end, as those results
    // are not checked where they are read.
    if (!node->Read(reader, requester) || reader.Failed())
    {
        Log(kLogAlways, kLogResources, "Sprite node of type %d cut short", type);
        reader.MarkFailed();
        return nullptr;
    }
    node->m_type = type;
    CensusCount(CensusCategory::SpriteNode, type);
    return node;
}

SpriteNodeSet::~SpriteNodeSet() = default;

// Reads the header, the nodes, then one parent index per node. The set is held by a unique_ptr
// throughout, so each early return also frees the nodes read so far.
std::unique_ptr<SpriteNodeSet> CreateSpriteNodeSet(BinaryReader& reader,
                                                   ResourceRequester* requester)
{
    const int32_t version = reader.ReadInt32();
    if (version > SpriteNodeSet::kMaxVersion)
    {
        Log(kLogAlways, kLogResources, "Sprite node set of version %d refused", version);
        return nullptr;
    }
    auto set = std::make_unique<SpriteNodeSet>();
    set->m_length = reader.ReadSingle();
    set->m_playMode = reader.ReadInt32();
    const int32_t count = reader.ReadInt32();
    // Checked before the reserve, so a damaged count cannot ask for a huge allocation. The product
    // is taken in 64 bits because a count of 2,000,000,000 would overflow 32 bits when merely
    // doubled.
    if (reader.Failed() ||
        (count > 0 && int64_t{count} * SpriteNodeSet::kMinNodeBytes > reader.BytesLeft()))
    {
        Log(kLogAlways, kLogResources, "Sprite node set refused: %d nodes in %lld bytes", count,
            static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return nullptr;
    }
    const int n = count > 0 ? count : 0;
    set->m_nodes.reserve(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
    {
        std::unique_ptr<SpriteNode> node = CreateSpriteNode(reader, requester);
        if (!node)
        {
            // Nothing after a node that cannot be read is in step, and a set
            // with a hole in it would hand the hole to every frame.
            reader.MarkFailed();
            return nullptr;
        }
        node->m_index = i;
        set->m_nodes.push_back(std::move(node));
    }
    // Parents come after all the nodes, so a node may name one that stands later in the list: node
    // 0 with parent 2 is fine in a set of three. A negative index makes a root.
    for (int i = 0; i < n; ++i)
    {
        const int32_t parent = reader.ReadInt32();
        if (parent >= n)
        {
            Log(kLogAlways, kLogResources, "Sprite node set refused: node %d has parent %d of %d",
                i, parent, n);
            reader.MarkFailed();
            return nullptr;
        }
        if (parent >= 0)
        {
            SpriteNode& node = *set->m_nodes[static_cast<size_t>(i)];
            SpriteNode& parentNode = *set->m_nodes[static_cast<size_t>(parent)];
            node.m_parent = &parentNode;
            parentNode.m_children.push_back(&node);
        }
    }
    // Tested once after the loop; links made from reads past the end are thrown away with the set.
    if (reader.Failed())
    {
        Log(kLogAlways, kLogResources, "Sprite node set refused: the data ended inside it");
        return nullptr;
    }
    // Visit recurses once per level, so the depth must be bounded before the set is handed out.
    // Nodes in a loop would have no root above them and never be reached by EvaluateTransforms.
    if (!set->ChainsAreBounded())
    {
        Log(kLogAlways, kLogResources,
            "Sprite node set refused: a parent chain loops or is deeper than %d",
            SpriteNodeSet::kMaxTreeDepth);
        reader.MarkFailed();
        return nullptr;
    }
    return set;
}

// Climbs from each node to its root, counting steps. If nodes 0 and 1 name each other the climb
// never meets null, but the count passes kMaxTreeDepth and ends it, so loops need no separate
// test. A node with exactly kMaxTreeDepth ancestors is accepted.
bool SpriteNodeSet::ChainsAreBounded() const
{
    for (const auto& node : m_nodes)
    {
        int depth = 0;
        for (const SpriteNode* at = node->m_parent; at != nullptr; at = at->m_parent)
        {
            if (++depth > kMaxTreeDepth)
            {
                return false;
            }
        }
    }
    return true;
}

// The node must not be null. A parent index outside the nodes already added makes it a root: with
// three nodes present, 0 to 2 are parents, while -1 and 3 are not. As a parent must be there
// first, a fresh node added this way cannot close a loop.
SpriteNode* SpriteNodeSet::AddNode(std::unique_ptr<SpriteNode> node, int parent)
{
    node->m_index = static_cast<int32_t>(m_nodes.size());
    if (parent >= 0 && parent < static_cast<int>(m_nodes.size()))
    {
        node->m_parent = m_nodes[static_cast<size_t>(parent)].get();
        node->m_parent->m_children.push_back(node.get());
    }
    m_nodes.push_back(std::move(node));
    return m_nodes.back().get();
}

// When several nodes share an id, the first in file order is found. Returns -1 when there is none.
int SpriteNodeSet::FindNodeIndex(uint32_t id) const
{
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (m_nodes[i]->m_id == id)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool SpriteNodeSet::AreNodesReady() const
{
    for (const auto& node : m_nodes)
    {
        if (!node->IsReady())
        {
            return false;
        }
    }
    return true;
}

void SpriteNodeSet::EvaluateLocal(float time, std::vector<Transform2D>& transforms,
                                  std::vector<Color>& colours) const
{
    // Both arrays must cover the set, or neither is touched; the caller sizes them. Entries beyond
    // the node count keep their old values.
    if (transforms.size() < m_nodes.size() || colours.size() < m_nodes.size())
    {
        return;
    }
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        transforms[i] = m_nodes[i]->EvaluateLocalTransform(time);
        colours[i] = m_nodes[i]->EvaluateColor(time);
    }
}

// Expects the local values from EvaluateLocal and overwrites them with the combined ones. A second
// call without fresh locals would apply the parents twice. Starting from the roots and going down
// makes each parent final before its children read it.
void SpriteNodeSet::EvaluateTransforms(const Transform2D& root,
                                       std::vector<Transform2D>& transforms,
                                       std::vector<Color>& colours, const BitArray& overrideBits,
                                       const std::vector<Transform2D>& overrides) const
{
    if (transforms.size() < m_nodes.size() || colours.size() < m_nodes.size())
    {
        return;
    }
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        const SpriteNode& node = *m_nodes[i];
        if (node.m_parent != nullptr)
        {
            continue;
        }
        const int index = static_cast<int>(i);
        if (overrideBits.IsSet(index) && i < overrides.size())
        {
            // An override replaces the combined result, so root is not applied to it. The children
            // still follow the overridden transform.
            transforms[i] = overrides[i];
        }
        else
        {
            transforms[i] = ComposeTransform2D(transforms[i], root, node.GetInheritFlags());
        }
        // A root's colour combines with white: unchanged.
        for (const SpriteNode* child : node.m_children)
        {
            Visit(child->m_index, index, transforms, colours, overrideBits, overrides);
        }
    }
}

void SpriteNodeSet::Visit(int index, int parent, std::vector<Transform2D>& transforms,
                          std::vector<Color>& colours, const BitArray& overrideBits,
                          const std::vector<Transform2D>& overrides) const
{
    const SpriteNode& node = *m_nodes[static_cast<size_t>(index)];
    const auto i = static_cast<size_t>(index);
    const auto p = static_cast<size_t>(parent);
    if (overrideBits.IsSet(index) && i < overrides.size())
    {
        transforms[i] = overrides[i];
    }
    else
    {
        transforms[i] = ComposeTransform2D(transforms[i], transforms[p], node.GetInheritFlags());
    }
    // Colours are inherited even when the transform is overridden. The parent's entry is already
    // combined, so factors build up along the chain: red 0.5 over 0.8 gives 0.4, and a child of
    // that with 0.5 gives 0.2.
    const uint32_t flags = node.GetInheritFlags();
    if ((flags & kInheritColor) != 0)
    {
        colours[i].r *= colours[p].r;
        colours[i].g *= colours[p].g;
        colours[i].b *= colours[p].b;
    }
    if ((flags & kInheritAlpha) != 0)
    {
        colours[i].a *= colours[p].a;
    }
    for (const SpriteNode* child : node.m_children)
    {
        Visit(child->m_index, index, transforms, colours, overrideBits, overrides);
    }
}

// Hiding goes by each node's own group and does not pass down: a child in another group still
// draws under a hidden parent. The array grows when too small, and each node's bit is written
// either way, so old contents do not linger.
void SpriteNodeSet::ComputeGroupVisibility(const std::set<uint32_t>& hiddenGroups,
                                           BitArray& visible) const
{
    const int count = static_cast<int>(m_nodes.size());
    if (visible.Count() < count)
    {
        visible = BitArray(count, false);
    }
    for (int i = 0; i < count; ++i)
    {
        if (hiddenGroups.count(m_nodes[static_cast<size_t>(i)]->GetGroup()) == 0)
        {
            visible.Set(i);
        }
        else
        {
            visible.Clear(i);
        }
    }
}

void SpriteNodeSet::BuildMatrices(QuadBatch& batch, SpawnedEffectRegistry& registry,
                                  const Matrix& world, const std::vector<Transform2D>& transforms,
                                  const std::vector<Color>& colours, const BitArray& visible,
                                  const Color& tint, const Color& secondColor, float vertexValue,
                                  float time) const
{
    if (m_nodes.empty() || transforms.size() < m_nodes.size() || colours.size() < m_nodes.size())
    {
        return;
    }
    float depth = 0.0f;
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        // A hidden node takes no depth step, and a hidden trigger does not reach the registry for
        // this frame.
        if (!visible.IsSet(static_cast<int>(i)))
        {
            continue;
        }
        const Matrix m = Matrix44Multiply(transforms[i].ToMatrix(depth), world);
        CensusRun(CensusCategory::SpriteNode, m_nodes[i]->GetType());
        if (m_nodes[i]->Emit(batch, registry, m, ModulateColor(colours[i], tint), secondColor,
                             vertexValue, time))
        {
            // Later drawn nodes get a larger depth value. For a visible quad, sound and quad the
            // depths are 0, one step and one step, because the sound returns false.
            depth += kDepthStep;
        }
    }
}

// Nodes with a fixed transform are skipped unless force is set, so the first fill needs force;
// otherwise their entries stay as they were, or at the default after the resize. The array must
// still hold locals from the last call for the skipped entries to be right.
void SpriteNodeSet::EvaluateAnimatedLocals(float time, std::vector<Transform2D>& transforms,
                                           bool force) const
{
    if (transforms.size() < m_nodes.size())
    {
        transforms.resize(m_nodes.size());
    }
    for (size_t i = 0; i < m_nodes.size(); ++i)
    {
        if (force || m_nodes[i]->IsAnimated())
        {
            transforms[i] = m_nodes[i]->EvaluateLocalTransform(time);
        }
    }
}

// Evaluates the curves itself rather than reading locals from the array, and writes a node before
// its children, which take that entry as their parent. The array is not resized on the way, so the
// reference passed down stays valid. A node beyond its end is skipped with its whole subtree.
void SpriteNodeSet::EvaluateWorldRecursive(float time, const SpriteNode& node,
                                           const Transform2D& parent,
                                           std::vector<Transform2D>& transforms) const
{
    const auto i = static_cast<size_t>(node.m_index);
    if (i >= transforms.size())
    {
        return;
    }
    transforms[i] = node.EvaluateWorldTransform(time, parent);
    for (const SpriteNode* child : node.m_children)
    {
        EvaluateWorldRecursive(time, *child, transforms[i], transforms);
    }
}
