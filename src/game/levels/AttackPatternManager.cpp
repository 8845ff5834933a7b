/*
 * Keeps two lists for the patterns: the running instances, and the recent local starts that Write
 * sends to the peers. A local start goes through StartAttackPattern, which numbers and records it
 * before running it. A peer's start comes in through Read, waits in m_pending and is run by
 * ApplyRead without being recorded here. Update steps the instances and drops old records until
 * StopAll sets m_stopped, after which neither stepping nor peer starts go on.
 */
#include "game/levels/AttackPatternManager.h"

#include <algorithm>

#include "core/BitStream.h"
#include "core/Census.h"
#include "core/Matrix.h"
#include "game/levels/AttackPatternInstance.h"
#include "game/levels/AttackPatternTemplate.h"
#include "game/objects/Entity.h"
#include "game/objects/GameTemplateLoader.h"
#include "game/simulation/Simulation.h"
#include "game/simulation/ids/NetQuantization.h"

namespace
{
constexpr int32_t kIdBits = 32;
constexpr int32_t kEntityIdBits = 16;
// Must agree with kOwnerKindBits: two bits hold the values 0 to 3.
constexpr uint32_t kOwnerKindMask = 3;
} // namespace

AttackPatternManager::AttackPatternManager(Simulation& simulation) : m_simulation(simulation) {}

// Sends no removals to the render buffer; StopAll does that and has to come before this if
// patterns are still showing something.
AttackPatternManager::~AttackPatternManager()
{
    m_running.clear();
    m_recent.clear();
}

void AttackPatternManager::StartAttackPattern(const GameTemplate* pattern, uint32_t timeline,
                                              const Vector3& position, bool facing,
                                              uint16_t ownerId, int32_t ownerKind)
{
    // A null or foreign template leaves here before the counter moves, so the counter and the
    // records stay in step and peers see no gap.
    const auto* patternTemplate = dynamic_cast<const AttackPatternTemplate*>(pattern);
    if (patternTemplate == nullptr)
    {
        return;
    }
    ++m_startCounter;
    AttackPatternStartRecord record;
    record.patternTemplate = patternTemplate;
    record.templateId = patternTemplate->GetFilenameId();
    record.timeline = timeline;
    record.position = position;
    record.facing = facing;
    record.ownerId = ownerId;
    record.ownerKind = ownerKind;
    record.startFrame = m_simulation.GetFrame();
    // Newest first, an order both Write and the expiry in Update depend on.
    m_recent.insert(m_recent.begin(), record);
    StartInstance(*patternTemplate, timeline, position, facing, ownerId, ownerKind);
}

void AttackPatternManager::StartInstance(const AttackPatternTemplate& pattern, uint32_t timeline,
                                         const Vector3& position, bool facing, uint16_t ownerId,
                                         int32_t ownerKind)
{
    CensusRun(CensusCategory::TemplateKind, TemplateType::AttackPattern);
    auto instance = std::make_unique<AttackPatternInstance>(pattern, ownerId, ownerKind);
    // Mirrored about its own origin, then moved to the position.
    const Matrix orientation = facing ? Matrix() : MatrixScaling(-1.0f, 1.0f, 1.0f);
    // The order matters: facing left at position 10, a node at x 2 goes to -2 and then to 8.
    // Moving first would mirror the position as well and give -12.
    instance->SetWorldTransform(Matrix44Multiply(orientation, MatrixTranslationVector(position)));
    instance->SetFacing(facing);
    instance->PlayTimeline(timeline);
    m_running.push_back(std::move(instance));
}

void AttackPatternManager::Update(ObjectId scene, RenderBuffer& buffer, const Camera& camera)
{
    if (m_stopped)
    {
        return;
    }
    SimulationContext* context = &m_simulation.GetContext();
    size_t i = 0;
    while (i < m_running.size())
    {
        if (m_running[i]->Update(context, scene, buffer, &camera))
        {
            ++i;
            continue;
        }
        m_running[i]->Stop(context, scene, buffer);
        // The last one moves into the gap and is stepped in this pass too.
        m_running[i] = std::move(m_running.back());
        // The index stays where it is so that the moved pattern gets its step. Removal therefore
        // does not keep the patterns in start order.
        m_running.pop_back();
    }
    const uint32_t frame = m_simulation.GetFrame();
    // Start frames only fall along the list, so everything from the first expired record on has
    // expired too. A start at frame 1000 is still kept at frame 1120 and goes at 1121. The
    // unsigned difference also holds across a wrap of the frame number.
    const auto old = std::find_if(m_recent.begin(), m_recent.end(),
                                  [frame](const AttackPatternStartRecord& record)
                                  { return frame - record.startFrame > kRecordLifetime; });
    m_recent.erase(old, m_recent.end());
}

