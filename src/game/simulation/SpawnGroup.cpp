/*
 * Reads trees of spawn nodes from template data and runs them when an entity drops something, on
 * the machine where it happens and on its peers. StartSpawnGroup draws a 16-bit seed, records the
 * start for sending and applies it at once. A peer receives the record through Read, and
 * ApplyBlock screens it before it meets the same ApplySpawnGroup. That method keeps a source from
 * being applied twice while it is remembered, and evaluates the tree with a generator made from
 * the seed. Update has to run regularly, as it alone ages out the recorded starts and the
 * remembered sources.
 */
#include "game/simulation/SpawnGroup.h"

#include <algorithm>
#include <cstdio>

#include "core/BinaryReader.h"
#include "core/BitStream.h"
#include "core/ConsoleFileSystem.h"
#include "core/Log.h"
#include "core/Rng.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityTemplate.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/objects/ResourcePools.h"
#include "game/objects/SimulationContext.h"
#include "game/simulation/AreaAttack.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/GameplayHooks.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/SimulationListener.h"
#include "game/simulation/ids/NetIds.h"
#include "game/simulation/ids/NetQuantization.h"

namespace
{
// These widths are the wire layout shared by Write and ReadBlock, so a change to one must reach
// both ends. Four bits hold a count of at most 15, which bounds kMaxSentStarts.
constexpr int32_t kCounterBits = 16;
constexpr int32_t kCountBits = 4;
constexpr int32_t kGroupTypeBits = 2;
constexpr int32_t kSeedBits = 16;
// The least a child node record takes: its header version and type.
constexpr int64_t kMinNodeBytes = 2;

Simulation* SimulationOf(SimulationContext& context)
{
    return context.simulation;
}

// A count read from a record: refused (the reader marked failed) when it is
// negative or the bytes left cannot hold that many records.
bool CountFits(BinaryReader& reader, int32_t count, int64_t minBytes)
{
    // Checking before the loop keeps a damaged count from driving a long run of reads and
    // allocations.
    if (!reader.CountFits(count, minBytes))
    {
        reader.MarkFailed();
        return false;
    }
    return true;
}

// Reads a count and then that many nodes, one level deeper than the caller. Nodes that come back
// null are left out, so the list holds no null pointers and EvaluateAll and AllEmpty can call
// through it unchecked.
void ReadChildren(BinaryReader& reader, ITemplateLoader& loader, int32_t depth,
                  std::vector<std::unique_ptr<SpawnGroupNode>>& children)
{
    const int32_t count = reader.ReadInt32();
    // With 9 bytes left a count of 4 is accepted, since it needs at least 8 bytes, while 5 would
    // need 10 and marks the reader failed.
    if (!CountFits(reader, count, kMinNodeBytes))
    {
        return;
    }
    for (int32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        if (auto child = ReadSpawnGroupNode(reader, loader, depth + 1))
        {
            children.push_back(std::move(child));
        }
    }
}

// Children run in stored order and share one generator, so each child's draws depend on how many
// numbers those before it took. Reordering children changes the outcome for a given seed.
void EvaluateAll(const std::vector<std::unique_ptr<SpawnGroupNode>>& children,
                 SimulationContext& context, const Vector3& position, Rng& rng)
{
    for (const auto& child : children)
    {
        child->Evaluate(context, position, rng);
    }
}

// A list without children counts as empty too, because all_of is true for an empty range.
bool AllEmpty(const std::vector<std::unique_ptr<SpawnGroupNode>>& children)
{
    return std::all_of(children.begin(), children.end(),
                       [](const auto& child) { return child->IsEmpty(); });
}

// Runs all its children in order. It draws nothing from the generator itself, so grouping nodes
// under it leaves their random numbers unchanged.
class AllOfNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const override
    {
        EvaluateAll(m_children, context, position, rng);
    }
    bool IsEmpty() const override { return AllEmpty(m_children); }
    void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t depth) override
    {
        if (reader.ReadByte() > 1)
        {
            return;
        }
        ReadChildren(reader, loader, depth, m_children);
    }

private:
    std::vector<std::unique_ptr<SpawnGroupNode>> m_children;
};

