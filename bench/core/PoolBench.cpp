// MemoryPool against the general heap: a batch of 1000 blocks of 64 bytes
// taken and returned, the pattern of one frame's render commands. Before
// timing, each checks one batch: every block given, each holding its own 64
// bytes (a pattern written to every block reads back whole), and stops on a
// wrong one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/MemoryPool.h"

namespace
{

constexpr int kBatch = 1000;
constexpr int kBlockBytes = 64;

// One batch taken with `take`, filled, read back and returned with `give`.
template <class Take, class Give> bool CheckBatch(benchmark::State& state, Take take, Give give)
{
    std::vector<void*> blocks(kBatch);
    bool right = true;
    for (int i = 0; i < kBatch; ++i)
    {
        blocks[i] = take();
        right = right && blocks[i] != nullptr;
        if (blocks[i] != nullptr)
        {
            std::memset(blocks[i], i & 0xFF, kBlockBytes);
        }
    }
    for (int i = 0; i < kBatch && right; ++i)
    {
        const auto* bytes = static_cast<const uint8_t*>(blocks[i]);
        for (int b = 0; b < kBlockBytes; ++b)
        {
            right = right && bytes[b] == (i & 0xFF);
        }
    }
    for (void* block : blocks)
    {
        if (block != nullptr)
        {
            give(block);
        }
    }
    if (!right)
    {
        state.SkipWithError("a block was missing or shared its bytes with another");
    }
    return right;
}

template <bool kLocking> void BM_PoolAllocFree(benchmark::State& state)
{
    MemoryPool pool(kBlockBytes, kBatch, "Bench", kLocking);
    if (!CheckBatch(
            state, [&] { return pool.Alloc(); }, [&](void* block) { pool.Free(block); }))
    {
        return;
    }
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = pool.Alloc();
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks)
        {
            pool.Free(block);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_PoolAllocFree<false>)->Name("BM_PoolAllocFree");
BENCHMARK(BM_PoolAllocFree<true>)->Name("BM_PoolAllocFreeLocking");

void BM_MallocFreeBaseline(benchmark::State& state)
{
    if (!CheckBatch(
            state, [] { return std::malloc(kBlockBytes); }, [](void* block) { std::free(block); }))
    {
        return;
    }
    std::vector<void*> blocks(kBatch);
    for (auto _ : state)
    {
        for (void*& block : blocks)
        {
            block = std::malloc(kBlockBytes);
            benchmark::DoNotOptimize(block);
        }
        for (void* block : blocks)
        {
            std::free(block);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kBatch);
}
BENCHMARK(BM_MallocFreeBaseline);

} // namespace
