/*
 * Checks a fixed-size block allocator through its public calls: how a requested size is rounded,
 * in what order blocks are handed out, what the counters report and what happens when a chunk is
 * refused. The pools have few blocks per chunk, so a handful of Alloc calls crosses into a second
 * chunk. Locking is turned on only where several threads share one pool. The refusal tests run in
 * a child process, so neither its end nor the armed failure reaches the other tests.
 */
#include "core/MemoryPool.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

#include <gtest/gtest.h>

#include "core/Thread.h"

namespace
{

TEST(MemoryPoolTest, BlockSizesHoldALinkAndKeepTheAlignment)
{
    const size_t a = MemoryPool::kBlockAlignment;
    static_assert(MemoryPool::kBlockAlignment == alignof(std::max_align_t));
    // Starts below zero because a zero or negative request must still give a usable block; for the
    // bounds below it counts as 0.
    for (int size = -2; size <= 200; ++size)
    {
        const size_t block = MemoryPool::RoundBlockSize(size);
        EXPECT_GE(block, static_cast<size_t>(size > 0 ? size : 0));
        EXPECT_GE(block, sizeof(void*));
        EXPECT_EQ(block % a, 0u);
        // Rounding may not waste a whole extra step: with 16-byte alignment and 8-byte pointers,
        // 17 must stay below 17 + 16 + 8 = 41, so 32 passes and 48 fails.
        EXPECT_LT(block, static_cast<size_t>(size > 0 ? size : 0) + a + sizeof(void*));
    }
}

TEST(MemoryPoolTest, BlockSizesOnX86_64)
{
    if (MemoryPool::kBlockAlignment != 16)
    {
        GTEST_SKIP() << "the table is for a 16-byte max_align_t";
    }
    struct Case
    {
        int requested;
        size_t expected;
    };
    // Sizes go up to the next multiple of 16: 16 stays, 17 becomes 32 and 300 becomes 304 (19 *
    // 16). Requests of 0 and -5 get the smallest block.
    const Case cases[] = {{1, 16},  {4, 16},  {8, 16},  {13, 16},   {16, 16}, {17, 32},
                          {24, 32}, {32, 32}, {33, 48}, {300, 304}, {0, 16},  {-5, 16}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.requested);
        EXPECT_EQ(MemoryPool::RoundBlockSize(c.requested), c.expected);
        // The constructor has to apply the same rounding as the static function.
        MemoryPool pool(c.requested, 2, "Sizes", false);
        EXPECT_EQ(pool.GetBlockSize(), c.expected);
    }
}

TEST(MemoryPoolTest, ChunkBlocksAreConsecutiveAndAligned)
{
    MemoryPool pool(24, 2, "Pairs", false);
    const size_t size = pool.GetBlockSize();
    auto* first = static_cast<unsigned char*>(pool.Alloc());
    auto* second = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_EQ(second, first + size);
    // The third comes from a new chunk, not from past the end of the first.
    auto* third = static_cast<unsigned char*>(pool.Alloc());
    // A new chunk may lie on either side of the first, so the check only asks that the block is
    // outside those two.
    EXPECT_TRUE(third < first || third >= second + size);

    std::vector<void*> blocks = {first, second, third};
    for (int i = 0; i < 50; ++i)
    {
        blocks.push_back(pool.Alloc());
    }
    // A block handed out twice would collapse into one entry here and leave the set smaller than
    // the vector.
    std::set<uintptr_t> distinct;
    for (void* block : blocks)
    {
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
        distinct.insert(reinterpret_cast<uintptr_t>(block));
        // Every byte of a block is the user's: fill it whole (ASan watches).
        std::memset(block, 0xAB, size);
    }
    EXPECT_EQ(distinct.size(), blocks.size());
    for (void* block : blocks)
    {
        pool.Free(block);
    }
}

TEST(MemoryPoolTest, FreedBlocksComeBackLastInFirstOut)
{
    MemoryPool pool(64, 4, "Lifo", false);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    // b is freed last, so it has to come back first.
    pool.Free(a);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), a);
}

TEST(MemoryPoolTest, FreedBlocksGoFirstThenTheChunkInAddressOrderThenANewChunk)
{
    // With four blocks per chunk, a, b and c leave one untaken. The freed b is reused before that
    // fourth block, and only then does e have to open a second chunk.
    MemoryPool pool(32, 4, "Order", false);
    const size_t size = pool.GetBlockSize();
    auto* a = static_cast<unsigned char*>(pool.Alloc());
    auto* b = static_cast<unsigned char*>(pool.Alloc());
    auto* c = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_EQ(b, a + size);
    EXPECT_EQ(c, a + 2 * size);
    pool.Free(b);
    EXPECT_EQ(pool.Alloc(), b);
    EXPECT_EQ(pool.Alloc(), a + 3 * size);
    auto* e = static_cast<unsigned char*>(pool.Alloc());
    EXPECT_TRUE(e < a || e >= a + 4 * size);
    // c goes back before a, so a is handed out first.
    pool.Free(c);
    pool.Free(a);
    // Freed blocks before the new chunk's untaken ones.
    EXPECT_EQ(pool.Alloc(), a);
    EXPECT_EQ(pool.Alloc(), c);
    EXPECT_EQ(pool.Alloc(), e + size);
}