// Picks one entry by weight and runs it. An entry without a node still takes its share of the
// total, which gives a chance that nothing spawns.
class OneOfNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const override
    {
        if (m_entries.empty())
        {
            return;
        }
        Simulation* simulation = SimulationOf(context);
        // Halved entries lose half their weight only when more than one player is active. Without
        // a simulation the full weights apply.
        const bool several = simulation != nullptr && simulation->GetActivePlayerCount() > 1;
        float total = 0.0f;
        for (const Entry& entry : m_entries)
        {
            total += Weight(entry, several);
        }
        // Take weights 100 and 50, the second halved, and a draw of 0.75. Alone, the total is 150
        // and r is 112.5, so the second entry is picked. With two players the total is 125 and r
        // is 93.75, so the first is.
        const float r = rng.NextFloat() * total;
        float sum = 0.0f;
        for (const Entry& entry : m_entries)
        {
            sum += Weight(entry, several);
            // The strict comparison keeps an entry of weight 0 from being picked here: it adds
            // nothing to a sum that had not yet passed r.
            if (sum > r)
            {
                if (entry.node)
                {
                    entry.node->Evaluate(context, position, rng);
                }
                return;
            }
        }
        // Reached when no running sum exceeded r, as when all weights are 0 and both sum and r
        // stay 0. The last entry is then used.
        if (m_entries.back().node)
        {
            m_entries.back().node->Evaluate(context, position, rng);
        }
    }
    bool IsEmpty() const override
    {
        // Empty only if no entry could spawn anything; one filled entry is enough for the group to
        // be started and sent, even if the draw may land on a blank one.
        return std::all_of(m_entries.begin(), m_entries.end(),
                           [](const Entry& e) { return !e.node || e.node->IsEmpty(); });
    }
    void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t depth) override
    {
        if (reader.ReadByte() > 1)
        {
            return;
        }
        const int32_t count = reader.ReadInt32();
        // The minimum is 1 byte here, not kMinNodeBytes, because an entry whose version is not
        // recognised takes up just its version byte.
        if (!CountFits(reader, count, 1))
        {
            return;
        }
        for (int32_t i = 0; i < count && !reader.Failed(); ++i)
        {
            const int32_t version = reader.ReadByte();
            if (version != 2 && version != 3)
            {
                continue;
            }
            Entry entry;
            // The result may be null and the entry is still stored, so its weight goes on counting
            // in the draw.
            entry.node = ReadSpawnGroupNode(reader, loader, depth + 1);
            entry.weight = reader.ReadSingle();
            if (version >= 3)
            {
                entry.halved = reader.ReadBoolean();
            }
            m_entries.push_back(std::move(entry));
        }
    }

private:
    struct Entry
    {
        std::unique_ptr<SpawnGroupNode> node;
        float weight = 100.0f;
        // Stays false for version 2 entries, which carry no such flag, so their weight does not
        // depend on the number of players.
        bool halved = false;
    };

    static float Weight(const Entry& entry, bool several)
    {
        return entry.halved && several ? entry.weight * 0.5f : entry.weight;
    }

    std::vector<Entry> m_entries;
};

