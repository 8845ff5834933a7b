#pragma once
// Spawn groups: small decision trees that turn one game moment (an enemy's
// death, a chest opening) into things appearing in the level. Leaves spawn
// entities with random launch velocities and award equipment; inner nodes
// pick one branch by weight, take all, or filter on the living players'
// pools and on the doors the players have unlocked.
//
// The simulation's SpawnGroupSet starts a group at a position with a seed,
// evaluates the tree once, remembers the start for 60 steps and sends it in
// blob 4, so every peer evaluates the same tree with the same seed exactly
// once; a source already evaluated within 600 steps is not evaluated again.
// Entities replicated by the host are spawned only there.
//
// Records are little-endian and versioned; trees deeper than kMaxDepth and
// counts the bytes left cannot hold are refused (the reader marked failed).
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/LogThrottle.h"
#include "core/Vector.h"
#include "game/simulation/StartCounters.h"

class BinaryReader;
class BitStreamReader;
class BitStreamWriter;
class EntityTemplate;
class GameTemplate;
class ITemplateLoader;
class Rng;
class Simulation;
struct SimulationContext;

class SpawnGroupNode
{
public:
    virtual ~SpawnGroupNode() = default;
    virtual void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const = 0;
    virtual bool IsEmpty() const { return true; }
    // False when the read failed (the reader is then marked failed).
    virtual void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t depth) = 0;
};

class SpawnGroup
{
public:
    static constexpr int32_t kVersion = 2;
    static constexpr int32_t kMaxDepth = 32;

    SpawnGroup();
    ~SpawnGroup();
    SpawnGroup(const SpawnGroup&) = delete;
    SpawnGroup& operator=(const SpawnGroup&) = delete;

    void Load(BinaryReader& reader, ITemplateLoader& loader);
    void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const;
    // No root, or a root that spawns nothing.
    bool IsEmpty() const;
    const SpawnGroupNode* GetRoot() const { return m_root.get(); }

private:
    std::unique_ptr<SpawnGroupNode> m_root;
};

// A node record: header version (at most 1), type byte (0-6), the kind's
// body. Null for a refused header or type, or a tree deeper than the limit.
std::unique_ptr<SpawnGroupNode> ReadSpawnGroupNode(BinaryReader& reader, ITemplateLoader& loader,
                                                   int32_t depth);

struct SpawnGroupStart
{
    Vector3 position;
    uint16_t sourceId = 0;
    const EntityTemplate* entityTemplate = nullptr;
    uint32_t templateId = 0;
    int32_t groupType = 0;
    uint16_t seed = 0;
    uint32_t frame = 0;
};

// One peer's spawn-group share of blob 4, as read.
struct SpawnGroupBlock
{
    uint16_t counter = 0;
    std::vector<SpawnGroupStart> starts;
};

class SpawnGroupSet
{
public:
    static constexpr int32_t kMaxSentStarts = 15;
    static constexpr uint32_t kStartLifetime = 60;
    static constexpr uint32_t kAppliedLifetime = 600;
    static constexpr int32_t kDeathGroup = 0;
    static constexpr int32_t kSecondGroup = 1;
    static constexpr int32_t kChestGroup = 2;
    // What one peer's starts may cost this one: a burst, then so many a
    // second. Starts beyond it are dropped (still counted by the start
    // counter), so a peer cannot make this one spawn without end.
    static constexpr float kPeerStartBurst = 30.0f;
    static constexpr float kPeerStartsPerSecond = 15.0f;

    explicit SpawnGroupSet(SimulationContext* context);

    void StartSpawnGroup(const Vector3& position, uint16_t sourceId,
                         const EntityTemplate* entityTemplate, int32_t groupType);
    void ApplySpawnGroup(const Vector3& position, uint16_t sourceId,
                         const EntityTemplate* entityTemplate, int32_t groupType, uint16_t seed);
    void Update();
    // The newest 15 starts, newest first, as the reader labels them.
    void Write(BitStreamWriter& writer) const;
    void Read(BitStreamReader& reader, uint8_t peer);
    static bool ReadBlock(BitStreamReader& reader, Simulation& simulation, SpawnGroupBlock& out);
    // Applies the starts new from the peer whose source is the peer's entity
    // of the named template, now or when it left a moment ago (a death group
    // may arrive after its source is gone), within the peer's allowance.
    void ApplyBlock(const SpawnGroupBlock& block, uint8_t peer);
    void ForgetPeer(uint8_t peer);
    void Describe(std::string& text) const;

    // The group of that type in the template, or null.
    static const SpawnGroup* FindGroup(const EntityTemplate* entityTemplate, int32_t groupType);
    const std::vector<SpawnGroupStart>& GetStarts() const { return m_starts; }
    int32_t GetAppliedCount() const { return static_cast<int32_t>(m_applied.size()); }
    uint32_t GetStartCounter() const { return m_startCounter; }

private:
    struct Applied
    {
        uint16_t sourceId;
        uint32_t frame;
    };

    uint32_t Frame() const;
    // Takes one start from the peer's allowance; false when none is left.
    bool TakeAllowance(uint8_t peer);

    SimulationContext* m_context;
    // Newest first.
    std::vector<SpawnGroupStart> m_starts;
    uint32_t m_startCounter = 0;
    PeerStartCounters m_peerCounters;
    struct Allowance
    {
        float starts = kPeerStartBurst;
        uint32_t frame = 0;
    };
    std::map<uint8_t, Allowance> m_allowances;
    // The starts a peer sends that are dropped, logged a line a while.
    LogThrottle<4> m_droppedLog{kPeerLogSteps};
    std::vector<Applied> m_applied;
    int32_t m_maxStarts = 0;
    int32_t m_maxApplied = 0;
};