TEST(MemoryPoolTest, EveryLivePoolReportsWhatItHoldsAndWhatWasEverTaken)
{
    // Returns a copy of the first entry with this name, or an empty Use if there is none. The copy
    // does not follow the pool, so find must be called again after each change, and the name must
    // be unique among live pools.
    auto find = [](const char* name)
    {
        for (const MemoryPool::Use& use : MemoryPool::AllUses())
        {
            if (std::strcmp(use.name, name) == 0)
            {
                return use;
            }
        }
        return MemoryPool::Use{};
    };
    {
        MemoryPool pool(40, 10, "Reported", false);
        MemoryPool::Use use = find("Reported");
        EXPECT_EQ(use.blockSize, pool.GetBlockSize());
        // The constructor already reserves the first chunk, but no block of it counts as touched
        // until it is taken.
        EXPECT_EQ(use.reserved, 10);
        EXPECT_EQ(use.touched, 0);

        std::vector<void*> blocks;
        for (int i = 0; i < 3; ++i)
        {
            blocks.push_back(pool.Alloc());
        }
        pool.Free(blocks.back());
        blocks.pop_back();
        use = find("Reported");
        // Three taken and one returned: Free lowers inUse but neither the peak nor touched.
        EXPECT_EQ(use.inUse, 2);
        EXPECT_EQ(use.peakInUse, 3);
        EXPECT_EQ(use.touched, 3);

        // The freed block, the first chunk's other seven, then one of a new
        // chunk.
        for (int i = 0; i < 9; ++i)
        {
            blocks.push_back(pool.Alloc());
        }
        // Two held plus nine new make 11 in use. The reused block was touched before, so touched
        // rises by eight, from 3 to 11.
        use = find("Reported");
        EXPECT_EQ(use.reserved, 20);
        EXPECT_EQ(use.inUse, 11);
        EXPECT_EQ(use.peakInUse, 11);
        EXPECT_EQ(use.touched, 11);
        for (void* block : blocks)
        {
            pool.Free(block);
        }
        EXPECT_EQ(find("Reported").peakInUse, 11);
        // A block taken after they all went back leaves the peak where it was.
        void* again = pool.Alloc();
        use = find("Reported");
        EXPECT_EQ(use.inUse, 1);
        EXPECT_EQ(use.peakInUse, 11);
        pool.Free(again);
    }
    // A destroyed pool is not listed.
    EXPECT_EQ(find("Reported").reserved, 0);
}

TEST(MemoryPoolTest, InUseCountsAllocMinusFree)
{
    MemoryPool pool(8, 3, "Count", false);
    EXPECT_EQ(pool.InUse(), 0);
    std::vector<void*> blocks;
    // Ten blocks at three per chunk need four chunks, so the count has to span chunks.
    for (int i = 0; i < 10; ++i)
    {
        blocks.push_back(pool.Alloc());
    }
    EXPECT_EQ(pool.InUse(), 10);
    for (int i = 0; i < 4; ++i)
    {
        pool.Free(blocks[i]);
    }
    EXPECT_EQ(pool.InUse(), 6);
    pool.Free(nullptr); // ignored, counts nothing
    EXPECT_EQ(pool.InUse(), 6);
    for (int i = 4; i < 10; ++i)
    {
        pool.Free(blocks[i]);
    }
    EXPECT_EQ(pool.InUse(), 0);
}

TEST(MemoryPoolTest, ZeroBlocksPerChunkStillHandsOutBlocks)
{
    MemoryPool pool(16, 0, "Empty chunks", false);
    void* a = pool.Alloc();
    void* b = pool.Alloc();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.InUse(), 2);
    pool.Free(a);
    pool.Free(b);
}

// Argument for the Churn threads. They all read the same instance and none changes it; the test
// owns it and the pool and must keep both until the threads are joined.
struct SharedPool
{
    MemoryPool* pool;
    int rounds;
};

// Thread body: takes 16 blocks, fills each one, gives them all back and repeats. Holding them
// together makes the threads' blocks overlap in time, so a block given to two threads would be
// written by both.
int Churn(void* data)
{
    auto* shared = static_cast<SharedPool*>(data);
    std::vector<void*> held;
    for (int round = 0; round < shared->rounds; ++round)
    {
        for (int i = 0; i < 16; ++i)
        {
            void* block = shared->pool->Alloc();
            std::memset(block, round & 0xFF, shared->pool->GetBlockSize());
            held.push_back(block);
        }
        for (void* block : held)
        {
            shared->pool->Free(block);
        }
        held.clear();
    }
    return 0;
}

TEST(MemoryPoolTest, LockingPoolSurvivesSeveralThreads)
{
    // A chunk of 8 is less than the 16 blocks one thread holds, so the pool has to grow while the
    // threads compete for it.
    MemoryPool pool(48, 8, "Shared", true);
    SharedPool shared{&pool, 500};
    std::vector<Thread*> threads;
    for (int i = 0; i < 4; ++i)
    {
        threads.push_back(new Thread(Churn, &shared, 0, 2));
    }
    for (Thread* thread : threads)
    {
        // Every thread must have ended before the count is read and before the local pool and
        // argument go away.
        thread->Join();
        delete thread;
    }
    EXPECT_EQ(pool.InUse(), 0);
}

TEST(MemoryPoolDeathTest, RefusedChunkNamesThePoolAndEnds)
{
    // This style starts the child by running the test binary again instead of only forking, which
    // matters in a process that has used threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // One block per chunk: the first Alloc uses up the chunk from construction, so the second
    // needs the refused one. The pool's name must appear in the child's error output.
    EXPECT_DEATH(
        {
            MemoryPool pool(32, 1, "Starved Pool", false);
            pool.Alloc();
            MemoryPool::FailNextChunkForTesting();
            pool.Alloc();
        },
        "Starved Pool");
    // A refused first chunk ends the program at construction.
    EXPECT_DEATH(
        {
            MemoryPool::FailNextChunkForTesting();
            MemoryPool pool(32, 1, "Stillborn Pool", false);
        },
        "Stillborn Pool");
}

} // namespace
