/*
 * Drives the result node trees of one event: the template reads the root records and builds a new
 * set of node trees for each event it creates, and the event passes Start, Update and End on to
 * its roots in list order. The event reports done only in a step where all of its roots do.
 */
#include "game/levels/Trigger.h"

#include "core/BinaryReader.h"
#include "game/procedural/RecordReadState.h"

namespace
{

constexpr int32_t kMaxBodyVersion = 1;
// A root record is at least its version and kind, its body's version and its
// child count.
constexpr int64_t kMinNodeRecordBytes = 1 + 1 + 1 + 4;

} // namespace

Trigger::~Trigger() = default;

bool Trigger::Update(SimulationContext& context)
{
    bool done = true;
    for (auto& root : m_roots)
    {
        // The root is updated before `done` is consulted; with the operands swapped, the first
        // unfinished root would keep the later ones from being updated in that step.
        done = root->Update(context) && done;
    }
    return done;
}

void Trigger::Start(SimulationContext& context)
{
    for (auto& root : m_roots)
    {
        root->Prepare(context);
    }
}

void Trigger::End(SimulationContext& context)
{
    for (auto& root : m_roots)
    {
        root->End(context);
    }
}

void Trigger::AppendDebugText(std::string& text) const
{
    switch (GetActivation())
    {
    case EventActivation::Camera:
        text += "- Trigger (Camera)\n";
        break;
    case EventActivation::AnyOnePlayer:
        text += "- Trigger (AnyOnePlayer)\n";
        break;
    case EventActivation::AllPlayers:
        text += "- Trigger (AllPlayers)\n";
        break;
    case EventActivation::Always:
        text += "- Trigger (Always)\n";
        break;
    default:
        break;
    }
    for (const auto& root : m_roots)
    {
        root->AppendDebugText(text, 1);
    }
}

void Trigger::AddRoot(std::unique_ptr<TriggerResultNode> root)
{
    if (root)
    {
        m_roots.push_back(std::move(root));
    }
}

TriggerTemplate::~TriggerTemplate() = default;

std::unique_ptr<DestinationEvent> TriggerTemplate::CreateEvent(bool isHost, float chunkX, Rng& rng,
                                                               ITemplateLoader& loader) const
{
    if (!isHost)
    {
        return nullptr;
    }
    // The event's x is its own offset plus the section's: offset 10 in a section at 200 gives 210.
    auto trigger = std::make_unique<Trigger>(xOffset + chunkX, activation);
    for (const auto& root : m_roots)
    {
        trigger->AddRoot(root->CreateNodeTree(chunkX, rng, loader));
    }
    return trigger;
}

void TriggerTemplate::Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state)
{
    const int32_t version = reader.ReadByte();
    if (version > kMaxBodyVersion)
    {
        // The roots that follow cannot be found without reading them.
        state.Stop("trigger record version", version);
        return;
    }
    activation = reader.ReadInt32();
    const int32_t count = reader.ReadInt32();
    // A root record takes at least 7 bytes, so a count of 3 needs 21 bytes left. This stops a
    // corrupt count before the loop; zero or a negative count passes and reads no roots.
    if (count > 0 && !reader.CountFits(count, kMinNodeRecordBytes))
    {
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed() && !state.Stopped(); ++i)
    {
        std::unique_ptr<TriggerResultNodeTemplate> root =
            ReadTriggerResultNodeTemplate(reader, loader, state);
        if (root)
        {
            m_roots.push_back(std::move(root));
        }
    }
}
