#pragma once
// Four small result nodes that shape a trigger's tree and end the level, on
// the host only:
// - a timer (kind 1) waits a number of seconds, so its children start later;
// - never-end (kind 10) never finishes: its children never run and the
//   trigger holds whatever its ancestors hold for the rest of the level;
// - end of level (kind 4) marks the destination completed, which the
//   simulation turns into the completed result;
// - destination switch (kind 9) names another destination, drawn from a
//   weighted list when the level is built; the simulation then ends the
//   level with the switch result (completion wins over it).
//
// Bodies: timer: byte version (0 or 1; another keeps 0 seconds), float
// seconds. Never-end: one byte, ignored. End of level: byte version (4;
// another keeps continue), byte continue. Switch: byte version (0 or 1;
// another keeps the defaults), byte continue, int32 count, then per
// destination a path (not loaded here; an empty one is dropped) and a float
// weight. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/TriggerResultNode.h"
#include "game/objects/WeightedTemplates.h"

class DestinationTemplate;

// "%f" of the value: six digits after the point.
std::string FloatToString(float value);

class TimerResultNode : public TriggerResultNode
{
public:
    explicit TimerResultNode(float seconds) : m_remaining(seconds) {}
    // "TimerResultNode <remaining>s".
    void AppendDebugName(std::string& text) const override;
    float GetRemaining() const { return m_remaining; }

protected:
    // Counts down by a step while time remains; finished at 0 or below.
    bool IsFinished(SimulationContext& context) override;

private:
    float m_remaining;
};

class TimerResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    float seconds = 0.0f;
};

class NeverEndResultNode : public TriggerResultNode
{
public:
    void AppendDebugName(std::string& text) const override { text += "NeverEndResultNode"; }

protected:
    bool IsFinished(SimulationContext& /*context*/) override { return false; }
};

class NeverEndResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
};

class TriggerEndLevelResultNode : public TriggerResultNode
{
public:
    explicit TriggerEndLevelResultNode(bool continues) : m_continue(continues) {}
    void AppendDebugName(std::string& text) const override { text += "TriggerEndLevelResultNode"; }

protected:
    // Marks the destination completed (again every step while it does not
    // continue).
    bool IsFinished(SimulationContext& context) override;

private:
    bool m_continue;
};

class TriggerEndLevelResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    static constexpr int32_t kVersion = 4;

    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    bool continues = true;
};

class TriggerSwitchDestinationResultNode : public TriggerResultNode
{
public:
    // The destination may be null (nothing changes then).
    TriggerSwitchDestinationResultNode(bool continues, const DestinationTemplate* destination)
        : m_continue(continues), m_destination(destination)
    {
    }
    void AppendDebugName(std::string& text) const override
    {
        text += "TriggerSwitchDestinationResultNode";
    }
    const DestinationTemplate* GetDestination() const { return m_destination; }

protected:
    // Puts the destination (null included) in the simulation's switch slot.
    bool IsFinished(SimulationContext& context) override;

private:
    bool m_continue;
    const DestinationTemplate* m_destination;
};

class TriggerSwitchDestinationResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    static constexpr float kWeightFloor = 0.001f;
    // A destination record is at least an empty path and its weight.
    static constexpr int64_t kMinDestinationBytes = 1 + 4;

    // Draws the destination now, from the level build's generator.
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
    // Null for an empty list (nothing is drawn then) or a destination that
    // cannot be loaded; else the first entry whose running weight exceeds
    // one draw, or the last.
    const DestinationTemplate* PickDestination(Rng& rng, ITemplateLoader& loader) const;

    bool continues = true;
    std::vector<WeightedDestinationId> destinations;
};
