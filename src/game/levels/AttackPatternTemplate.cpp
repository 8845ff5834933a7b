/*
 * Builds an attack pattern in memory from its binary record and answers lookups by node id and by
 * timeline name hash. Load on the template reads the node tree, then the timelines, then two
 * flags; a node record is created by kind, filled from its property bag and body, and then
 * recurses into its children. One AttackPatternReadStatus travels through the whole read, and a
 * refusal in it ends the read, since records carry no length by which a bad one could be skipped.
 * Reads must stay in file order, because moving one shifts everything after it.
 */
#include "game/levels/AttackPatternTemplate.h"

#include <string>

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/ConsoleFileSystem.h"
#include "core/Hash.h"
#include "core/Log.h"
#include "game/objects/EntityTemplate.h"

namespace
{
constexpr int32_t kMaxNodeVersion = 1;
// Shared by the colour-grading, area-attack and vignette bodies. Puppet and spawn bodies instead
// demand their exact kBodyVersion.
constexpr int32_t kAttackPatternTemplateMaxBodyVersion = 1;
// The smallest node record: version, kind, id, empty name, an empty bag
// (version, count, mask), one body byte and the child count.
constexpr int64_t kMinNodeBytes = 1 + 4 + 4 + 1 + (1 + 4 + 4) + 1 + 4;
// The smallest skin choice: version, probability, empty name, skin count.
constexpr int64_t kMinSkinChoiceBytes = 1 + 4 + 1 + 4;
// The smallest spawn entry: an empty path and the weight.
constexpr int64_t kMinSpawnEntryBytes = 1 + 4;
// The smallest timeline: an empty name, version, entry count, loop start.
constexpr int64_t kMinTimelineBytes = 1 + 4 + 4 + 4;

// Only the hash is kept, so two names with the same hash cannot be told apart later.
uint32_t ReadHashedName(BinaryReader& reader)
{
    return HashName(reader.ReadString().c_str());
}

uint32_t ReadFileId(BinaryReader& reader)
{
    uint32_t id = 0;
    return ReadFilenameId(id, reader);
}

// Returns true when the reader has not failed, so a Load can end with it directly. Otherwise it
// records `what` as the refusal and yields the refusal's false.
bool EndedEarly(BinaryReader& reader, AttackPatternReadStatus& status, const char* what)
{
    return reader.Failed() ? status.Refuse(what, 0) : true;
}

// Reads the version byte of a body that knows versions 0 and 1.
bool ReadBodyVersion(BinaryReader& reader, AttackPatternReadStatus& status, const char* what)
{
    const int32_t version = reader.ReadByte();
    return version <= kAttackPatternTemplateMaxBodyVersion ? true : status.Refuse(what, version);
}
} // namespace

// ---- Nodes ----

AttackPatternNode::AttackPatternNode(int32_t kind) : m_kind(kind)
{
    // These are set before the file's property bag is read, so a bag only needs to carry what
    // differs from them.
    properties.SetBool(AttackPatternProperty::Enabled, true, true);
    properties.SetVector3(AttackPatternProperty::Position, Vector3(), true);
    properties.SetFloat(AttackPatternProperty::Weight, 1.0f, true);
}

// Serves the kinds without a Load of their own: root, folder and static transform. Their body is a
// single byte that must be consumed but may hold any value.
bool AttackPatternNode::Load(BinaryReader& reader, ITemplateLoader&,
                             AttackPatternReadStatus& status)
{
    reader.ReadByte();
    return EndedEarly(reader, status, "a node ends early");
}

// The parent link is a raw pointer, which stays valid because nodes cannot be copied and the
// parent owns the child. Ignoring null lets ReadAttackPatternNode pass on the result of a refused
// child without a test.
void AttackPatternNode::AddChild(std::unique_ptr<AttackPatternNode> child)
{
    if (child)
    {
        child->m_parent = this;
        m_children.push_back(std::move(child));
    }
}

AttackPatternNodePuppet::AttackPatternNodePuppet()
    : AttackPatternNode(AttackPatternNodeKind::Puppet)
{
    properties.SetFloat(AttackPatternProperty::PuppetValue, 0.0f, true);
    properties.SetVector4(AttackPatternProperty::PuppetColor, Vector4(1.0f, 1.0f, 1.0f, 1.0f),
                          true);
    properties.SetVector4(AttackPatternProperty::PuppetTint, Vector4(), true);
    properties.SetBool(AttackPatternProperty::PuppetMirror, true, true);
}

