/*
 * Loads enemy waves from level data and runs them one fixed step per call. A wave's entries are
 * drawn into lists while its node is created, and each spawner then works through its own list; a
 * group node fills one list in Start and spreads it over shared spawn points. Both paths count
 * losses first and spawn afterwards, so a death frees its place within the same step. Spawning
 * hands back an entity id, with 0 meaning that nothing entered and nothing is to be tracked. A
 * group node needs Start before IsFinished, because Start sizes the timers that IsFinished
 * indexes.
 */
#include "game/levels/WaveResultNodes.h"

#include <algorithm>

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "core/Rng.h"
#include "game/characters/CharacterState.h"
#include "game/characters/CreatureStates.h"
#include "game/characters/WakeExtension.h"
#include "game/levels/Destination.h"
#include "game/levels/VoyageDescription.h"
#include "game/levels/WeightedPick.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GroupTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"

namespace
{

// Timers drop by this amount per call and not by measured time, so a delay of 0.5 lasts about 30
// calls.
constexpr float kStep = 1.0f / 60.0f;
// An entry record is at least its version byte; a weighted template at least
// an empty path and its weight; a spawn point at least its version byte; a
// group at least an empty path.
constexpr int64_t kMinEntryBytes = 1;
constexpr int64_t kMinWeightedTemplateBytes = 1 + 4;
constexpr int64_t kMinSpawnPointBytes = 1;
constexpr int64_t kMinGroupBytes = 1;

// Fails the reader when `count` records of at least `minBytes` cannot be in
// the bytes left; true when they can (0 or less reads nothing and fits).
bool CountFitsOrFail(BinaryReader& reader, int32_t count, int64_t minBytes)
{
    if (count > 0 && !reader.CountFits(count, minBytes))
    {
        reader.MarkFailed();
        return false;
    }
    return true;
}

// Missing or dead entities leave the list (the last id takes their place and
// is looked at next) and count as kills.
void CountLosses(const Simulation* simulation, std::vector<uint16_t>& ids, int32_t& kills)
{
    // The index stays put after a removal because a different id now sits there. With ids {5, 8,
    // 9} and 5 dead, the list becomes {9, 8}, one kill is added and 9 is checked next. Without a
    // simulation every id counts as lost.
    for (size_t i = 0; i < ids.size();)
    {
        const Entity* entity = simulation != nullptr ? simulation->GetEntity(ids[i]) : nullptr;
        if (entity != nullptr && !entity->IsDead())
        {
            ++i;
            continue;
        }
        ++kills;
        ids[i] = ids.back();
        ids.pop_back();
    }
}

const WakeTypeExtensionTemplate* WakeVariantsOf(const EntityTemplate* entityTemplate)
{
    // A missing extension also ends as null, since casting a null pointer gives null, so callers
    // need just one check.
    return entityTemplate != nullptr
               ? dynamic_cast<const WakeTypeExtensionTemplate*>(
                     entityTemplate->GetExtensionTemplate(ExtensionType::WakeType))
               : nullptr;
}

// Spawns `spawned`, and when it enters through a wake, lets it be replaced by
// `requested` at the end of it. The new id, or 0 when nothing was spawned.
uint16_t SpawnWithWake(Simulation* simulation, const EntityTemplate* spawned,
                       const EntityTemplate* requested, const Vector3& position)
{
    if (simulation == nullptr || spawned == nullptr)
    {
        return 0;
    }
    uint16_t id = 0;
    Entity* entity = nullptr;
    simulation->SpawnEntityGet(id, spawned, position, entity);
    // The entity pointer decides success, not the id. Callers rely on the 0 to keep a failed spawn
    // out of their lists, where it would later be counted as a kill.
    if (entity == nullptr)
    {
        return 0;
    }
    if (auto* wake = dynamic_cast<Wake*>(entity->FindState(CharacterStateId::Wake)))
    {
        wake->SetReplacementTemplate(requested);
    }
    return id;
}

} // namespace

void WaveSpawnEntry::Read(BinaryReader& reader, ITemplateLoader& loader)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    // Only the upper end is held: 5000 becomes 1000, while a negative count passes and simply
    // gives no draws in CreateNode.
    count = std::min(reader.ReadInt32(), kMaxDraws);
    maxAlivePerPlayer = reader.ReadInt32();
    // The interval comes before the initial delay in the data, the reverse of the members' order
    // in the struct.
    interval = reader.ReadSingle();
    initialDelay = reader.ReadSingle();
    position = ReadVector3(reader);
    const int32_t templateCount = reader.ReadInt32();
    if (!CountFitsOrFail(reader, templateCount, kMinWeightedTemplateBytes))
    {
        return;
    }
    for (int32_t i = 0; i < templateCount && !reader.Failed(); ++i)
    {
        WeightedEntityTemplate weighted;
        weighted.Read(reader, loader);
        templates.push_back(weighted);
    }
    // This has to wait until the whole list is read, as each weight is divided by the total: 1 and
    // 3 become 0.25 and 0.75.
    NormaliseWeights(templates, kWeightFloor);
    wakeType = reader.ReadInt32();
}

