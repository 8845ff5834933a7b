/*
 * Runs the trigger results that act on the whole session: a boss fight, music, a change of voyage
 * progress and a respawn of players. Each template loads its body and creates a node, moving
 * positions from chunk to world x on the way. The boss node works through the simulation and holds
 * its trigger until the boss is dead, while music and progress go to the simulation's listener and
 * do nothing without one.
 */
#include "game/levels/SessionResultNodes.h"

#include "core/BinaryReader.h"
#include "core/ConsoleFileSystem.h"
#include "core/MathsIO.h"
#include "core/NameHash.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"

namespace
{

constexpr int32_t kMaxBossVersion = 1;
constexpr int32_t kMaxMusicVersion = 1;
constexpr int32_t kMaxRespawnVersion = 1;
constexpr int64_t kPositionBytes = 12;

SimulationListener* ListenerOf(const SimulationContext& context)
{
    return context.simulation != nullptr ? context.simulation->GetListener() : nullptr;
}

const EntityTemplate* LoadEntityTemplate(const SimulationContext& context, uint32_t id)
{
    return context.templateLoader != nullptr ? GetEntityTemplate(*context.templateLoader, id)
                                             : nullptr;
}

} // namespace

void BossResultNode::Prepare(SimulationContext& context)
{
    const EntityTemplate* placeholder = LoadEntityTemplate(context, m_placeholder);
    if (placeholder != nullptr && context.simulation != nullptr)
    {
        uint16_t id = 0;
        if (context.simulation->SpawnEntity(id, placeholder, m_position))
        {
            m_entity = id;
        }
    }
    TriggerResultNode::Prepare(context);
}

void BossResultNode::Start(SimulationContext& context)
{
    const EntityTemplate* boss = LoadEntityTemplate(context, m_boss);
    if (boss == nullptr || context.simulation == nullptr)
    {
        return;
    }
    if (m_entity == 0)
    {
        uint16_t id = 0;
        if (context.simulation->SpawnEntity(id, boss, m_position))
        {
            m_entity = id;
        }
        return;
    }
    // The node keeps the same id, so IsFinished goes on watching the entity that takes the
    // placeholder's place.
    context.simulation->ReplaceEntity(m_entity, boss, true);
}

bool BossResultNode::IsFinished(SimulationContext& context)
{
    const Entity* entity = m_entity != 0 && context.simulation != nullptr
                               ? context.simulation->GetEntity(m_entity)
                               : nullptr;
    // A missing entity counts as finished, so a boss that never spawned or has been removed does
    // not block the trigger.
    return entity == nullptr || entity->IsDead();
}

std::unique_ptr<TriggerResultNode> BossResultNodeTemplate::CreateNode(float chunkX, Rng&,
                                                                      ITemplateLoader&) const
{
    // Only x is relative to the chunk: a position at 12 in a chunk at 300 spawns at 312.
    return std::make_unique<BossResultNode>(Vector3(position.x + chunkX, position.y, position.z),
                                            placeholder, boss);
}

void BossResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    // A newer version returns before the body is read, so the fields keep their defaults.
    if (reader.ReadByte() > kMaxBossVersion)
    {
        return;
    }
    position = ReadVector3(reader);
    ReadFilenameId(placeholder, reader);
    ReadFilenameId(boss, reader);
}

void PlayMusicResultNode::Start(SimulationContext& context)
{
    if (SimulationListener* listener = ListenerOf(context))
    {
        listener->SetMusic(m_track);
    }
}

// Undoes Start by handing the choice of music back to the listener.
void PlayMusicResultNode::OnEnd(SimulationContext& context)
{
    if (SimulationListener* listener = ListenerOf(context))
    {
        listener->ResetMusic();
    }
}

std::unique_ptr<TriggerResultNode> PlayMusicResultNodeTemplate::CreateNode(float, Rng&,
                                                                           ITemplateLoader&) const
{
    return std::make_unique<PlayMusicResultNode>(track);
}

void PlayMusicResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    if (reader.ReadByte() > kMaxMusicVersion)
    {
        return;
    }
    // Only a hash of the name is kept, and the listener receives that in place of the text.
    track = HashNameNoCase(reader.ReadString().c_str());
}

bool ProgressChangeResultNode::IsFinished(SimulationContext& context)
{
    // The flag keeps a repeated call from adding the change twice. It is set without a listener
    // too, so the change is then dropped, not retried.
    if (!m_applied)
    {
        if (SimulationListener* listener = ListenerOf(context))
        {
            listener->ChangeVoyageProgress(m_delta);
        }
        m_applied = true;
    }
    return true;
}

std::unique_ptr<TriggerResultNode>
ProgressChangeResultNodeTemplate::CreateNode(float, Rng&, ITemplateLoader&) const
{
    return std::make_unique<ProgressChangeResultNode>(delta);
}

void ProgressChangeResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    const int32_t version = reader.ReadByte();
    if (version < kMinVersion || version > kMaxVersion)
    {
        return;
    }
    // Version 2 has one more integer ahead of the change; it must be read and discarded, or it
    // would be taken for the change itself.
    if (version == 2)
    {
        reader.ReadInt32();
    }
    delta = reader.ReadInt32();
}

std::unique_ptr<TriggerResultNode>
RespawnPlayersResultNodeTemplate::CreateNode(float chunkX, Rng&, ITemplateLoader&) const
{
    // The template is const here and may create further nodes, so the shift is made on a copy.
    std::vector<Vector3> world = positions;
    for (Vector3& position : world)
    {
        position.x += chunkX;
    }
    return std::make_unique<RespawnPlayersResultNode>(std::move(world));
}

void RespawnPlayersResultNodeTemplate::Load(BinaryReader& reader, ITemplateLoader&)
{
    if (reader.ReadByte() > kMaxRespawnVersion)
    {
        return;
    }
    const int32_t count = reader.ReadInt32();
    // Checked before the loop so that a corrupt count cannot grow the list: 3 positions need 36
    // bytes left. A count of 0 or less is no failure and adds nothing.
    if (count > 0 && !reader.CountFits(count, kPositionBytes))
    {
        reader.MarkFailed();
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        positions.push_back(ReadVector3(reader));
    }
}
