#pragma once
// Four result nodes that connect the level flow to bosses and to the
// session, on the host only:
// - a boss (kind 6) places a placeholder entity in its arena when the level
//   starts (a sleeping or hidden boss), turns it into the fighting boss when
//   the trigger reaches the node, and finishes once the boss is dead or gone;
// - play music (kind 8) switches the session's music to a named track while
//   its subtree runs;
// - progress change (kind 11) changes the voyage's progress once, which the
//   wave groups of later triggers draw with;
// - respawn players (kind 12) holds a list of positions and passes straight
//   through to its children.
//
// Bodies: boss: byte version (0 or 1; another keeps the defaults), 3 floats
// position, the placeholder's and the boss's entity paths (loaded when
// used). Music: byte version (0 or 1; another keeps track 0), the track name
// (kept as its case-insensitive name hash). Progress: byte version (2 or 3;
// another keeps delta 1), an ignored int32 in version 2, int32 delta.
// Respawn: byte version (0 or 1; another keeps no positions), int32 count,
// 3 floats each. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/Vector.h"
#include "game/levels/TriggerResultNode.h"

class BossResultNode : public TriggerResultNode
{
public:
    // Filename ids of entity templates; 0 for none.
    BossResultNode(const Vector3& position, uint32_t placeholder, uint32_t boss)
        : m_position(position), m_placeholder(placeholder), m_boss(boss)
    {
    }
    // Spawns the placeholder when it loads, then prepares the children.
    void Prepare(SimulationContext& context) override;
    void AppendDebugName(std::string& text) const override { text += "BossResultNode"; }

    // 0 while none is tracked.
    uint16_t GetEntityId() const { return m_entity; }
    const Vector3& GetPosition() const { return m_position; }

protected:
    // Spawns the boss when there is no placeholder, else turns the
    // placeholder into the boss (same id, pools kept).
    void Start(SimulationContext& context) override;
    // True once the tracked entity is gone or dead (or none is tracked).
    bool IsFinished(SimulationContext& context) override;

private:
    Vector3 m_position;
    uint32_t m_placeholder;
    uint32_t m_boss;
    uint16_t m_entity = 0;
};

class BossResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    Vector3 position;
    uint32_t placeholder = 0;
    uint32_t boss = 0;
};

class PlayMusicResultNode : public TriggerResultNode
{
public:
    explicit PlayMusicResultNode(uint32_t track) : m_track(track) {}
    void AppendDebugName(std::string& text) const override { text += "PlayMusicResultNode"; }
    uint32_t GetTrack() const { return m_track; }

protected:
    void Start(SimulationContext& context) override;
    // The session goes back to the destination's own track.
    void OnEnd(SimulationContext& context) override;

private:
    uint32_t m_track;
};

class PlayMusicResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    uint32_t track = 0;
};

class ProgressChangeResultNode : public TriggerResultNode
{
public:
    explicit ProgressChangeResultNode(int32_t delta) : m_delta(delta) {}
    void AppendDebugName(std::string& text) const override { text += "ProgressChangeResultNode"; }
    bool IsApplied() const { return m_applied; }

protected:
    // Applies the change once; always finished.
    bool IsFinished(SimulationContext& context) override;

private:
    int32_t m_delta;
    bool m_applied = false;
};

class ProgressChangeResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    static constexpr int32_t kMinVersion = 2;
    static constexpr int32_t kMaxVersion = 3;

    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    int32_t delta = 1;
};

class RespawnPlayersResultNode : public TriggerResultNode
{
public:
    explicit RespawnPlayersResultNode(std::vector<Vector3> positions)
        : m_positions(std::move(positions))
    {
    }
    void AppendDebugName(std::string& text) const override { text += "RespawnPlayersResultNode"; }
    const std::vector<Vector3>& GetPositions() const { return m_positions; }

private:
    std::vector<Vector3> m_positions;
};

class RespawnPlayersResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    // Relative to the section.
    std::vector<Vector3> positions;
};