bool AttackPatternNodePuppet::Load(BinaryReader& reader, ITemplateLoader&,
                                   AttackPatternReadStatus& status)
{
    const int32_t version = reader.ReadByte();
    // Lower versions are refused as well as higher ones, unlike in ReadBodyVersion.
    if (version != kBodyVersion)
    {
        return status.Refuse("a puppet node of another version", version);
    }
    puppet = ReadFileId(reader);
    animation = ReadHashedName(reader);
    playMode = reader.ReadInt32();
    visualMode = static_cast<uint8_t>(reader.ReadByte());
    const int32_t count = reader.ReadInt32();
    // Checked before the loop so that a corrupt count cannot drive a huge read: a choice takes at
    // least 10 bytes, so a count of 5 needs at least 50 bytes left. A zero or negative count skips
    // both the check and the loop.
    if (count > 0 && !reader.CountFits(count, kMinSkinChoiceBytes))
    {
        return status.Refuse("more skin choices than bytes", count);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t choiceVersion = reader.ReadByte();
        if (choiceVersion > kMaxSkinChoiceVersion)
        {
            return status.Refuse("a skin choice of a later version", choiceVersion);
        }
        SkinChoice choice;
        choice.probability = reader.ReadSingle();
        choice.selector = ReadHashedName(reader);
        const int32_t skins = reader.ReadInt32();
        // One byte is the least a skin name can take, namely an empty string.
        if (skins > 0 && !reader.CountFits(skins, 1))
        {
            return status.Refuse("more skins than bytes", skins);
        }
        for (int32_t s = 0; s < skins; ++s)
        {
            choice.skins.push_back(ReadHashedName(reader));
        }
        // Tested once per choice, before it is stored, so a truncated choice never enters the
        // list. The value reported is its index.
        if (reader.Failed())
        {
            return status.Refuse("a skin choice ends early", i);
        }
        skinChoices.push_back(std::move(choice));
    }
    return EndedEarly(reader, status, "a puppet node ends early");
}

bool AttackPatternNodeColorGrading::Load(BinaryReader& reader, ITemplateLoader&,
                                         AttackPatternReadStatus& status)
{
    if (!ReadBodyVersion(reader, status, "a colour-grading node of a later version"))
    {
        return false;
    }
    table = ReadFileId(reader);
    return EndedEarly(reader, status, "a colour-grading node ends early");
}

AttackPatternNodeAreaAttack::AttackPatternNodeAreaAttack()
    : AttackPatternNode(AttackPatternNodeKind::AreaAttack)
{
    // Overrides the base default of true. The instance acts when the property turns on, so the
    // attack waits until the file's bag or a timeline track enables it.
    properties.SetBool(AttackPatternProperty::Enabled, false, true);
}

bool AttackPatternNodeAreaAttack::Load(BinaryReader& reader, ITemplateLoader&,
                                       AttackPatternReadStatus& status)
{
    if (!ReadBodyVersion(reader, status, "an area-attack node of a later version"))
    {
        return false;
    }
    if (!attack.Read(reader))
    {
        // The description reports only success or failure, so there is no version number to pass
        // on and 0 stands in.
        return status.Refuse("an area attack of another version", 0);
    }
    sameFacing = reader.ReadBoolean();
    return EndedEarly(reader, status, "an area-attack node ends early");
}

AttackPatternNodeSpawnEntity::AttackPatternNodeSpawnEntity()
    : AttackPatternNode(AttackPatternNodeKind::SpawnEntity)
{
    // Off by default for the same reason as the area attack: spawning happens on the turn from off
    // to on.
    properties.SetBool(AttackPatternProperty::Enabled, false, true);
}

