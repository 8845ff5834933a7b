// The blocks a host publishes are what its peers read and what they compare
// their copies with: the way they are written may change, their bytes may
// not. A seeded brawl publishes the same entity and event blocks on every
// run; their digests at fixed steps were recorded from the byte-at-a-time
// packer and the entity writing that looked each body's parts up by cast.
#include <cstdint>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support/BrawlTestKit.h"
#include "support/RecordCacheCheck.h"
#include "support/RecordingRenderBuffer.h"

namespace
{

// By name, not the whole kit: this file shares its unit with others in a
// batched build, and the kit's constants would hide theirs.
using fjtest::brawl::Brawl;
using fjtest::brawl::BrawlKit;
using fjtest::brawl::kEnemies;
using fjtest::brawl::kPlayers;

constexpr int32_t kSteps = 150;
constexpr int32_t kCheckpointEvery = 25;

// FNV-1a over each block's length and bytes, block after block.
struct Digest
{
    uint64_t value = 14695981039346656037ull;
    void Add(uint8_t byte)
    {
        value ^= byte;
        value *= 1099511628211ull;
    }
    void Add(const PacketBuffer& block)
    {
        for (int32_t shift = 0; shift < 32; shift += 8)
        {
            Add(static_cast<uint8_t>(static_cast<uint32_t>(block.length) >> shift));
        }
        for (int32_t i = 0; i < block.length; ++i)
        {
            Add(block.data[static_cast<size_t>(i)]);
        }
    }
};

// (step, digest of every block published up to and including it).
const std::vector<std::pair<int32_t, uint64_t>> kRecorded = {
    {25, 16861438447548369802ull},  {50, 5812379412181900512ull},  {75, 4786967694982837999ull},
    {100, 15989580262314747365ull}, {125, 4816104420817369704ull}, {150, 13833560059120531817ull},
};

TEST(BrawlBlocksTest, TheHostsBlocksKeepTheirRecordedBytes)
{
    BrawlKit kit;
    Brawl brawl(kit, true);
    ASSERT_TRUE(brawl.AllSpawned());
    Digest digest;
    std::vector<std::pair<int32_t, uint64_t>> seen;
    int64_t entityBytes = 0;
    for (int32_t step = 1; step <= kSteps; ++step)
    {
        brawl.Step();
        for (const int32_t blobId : {Simulation::kEntityBlob, Simulation::kEventBlob})
        {
            const PacketBuffer& block = brawl.manager->published[blobId].first;
            digest.Add(block);
            entityBytes += blobId == Simulation::kEntityBlob ? block.length : 0;
        }
        if (step % kCheckpointEvery == 0)
        {
            seen.emplace_back(step, digest.value);
        }
    }
    // A brawl in earnest: every fighter written, hits landing both ways.
    EXPECT_GT(entityBytes, kSteps * (kPlayers + kEnemies) * 4);
    EXPECT_GT(brawl.HitsTaken(EntityKind::Enemy), 0);
    EXPECT_GT(brawl.HitsTaken(EntityKind::Player), 0);
    EXPECT_EQ(seen, kRecorded);
}

// Every step's entity block, its records kept from step to step while
// nothing they are written from changes, is the block written afresh; and
// the cache earns its keep: most records are kept.
TEST(BrawlBlocksTest, EveryBlockIsTheBlockWrittenAfresh)
{
    BrawlKit kit;
    Brawl brawl(kit, true);
    ASSERT_TRUE(brawl.AllSpawned());
    fjtest::RecordingRenderBuffer buffer;
    const EntityReplication& replication = brawl.simulation->GetEntityManager().GetReplication();
    int64_t replicated = 0;
    int64_t reused = 0;
    for (int32_t step = 1; step <= 2 * kSteps; ++step)
    {
        SCOPED_TRACE(step);
        brawl.Step();
        replicated += replication.GetReplicatedCount();
        reused += replication.GetReusedCount();
        fjtest::ExpectPublishedBlockFresh(*brawl.simulation, *brawl.manager, buffer);
    }
    EXPECT_GT(brawl.HitsTaken(EntityKind::Enemy), 0);
    EXPECT_GT(reused * 2, replicated);
}

} // namespace
