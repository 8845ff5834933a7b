/*
 * Builds a tree of nodes from a binary puppet record and searches it depth first. ReadPuppetNodeAt
 * lets CreatePuppetNode pick the class from the type id, reads the common fields, hands the stream
 * to that class's Read for its own block, then calls itself for the children. The whole recursion
 * shares one stream position, so fields must be read in record order, and a failure at one level
 * gives null at the levels above it.
 */
#include "animation/PuppetNode.h"

#include <utility>

#include "animation/PuppetNodeKinds.h"
#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "core/MathsIO.h"

namespace
{

// Node versions from which the record carries each field.
constexpr int kNodeIdVersion = 2;
constexpr int kNodeFlagsVersion = 3;
constexpr int kValueVersion = 4;
constexpr int kLightParametersVersion = 5;
constexpr int kAddColorVersion = 6;
constexpr int kSkewVersion = 7;

// Bits of the node flags word.
constexpr int32_t kNodeFlagVisible = 1;
constexpr int32_t kNodeFlagDynamic = 2;
constexpr int32_t kNodeFlagFreeHead = 4;

} // namespace

PuppetNode::PuppetNode(int32_t typeId, uint32_t kindFlags)
    : m_typeId(typeId), m_kindFlags(kindFlags)
{
}

PuppetNode::~PuppetNode() = default;

void PuppetNode::Emit(SpawnedEffectRegistry& /*registry*/, const Matrix& /*world*/,
                      NodePoseInfo& /*state*/)
{
}

void PuppetNode::Draw(QuadBatch& /*batch*/, const Matrix& /*world*/, NodePoseInfo& /*state*/,
                      const Color& /*puppetColor*/, const Color& /*overlayColor*/,
                      float /*vertexValue*/)
{
}

bool PuppetNode::IsReady()
{
    return true;
}

bool PuppetNode::Read(BinaryReader& reader, EngineModules& /*modules*/)
{
    // The byte must be consumed even though it is unused, or the child count after it would be
    // read one byte early.
    reader.ReadByte(); // kind version, unused by kinds without fields
    return true;
}

PuppetNode* PuppetNode::FindById(int32_t id)
{
    // The id is -1 until one is read or set, so a search for -1 can return a node from a version 1
    // record.
    if (m_nodeId == id)
    {
        return this;
    }
    for (const auto& child : m_children)
    {
        if (PuppetNode* found = child->FindById(id))
        {
            return found;
        }
    }
    return nullptr;
}

PuppetNode* PuppetNode::FindByNameHash(uint32_t nameHash)
{
    if (m_nameHash == nameHash)
    {
        return this;
    }
    for (const auto& child : m_children)
    {
        if (PuppetNode* found = child->FindByNameHash(nameHash))
        {
            return found;
        }
    }
    return nullptr;
}

bool PuppetNode::IsTreeReady()
{
    if (!IsReady())
    {
        return false;
    }
    for (const auto& child : m_children)
    {
        if (!child->IsTreeReady())
        {
            return false;
        }
    }
    return true;
}