bool AttackPatternNodeSpawnEntity::Load(BinaryReader& reader, ITemplateLoader& loader,
                                        AttackPatternReadStatus& status)
{
    const int32_t version = reader.ReadByte();
    if (version != kBodyVersion)
    {
        return status.Refuse("a spawn node of another version", version);
    }
    const int32_t count = reader.ReadInt32();
    if (count > 0 && !reader.CountFits(count, kMinSpawnEntryBytes))
    {
        return status.Refuse("more spawn entries than bytes", count);
    }
    for (int32_t i = 0; i < count; ++i)
    {
        const uint32_t fileId = ReadFileId(reader);
        const float weight = reader.ReadSingle();
        // Must come before GetEntityTemplate, so that the loader is never asked for a template
        // with an id from a truncated entry.
        if (reader.Failed())
        {
            return status.Refuse("a spawn node ends early", i);
        }
        entities.emplace_back(GetEntityTemplate(loader, fileId), weight);
    }
    sameFacing = reader.ReadBoolean();
    float sum = 0.0f;
    for (const WeightedEntityTemplate& entry : entities)
    {
        sum += entry.weight;
    }
    // Keeps the division below away from zero; written as a negation so that a NaN sum is caught
    // too. Weights 1 and 3 sum to 4 and become 0.25 and 0.75. Weights 0.0002 and 0.0003 are
    // divided by 0.001 instead and become 0.2 and 0.3, so the results need not add up to 1.
    if (!(sum > kMinWeightSum))
    {
        sum = kMinWeightSum;
    }
    for (WeightedEntityTemplate& entry : entities)
    {
        entry.weight /= sum;
    }
    return EndedEarly(reader, status, "a spawn node ends early");
}

bool AttackPatternNodeVignette::Load(BinaryReader& reader, ITemplateLoader&,
                                     AttackPatternReadStatus& status)
{
    if (!ReadBodyVersion(reader, status, "a vignette node of a later version"))
    {
        return false;
    }
    radius = reader.ReadSingle();
    softness = reader.ReadSingle();
    opacity = reader.ReadSingle();
    return EndedEarly(reader, status, "a vignette node ends early");
}

// The ids have gaps, so a value such as 6 gives null just as one past the end does.
std::unique_ptr<AttackPatternNode> CreateAttackPatternNode(int32_t kind)
{
    switch (kind)
    {
    case AttackPatternNodeKind::Root:
        return std::make_unique<AttackPatternNodeRoot>();
    case AttackPatternNodeKind::Folder:
        return std::make_unique<AttackPatternNodeFolder>();
    case AttackPatternNodeKind::Puppet:
        return std::make_unique<AttackPatternNodePuppet>();
    case AttackPatternNodeKind::StaticTransform:
        return std::make_unique<AttackPatternNodeStaticTransform>();
    case AttackPatternNodeKind::ColorGrading:
        return std::make_unique<AttackPatternNodeColorGrading>();
    case AttackPatternNodeKind::AreaAttack:
        return std::make_unique<AttackPatternNodeAreaAttack>();
    case AttackPatternNodeKind::SpawnEntity:
        return std::make_unique<AttackPatternNodeSpawnEntity>();
    case AttackPatternNodeKind::Vignette:
        return std::make_unique<AttackPatternNodeVignette>();
    default:
        return nullptr;
    }
}

// A non-null result does not mean success: a refusal inside a child leaves this node standing with
// the children it already has. Callers must test `status`, not the pointer.
std::unique_ptr<AttackPatternNode> ReadAttackPatternNode(BinaryReader& reader,
                                                         ITemplateLoader& loader,
                                                         AttackPatternReadStatus& status,
                                                         int32_t depth)
{
    // Bounds the recursion, and so the stack, against a hostile or damaged file. The root is at
    // depth 0, so at most kMaxDepth levels are read.
    if (depth >= AttackPatternReadStatus::kMaxDepth)
    {
        status.Refuse("nodes nested too deep", depth);
        return nullptr;
    }
    const int32_t version = reader.ReadByte();
    if (version > kMaxNodeVersion)
    {
        status.Refuse("a node of a later version", version);
        return nullptr;
    }
    const int32_t kind = reader.ReadInt32();
    std::unique_ptr<AttackPatternNode> node = CreateAttackPatternNode(kind);
    if (!node)
    {
        status.Refuse("a node of an unknown kind", kind);
        return nullptr;
    }
    // Counted as soon as the kind is known, so a node refused further on is still in the census.
    CensusCount(CensusCategory::AttackPatternNode, kind);
    node->id = reader.ReadInt32();
    node->nameHash = ReadHashedName(reader);
    if (reader.Failed())
    {
        status.Refuse("a node ends early", kind);
        return nullptr;
    }
    // The bag precedes the body in the file, and the short circuit keeps Load from running on a
    // reader left in the middle of a refused bag. Either failure drops the whole node.
    if (!node->properties.Read(reader, status) || !node->Load(reader, loader, status))
    {
        return nullptr;
    }
    const int32_t count = reader.ReadInt32();
    if (reader.Failed())
    {
        status.Refuse("a node ends early", kind);
        return nullptr;
    }
    if (count > 0 && !reader.CountFits(count, kMinNodeBytes))
    {
        status.Refuse("more child nodes than bytes", count);
        return nullptr;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        std::unique_ptr<AttackPatternNode> child =
            ReadAttackPatternNode(reader, loader, status, depth + 1);
        node->AddChild(std::move(child));
        if (status.IsRefused())
        {
            // The node keeps the children read whole before the refusal.
            break;
        }
    }
    return node;
}

