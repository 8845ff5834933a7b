// MemoryPool against the general heap: a batch of 1000 blocks of 64 bytes
// taken and returned, the pattern of one frame's render commands.
#include <cstdlib>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/MemoryPool.h"

namespace
{

constexpr int kBatch = 1000;
constexpr int kBlockBytes = 64;

template <bool kLocking> void BM_PoolAllocFree(benchmark::State& state)
{
    MemoryPool pool(kBlockBytes, kBatch, "Bench", kLocking);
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