const EntityTemplate* WaveSpawnEntry::PickTemplate(Rng& rng) const
{
    // With weights 0.25 and 0.75, a draw of 0.25 gives index 0 and 0.26 gives index 1. The number
    // is drawn even for an empty list, so each call uses the generator once whatever the list
    // holds.
    const int32_t index = PickIndexAtOrAbove(templates, rng.NextFloat());
    return index >= 0 ? templates[static_cast<size_t>(index)].entityTemplate : nullptr;
}

// The initial delay only sets the timer's first value; later waits come from the interval.
WaveSpawner::WaveSpawner(const Vector3& position, int32_t maxAlivePerPlayer, float interval,
                         float initialDelay, int32_t wakeType,
                         std::vector<const EntityTemplate*> toSpawn)
    : m_position(position), m_maxAlivePerPlayer(maxAlivePerPlayer), m_interval(interval),
      m_toSpawn(std::move(toSpawn)), m_timer(initialDelay), m_wakeType(wakeType)
{
}

bool WaveSpawner::Update(SimulationContext& context)
{
    if (m_timer > 0.0f)
    {
        m_timer -= kStep;
    }
    Simulation* simulation = context.simulation;
    const int32_t players = simulation != nullptr ? simulation->GetActivePlayerCount() : 0;
    const size_t aliveBefore = m_alive.size();
    CountLosses(simulation, m_alive, m_kills);
    // CountLosses only removes ids, so a changed size means a loss. The full interval then starts
    // again even if the timer had already run out: with an interval of 2, the next spawn comes
    // about 120 steps after the latest death. An interval of 0 lets it come in this same step.
    if (m_alive.size() != aliveBefore)
    {
        m_timer = m_interval;
    }
    // The limit grows with the player count: 2 players and a maximum of 3 allow 6 living entities
    // for this entry. With no active players nothing spawns. The product is taken in 64 bits so
    // that a large value from the data cannot overflow it.
    if (!m_toSpawn.empty() &&
        static_cast<int64_t>(m_alive.size()) <
            static_cast<int64_t>(players) * static_cast<int64_t>(m_maxAlivePerPlayer) &&
        m_timer <= 0.0f)
    {
        m_timer = m_interval;
        const EntityTemplate* requested = m_toSpawn.back();
        const EntityTemplate* spawned = requested;
        if (const WakeTypeExtensionTemplate* variants = WakeVariantsOf(requested))
        {
            // Without a variant for this wake type the requested template enters directly.
            if (const EntityTemplate* variant = variants->PickVariant(m_wakeType, context.rng))
            {
                spawned = variant;
            }
        }
        const uint16_t id = SpawnWithWake(simulation, spawned, requested, m_position);
        if (id != 0)
        {
            m_alive.push_back(id);
        }
        // The template is used up even when the spawn failed, so one that cannot enter does not
        // hold up the wave. Such a failure adds no kill.
        m_toSpawn.pop_back();
    }
    // An entry that drew nothing is finished on its first step.
    return m_alive.empty() && m_toSpawn.empty();
}

void WaveResultNode::AddSpawner(std::unique_ptr<WaveSpawner> spawner)
{
    if (spawner)
    {
        m_spawners.push_back(std::move(spawner));
    }
}

void WaveResultNode::AppendDebugName(std::string& text) const
{
    text += "WaveResultNode: NrKillsBeforeContinue:";
    text += std::to_string(m_killsBeforeContinue);
}

bool WaveResultNode::IsFinished(SimulationContext& context)
{
    int32_t kills = 0;
    bool allSpawned = true;
    bool allDone = true;
    for (auto& spawner : m_spawners)
    {
        // Update stands on the left so that it runs for every spawner. With the operands swapped,
        // one unfinished spawner would stop the updates of those after it.
        allDone = spawner->Update(context) && allDone;
        kills += spawner->GetKills();
        // This is read after Update, so a spawn made in this step already counts.
        allSpawned = allSpawned && spawner->GetToSpawn().empty();
    }
    // Kills are summed over all spawners, so 2 in one and 1 in another reach a threshold of 3. The
    // condition stays true afterwards, so the call is repeated on each later step of the node.
    if (kills >= m_killsBeforeContinue)
    {
        ActivateChildren();
    }
    // With the flag set, the node can finish while its last entities are still alive.
    return allDone || (m_finishWhenAllSpawned && allSpawned);
}

