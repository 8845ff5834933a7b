#pragma once
// The destination event that drives the level flow: when its activation
// fires, it starts its trees of result nodes (TriggerResultNode.h) and stays
// active until every tree has finished in the same step. Triggers exist on
// the host only; clients see their effects through the replicated entities
// and camera state.
//
// Body (after the event record's header): byte version (0 or 1), int32
// activation, int32 root count, the root node records. A body of another
// version is refused: the trigger keeps no roots (it fires and finishes at
// once) and the read of its file ends there. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/DestinationEvent.h"
#include "game/levels/TriggerResultNode.h"

class Trigger : public DestinationEvent
{
public:
    Trigger(float x, int32_t activation) : DestinationEvent(x, activation) {}
    // Deletes the roots without ending them.
    ~Trigger() override;

    // Every root's update, every step; true once all of them answered done
    // in this step.
    bool Update(SimulationContext& context) override;
    // Prepares every root tree (a boss placeholder is placed then).
    void Start(SimulationContext& context) override;
    // Ends every root tree: nodes not yet done are ended at once.
    void End(SimulationContext& context) override;
    // "- Trigger (<activation>)" and the roots' lines one level deep.
    void AppendDebugText(std::string& text) const override;

    void AddRoot(std::unique_ptr<TriggerResultNode> root);
    const std::vector<std::unique_ptr<TriggerResultNode>>& GetRoots() const { return m_roots; }

private:
    std::vector<std::unique_ptr<TriggerResultNode>> m_roots;
};

class TriggerTemplate : public DestinationEventTemplate
{
public:
    ~TriggerTemplate() override;

    // Null when not the host. The node trees get the section's x, not the
    // trigger's.
    std::unique_ptr<DestinationEvent> CreateEvent(bool isHost, float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader, RecordReadState& state) override;

    const std::vector<std::unique_ptr<TriggerResultNodeTemplate>>& GetRoots() const
    {
        return m_roots;
    }

    int32_t activation = EventActivation::Camera;

private:
    std::vector<std::unique_ptr<TriggerResultNodeTemplate>> m_roots;
};
