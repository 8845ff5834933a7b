/*
 * Builds trees of result nodes and steps them. Reading turns nested records into templates,
 * CreateNodeTree turns a template tree into nodes, and Update moves each node through its states,
 * at most one transition per call. Children stay idle until their parent finishes or activates
 * them, and in normal running the parent waits for them before it is done. End closes a subtree
 * from whatever state it is in; on both routes a node gets OnEnd once.
 */
#include "game/levels/TriggerResultNode.h"

#include "core/BinaryReader.h"
#include "core/Census.h"
#include "game/levels/CameraResultNodes.h"
#include "game/levels/FlowResultNodes.h"
#include "game/levels/SessionResultNodes.h"
#include "game/levels/WaveResultNodes.h"
#include "game/procedural/RecordReadState.h"

namespace
{

constexpr int32_t kTriggerResultNodeMaxRecordVersion = 1;
// A node record is at least its version and kind, its body's version and
// its child count.
constexpr int64_t kTriggerResultNodeMinNodeRecordBytes = 1 + 1 + 1 + 4;

} // namespace

TriggerResultNode::~TriggerResultNode() = default;

void TriggerResultNode::Prepare(SimulationContext& context)
{
    for (auto& child : m_children)
    {
        child->Prepare(context);
    }
}

bool TriggerResultNode::Update(SimulationContext& context)
{
    switch (m_state)
    {
    case Created:
        // Nodes made without a template keep kind -1 and are left out of the census.
        if (m_kind >= 0)
        {
            CensusRun(CensusCategory::TriggerResultNode, m_kind);
        }
        Start(context);
        m_state = Running;
        break;
    case Running:
        if (IsFinished(context))
        {
            OnFinished(context);
            // Setting this before the block at the bottom gives the children their first update in
            // the same step. With a leaf child that finishes at once, the parent starts in step 1
            // and finishes in step 2, the child runs through steps 2, 3 and 4, and the parent is
            // done in step 5.
            m_childrenActive = true;
            m_state = Finished;
        }
        break;
    case Finished:
    {
        // The children's states as the last step left them: a parent is done
        // one step after its last child.
        bool childrenDone = true;
        for (const auto& child : m_children)
        {
            childrenDone = childrenDone && child->GetState() == Done;
        }
        if (childrenDone)
        {
            OnEnd(context);
            // The children are already done here, so End returns at once for each and their OnEnd
            // does not run a second time.
            for (auto& child : m_children)
            {
                child->End(context);
            }
            m_state = Done;
        }
        break;
    }
    default:
        break;
    }
    // Runs after the switch, so the done check above sees the children as they were before this
    // step's updates. It also covers a node still running that has activated its children early.
    if (m_childrenActive)
    {
        for (auto& child : m_children)
        {
            child->Update(context);
        }
    }
    return m_state == Done;
}

void TriggerResultNode::End(SimulationContext& context)
{
    // Keeps OnEnd to one call per node, whether End follows a normal finish or an earlier End.
    if (m_state == Done)
    {
        return;
    }
    OnEnd(context);
    for (auto& child : m_children)
    {
        child->End(context);
    }
    m_state = Done;
}

void TriggerResultNode::AddChild(std::unique_ptr<TriggerResultNode> child)
{
    if (child)
    {
        m_children.push_back(std::move(child));
    }
}

void TriggerResultNode::AppendDebugText(std::string& text, int32_t depth) const
{
    // A node that has not started or is already done hides its whole subtree, so the text shows
    // only the active part of the flow.
    if (m_state != Running && m_state != Finished)
    {
        return;
    }
    // Depth 2 gives 8 spaces. A negative depth is raised to 0 before the multiplication, since as
    // a size_t it would become a huge count.
    text.append(static_cast<size_t>(depth > 0 ? depth : 0) * 4, ' ');
    AppendDebugName(text);
    text += "\n";
    for (const auto& child : m_children)
    {
        child->AppendDebugText(text, depth + 1);
    }
}

TriggerResultNodeTemplate::~TriggerResultNodeTemplate() = default;