// Spawns m_count copies of one entity template and throws each with a random velocity and spin, if
// it has a physics body.
class EntityNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const override
    {
        Simulation* simulation = SimulationOf(context);
        if (m_template == nullptr || simulation == nullptr)
        {
            return;
        }
        // Entities that are replicated are spawned by the host alone. A client goes on only for
        // templates in Local mode, otherwise it would add a second copy beside the host's.
        if (!simulation->IsHost() && m_template->GetReplicationMode() != ReplicationMode::Local)
        {
            return;
        }
        // A count of zero or less spawns nothing. A failed spawn skips only that copy, and the
        // remaining ones are still tried.
        for (int32_t i = 0; i < m_count; ++i)
        {
            uint16_t id = 0;
            Entity* entity = nullptr;
            if (!simulation->SpawnEntityGet(id, m_template, position + m_offset, entity) ||
                entity == nullptr)
            {
                continue;
            }
            auto* body =
                dynamic_cast<PhysicsBodyStep*>(entity->GetExtension(ExtensionType::Physics));
            // A copy without a physics body stays where it was spawned and takes no numbers from
            // the generator.
            if (body == nullptr)
            {
                continue;
            }
            // Each component has its own statement because C++ does not fix the order in which
            // function arguments are evaluated. Drawn inside the Vector3 call, the same seed could
            // give different velocities on different builds.
            const float vx = Lerp(m_minVelocity.x, m_maxVelocity.x, rng.NextFloat());
            const float vy = Lerp(m_minVelocity.y, m_maxVelocity.y, rng.NextFloat());
            const float vz = Lerp(m_minVelocity.z, m_maxVelocity.z, rng.NextFloat());
            const float spin = Lerp(m_minSpin, m_maxSpin, rng.NextFloat());
            body->GetBodyState().velocity = Vector3(vx, vy, vz);
            // The spin follows the horizontal direction of flight. With a range of 8 to 10 and a
            // draw of 0.5 the spin is 9, and it becomes -9 when vx is negative.
            body->SetBodyAngularSpeed(vx < 0.0f ? -spin : spin);
        }
    }
    bool IsEmpty() const override { return m_template == nullptr; }
    void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t /*depth*/) override
    {
        // Only version 6 is read. For any other the template stays null, so the node reports
        // itself empty and Evaluate returns at once.
        if (reader.ReadByte() != 6)
        {
            return;
        }
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        m_template = GetEntityTemplate(loader, id);
        m_count = reader.ReadInt32();
        m_offset = ReadVector(reader);
        // The record stores the maximum velocity before the minimum, but the minimum spin before
        // the maximum. The order of these reads must stay as it is.
        m_maxVelocity = ReadVector(reader);
        m_minVelocity = ReadVector(reader);
        m_minSpin = reader.ReadSingle();
        m_maxSpin = reader.ReadSingle();
    }

private:
    // Yields a at t = 0 and b at t = 1. The ends need not be in ascending order.
    static float Lerp(float a, float b, float t) { return a + t * (b - a); }
    static Vector3 ReadVector(BinaryReader& reader)
    {
        // Read one by one for the same reason as the draws in Evaluate: as arguments of one call,
        // the three floats could be consumed in any order.
        const float x = reader.ReadSingle();
        const float y = reader.ReadSingle();
        const float z = reader.ReadSingle();
        return Vector3(x, y, z);
    }

    const EntityTemplate* m_template = nullptr;
    int32_t m_count = 1;
    Vector3 m_offset{0.0f, 0.0f, 0.5f};
    Vector3 m_minVelocity{-4.0f, -2.0f, 0.0f};
    Vector3 m_maxVelocity{4.0f, 2.0f, 10.0f};
    float m_minSpin = 8.0f;
    float m_maxSpin = 10.0f;
};

// Spawns nothing and serves as a blank choice, for example inside a weighted pick. Its version
// byte must still be consumed so that the next record starts at the right place.
class NothingNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext&, const Vector3&, Rng&) const override {}
    void Read(BinaryReader& reader, ITemplateLoader&, int32_t) override { reader.ReadByte(); }
};

// Runs its children if at least one living player has a pool value that passes the comparison with
// the threshold.
class PlayerStatFilterNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const override
    {
        Simulation* simulation = SimulationOf(context);
        if (simulation == nullptr)
        {
            return;
        }
        for (const uint16_t id : simulation->GetPlayerEntityIds())
        {
            const Entity* player = simulation->GetEntity(id);
            if (player == nullptr || player->IsDead())
            {
                continue;
            }
            const float v = player->GetPools().Get(m_pool, m_threshold);
            bool passes = false;
            switch (m_comparison)
            {
            case 0:
                passes = v < m_threshold;
                break;
            case 1:
                passes = v <= m_threshold;
                break;
            case 2:
                passes = v > m_threshold;
                break;
            case 3:
                passes = v >= m_threshold;
                break;
            default:
                break;
            }
            if (passes)
            {
                // Returning after the first match makes the children run once, however many
                // players pass.
                EvaluateAll(m_children, context, position, rng);
                return;
            }
        }
    }
    // Whether a player passes is known only at evaluation, so the group is never reported empty
    // and its start is recorded and sent even if nothing comes of it.
    bool IsEmpty() const override { return false; }
    void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t depth) override
    {
        const int32_t version = reader.ReadByte();
        if (version > 2)
        {
            return;
        }
        ReadChildren(reader, loader, depth, m_children);
        // Records before version 2 hold only the children and keep the member defaults: pool 1,
        // comparison 0, threshold 0, which pass only a value below 0.
        if (version >= 2)
        {
            m_pool = reader.ReadInt32();
            m_comparison = reader.ReadInt32();
            m_threshold = reader.ReadSingle();
        }
    }

