#pragma once
// Attack patterns for tests and benchmarks: the real template kind and the
// real manager registered in place of a simulation's empty one, readers
// over bytes, and shorthands for the node and timeline records the pattern
// writer takes.
//
// ScopedAttackPatterns takes over the level factory that is registered when
// it is built (the simulation kit's, usually) and adds the manager to it:
// build it after the kit and let it go before. Header-only; links
// fj_game_levels through the test that includes it.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/BinaryReader.h"
#include "core/MemoryStream.h"
#include "formats/AttackPatternWriter.h"
#include "game/levels/AttackPatternManager.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/simulation/LevelInterfaces.h"
#include "game/simulation/Simulation.h"
#include "support/GameTestKit.h"

namespace fjtest
{

class ScopedAttackPatterns
{
public:
    ScopedAttackPatterns()
        : m_kind(TemplateType::AttackPattern, &CreateAttackPatternTemplate),
          m_previous(GetSimulationLevelFactory())
    {
        if (m_previous != nullptr)
        {
            m_factory = *m_previous;
        }
        m_factory.createAttackPatternManager = &CreateAttackPatternManager;
        SetSimulationLevelFactory(&m_factory);
    }
    ~ScopedAttackPatterns() { SetSimulationLevelFactory(m_previous); }
    ScopedAttackPatterns(const ScopedAttackPatterns&) = delete;
    ScopedAttackPatterns& operator=(const ScopedAttackPatterns&) = delete;

private:
    ScopedTemplateKind m_kind;
    const SimulationLevelFactory* m_previous;
    SimulationLevelFactory m_factory;
};

inline AttackPatternManager& PatternsOf(Simulation& simulation)
{
    return static_cast<AttackPatternManager&>(simulation.GetAttackPatterns());
}

// A template read from the bytes of a file; `consumed` receives how far the
// read went.
inline std::unique_ptr<AttackPatternTemplate>
ReadPattern(const std::vector<uint8_t>& bytes, ITemplateLoader& loader, int64_t* consumed = nullptr)
{
    auto pattern = std::make_unique<AttackPatternTemplate>();
    MemoryStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    BinaryReader reader(stream);
    pattern->Load(reader, loader);
    if (consumed != nullptr)
    {
        *consumed = stream.GetPosition();
    }
    return pattern;
}

// A node of the kind with the given id, children and property entries.
inline formats::PatternNodeRecord
PatternNode(int32_t kind, int32_t id, std::vector<formats::PatternNodeRecord> children = {},
            std::vector<formats::PatternPropertyEntry> entries = {})
{
    formats::PatternNodeRecord node;
    node.kind = kind;
    node.id = id;
    node.name = "Node" + std::to_string(id);
    node.children = std::move(children);
    node.properties.entries = std::move(entries);
    return node;
}

// A node placed at `position` inside its parent.
inline formats::PatternNodeRecord PlacedNode(int32_t kind, int32_t id, const Vector3& position,
                                             std::vector<formats::PatternNodeRecord> children = {})
{
    return PatternNode(
        kind, id, std::move(children),
        {formats::PatternPropertyEntry::Vector(formats::PatternProperty::Position, position)});
}

// A track of one property.
inline formats::PatternTrackRecord PatternTrack(int32_t id, std::vector<uint8_t> keys)
{
    return formats::PatternTrackRecord{id, std::move(keys)};
}

// A timeline of track sets per node id.
inline formats::PatternTimelineRecord
PatternTimeline(std::vector<std::pair<int32_t, std::vector<formats::PatternTrackRecord>>> sets,
                const std::string& name = "Idle")
{
    formats::PatternTimelineRecord timeline;
    timeline.name = name;
    for (auto& [nodeId, tracks] : sets)
    {
        formats::PatternTrackSetRecord set;
        set.tracks = std::move(tracks);
        timeline.entries.emplace_back(nodeId, std::move(set));
    }
    return timeline;
}

// A float track of linear keys.
inline std::vector<uint8_t> FloatKeys(const std::vector<std::pair<float, float>>& keys,
                                      int32_t mode = 1)
{
    std::vector<formats::TrackKeyDesc<float>> described;
    for (const auto& [time, value] : keys)
    {
        described.push_back(formats::TrackKeyDesc<float>{time, value, mode, 0.0f, 0.0f, 2});
    }
    return formats::KeyframeTrackWriter::Record(described);
}

} // namespace fjtest