PuppetNode* PuppetNode::AddChild(std::unique_ptr<PuppetNode> child)
{
    // The raw back pointer holds while the child stays in this tree, since this node owns it.
    // Growth of the child list moves only the owning pointers, so node addresses stay the same.
    child->m_parent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

std::unique_ptr<PuppetNode> CreatePuppetNode(int32_t typeId)
{
    switch (typeId)
    {
    case kPuppetNodeRoot:
        return std::make_unique<PuppetNodeRoot>();
    case kPuppetNodeBone:
        return std::make_unique<PuppetNodeBone>();
    case kPuppetNodeImage:
        return std::make_unique<PuppetNodeImage>();
    case kPuppetNodeCameraShake:
        return std::make_unique<PuppetNodeCameraShake>();
    case kPuppetNodeSound:
        return std::make_unique<PuppetNodeSound>();
    case kPuppetNodeVisFX:
        return std::make_unique<PuppetNodeVisFX>();
    case kPuppetNodeSkinSelector:
        return std::make_unique<PuppetNodeSkinSelector>();
    case kPuppetNodeFolder:
        return std::make_unique<PuppetNodeFolder>();
    case kPuppetNodeLight:
        return std::make_unique<PuppetNodeLight>();
    case kPuppetNodeArc:
        return std::make_unique<PuppetNodeArc>();
    case kPuppetNodeContentFilter:
        return std::make_unique<PuppetNodeContentFilter>();
    case kPuppetNodeText:
        return std::make_unique<PuppetNodeText>();
    case kPuppetNodeChromaticAberration:
        return std::make_unique<PuppetNodeChromaticAberration>();
    case kPuppetNodeVignetteOverride:
        return std::make_unique<PuppetNodeVignetteOverride>();
    case kPuppetNodeColorGradingOverride:
        return std::make_unique<PuppetNodeColorGradingOverride>();
    default:
        return nullptr;
    }
}

std::unique_ptr<PuppetNode> ReadPuppetNode(BinaryReader& reader, EngineModules& modules)
{
    return ReadPuppetNodeAt(reader, modules, 0);
}

std::unique_ptr<PuppetNode> ReadPuppetNodeAt(BinaryReader& reader, EngineModules& modules,
                                             int depth)
{
    // Tested before a byte is read, so recursion is bounded whatever the data says. The root is at
    // depth 0, so depth 127 is the last one read and 128 is refused.
    if (depth >= PuppetNode::kMaxTreeDepth)
    {
        Log(kLogAlways, kLogResources, "Puppet node tree refused: deeper than %d levels",
            PuppetNode::kMaxTreeDepth);
        reader.MarkFailed();
        return nullptr;
    }
    const int32_t version = reader.ReadByte();
    const int32_t typeId = reader.ReadInt32();
    std::unique_ptr<PuppetNode> node = CreatePuppetNode(typeId);
    if (!node)
    {
        // The record gives no length, so nothing after it can be read in step.
        Log(kLogAlways, kLogResources, "Puppet node tree refused: unknown node type %d", typeId);
        reader.MarkFailed();
        return nullptr;
    }
    CensusCount(CensusCategory::PuppetNode, typeId);
    // Fields newer than the record's version are not in the stream and keep their member defaults.
    // A version 5 record, for example, has an id, flags, value and light parameters, but its add
    // colour and skew stay as constructed.
    if (version >= kNodeIdVersion)
    {
        node->m_nodeId = reader.ReadInt32();
    }
    node->m_nameHash = HashName(reader.ReadString().c_str());
    if (version >= kNodeFlagsVersion)
    {
        const int32_t flags = reader.ReadInt32();
        node->m_visible = (flags & kNodeFlagVisible) != 0;
        node->m_dynamic = (flags & kNodeFlagDynamic) != 0;
        node->m_freeHead = (flags & kNodeFlagFreeHead) != 0;
    }
    else
    {
        // Older records have a single byte here instead of the flags word; the dynamic and free
        // head flags stay false.
        node->m_visible = reader.ReadBoolean();
    }
    node->m_localTransform.Read(reader);
    node->m_color = ReadColor(reader);
    if (version >= kAddColorVersion)
    {
        node->m_addColor = ReadColor(reader);
    }
    node->m_inheritFlags = reader.ReadUInt32();
    if (version >= kValueVersion)
    {
        node->m_value = reader.ReadSingle();
    }
    if (version >= kLightParametersVersion)
    {
        node->m_lightParameter1 = reader.ReadSingle();
        node->m_lightParameter2 = reader.ReadSingle();
    }
    if (version >= kSkewVersion)
    {
        node->m_skew = ReadVector2(reader);
    }
    // A kind's Read may return true although the data ran out under it, so the reader's own state
    // is tested as well. This also covers the common fields above.
    if (!node->Read(reader, modules) || reader.Failed())
    {
        Log(kLogAlways, kLogResources, "Puppet node tree refused: node of type %d cut short",
            typeId);
        reader.MarkFailed();
        return nullptr;
    }

    const int32_t childCount = reader.ReadInt32();
    // Checked before the reserve, so a corrupt count cannot ask for a huge allocation. A child
    // takes at least 24 bytes: 100 children need 2400 bytes left, and with 2399 the tree is
    // refused. A count of zero or less passes and makes a leaf.
    if (reader.Failed() ||
        (childCount > 0 &&
         int64_t{childCount} * PuppetNode::kMinNodeRecordBytes > reader.BytesLeft()))
    {
        Log(kLogAlways, kLogResources, "Puppet node tree refused: %d children in %lld bytes",
            childCount, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return nullptr;
    }
    node->m_children.reserve(childCount > 0 ? static_cast<size_t>(childCount) : 0);
    for (int32_t i = 0; i < childCount; ++i)
    {
        std::unique_ptr<PuppetNode> child = ReadPuppetNodeAt(reader, modules, depth + 1);
        if (!child)
        {
            // The failing level has already logged and marked the reader. Returning drops this
            // node together with the children read so far.
            return nullptr;
        }
        node->AddChild(std::move(child));
    }
    return node;
}
