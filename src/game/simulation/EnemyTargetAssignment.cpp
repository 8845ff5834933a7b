/*
 * Pairs enemies with targets through a greedy pass over path costs and delivers the result as
 * entity events. On the host, Update runs Recompute on a countdown; elsewhere the table arrives
 * through Read or ReadFrom. Both routes replace m_assignments and set m_changed, which makes the
 * next delivery in Update queue an event for each locally owned enemy. The old table also feeds
 * back into ComputeCost, which makes leaving a held target dearer.
 */
#include "game/simulation/EnemyTargetAssignment.h"

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

#include "core/BitStream.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityEvent.h"
#include "game/objects/EntityTemplate.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/NavGraph.h"
#include "game/simulation/PathPlanning.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetIds.h"

namespace
{
constexpr int32_t kMeleeAIType = 211;
constexpr int32_t kEnemyTargetAssignmentCountBits = 8;
constexpr float kPathCostFactor = 2.0f;
constexpr float kBesideTarget = 0.05f;

struct Candidate
{
    uint16_t enemy;
    uint16_t target;
    float cost;
};
} // namespace

EnemyTargetAssignment::EnemyTargetAssignment(Simulation* simulation) : m_simulation(simulation) {}

void EnemyTargetAssignment::AddEnemy(uint16_t id, int32_t weight)
{
    m_enemyWeights[id] = weight;
}

// Only the weight goes. The enemy's pair stays in m_assignments until the next Recompute or Read
// replaces the table.
void EnemyTargetAssignment::RemoveEnemy(uint16_t id)
{
    m_enemyWeights.erase(id);
}

void EnemyTargetAssignment::AddTarget(uint16_t id)
{
    // Duplicates are kept, so an id added twice takes two RemoveTarget calls to disappear.
    m_targetIds.push_back(id);
}

void EnemyTargetAssignment::RemoveTarget(uint16_t id)
{
    const auto it = std::find(m_targetIds.begin(), m_targetIds.end(), id);
    if (it != m_targetIds.end())
    {
        m_targetIds.erase(it);
    }
}

uint16_t EnemyTargetAssignment::GetTarget(uint16_t enemy) const
{
    const auto it = m_assignments.find(enemy);
    return it == m_assignments.end() ? 0 : it->second;
}

void EnemyTargetAssignment::Update()
{
    if (m_simulation->IsHost())
    {
        // The countdown starts at 0, so the first update recomputes at once. It is then set to 15
        // and falls below 0 on the 16th update after that: updates 1, 17, 33 and so on.
        --m_countdown;
        if (m_countdown < 0)
        {
            m_countdown = kInterval - 1;
            Recompute();
            m_changed = true;
        }
    }
    if (!m_changed)
    {
        return;
    }
    m_changed = false;
    for (const auto& [enemyId, targetId] : m_assignments)
    {
        Entity* enemy = m_simulation->GetEntity(enemyId);
        if (enemy != nullptr && enemy->IsLocallyOwned())
        {
            // Sent after each new table, even when the target is the same as before or is 0 for
            // none.
            enemy->QueueEvent(MakeEntityEvent<EntityEventTarget>(enemyId, targetId));
        }
    }
}

bool EnemyTargetAssignment::ComputeCost(Entity& enemy, Entity& target, float& cost) const
{
    if (enemy.GetExtension(kMeleeAIType) == nullptr ||
        target.GetExtension(ExtensionType::MeleeTarget) == nullptr)
    {
        return false;
    }
    const auto* ai = FindTemplateHooks<MeleeAITemplateHooks>(enemy.GetTemplate(), kMeleeAIType);
    const float approach = ai != nullptr ? ai->GetApproachDistance() : 0.0f;
    // Planned as the enemy's own walk to its target is: to the approach
    // distance beside the target's body, on the side with the shorter path.
    const auto* targetShape = GetBodyShape(target);
    // For a target half width of 0.5 and an approach distance of 1 the path ends 1.55 from the
    // target's centre.
    const float offset =
        (targetShape != nullptr ? targetShape->GetHalfWidth() : 0.0f) + approach + kBesideTarget;
    static NavPath path;
    if (!PlanPathBeside(*m_simulation, enemy, target, offset,
                        -std::numeric_limits<float>::infinity(),
                        std::numeric_limits<float>::infinity(), path))
    {
        return false;
    }
    cost = path.GetLength() * kPathCostFactor;
    const auto* slot = FindHooks<MeleeTargetHooks>(&target, ExtensionType::MeleeTarget);
    if (slot != nullptr && slot->GetSlotHolder() == enemy.GetId())
    {
        // Halved before the penalty is added, so the penalty always counts in full. A path of
        // length 12 costs 24, or 12 for the enemy holding the target's slot, and 22 if that enemy
        // is assigned to another target.
        cost *= 0.5f;
    }
    const auto held = m_assignments.find(enemy.GetId());
    // An enemy whose entry is 0 also pays this, equally for each target: its own preferences keep
    // their order, but it ranks behind others in the shared list.
    if (held != m_assignments.end() && held->second != target.GetId())
    {
        cost += kSwitchPenalty;
    }
    return true;
}

