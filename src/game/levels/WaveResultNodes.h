#pragma once
// The two result nodes that fill the screen with enemies, both on the host
// only:
// - a wave (kind 0) spawns fixed lists of entities from its spawn entries,
//   each with its own position, pacing and limit of living entities per
//   player; the lists are drawn when the level is built, from the level's
//   seed;
// - a wave group (kind 7) draws its entities when it starts, from spawn
//   groups, by the voyage's difficulty and progress and the player count,
//   and places them at spawn points that cool down after use.
// Both count the entities they spawned that die or disappear as kills, let
// their children run early once enough kills have happened, and finish when
// everything has been spawned and killed (or earlier when so configured).
// An entity template with wake variants (extension template type 19) can
// enter through a variant that rises out of the ground or the water; the
// variant is replaced by the template it was chosen for when its wake-in
// ends.
//
// Wave body: byte version (3; another keeps the defaults), int32 entry count,
// the entry records, int32 kills before the children run, byte finish when
// all are spawned. Entry record: byte version (4; another keeps the entry's
// defaults), int32 count, int32 max alive per player, float interval, float
// initial delay, 3 floats position, int32 template count, the templates (a
// path and a float weight each), int32 wake type.
// Wave group body: byte version (4; another keeps the defaults), int32 spawn
// point count, the point records, int32 kills to continue, int32 max alive,
// byte no wait, int32 group count, the group paths, int32 difficulty offset.
// Point record: byte version (2 or 3; another keeps the point's defaults),
// float cooldown, float initial delay (version 3), 3 floats position, int32
// wake type.
// Counts that cannot fit in the bytes left fail the reader; an entry's draw
// count, which no bytes back, is held at kMaxDraws. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/BitArray.h"
#include "core/Vector.h"
#include "game/levels/TriggerResultNode.h"
#include "game/objects/WeightedTemplates.h"

class EntityTemplate;
class GroupTemplate;

struct WaveSpawnEntry
{
    static constexpr int32_t kVersion = 4;
    // Weights are divided by their sum held at this floor.
    static constexpr float kWeightFloor = 0.01f;
    static constexpr int32_t kMaxDraws = 1000;

    void Read(BinaryReader& reader, ITemplateLoader& loader);
    // One weighted draw from `rng`: the first template whose running weight
    // sum reaches the draw, else the last; null for an empty list.
    const EntityTemplate* PickTemplate(Rng& rng) const;

    std::vector<WeightedEntityTemplate> templates;
    int32_t count = 1;
    int32_t maxAlivePerPlayer = 1;
    float initialDelay = 2.0f;
    float interval = 0.0f;
    Vector3 position;
    int32_t wakeType = 0;
};

// One entry's spawning while its wave runs.
class WaveSpawner
{
public:
    // `toSpawn` is spawned from its end.
    WaveSpawner(const Vector3& position, int32_t maxAlivePerPlayer, float interval,
                float initialDelay, int32_t wakeType, std::vector<const EntityTemplate*> toSpawn);

    // One step: the timer runs down, missing and dead entities count as
    // kills, and at most one entity is spawned. True once everything drawn
    // has been spawned and is gone.
    bool Update(SimulationContext& context);

    int32_t GetKills() const { return m_kills; }
    const std::vector<uint16_t>& GetAlive() const { return m_alive; }
    const std::vector<const EntityTemplate*>& GetToSpawn() const { return m_toSpawn; }
    float GetTimer() const { return m_timer; }
    const Vector3& GetPosition() const { return m_position; }

private:
    Vector3 m_position;
    int32_t m_maxAlivePerPlayer;
    float m_interval;
    std::vector<const EntityTemplate*> m_toSpawn;
    std::vector<uint16_t> m_alive;
    int32_t m_kills = 0;
    float m_timer;
    int32_t m_wakeType;
};

class WaveResultNode : public TriggerResultNode
{
public:
    WaveResultNode(int32_t killsBeforeContinue, bool finishWhenAllSpawned)
        : m_killsBeforeContinue(killsBeforeContinue), m_finishWhenAllSpawned(finishWhenAllSpawned)
    {
    }
    void AddSpawner(std::unique_ptr<WaveSpawner> spawner);
    // "WaveResultNode: NrKillsBeforeContinue:<n>".
    void AppendDebugName(std::string& text) const override;

    const std::vector<std::unique_ptr<WaveSpawner>>& GetSpawners() const { return m_spawners; }

protected:
    // Every spawner every step; the children run once the kills reach the
    // count; finished when every spawner is (or, with the flag, once all is
    // spawned).
    bool IsFinished(SimulationContext& context) override;

private:
    int32_t m_killsBeforeContinue;
    bool m_finishWhenAllSpawned;
    std::vector<std::unique_ptr<WaveSpawner>> m_spawners;
};

class WaveResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    static constexpr int32_t kVersion = 3;

    // Draws every entry's lists from `rng`, in entry order.
    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;

    std::vector<WaveSpawnEntry> entries;
    int32_t killsBeforeContinue = 3;
    bool finishWhenAllSpawned = false;
};

struct WaveGroupSpawnPoint
{
    static constexpr int32_t kMinVersion = 2;
    static constexpr int32_t kMaxVersion = 3;

    void Read(BinaryReader& reader);

    float initialDelay = 0.0f;
    float cooldown = 2.0f;
    Vector3 position;
    // 0 asks for no wake variant.
    int32_t wakeType = 0;
};

class WaveGroupResultNodeTemplate : public TriggerResultNodeTemplate
{
public:
    static constexpr int32_t kVersion = 4;

    std::unique_ptr<TriggerResultNode> CreateNode(float chunkX, Rng& rng,
                                                  ITemplateLoader& loader) const override;
    void Load(BinaryReader& reader, ITemplateLoader& loader) override;
    // Every group's spawns for the difficulty plus the offset (at least 0),
    // in group order.
    void CollectSpawns(int32_t difficulty, int32_t progress, int32_t players, Rng& rng,
                       std::vector<const EntityTemplate*>& list) const;

    std::vector<WaveGroupSpawnPoint> spawnPoints;
    int32_t maxAlive = 3;
    int32_t killsToContinue = 99;
    bool noWait = false;
    int32_t difficultyOffset = 0;
    std::vector<const GroupTemplate*> groups;
};

class WaveGroupResultNode : public TriggerResultNode
{
public:
    // The template outlives the node.
    WaveGroupResultNode(const WaveGroupResultNodeTemplate& nodeTemplate, float x);
    // "WaveGroupResultNode: Tracked:<n> ToSpawn:<n>".
    void AppendDebugName(std::string& text) const override;

    const std::vector<uint16_t>& GetTracked() const { return m_tracked; }
    const std::vector<const EntityTemplate*>& GetToSpawn() const { return m_toSpawn; }
    int32_t GetKills() const { return m_kills; }
    const BitArray& GetAvailable() const { return m_available; }

protected:
    // Draws the spawn list from the groups with the simulation's generator
    // and sets up the spawn points' timers.
    void Start(SimulationContext& context) override;
    bool IsFinished(SimulationContext& context) override;

private:
    const WaveGroupResultNodeTemplate& m_template;
    std::vector<float> m_timers;
    BitArray m_available;
    std::vector<const EntityTemplate*> m_toSpawn;
    std::vector<uint16_t> m_tracked;
    float m_x;
    int32_t m_kills = 0;
};