private:
    std::vector<std::unique_ptr<SpawnGroupNode>> m_children;
    int32_t m_pool = 1;
    // 0 is less, 1 less or equal, 2 greater, 3 greater or equal. With any other value no player
    // passes.
    int32_t m_comparison = 0;
    float m_threshold = 0.0f;
};

// Spawns no entity: it hands an equipment template to the listener to be shown as an award.
// Without a listener it does nothing, and the listener's answer is ignored.
class EquipmentNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext& context, const Vector3&, Rng&) const override
    {
        Simulation* simulation = SimulationOf(context);
        if (m_equipment != nullptr && simulation != nullptr && simulation->GetListener() != nullptr)
        {
            simulation->GetListener()->ShowItemAward(m_equipment);
        }
    }
    bool IsEmpty() const override { return m_equipment == nullptr; }
    void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t) override
    {
        if (reader.ReadByte() > 1)
        {
            return;
        }
        uint32_t id = 0;
        ReadFilenameId(id, reader);
        m_equipment = loader.GetTemplate(TemplateType::Equipment, id);
    }

private:
    const GameTemplate* m_equipment = nullptr;
};

// Runs its children depending on whether the progress flags in m_doorMask are set, asked of the
// listener as a low and a high word.
class UnlockedDoorFilterNode : public SpawnGroupNode
{
public:
    void Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const override
    {
        Simulation* simulation = SimulationOf(context);
        SimulationListener* listener = simulation != nullptr ? simulation->GetListener() : nullptr;
        // The last argument, false, tests the difficulty-1 masks rather than those of the voyage's
        // own difficulty. Having no simulation or no listener counts as locked, so mode 1 then
        // runs its children.
        const bool unlocked =
            listener != nullptr &&
            listener->TestProgressMask(static_cast<uint32_t>(m_doorMask),
                                       static_cast<uint32_t>(m_doorMask >> 32), false);
        if ((m_mode == 0 && unlocked) || (m_mode == 1 && !unlocked))
        {
            EvaluateAll(m_children, context, position, rng);
        }
    }
    bool IsEmpty() const override { return false; }
    void Read(BinaryReader& reader, ITemplateLoader& loader, int32_t depth) override
    {
        const int32_t version = reader.ReadByte();
        if (version > 3)
        {
            return;
        }
        ReadChildren(reader, loader, depth, m_children);
        if (version >= 3)
        {
            m_doorMask = reader.ReadUInt64();
        }
        else
        {
            const int32_t door = reader.ReadInt32();
            // Older records name a door from 0 to 3, which becomes one of the bits 31 to 34. Door
            // 0 is the top bit of the low word, while door 1 is bit 32, the lowest of the high
            // word. Any other number gives an empty mask.
            m_doorMask = door >= 0 && door <= 3 ? uint64_t{1} << (31 + door) : 0;
        }
        if (version >= 2)
        {
            m_mode = reader.ReadInt32();
        }
    }

    uint64_t GetDoorMask() const { return m_doorMask; }

private:
    std::vector<std::unique_ptr<SpawnGroupNode>> m_children;
    uint64_t m_doorMask = 0;
    // 0 runs the children when unlocked, 1 when not; other values never run them. Version 1
    // records carry no mode and keep 0.
    int32_t m_mode = 0;
};
} // namespace