void EnemyTargetAssignment::Recompute()
{
    static std::map<uint16_t, uint16_t> table;
    static std::vector<Candidate> candidates;
    static std::map<uint16_t, int32_t> load;
    table.clear();
    candidates.clear();
    load.clear();
    for (const auto& [enemyId, weight] : m_enemyWeights)
    {
        // Entered before the checks, so that dead, unknown or unreachable enemies are in the table
        // with target 0.
        table[enemyId] = 0;
        Entity* enemy = m_simulation->GetEntity(enemyId);
        if (enemy == nullptr || enemy->IsDead())
        {
            continue;
        }
        for (const uint16_t targetId : m_targetIds)
        {
            Entity* target = m_simulation->GetEntity(targetId);
            float cost = 0.0f;
            if (target != nullptr && !target->IsDead() && ComputeCost(*enemy, *target, cost))
            {
                candidates.push_back({enemyId, targetId, cost});
            }
        }
    }
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.cost < b.cost; });
    for (const uint16_t targetId : m_targetIds)
    {
        load[targetId] = 0;
    }
    // Each turn gives the cheapest pair among the least loaded targets. With weights of 1 and
    // costs A-P 2, B-P 3, A-Q 8 and B-Q 9, A takes P; then only Q has load 0, so B takes Q
    // although P is cheaper. Each turn removes candidates or targets, so the loop ends.
    while (!candidates.empty() && !load.empty())
    {
        int32_t smallest = 1000000;
        for (const auto& [targetId, value] : load)
        {
            smallest = std::min(smallest, value);
        }
        const auto inSet = [&](uint16_t targetId)
        {
            const auto it = load.find(targetId);
            return it != load.end() && it->second == smallest;
        };
        const auto chosen = std::find_if(candidates.begin(), candidates.end(),
                                         [&](const Candidate& c) { return inSet(c.target); });
        // No remaining enemy can reach the least loaded targets. They must leave the load table,
        // or the same search would fail forever. Dead and unknown targets drop out this way too,
        // as they have no candidates.
        if (chosen == candidates.end())
        {
            for (auto it = load.begin(); it != load.end();)
            {
                it = it->second == smallest ? load.erase(it) : std::next(it);
            }
            continue;
        }
        // Copied because remove_if below moves the elements that the iterator points into.
        const Candidate pick = *chosen;
        table[pick.enemy] = pick.target;
        load[pick.target] += m_enemyWeights[pick.enemy];
        candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                        [&](const Candidate& c) { return c.enemy == pick.enemy; }),
                         candidates.end());
    }
    m_assignments = table;
}

void EnemyTargetAssignment::Write(BitStreamWriter& writer) const
{
    static std::vector<std::pair<uint16_t, uint16_t>> sent;
    sent.clear();
    if (static_cast<int32_t>(m_assignments.size()) <= kMaxSent)
    {
        sent.assign(m_assignments.begin(), m_assignments.end());
    }
    else
    {
        // Receivers hand targets only to the enemies they own: a crowded
        // table keeps those entries first.
        const auto ownedElsewhere = [this](uint16_t enemyId)
        {
            const Entity* enemy =
                m_simulation != nullptr ? m_simulation->GetEntity(enemyId) : nullptr;
            return enemy != nullptr && !enemy->IsLocallyOwned();
        };
        // The first pass takes entries owned elsewhere, the second fills what room is left. With
        // 70 entries, 40 of them owned elsewhere, all 40 go and then the 23 lowest ids of the
        // rest.
        for (const bool remote : {true, false})
        {
            for (const auto& entry : m_assignments)
            {
                if (static_cast<int32_t>(sent.size()) >= kMaxSent)
                {
                    break;
                }
                if (ownedElsewhere(entry.first) == remote)
                {
                    sent.push_back(entry);
                }
            }
        }
        // The two passes each run in id order but not together, so the order is restored here.
        std::sort(sent.begin(), sent.end());
    }
    writer.WriteUInt(static_cast<uint32_t>(sent.size()), kEnemyTargetAssignmentCountBits);
    for (const auto& [enemy, target] : sent)
    {
        WriteEntityId(writer, enemy);
        WriteEntityId(writer, target);
    }
}

void EnemyTargetAssignment::Read(BitStreamReader& reader)
{
    m_assignments.clear();
    const uint32_t count = reader.ReadUInt32(kEnemyTargetAssignmentCountBits);
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        const uint16_t enemy = ReadEntityId(reader);
        const uint16_t target = ReadEntityId(reader);
        // A pair cut off by a failed read is dropped; the pairs read before it are kept.
        if (!reader.Failed())
        {
            m_assignments[enemy] = target;
        }
    }
    m_changed = true;
}

void EnemyTargetAssignment::ReadFrom(const EnemyTargetAssignment& other)
{
    m_assignments = other.m_assignments;
    m_changed = true;
}