void AttackPatternManager::StopAll(ObjectId scene, RenderBuffer& buffer)
{
    SimulationContext* context = &m_simulation.GetContext();
    for (const auto& instance : m_running)
    {
        instance->Stop(context, scene, buffer);
    }
    m_stopped = true;
}

void AttackPatternManager::Write(BitStreamWriter& writer)
{
    writer.AlignToByte();
    // Only the low 16 bits travel, so a local count of 65537 is sent as 1.
    writer.WriteUInt(m_startCounter & 0xffffu, kCounterBits);
    const int32_t count = std::min(static_cast<int32_t>(m_recent.size()), kMaxSentRecords);
    writer.WriteUInt(static_cast<uint32_t>(count), kCountBits);
    for (int32_t i = 0; i < count; ++i)
    {
        const AttackPatternStartRecord& record = m_recent[static_cast<size_t>(i)];
        // A record is 115 bits long, so this alignment brings it to 15 whole bytes. Read has to
        // align at the same places.
        writer.AlignToByte();
        writer.WriteUInt(record.templateId, kIdBits);
        WriteWorldPosition(writer, record.position);
        writer.WriteBool(record.facing);
        writer.WriteUInt(record.timeline, kIdBits);
        writer.WriteUInt(record.ownerId, kEntityIdBits);
        writer.WriteUInt(static_cast<uint32_t>(record.ownerKind) & kOwnerKindMask, kOwnerKindBits);
    }
}

void AttackPatternManager::Read(BitStreamReader& reader, uint8_t client)
{
    // One block is kept per client; a block that was never applied is replaced by the next one
    // read.
    ReadBlock& block = m_pending[client];
    block.records.clear();
    block.complete = false;
    reader.AlignToByte();
    block.counter = static_cast<uint16_t>(reader.ReadUInt32(kCounterBits));
    const uint32_t count = reader.ReadUInt32(kCountBits);
    for (uint32_t i = 0; i < count && !reader.Failed(); ++i)
    {
        reader.AlignToByte();
        AttackPatternStartRecord record;
        record.templateId = reader.ReadUInt32(kIdBits);
        record.position = ReadWorldPosition(reader);
        record.facing = reader.ReadBool();
        record.timeline = reader.ReadUInt32(kIdBits);
        record.ownerId = static_cast<uint16_t>(reader.ReadUInt32(kEntityIdBits));
        record.ownerKind = static_cast<int32_t>(reader.ReadUInt32(kOwnerKindBits));
        block.records.push_back(record);
    }
    // A record cut short may already be in the list, but the block then stays incomplete and
    // ApplyRead ignores all of it.
    block.complete = !reader.Failed();
}

void AttackPatternManager::ApplyRead(uint8_t client)
{
    const auto found = m_pending.find(client);
    if (found == m_pending.end() || !found->second.complete || m_stopped)
    {
        return;
    }
    ReadBlock& block = found->second;
    GameTemplateLoader& loader = m_simulation.GetTemplateLoader();
    m_peerCounters.ForEachNew(
        client, block.counter, block.records,
        [&](const AttackPatternStartRecord& record)
        {
            const auto* pattern = dynamic_cast<const AttackPatternTemplate*>(
                loader.FindTemplate(TemplateType::AttackPattern, record.templateId));
            const Entity* owner = m_simulation.GetEntity(record.ownerId);
            if (pattern == nullptr || owner == nullptr || !owner->IsOwnedBy(client))
            {
                return;
            }
            // Called directly instead of through StartAttackPattern, which would count the peer's
            // start as a local one and send it out again.
            StartInstance(*pattern, record.timeline, record.position, record.facing, record.ownerId,
                          record.ownerKind);
        });
    // A second call without a new Read in between finds nothing to do.
    block.complete = false;
    block.records.clear();
}

void AttackPatternManager::RemovePeer(uint8_t client)
{
    // Both the numbering and the unapplied block go, so a later peer under the same client number
    // does not inherit them.
    m_peerCounters.Forget(client);
    m_pending.erase(client);
}

bool AttackPatternManager::IsBlocking() const
{
    // Update removes a pattern in the step it finishes, so blocking ends with that step; with
    // nothing running the answer is false.
    return std::any_of(m_running.begin(), m_running.end(),
                       [](const std::unique_ptr<AttackPatternInstance>& instance)
                       { return instance->GetTemplate().IsBlocking(); });
}

IAttackPatternManager* CreateAttackPatternManager(Simulation& simulation)
{
    // The caller takes ownership of the returned object.
    return new AttackPatternManager(simulation);
}