// Reads one node with its whole subtree, recursing through the node's own Read. Answers null for a
// record it cannot use, and callers must expect that.
std::unique_ptr<SpawnGroupNode> ReadSpawnGroupNode(BinaryReader& reader, ITemplateLoader& loader,
                                                   int32_t depth)
{
    // The limit bounds the recursion, which the data would otherwise control. Marking the reader
    // failed ends the loops of all enclosing nodes, and Load then drops the whole tree.
    if (depth > SpawnGroup::kMaxDepth)
    {
        Log(kLogAlways, kLogGame, "Spawn group nested more than %d deep; refused",
            SpawnGroup::kMaxDepth);
        reader.MarkFailed();
        return nullptr;
    }
    const int32_t header = reader.ReadByte();
    const int32_t type = reader.ReadByte();
    // An unknown header or type gives null without marking the reader failed, so a parent may go
    // on with its next child.
    if (reader.Failed() || header > 1 || type < 0 || type > 6)
    {
        return nullptr;
    }
    std::unique_ptr<SpawnGroupNode> node;
    switch (type)
    {
    case 0:
        node = std::make_unique<AllOfNode>();
        break;
    case 1:
        node = std::make_unique<OneOfNode>();
        break;
    case 2:
        node = std::make_unique<EntityNode>();
        break;
    case 3:
        node = std::make_unique<NothingNode>();
        break;
    case 4:
        node = std::make_unique<PlayerStatFilterNode>();
        break;
    case 5:
        node = std::make_unique<EquipmentNode>();
        break;
    default:
        node = std::make_unique<UnlockedDoorFilterNode>();
        break;
    }
    node->Read(reader, loader, depth);
    return node;
}

SpawnGroup::SpawnGroup() = default;
SpawnGroup::~SpawnGroup() = default;

// Data of another version leaves the group as it was, which is empty for a new one.
void SpawnGroup::Load(BinaryReader& reader, ITemplateLoader& loader)
{
    if (reader.ReadByte() != kVersion)
    {
        return;
    }
    m_root = ReadSpawnGroupNode(reader, loader, 0);
    // A read that failed midway may have left a partial tree. It is discarded whole, so a group is
    // either complete or empty.
    if (reader.Failed())
    {
        m_root.reset();
    }
}

void SpawnGroup::Evaluate(SimulationContext& context, const Vector3& position, Rng& rng) const
{
    if (m_root)
    {
        m_root->Evaluate(context, position, rng);
    }
}

bool SpawnGroup::IsEmpty() const
{
    return !m_root || m_root->IsEmpty();
}

SpawnGroupSet::SpawnGroupSet(SimulationContext* context) : m_context(context)
{
    // Room taken up front, so that ordinary play seldom reallocates. These are not limits; both
    // lists may grow beyond them.
    m_starts.reserve(20);
    m_applied.reserve(100);
}

uint32_t SpawnGroupSet::Frame() const
{
    return m_context != nullptr && m_context->simulation != nullptr
               ? m_context->simulation->GetFrame()
               : 0;
}

// Chest groups are looked up in the template's treasure chest extension, the other types in its
// health extension. The source holds its groups by index: kSecondGroup is index 1, the rest index
// 0. Types out of range give null, which also covers values received from a peer.
const SpawnGroup* SpawnGroupSet::FindGroup(const EntityTemplate* entityTemplate, int32_t groupType)
{
    const int32_t type =
        groupType == kChestGroup ? ExtensionType::TreasureChest : ExtensionType::Health;
    if (groupType < 0 || groupType > kChestGroup)
    {
        return nullptr;
    }
    const auto* source = FindTemplateHooks<SpawnGroupSource>(entityTemplate, type);
    if (source == nullptr)
    {
        return nullptr;
    }
    return source->GetSpawnGroup(groupType == kSecondGroup ? 1 : 0);
}

// For the machine where the drop happens. A missing or empty group returns before the counter
// moves, so nothing is sent for it.
void SpawnGroupSet::StartSpawnGroup(const Vector3& position, uint16_t sourceId,
                                    const EntityTemplate* entityTemplate, int32_t groupType)
{
    const SpawnGroup* group = FindGroup(entityTemplate, groupType);
    if (group == nullptr || group->IsEmpty() || m_context == nullptr)
    {
        return;
    }
    // Cut to 16 bits before use because that is all the record carries. The local evaluation must
    // begin from the very number that peers receive.
    const uint16_t seed = static_cast<uint16_t>(m_context->rng.Next());
    ++m_startCounter;
    SpawnGroupStart start;
    start.position = position;
    start.sourceId = sourceId;
    start.entityTemplate = entityTemplate;
    start.templateId = entityTemplate->GetFilenameId();
    start.groupType = groupType;
    start.seed = seed;
    start.frame = Frame();
    // Newest goes first: Write sends from the front, so if there are more starts than fit, the
    // oldest are left out.
    m_starts.insert(m_starts.begin(), start);
    ApplySpawnGroup(position, sourceId, entityTemplate, groupType, seed);
}