std::unique_ptr<TriggerResultNode>
TriggerResultNodeTemplate::CreateNodeTree(float chunkX, Rng& rng, ITemplateLoader& loader) const
{
    std::unique_ptr<TriggerResultNode> node = CreateNode(chunkX, rng, loader);
    if (!node)
    {
        return nullptr;
    }
    // The kind must be set before the first Update, which reports it to the census.
    node->SetKind(m_kind);
    for (const auto& child : m_children)
    {
        node->AddChild(child->CreateNodeTree(chunkX, rng, loader));
    }
    return node;
}

void TriggerResultNodeTemplate::AddChild(std::unique_ptr<TriggerResultNodeTemplate> child)
{
    if (child)
    {
        m_children.push_back(std::move(child));
    }
}

std::unique_ptr<TriggerResultNodeTemplate> CreateTriggerResultNodeTemplate(int32_t kind)
{
    switch (kind)
    {
    case TriggerResultNodeKind::Wave:
        return std::make_unique<WaveResultNodeTemplate>();
    case TriggerResultNodeKind::Timer:
        return std::make_unique<TimerResultNodeTemplate>();
    case TriggerResultNodeKind::CameraLock:
        return std::make_unique<CameraLockResultNodeTemplate>();
    case TriggerResultNodeKind::EndLevel:
        return std::make_unique<TriggerEndLevelResultNodeTemplate>();
    case TriggerResultNodeKind::CameraCinematicPan:
        return std::make_unique<CameraCinematicPanResultNodeTemplate>();
    case TriggerResultNodeKind::Boss:
        return std::make_unique<BossResultNodeTemplate>();
    case TriggerResultNodeKind::WaveGroup:
        return std::make_unique<WaveGroupResultNodeTemplate>();
    case TriggerResultNodeKind::PlayMusic:
        return std::make_unique<PlayMusicResultNodeTemplate>();
    case TriggerResultNodeKind::SwitchDestination:
        return std::make_unique<TriggerSwitchDestinationResultNodeTemplate>();
    case TriggerResultNodeKind::NeverEnd:
        return std::make_unique<NeverEndResultNodeTemplate>();
    case TriggerResultNodeKind::ProgressChange:
        return std::make_unique<ProgressChangeResultNodeTemplate>();
    case TriggerResultNodeKind::RespawnPlayers:
        return std::make_unique<RespawnPlayersResultNodeTemplate>();
    default:
        return nullptr;
    }
}

std::unique_ptr<TriggerResultNodeTemplate>
ReadTriggerResultNodeTemplate(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state)
{
    if (state.Stopped())
    {
        return nullptr;
    }
    // The guard lives until this call returns, so it still holds while the child records below are
    // read recursively, and the nesting depth can be limited.
    const RecordReadState::Nesting nesting(state);
    if (!nesting.Allowed())
    {
        return nullptr;
    }
    const int32_t version = reader.ReadByte();
    if (version > kTriggerResultNodeMaxRecordVersion)
    {
        state.Stop("trigger result node record version", version);
        return nullptr;
    }
    const int32_t kind = reader.ReadByte();
    // Without a class for the kind, the length of its body is unknown and the next record cannot
    // be found, so reading stops instead of skipping it.
    std::unique_ptr<TriggerResultNodeTemplate> node = CreateTriggerResultNodeTemplate(kind);
    if (!node)
    {
        state.Stop("trigger result node kind", kind);
        return nullptr;
    }
    CensusCount(CensusCategory::TriggerResultNode, kind);
    node->SetKind(kind);
    node->Load(reader, loader);
    const int32_t count = reader.ReadInt32();
    // The smallest record is 7 bytes, so a count of 10 needs at least 70 bytes left. A negative
    // count passes and gives no children.
    if (count > 0 && !reader.CountFits(count, kTriggerResultNodeMinNodeRecordBytes))
    {
        reader.MarkFailed();
        // The node is returned without children and not as null, so the caller still adds it; the
        // failed reader then ends the caller's loop.
        return node;
    }
    for (int32_t i = 0; i < count && !reader.Failed() && !state.Stopped(); ++i)
    {
        node->AddChild(ReadTriggerResultNodeTemplate(reader, loader, state));
    }
    return node;
}
