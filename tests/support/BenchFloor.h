#pragma once
// Measures a benchmark's work against its floor (the least any such work
// must do, on the same data) in the same iterations. Work and floor take
// turns going first, so neither always finds the data warm from the other.
// Reports "ns_per_<unit>" and "floor_ns_per_<unit>" over `items` items an
// iteration. Header-only: only the benchmarks include it.
#include <chrono>
#include <cstdint>
#include <string>

#include <benchmark/benchmark.h>

namespace fjtest
{

template <class Work, class Floor>
void MeasureAgainstFloor(benchmark::State& state, int64_t items, const std::string& unit, Work work,
                         Floor floor)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b)
    { return std::chrono::duration<double>(b - a).count(); };
    double workSeconds = 0.0;
    double floorSeconds = 0.0;
    bool floorFirst = false;
    for (auto _ : state)
    {
        auto runFloor = [&]
        {
            const auto start = Clock::now();
            floor();
            floorSeconds += seconds(start, Clock::now());
        };
        if (floorFirst)
        {
            runFloor();
        }
        const auto start = Clock::now();
        work();
        workSeconds += seconds(start, Clock::now());
        if (!floorFirst)
        {
            runFloor();
        }
        floorFirst = !floorFirst;
    }
    const double perItem = 1e9 / (static_cast<double>(state.iterations()) * items);
    state.counters["ns_per_" + unit] = workSeconds * perItem;
    state.counters["floor_ns_per_" + unit] = floorSeconds * perItem;
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace fjtest