void SpawnGroupSet::ApplySpawnGroup(const Vector3& position, uint16_t sourceId,
                                    const EntityTemplate* entityTemplate, int32_t groupType,
                                    uint16_t seed)
{
    // The source id alone is the key. While it is remembered, another start from that source does
    // nothing, whatever its group type or seed. This stops a start that arrives repeatedly from
    // spawning again.
    const bool seen = std::any_of(m_applied.begin(), m_applied.end(),
                                  [sourceId](const Applied& a) { return a.sourceId == sourceId; });
    if (seen || m_context == nullptr)
    {
        return;
    }
    const SpawnGroup* group = FindGroup(entityTemplate, groupType);
    if (group == nullptr)
    {
        return;
    }
    // A generator of its own, made from the seed, keeps the result independent of how far the
    // context's generator has advanced on this machine.
    Rng rng(seed);
    group->Evaluate(*m_context, position, rng);
    m_applied.push_back({sourceId, Frame()});
}

void SpawnGroupSet::Update()
{
    const uint32_t frame = Frame();
    // Order kept: the list stays newest first, as it is sent.
    m_starts.erase(std::remove_if(m_starts.begin(), m_starts.end(),
                                  [frame](const SpawnGroupStart& s)
                                  { return frame - s.frame > kStartLifetime; }),
                   m_starts.end());
    // The age is an unsigned difference, so it stays right when the frame counter wraps: from
    // 0xFFFFFFF0 to 0x10 is 32 frames. Once its entry is gone, a source id can be applied again.
    m_applied.erase(std::remove_if(m_applied.begin(), m_applied.end(),
                                   [frame](const Applied& a)
                                   { return frame - a.frame > kAppliedLifetime; }),
                    m_applied.end());
    // Peaks are taken after the expired entries have gone, and serve only the text of Describe.
    m_maxStarts = std::max(m_maxStarts, static_cast<int32_t>(m_starts.size()));
    m_maxApplied = std::max(m_maxApplied, static_cast<int32_t>(m_applied.size()));
}

// Sends the counter and the newest starts, repeating those sent before while they remain listed.
// As each start raises the counter by one and goes to the front, the first one sent carries the
// counter's number: with counter 12 and three starts they are 12, 11 and 10.
void SpawnGroupSet::Write(BitStreamWriter& writer) const
{
    writer.WriteUInt(m_startCounter & 0xFFFFu, kCounterBits);
    const int32_t count = std::min(static_cast<int32_t>(m_starts.size()), kMaxSentStarts);
    writer.WriteUInt(static_cast<uint32_t>(count), kCountBits);
    for (int32_t i = 0; i < count; ++i)
    {
        const SpawnGroupStart& start = m_starts[static_cast<size_t>(i)];
        // Each start begins on a byte boundary. ReadBlock aligns at the same point, and without
        // the matching call all later fields would be read from shifted bits.
        writer.AlignToByte();
        WriteWorldPosition(writer, start.position);
        WriteEntityId(writer, start.sourceId);
        WriteUInt32(writer, start.templateId);
        writer.WriteUInt(static_cast<uint32_t>(start.groupType) & 3u, kGroupTypeBits);
        writer.WriteUInt(start.seed, kSeedBits);
    }
}

// Only decodes and applies nothing. When it answers false, out may hold a partial list that must
// not be used.
bool SpawnGroupSet::ReadBlock(BitStreamReader& reader, Simulation& simulation, SpawnGroupBlock& out)
{
    out.starts.clear();
    out.counter = static_cast<uint16_t>(reader.ReadUInt32(kCounterBits));
    const uint32_t count = reader.ReadUInt32(kCountBits);
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        reader.AlignToByte();
        SpawnGroupStart& start = out.starts.emplace_back();
        start.position = ReadWorldPosition(reader);
        start.sourceId = ReadEntityId(reader);
        start.templateId = ReadUInt32(reader);
        start.groupType = static_cast<int32_t>(reader.ReadUInt32(kGroupTypeBits));
        start.seed = static_cast<uint16_t>(reader.ReadUInt32(kSeedBits));
        // Templates travel as ids and are looked up here. An id that finds none leaves a null
        // pointer, and ApplyBlock passes over that start.
        start.entityTemplate = static_cast<const EntityTemplate*>(
            simulation.GetTemplateLoader().FindTemplate(TemplateType::Entity, start.templateId));
    }
    return !reader.Failed();
}

