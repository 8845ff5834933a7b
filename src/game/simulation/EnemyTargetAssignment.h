#pragma once
// Decides, for the whole party at once, which melee target each melee enemy
// goes after, so that enemies spread over the players: every 16 steps the
// host balances the enemies over the targets by load and path cost, hands
// each enemy its target as an entity event and sends the table to the
// clients in the entity block, so that enemies owned by clients get theirs
// too. Main thread only.
#include <cstdint>
#include <map>
#include <vector>

class BitStreamReader;
class BitStreamWriter;
class Entity;
class Simulation;

class EnemyTargetAssignment
{
public:
    static constexpr int32_t kInterval = 16;
    static constexpr float kSwitchPenalty = 10.0f;
    // At most this many entries travel in the host's entity block (4 bytes
    // each), so that a crowded level's table leaves most of the block's
    // 1000-byte budget to the entities: 253 bytes at most with the count.
    static constexpr int32_t kMaxSent = 63;

    explicit EnemyTargetAssignment(Simulation* simulation);

    void AddEnemy(uint16_t id, int32_t weight);
    void RemoveEnemy(uint16_t id);
    void AddTarget(uint16_t id);
    // The first occurrence.
    void RemoveTarget(uint16_t id);
    void Update();
    // Recomputes at once (the host's work every 16 steps).
    void Recompute();
    // The count, then the entries in enemy-id order. When more than kMaxSent
    // entries are held, those of enemies that other peers own (the only ones
    // a receiver acts on) go first, then the lowest ids.
    void Write(BitStreamWriter& writer) const;
    void Read(BitStreamReader& reader);
    // Takes another table (read from a block) as if it had been read here.
    void ReadFrom(const EnemyTargetAssignment& other);

    // 0 for no target (or an enemy not in the table).
    uint16_t GetTarget(uint16_t enemy) const;
    const std::map<uint16_t, uint16_t>& GetAssignments() const { return m_assignments; }
    // The cost of the enemy going after the target; false when it cannot.
    bool ComputeCost(Entity& enemy, Entity& target, float& cost) const;

private:
    Simulation* m_simulation;
    std::map<uint16_t, int32_t> m_enemyWeights;
    std::vector<uint16_t> m_targetIds;
    std::map<uint16_t, uint16_t> m_assignments;
    int32_t m_countdown = 0;
    bool m_changed = false;
};