std::unique_ptr<TriggerResultNode> WaveResultNodeTemplate::CreateNode(float chunkX, Rng& rng,
                                                                      ITemplateLoader&) const
{
    auto node = std::make_unique<WaveResultNode>(killsBeforeContinue, finishWhenAllSpawned);
    // An entry takes one number from the generator per draw, so changing an entry's count or the
    // order of entries shifts the draws of all later ones.
    for (const WaveSpawnEntry& entry : entries)
    {
        std::vector<const EntityTemplate*> drawn;
        for (int32_t i = 0; i < entry.count; ++i)
        {
            if (const EntityTemplate* picked = entry.PickTemplate(rng))
            {
                // Null picks are left out, so the list can be shorter than the entry's count.
                // Spawning starts at the end, so the last draw enters first.
                drawn.push_back(picked);
            }
        }
        // Entry positions are relative to the chunk along x only.
        const Vector3 position(entry.position.x + chunkX, entry.position.y, entry.position.z);
        node->AddSpawner(std::make_unique<WaveSpawner>(position, entry.maxAlivePerPlayer,
                                                       entry.interval, entry.initialDelay,
                                                       entry.wakeType, std::move(drawn)));
    }
    return node;
}

void WaveResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    if (!CountFitsOrFail(reader, count, kMinEntryBytes))
    {
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        WaveSpawnEntry entry;
        entry.Read(reader, loader);
        entries.push_back(std::move(entry));
    }
    killsBeforeContinue = reader.ReadInt32();
    finishWhenAllSpawned = reader.ReadByte() != 0;
}

void WaveGroupSpawnPoint::Read(BinaryReader& reader)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    cooldown = reader.ReadSingle();
    // Version 2 has no such field; the delay then stays 0 and the point is ready as soon as the
    // node starts.
    if (version == 3)
    {
        initialDelay = reader.ReadSingle();
    }
    position = ReadVector3(reader);
    wakeType = reader.ReadInt32();
}

std::unique_ptr<TriggerResultNode> WaveGroupResultNodeTemplate::CreateNode(float chunkX, Rng&,
                                                                           ITemplateLoader&) const
{
    // Nothing is drawn here, so building the level leaves the generator untouched by this node.
    // The node keeps a reference to this template.
    return std::make_unique<WaveGroupResultNode>(*this, chunkX);
}

void WaveGroupResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    const int32_t pointCount = reader.ReadInt32();
    if (!CountFitsOrFail(reader, pointCount, kMinSpawnPointBytes))
    {
        return;
    }
    // A negative count passes the check above and would turn into a huge size without the max.
    spawnPoints.resize(static_cast<size_t>(std::max(pointCount, 0)));
    for (WaveGroupSpawnPoint& point : spawnPoints)
    {
        point.Read(reader);
    }
    killsToContinue = reader.ReadInt32();
    maxAlive = reader.ReadInt32();
    noWait = reader.ReadByte() != 0;
    const int32_t groupCount = reader.ReadInt32();
    if (!CountFitsOrFail(reader, groupCount, kMinGroupBytes))
    {
        return;
    }
    for (int32_t i = 0; i < groupCount && !reader.Failed(); ++i)
    {
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        // An id that does not resolve to a group template is dropped without failing the load.
        if (const auto* group =
                dynamic_cast<const GroupTemplate*>(loader.GetTemplate(TemplateType::Group, id)))
        {
            groups.push_back(group);
        }
    }
    difficultyOffset = reader.ReadInt32();
}

void WaveGroupResultNodeTemplate::CollectSpawns(int32_t difficulty, int32_t progress,
                                                int32_t players, Rng& rng,
                                                std::vector<const EntityTemplate*>& list) const
{
    // The floor applies to the sum: difficulty 2 with an offset of -5 gives level 0.
    const int32_t level = std::max(difficulty + difficultyOffset, 0);
    for (const GroupTemplate* group : groups)
    {
        group->CollectSpawns(level, progress, players, rng, list);
    }
}

// All points begin as unavailable and the timers are still empty; Start sets both from the
// template.
WaveGroupResultNode::WaveGroupResultNode(const WaveGroupResultNodeTemplate& nodeTemplate, float x)
    : m_template(nodeTemplate),
      m_available(static_cast<int>(nodeTemplate.spawnPoints.size()), false), m_x(x)
{
}

void WaveGroupResultNode::AppendDebugName(std::string& text) const
{
    text += "WaveGroupResultNode: Tracked:";
    text += std::to_string(m_tracked.size());
    text += " ToSpawn:";
    text += std::to_string(m_toSpawn.size());
}