// Spends one start from the peer's allowance, or answers false if less than one is left. The
// allowance refills with time, up to kPeerStartBurst.
bool SpawnGroupSet::TakeAllowance(uint8_t peer)
{
    const uint32_t frame = Frame();
    const auto [it, added] = m_allowances.try_emplace(peer);
    Allowance& allowance = it->second;
    if (!added)
    {
        // 60 frames earn kPeerStartsPerSecond starts and 30 frames half of that. Fractions are
        // kept, so frequent calls still add up to a whole start.
        const float earned =
            static_cast<float>(frame - allowance.frame) * (kPeerStartsPerSecond / 60.0f);
        allowance.starts = std::min(kPeerStartBurst, allowance.starts + earned);
    }
    // Stored on refusal too, because the time up to now has already been credited and would
    // otherwise count twice.
    allowance.frame = frame;
    if (allowance.starts < 1.0f)
    {
        return false;
    }
    allowance.starts -= 1.0f;
    return true;
}

void SpawnGroupSet::ApplyBlock(const SpawnGroupBlock& block, uint8_t peer)
{
    const Simulation* simulation = m_context != nullptr ? m_context->simulation : nullptr;
    m_peerCounters.ForEachNew(
        peer, block.counter, block.starts,
        [&](const SpawnGroupStart& start)
        {
            if (start.entityTemplate == nullptr || simulation == nullptr)
            {
                return;
            }
            uint32_t heldBack = 0;
            // Checked before the allowance, so a start naming an entity that is not the peer's own
            // costs it nothing.
            if (!simulation->GetEntityManager().IsPeerSource(start.sourceId, peer,
                                                             start.entityTemplate))
            {
                if (m_droppedLog.Pass(peer, Frame(), heldBack))
                {
                    Log(kLogVerbose, kLogGame,
                        "Spawn group from client %u names entity %u, not its own; dropped (%u "
                        "such starts not logged)",
                        static_cast<unsigned>(peer), static_cast<unsigned>(start.sourceId),
                        heldBack);
                }
                return;
            }
            if (!TakeAllowance(peer))
            {
                if (m_droppedLog.Pass(peer, Frame(), heldBack))
                {
                    Log(kLogInfo, kLogGame,
                        "Spawn group from client %u beyond its allowance; dropped (%u such "
                        "starts not logged)",
                        static_cast<unsigned>(peer), heldBack);
                }
                return;
            }
            ApplySpawnGroup(start.position, start.sourceId, start.entityTemplate, start.groupType,
                            start.seed);
        });
}

void SpawnGroupSet::Read(BitStreamReader& reader, uint8_t peer)
{
    // Static so that the list's memory is reused between calls. All sets and peers share it, so
    // Read must not run on two threads or be entered again while a block is being applied.
    static SpawnGroupBlock block;
    if (m_context != nullptr && m_context->simulation != nullptr &&
        ReadBlock(reader, *m_context->simulation, block))
    {
        ApplyBlock(block, peer);
    }
}

// Drops the counter and the allowance together, so a later client given the same peer number does
// not inherit either.
void SpawnGroupSet::ForgetPeer(uint8_t peer)
{
    m_peerCounters.Forget(peer);
    m_allowances.erase(peer);
}

void SpawnGroupSet::Describe(std::string& text) const
{
    char line[96];
    // The last number is the peak of m_applied, which holds this machine's own starts as well as
    // those of peers. The fixed text takes 40 characters and three numbers at most 33, so the line
    // fits the buffer.
    std::snprintf(line, sizeof(line), "SpawnGroups Local:%d (max:%d) (maxNetwork:%d)\n",
                  static_cast<int>(m_starts.size()), m_maxStarts, m_maxApplied);
    text += line;
}
