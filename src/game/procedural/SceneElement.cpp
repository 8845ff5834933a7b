/*
 * Reads a tree of placed scene elements and walks it to spawn visuals, collect entity placements
 * or gather preloads. Each record gives its element a transform, a body, children and a layer, in
 * that order, and the reader recurses for the children. The three walks go depth first in file
 * order: the base element just passes the call on to its children, while a folder first tests the
 * spawn context and can cut off its whole subtree. The tree object owns the root and tolerates a
 * missing one, which a failed or refused read can leave behind.
 */
#include "game/procedural/SceneElement.h"

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "core/Log.h"
#include "core/MathsIO.h"
#include "game/procedural/RecordReadState.h"
#include "game/procedural/SceneElementKinds.h"

namespace
{

// Record version, type id, transform, axis mode, body version, child count
// and layer.
constexpr int64_t kMinSceneRecordBytes = 1 + 4 + 64 + 4 + 1 + 4 + 4;

const Matrix& SceneElementQuarterTurnX()
{
    static const Matrix turn = MatrixRotationX(kPi / 2.0f);
    return turn;
}

// A quarter turn about X combined with one about Z; like the single turn above, it is built once,
// on first use, and then shared.
const Matrix& QuarterTurnXZ()
{
    static const Matrix turn =
        Matrix44Multiply(MatrixRotationX(kPi / 2.0f), MatrixRotationZ(kPi / 2.0f));
    return turn;
}

bool HasBits(uint64_t mask, uint64_t required)
{
    // Every required bit must be set, not just one: mask 6 passes for required 2, but fails for
    // required 3 because bit 0 is missing. Requiring 0 always passes.
    return required == 0 || (mask & required) == required;
}

} // namespace

SceneElement::~SceneElement() = default;

void SceneElement::SetTransform(const Matrix& local, int32_t axisMode)
{
    m_local = local;
    m_axisMode = axisMode;
    // The turn is combined on the element's side of the local matrix, so it acts in the element's
    // own frame before the authored placement. Modes other than 0 and 2 use the local matrix as it
    // is.
    switch (axisMode)
    {
    case 0:
        m_placement = Matrix44Multiply(SceneElementQuarterTurnX(), local);
        break;
    case 2:
        m_placement = Matrix44Multiply(QuarterTurnXZ(), local);
        break;
    default:
        m_placement = local;
        break;
    }
}

void SceneElement::AddChild(std::unique_ptr<SceneElement> child)
{
    // The reader passes on the null it gets for a refused child; dropping it here lets the walks
    // below call each child without a check.
    if (child)
    {
        m_children.push_back(std::move(child));
    }
}

Matrix SceneElement::WorldTransform(const SceneSpawnContext& context) const
{
    // Built from the placement, so the axis turn is already included. The context's matrix is
    // applied on top and is left unchanged.
    return Matrix44Multiply(m_placement, context.matrix);
}

void SceneElement::SpawnChildren(SceneSpawnContext& context, IProceduralResult& result) const
{
    for (const auto& child : m_children)
    {
        child->Spawn(context, result);
    }
}

void SceneElement::CollectChildEntities(SceneSpawnContext& context,
                                        std::vector<EntityPlacement>& placements) const
{
    for (const auto& child : m_children)
    {
        child->CollectEntities(context, placements);
    }
}

void SceneElement::CollectChildPreloads(ObjectId batch, RenderBuffer& buffer,
                                        ITemplateLoader* extra) const
{
    for (const auto& child : m_children)
    {
        child->CollectPreloads(batch, buffer, extra);
    }
}

void SceneElement::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    SpawnChildren(context, result);
}

void SceneElement::CollectEntities(SceneSpawnContext& context,
                                   std::vector<EntityPlacement>& placements) const
{
    CollectChildEntities(context, placements);
}

void SceneElement::CollectPreloads(ObjectId batch, RenderBuffer& buffer,
                                   ITemplateLoader* extra) const
{
    CollectChildPreloads(batch, buffer, extra);
}

bool SceneElementFolder::Passes(const SceneSpawnContext& context) const
{
    // One mask is chosen for both tests, so the two sets of required bits must be present in the
    // same mask.
    const uint64_t mask = useMask1 ? context.progressMask1 : context.progressMask0;
    if (!HasBits(mask, requiredBits0) || !HasBits(mask, requiredBits1))
    {
        return false;
    }
    // Both ranges include their ends: with a minimum of 2 and a maximum of 4, values 2, 3 and 4
    // pass. A minimum above its maximum never passes.
    return context.difficulty >= minDifficulty && context.difficulty <= maxDifficulty &&
           context.progress >= minProgress && context.progress <= maxProgress;
}

void SceneElementFolder::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (Passes(context))
    {
        CensusRun(CensusCategory::SceneElement, GetKind());
        SpawnChildren(context, result);
    }
}

void SceneElementFolder::CollectEntities(SceneSpawnContext& context,
                                         std::vector<EntityPlacement>& placements) const
{
    // Uses the same gate as Spawn, so for the same context a folder's entities and visuals appear
    // or stay away together. Census runs are counted in Spawn only.
    if (Passes(context))
    {
        CollectChildEntities(context, placements);
    }
}