void WaveGroupResultNode::Start(SimulationContext& context)
{
    const VoyageDescription* voyage = FindVoyage(context);
    // Without a voyage, difficulty and progress both count as 1.
    const int32_t difficulty = voyage != nullptr ? voyage->GetDifficulty() : 1;
    const int32_t progress = voyage != nullptr ? static_cast<int32_t>(voyage->GetProgress()) : 1;
    const int32_t players =
        context.simulation != nullptr ? context.simulation->GetActivePlayerCount() : 0;
    m_toSpawn.clear();
    m_template.CollectSpawns(difficulty, progress, players, context.rng, m_toSpawn);
    // Spawning takes from the back, so the reversal makes the first collected template enter first
    // while each removal stays cheap.
    std::reverse(m_toSpawn.begin(), m_toSpawn.end());
    const auto& points = m_template.spawnPoints;
    m_timers.assign(points.size(), 0.0f);
    for (size_t j = 0; j < points.size(); ++j)
    {
        m_timers[j] = points[j].initialDelay;
        if (points[j].initialDelay <= 0.0f)
        {
            m_available.Set(static_cast<int>(j));
        }
        else
        {
            m_available.Clear(static_cast<int>(j));
        }
    }
}

bool WaveGroupResultNode::IsFinished(SimulationContext& context)
{
    const auto& points = m_template.spawnPoints;
    // Cooldowns run before the spawn loop, so a point used in this step starts counting down in
    // the next one.
    for (size_t j = 0; j < points.size(); ++j)
    {
        if (!m_available.IsSet(static_cast<int>(j)))
        {
            m_timers[j] = std::max(m_timers[j] - kStep, 0.0f);
            if (m_timers[j] <= 0.0f)
            {
                m_available.Set(static_cast<int>(j));
            }
        }
    }
    Simulation* simulation = context.simulation;
    CountLosses(simulation, m_tracked, m_kills);

    std::vector<int> candidates;
    // Several entities can enter in one step. Each pass either removes a template from the list or
    // leaves the loop, so it ends.
    while (m_available.FindNextSet(-1) >= 0)
    {
        // The limit covers the whole node and does not grow with the player count, unlike that of
        // a wave's spawners.
        if (m_toSpawn.empty() ||
            static_cast<int64_t>(m_tracked.size()) >= static_cast<int64_t>(m_template.maxAlive))
        {
            break;
        }
        const EntityTemplate* requested = m_toSpawn.back();
        // Wake variants enter only in place of the template they stand for.
        if (requested == nullptr || requested->GetExtensionTemplate(ExtensionType::Wake) != nullptr)
        {
            m_toSpawn.pop_back();
            continue;
        }
        const WakeTypeExtensionTemplate* variants = WakeVariantsOf(requested);
        candidates.clear();
        for (int j = m_available.FindNextSet(-1); j >= 0; j = m_available.FindNextSet(j))
        {
            const int32_t wakeType = points[static_cast<size_t>(j)].wakeType;
            // A point of type 0 suits any template; another type needs a template with a matching
            // variant.
            if (wakeType == 0 || (variants != nullptr && variants->HasVariant(wakeType)))
            {
                candidates.push_back(j);
            }
        }
        if (candidates.empty())
        {
            // While the template waits, those behind it wait too, even if a free point would suit
            // them, which keeps the list's order.
            if (!m_available.AllSet())
            {
                // A point that suits it is cooling down.
                break;
            }
            // No point will ever suit it.
            m_toSpawn.pop_back();
            continue;
        }
        // The draw is made even for a single candidate, so the generator advances the same way
        // however many points are free.
        const int index = candidates[static_cast<size_t>(context.rng.Next()) % candidates.size()];
        const WaveGroupSpawnPoint& point = points[static_cast<size_t>(index)];
        const EntityTemplate* spawned = requested;
        if (point.wakeType != 0 && variants != nullptr)
        {
            spawned = variants->PickVariant(point.wakeType, context.rng);
        }
        const Vector3 position(m_x + point.position.x, point.position.y, point.position.z);
        const uint16_t id = SpawnWithWake(simulation, spawned, requested, position);
        // A failed spawn leaves the point free for the next template in this same step. After a
        // success even a cooldown of 0 keeps the point closed until the next step, so a point
        // places at most one entity per step.
        if (id != 0)
        {
            m_tracked.push_back(id);
            m_timers[static_cast<size_t>(index)] = point.cooldown;
            m_available.Clear(index);
        }
        m_toSpawn.pop_back();
    }
    // With noWait the children are activated and the node reports itself finished from the first
    // step, whatever is still alive or waiting.
    if (m_kills >= m_template.killsToContinue || m_template.noWait)
    {
        ActivateChildren();
    }
    return (m_tracked.empty() && m_toSpawn.empty()) || m_template.noWait;
}
