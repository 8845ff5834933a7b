#pragma once
// Checks of the entity record cache (EntityReplication::CachedRecord): the
// record the cache gives must be the one written afresh, whatever changed
// since the cache kept it. A stale record is the fault to fear, so every
// change here is made as the owner's own code makes it, without telling the
// cache: by the extension's setters, or by taking a state into the
// extension alone (never through the entity, whose taking throws the cache
// away); and the block a simulation published against one written afresh.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/BitStream.h"
#include "core/MemoryStream.h"
#include "game/objects/Entity.h"
#include "game/objects/EntityExtension.h"
#include "game/simulation/EntityManager.h"
#include "game/simulation/EntityReplication.h"
#include "game/simulation/PhysicsBody.h"
#include "game/simulation/Simulation.h"
#include "support/FakeConnectionManager.h"

namespace fjtest
{

// The entity's record through its cache, and written afresh.
struct EntityRecords
{
    std::vector<uint8_t> cached;
    std::vector<uint8_t> fresh;
    bool reused = false;
};

inline EntityRecords RecordsOf(Entity& entity)
{
    const auto* body =
        dynamic_cast<const PhysicsBodyChunk*>(entity.GetExtension(ExtensionType::Physics));
    EntityRecords records;
    const EntityReplication::RecordSpan span =
        EntityReplication::CachedRecord(entity, body, &records.reused);
    if (span.length > 0)
    {
        records.cached.assign(span.data, span.data + span.length);
    }
    EntityReplication::WriteEntityRecord(entity, body, records.fresh);
    return records;
}

// The record the entity's cache holds (the one the last block carried, when
// nothing changed since) against the record written afresh.
inline void ExpectKeptRecordFresh(Entity& entity)
{
    const EntityRecords records = RecordsOf(entity);
    EXPECT_EQ(records.cached, records.fresh) << "the kept record went stale";
}

// `steps` steps of `machine` (fewer once `done` says so), each followed by
// the check of the entity's kept record against one written afresh.
template <typename Machine>
void StepCheckingKeptRecord(Machine& machine, Entity& entity, int32_t steps,
                            const std::function<bool()>& done = nullptr)
{
    for (int32_t i = 0; i < steps && (done == nullptr || !done()); ++i)
    {
        SCOPED_TRACE("step " + std::to_string(i));
        machine.Step();
        ExpectKeptRecordFresh(entity);
    }
}

// One replicated value changed alone.
struct FieldChange
{
    std::string field;
    std::function<void()> change;
};

// For each change in turn: the unchanged entity's record comes from the
// cache; after the change it is the record written afresh, and the change
// shows in it (else the case would prove nothing).
inline void ExpectRecordFollows(Entity& entity, const std::vector<FieldChange>& changes)
{
    for (const FieldChange& c : changes)
    {
        SCOPED_TRACE(c.field);
        RecordsOf(entity);
        const EntityRecords kept = RecordsOf(entity);
        EXPECT_TRUE(kept.reused) << "the unchanged record was written again";
        EXPECT_EQ(kept.cached, kept.fresh);
        c.change();
        const EntityRecords after = RecordsOf(entity);
        EXPECT_NE(after.fresh, kept.fresh) << "the change does not show in the record";
        EXPECT_EQ(after.cached, after.fresh) << "the cache gave a stale record";
    }
}

// The extension's own state as it writes it, and its length in bits.
inline std::vector<uint8_t> StateBitsOf(EntityExtension& extension, int32_t& bits)
{
    MemoryStream stream(256);
    {
        BitStreamWriter writer(stream);
        extension.WriteNetState(writer);
        bits = writer.GetByteCount() * 8 + writer.GetPendingBits();
        writer.Flush();
    }
    return std::vector<uint8_t>(stream.GetBuffer(), stream.GetBuffer() + stream.GetLength());
}

// Takes the bytes into the extension alone.
inline void TakeStateInto(EntityExtension& extension, const std::vector<uint8_t>& state)
{
    MemoryStream in(state.data(), static_cast<int32_t>(state.size()));
    BitStreamReader reader(in);
    extension.ReadNetState(reader);
}

// Takes the extension's own state back into it until that changes nothing
// the record is written from (a value sent in steps comes back as the step
// it was sent as), so that a change made afterwards is the only one.
inline void SettleState(Entity& entity, EntityExtension& extension)
{
    constexpr int32_t kTries = 8;
    RecordsOf(entity);
    for (int32_t i = 0; i < kTries; ++i)
    {
        int32_t bits = 0;
        TakeStateInto(extension, StateBitsOf(extension, bits));
        if (RecordsOf(entity).reused)
        {
            return;
        }
    }
    ADD_FAILURE() << "the extension's state does not settle when taken back";
}

// Every bit of the extension's state in turn, from the same settled state
// each time: that one bit flipped and the result taken into the extension
// alone, which changes the field the bit belongs to (a flag or a mode
// changes how the bits behind it read, and so those fields too); then the
// record from the cache must be the one written afresh. Returns how many of
// the flips showed in the record: a field the extension takes from a peer
// into another member than the one it sends (a target it eases toward, say)
// shows in none, and needs a change of its own.
inline int32_t SweepStateBits(Entity& entity, EntityExtension& extension)
{
    SettleState(entity, extension);
    int32_t bits = 0;
    const std::vector<uint8_t> base = StateBitsOf(extension, bits);
    EXPECT_GT(bits, 0) << "the extension writes no state";
    int32_t shown = 0;
    for (int32_t bit = 0; bit < bits; ++bit)
    {
        SCOPED_TRACE("bit " + std::to_string(bit));
        TakeStateInto(extension, base);
        RecordsOf(entity);
        const EntityRecords kept = RecordsOf(entity);
        EXPECT_TRUE(kept.reused) << "the unchanged record was written again";
        std::vector<uint8_t> flipped = base;
        flipped[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
        TakeStateInto(extension, flipped);
        const EntityRecords after = RecordsOf(entity);
        EXPECT_EQ(after.cached, after.fresh) << "the cache gave a stale record";
        shown += after.fresh != kept.fresh ? 1 : 0;
    }
    TakeStateInto(extension, base);
    return shown;
}

// The entity block the simulation published last (its step's, written
// through the record caches) against the block written again with every
// record afresh: the same bytes, or a kept record went stale. The block
// written afresh is published in its place (the same bytes when they agree).
inline void ExpectPublishedBlockFresh(Simulation& simulation, const FakeConnectionManager& manager,
                                      RenderBuffer& buffer)
{
    const auto published = manager.published.find(Simulation::kEntityBlob);
    if (published == manager.published.end())
    {
        return;
    }
    const PacketBuffer& block = published->second.first;
    const std::vector<uint8_t> kept(block.data.begin(), block.data.begin() + block.length);
    EntityReplication& replication = simulation.GetEntityManager().GetReplication();
    replication.SetRecordCacheEnabled(false);
    simulation.SyncEntities(ObjectId(1), buffer);
    replication.SetRecordCacheEnabled(true);
    const PacketBuffer& fresh = manager.published.at(Simulation::kEntityBlob).first;
    EXPECT_EQ(kept, std::vector<uint8_t>(fresh.data.begin(), fresh.data.begin() + fresh.length))
        << "the entity block sent a stale record";
}

} // namespace fjtest