// ---- Template ----

void AttackPatternTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    // The base class's part comes first in the file and has to be consumed before the version
    // byte.
    GameTemplate::Load(reader, loader);
    AttackPatternReadStatus status;
    const int32_t version = reader.ReadByte();
    if (version != kVersion)
    {
        status.Refuse("a pattern of another version", version);
    }
    if (!status.IsRefused())
    {
        // Assigned even when a refusal occurred deeper down, which keeps the part of the tree read
        // so far.
        m_root = ReadAttackPatternNode(reader, loader, status);
    }
    if (!status.IsRefused())
    {
        const int32_t count = reader.ReadInt32();
        if (count > 0 && !reader.CountFits(count, kMinTimelineBytes))
        {
            status.Refuse("more timelines than bytes", count);
        }
        for (int32_t i = 0; i < count && !status.IsRefused(); ++i)
        {
            const uint32_t name = ReadHashedName(reader);
            auto timeline = std::make_unique<AttackPatternTimeline>();
            // The timeline receives this template with its node tree already in place, so the tree
            // has to be read first.
            if (timeline->Read(reader, *this, status))
            {
                // A later timeline with the same name hash replaces and destroys the earlier one.
                m_timelines[name] = std::move(timeline);
            }
        }
    }
    if (!status.IsRefused())
    {
        const bool blocking = reader.ReadBoolean();
        const bool followCamera = reader.ReadBoolean();
        // Both flags are read before the test, so they are taken together or both keep their
        // previous values.
        if (reader.Failed())
        {
            status.Refuse("the pattern ends early", 0);
        }
        else
        {
            m_blocking = blocking;
            m_followCamera = followCamera;
        }
    }
    if (status.IsRefused())
    {
        // Only the pointer is stored, so refusal texts must outlive the template, as string
        // literals do.
        m_refusal = status.refusal;
        Log(kLogAlways, kLogResources, "Attack pattern %s: %s (%lld); the rest is not read",
            GetFileName(), status.refusal, static_cast<long long>(status.value));
    }
}

const AttackPatternTimeline* AttackPatternTemplate::FindTimeline(uint32_t nameHash) const
{
    // Uses find rather than the index operator, which would insert an empty entry for an unknown
    // name.
    const auto found = m_timelines.find(nameHash);
    return found != m_timelines.end() ? found->second.get() : nullptr;
}

namespace
{
// With duplicate ids the first in depth-first order wins, even if a later match lies nearer the
// root. Nodes whose id was never set share -1.
const AttackPatternNode* FindDepthFirst(const AttackPatternNode& node, int32_t id)
{
    if (node.id == id)
    {
        return &node;
    }
    for (const auto& child : node.GetChildren())
    {
        if (const AttackPatternNode* found = FindDepthFirst(*child, id))
        {
            return found;
        }
    }
    return nullptr;
}

// A parent always precedes its children: a root A with children B and D, where B holds C, gives A,
// B, C, D.
void CollectDepthFirst(const AttackPatternNode& node, std::vector<const AttackPatternNode*>& list)
{
    list.push_back(&node);
    for (const auto& child : node.GetChildren())
    {
        CollectDepthFirst(*child, list);
    }
}
} // namespace

const AttackPatternNode* AttackPatternTemplate::FindNode(int32_t id) const
{
    return m_root ? FindDepthFirst(*m_root, id) : nullptr;
}

// The list is not cleared first, and its pointers stay owned by the template.
void AttackPatternTemplate::CollectNodes(std::vector<const AttackPatternNode*>& list) const
{
    if (m_root)
    {
        CollectDepthFirst(*m_root, list);
    }
}

void AttackPatternTemplate::SetTimeline(uint32_t nameHash,
                                        std::unique_ptr<AttackPatternTimeline> timeline)
{
    // Replaces any timeline already under this hash, which invalidates pointers FindTimeline gave
    // out for it.
    m_timelines[nameHash] = std::move(timeline);
}

std::unique_ptr<GameTemplate> CreateAttackPatternTemplate()
{
    return std::make_unique<AttackPatternTemplate>();
}