void SceneElementFolder::Load(BinaryReader& reader, ITemplateLoader&, RecordReadState&)
{
    const int32_t version = reader.ReadByte();
    if (version < 3 || version > 6)
    {
        return;
    }
    // The string is not kept, but it must be consumed for the fields behind it to line up.
    reader.ReadString();
    minDifficulty = reader.ReadUInt32();
    maxDifficulty = reader.ReadUInt32();
    minProgress = reader.ReadUInt32();
    maxProgress = reader.ReadUInt32();
    // Version 3 has no required bits, version 4 stores them as 32-bit values and versions 5 and 6
    // as 64-bit ones. Reading the wrong width would shift everything after them.
    if (version == 4)
    {
        requiredBits0 = reader.ReadUInt32();
        requiredBits1 = reader.ReadUInt32();
    }
    else if (version >= 5)
    {
        requiredBits0 = reader.ReadUInt64();
        requiredBits1 = reader.ReadUInt64();
    }
    // Earlier versions have no such byte, so the folder keeps its default mask choice.
    if (version == 6)
    {
        useMask1 = reader.ReadByte() != 0;
    }
}

// Starts with an empty folder as root, so the tree can be walked before anything is read.
SceneElementTree::SceneElementTree() : m_root(std::make_unique<SceneElementFolder>()) {}

SceneElementTree::~SceneElementTree() = default;

bool SceneElementTree::Read(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state)
{
    if (state.Stopped())
    {
        return false;
    }
    const int32_t version = reader.ReadByte();
    if (version != kVersion)
    {
        // The tree's bytes cannot be skipped without its version.
        state.Stop("scene tree version", version);
        return false;
    }
    // Replaces the old root even when the read stops part way: the new root then holds what came
    // before the refused record, or is null if the root record itself was refused.
    m_root = ReadSceneElementTree(reader, loader, state);
    return !state.Stopped();
}

void SceneElementTree::Spawn(SceneSpawnContext& context, IProceduralResult& result) const
{
    if (m_root)
    {
        m_root->Spawn(context, result);
    }
}

void SceneElementTree::CollectEntities(SceneSpawnContext& context,
                                       std::vector<EntityPlacement>& placements) const
{
    if (m_root)
    {
        m_root->CollectEntities(context, placements);
    }
}

// Takes no spawn context, so difficulty and progress are not available to narrow what is
// collected.
void SceneElementTree::Preload(ObjectId batch, RenderBuffer& buffer, ITemplateLoader* extra) const
{
    if (m_root)
    {
        m_root->CollectPreloads(batch, buffer, extra);
    }
}

std::unique_ptr<SceneElement> CreateSceneElement(int32_t type)
{
    switch (type)
    {
    case SceneElementType::Puppet:
        return std::make_unique<SceneElementPuppet>();
    case SceneElementType::Image:
        return std::make_unique<SceneElementImage>();
    case SceneElementType::Model:
        return std::make_unique<SceneElementModel>();
    case SceneElementType::VisFX:
        return std::make_unique<SceneElementVisFX>();
    case SceneElementType::Sound:
        return std::make_unique<SceneElementSound>();
    case SceneElementType::Light:
        return std::make_unique<SceneElementLight>();
    case SceneElementType::Procedural:
        return std::make_unique<SceneElementProcedural>();
    case SceneElementType::Entity:
        return std::make_unique<SceneElementEntity>();
    case SceneElementType::LightShaft:
        return std::make_unique<SceneElementLightShaft>();
    case SceneElementType::Folder:
        return std::make_unique<SceneElementFolder>();
    default:
        return nullptr;
    }
}

std::unique_ptr<SceneElement> ReadSceneElementTree(BinaryReader& reader, ITemplateLoader& loader,
                                                   RecordReadState& state)
{
    // Counts this record's depth until return, including the early returns below.
    const RecordReadState::Nesting nesting(state);
    if (state.Stopped() || !nesting.Allowed() || reader.Failed())
    {
        return nullptr;
    }
    const int32_t version = reader.ReadByte();
    if (version != SceneElement::kRecordVersion)
    {
        state.Stop("scene element record version", version);
        return nullptr;
    }
    const int32_t type = reader.ReadInt32();
    std::unique_ptr<SceneElement> element = CreateSceneElement(type);
    if (!element)
    {
        state.Stop("scene element type", type);
        return nullptr;
    }
    CensusCount(CensusCategory::SceneElement, type);
    // Read into a local first: as two arguments of one call, the matrix and the axis mode could be
    // read in either order, since C++ does not fix the order of evaluation.
    const Matrix local = ReadMatrix(reader);
    element->SetTransform(local, reader.ReadInt32());
    element->Load(reader, loader, state);
    const int32_t count = reader.ReadInt32();
    // A record takes at least 82 bytes, so 3 children need 246; with 200 left the count is refused
    // before any child is built.
    if (count > 0 && !reader.CountFits(count, kMinSceneRecordBytes))
    {
        Log(kLogAlways, kLogGame, "%s: %d scene elements do not fit in the %lld bytes left",
            state.GetSource().c_str(), count, static_cast<long long>(reader.BytesLeft()));
        reader.MarkFailed();
        return nullptr;
    }
    for (int32_t i = 0; i < count && !state.Stopped() && !reader.Failed(); ++i)
    {
        // The recursion consumes a child's whole subtree and its layer, leaving the reader at the
        // next sibling.
        element->AddChild(ReadSceneElementTree(reader, loader, state));
    }
    if (state.Stopped())
    {
        // The layer lies behind the refused record.
        return element;
    }
    // The layer comes after all the children, so it can only be read once the loop has consumed
    // every one of them.
    element->layer = reader.ReadInt32();
    return element;
}
