/*
 * Implements result nodes that are polled through IsFinished, and the templates that load their
 * settings and create them. A template's Load fills its fields from the stream, and CreateNode
 * copies them into a new node, so nodes made from one template keep separate state. The timer
 * counts down as it is polled, while the two trigger nodes perform their action during the poll
 * and then report their continue flag. With that flag false they stay unfinished, and a further
 * poll repeats the action.
 */
#include "game/levels/FlowResultNodes.h"

#include <cstdio>

#include "core/BinaryReader.h"
#include "core/Rng.h"
#include "game/levels/Destination.h"
#include "game/levels/DestinationTemplate.h"
#include "game/levels/WeightedPick.h"
#include "game/objects/GameTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"

namespace
{

constexpr float kFlowResultNodesStep = 1.0f / 60.0f;
constexpr int32_t kMaxTimerVersion = 1;
constexpr int32_t kMaxSwitchVersion = 1;

} // namespace

std::string FloatToString(float value)
{
    // Large enough for any float: the longest finite value has 39 digits before the point, plus a
    // sign, the point, six decimals and the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

void TimerResultNode::AppendDebugName(std::string& text) const
{
    text += "TimerResultNode ";
    text += FloatToString(m_remaining);
    text += "s";
}

// Time passes by calls, not by a clock, so the node must be polled once per simulation step to
// last its stated seconds. A value of 1.5 takes about 90 calls, and zero or less finishes on the
// first.
bool TimerResultNode::IsFinished(SimulationContext&)
{
    if (m_remaining > 0.0f)
    {
        m_remaining -= kFlowResultNodesStep;
    }
    return m_remaining <= 0.0f;
}

std::unique_ptr<TriggerResultNode> TimerResultNodeTemplate::CreateNode(float, Rng&,
                                                                       ITemplateLoader&) const
{
    return std::make_unique<TimerResultNode>(seconds);
}

void TimerResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // A later version leaves the duration at its default and does not fail the reader.
    if (reader.ReadByte() > kMaxTimerVersion)
    {
        return;
    }
    seconds = reader.ReadSingle();
}

std::unique_ptr<TriggerResultNode> NeverEndResultNodeTemplate::CreateNode(float, Rng&,
                                                                          ITemplateLoader&) const
{
    return std::make_unique<NeverEndResultNode>();
}

void NeverEndResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // The byte has no effect on the node but must be consumed, so that whatever follows in the
    // stream is read from the right place.
    reader.ReadByte();
}

bool TriggerEndLevelResultNode::IsFinished(SimulationContext& context)
{
    // Without a level destination the completion is skipped, yet the flag is still returned, so
    // the flow does not hang on it.
    if (Destination* destination = FindLevelDestination(context))
    {
        destination->SetCompleted();
    }
    return m_continue;
}

std::unique_ptr<TriggerResultNode>
TriggerEndLevelResultNodeTemplate::CreateNode(float, Rng&, ITemplateLoader&) const
{
    return std::make_unique<TriggerEndLevelResultNode>(continues);
}

void TriggerEndLevelResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // This accepts exactly one version, where the timer and switch loaders accept any up to a
    // maximum.
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    continues = reader.ReadByte() != 0;
}

bool TriggerSwitchDestinationResultNode::IsFinished(SimulationContext& context)
{
    if (context.simulation != nullptr)
    {
        // The pointer may be null, when the list was empty or the picked template could not be
        // had, and it is passed on as it is.
        context.simulation->SetSwitchDestination(m_destination);
    }
    return m_continue;
}

std::unique_ptr<TriggerResultNode>
TriggerSwitchDestinationResultNodeTemplate::CreateNode(float, Rng& rng,
                                                       ITemplateLoader& loader) const
{
    // The destination is drawn when the node is created, not when it fires, so repeated polls
    // request the same one. The order of node creation therefore decides which random number this
    // draw gets.
    return std::make_unique<TriggerSwitchDestinationResultNode>(continues,
                                                                PickDestination(rng, loader));
}

void TriggerSwitchDestinationResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    if (reader.ReadByte() > kMaxSwitchVersion)
    {
        return;
    }
    continues = reader.ReadByte() != 0;
    const int32_t count = reader.ReadInt32();
    // Tested before the loop so that an impossible count fails the reader without storing any
    // entry.
    if (count > 0 && !reader.CountFits(count, kMinDestinationBytes))
    {
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        WeightedDestinationId entry;
        entry.Read(reader);
        // Entries without a destination are dropped before normalising, so they take no share of
        // the weight.
        if (entry.destinationId != 0)
        {
            destinations.push_back(entry);
        }
    }
    if (!destinations.empty())
    {
        NormaliseWeights(destinations, kWeightFloor);
    }
}

const DestinationTemplate*
TriggerSwitchDestinationResultNodeTemplate::PickDestination(Rng& rng, ITemplateLoader& loader) const
{
    // An empty list returns before drawing, which leaves the generator's sequence unchanged for
    // later users.
    if (destinations.empty())
    {
        return nullptr;
    }
    const int32_t index = PickIndexAbove(destinations, rng.NextFloat());
    return dynamic_cast<const DestinationTemplate*>(loader.GetTemplate(
        TemplateType::Destination, destinations[static_cast<size_t>(index)].destinationId));
}
