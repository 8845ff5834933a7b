// Hash and checksum throughput, each next to a baseline measured in the same
// run: Crc32 against zlib's crc32, HashName against std::hash of the same
// names.
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <benchmark/benchmark.h>
#include <zlib.h>

#include "core/Hash.h"

namespace
{

constexpr size_t kCrcBytes = 1 << 20;

const std::vector<uint8_t>& CrcInput()
{
    static const std::vector<uint8_t> bytes = []
    {
        std::vector<uint8_t> v(kCrcBytes);
        std::mt19937 rng(1);
        for (auto& b : v)
        {
            b = static_cast<uint8_t>(rng());
        }
        return v;
    }();
    return bytes;
}

void BM_Crc32(benchmark::State& state)
{
    const auto& bytes = CrcInput();
    // A fast wrong answer is no result: check against zlib first.
    const auto size = static_cast<uint32_t>(bytes.size());
    if (Crc32(0, bytes.data(), size) != crc32(0, bytes.data(), size))
    {
        state.SkipWithError("Crc32 disagrees with zlib");
        return;
    }
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(Crc32(0, bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCrcBytes);
}
BENCHMARK(BM_Crc32);

void BM_ZlibCrc32Baseline(benchmark::State& state)
{
    const auto& bytes = CrcInput();
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kCrcBytes);
}
BENCHMARK(BM_ZlibCrc32Baseline);

// Names shaped like the game's: paths, events, bones, 20 to 40 characters.
const std::vector<std::string>& Names()
{
    static const std::vector<std::string> names = []
    {
        const char* stems[] = {"DATA:TEMPLATES/ENEMIES/", "event:/Characters/Axe/",
                               "DATA:PUPPETS/HAMMER/",    "Anim_Attack_Combo_",
                               "DATA:UI/SCREENS/",        "Bone_Spine_Upper_"};
        std::vector<std::string> v;
        std::mt19937 rng(2);
        for (int i = 0; i < 1024; ++i)
        {
            std::string name = stems[i % 6];
            const size_t target = 20 + rng() % 21;
            while (name.size() < target)
            {
                name += static_cast<char>('a' + rng() % 26);
            }
            name.resize(target);
            v.push_back(name);
        }
        return v;
    }();
    return names;
}

int64_t NameBytes()
{
    int64_t total = 0;
    for (const std::string& name : Names())
    {
        total += static_cast<int64_t>(name.size());
    }
    return total;
}

void BM_HashName(benchmark::State& state)
{
    const auto& names = Names();
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            benchmark::DoNotOptimize(HashName(name.c_str()));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * NameBytes());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * names.size());
}
BENCHMARK(BM_HashName);

// Baseline: the standard library's string hash over the same names (it is
// given the length, where HashName must find the terminator).
void BM_StdHashBaseline(benchmark::State& state)
{
    const auto& names = Names();
    std::hash<std::string_view> hash;
    for (auto _ : state)
    {
        for (const std::string& name : names)
        {
            benchmark::DoNotOptimize(hash(std::string_view(name)));
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * NameBytes());
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * names.size());
}
BENCHMARK(BM_StdHashBaseline);

} // namespace
