#pragma once
// Measures a benchmark's work against its floor (the least any such work
// must do, on the same data) in the same iterations. Work and floor take
// turns going first, so neither always finds the data warm from the other.
// Reports "ns_per_<unit>" and "floor_ns_per_<unit>" (wall clock) over
// `items` items an iteration. With `threadCpu`, also the same in the
// thread's CPU time ("cpu_ns_per_<unit>", "floor_cpu_ns_per_<unit>"), which
// a loaded machine inflates less; reading it may cost a system call, so it
// suits work of many microseconds an iteration. Also the medians of the
// iterations ("median_ns_per_<unit>", "floor_median_ns_per_<unit>") and
// their quotient ("median_per_floor"): on a shared machine a few iterations
// take the whole of another process's time slice, which the sums carry and
// the medians do not. Header-only: only the benchmarks include it.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace fjtest
{

// The middle value (the upper one of an even count); 0 when empty.
inline double Median(std::vector<double> values)
{
    if (values.empty())
    {
        return 0.0;
    }
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// Seconds of CPU time the calling thread has used.
inline double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <class Work, class Floor>
void MeasureAgainstFloor(benchmark::State& state, int64_t items, const std::string& unit, Work work,
                         Floor floor, bool threadCpu = false)
{
    using Clock = std::chrono::steady_clock;
    const auto seconds = [](Clock::time_point a, Clock::time_point b)
    { return std::chrono::duration<double>(b - a).count(); };
    double workSeconds = 0.0;
    double floorSeconds = 0.0;
    double workCpu = 0.0;
    double floorCpu = 0.0;
    const auto cpuNow = [threadCpu] { return threadCpu ? ThreadCpuSeconds() : 0.0; };
    std::vector<double> workEach;
    std::vector<double> floorEach;
    bool floorFirst = false;
    for (auto _ : state)
    {
        auto runFloor = [&]
        {
            const double cpu = cpuNow();
            const auto start = Clock::now();
            floor();
            const double took = seconds(start, Clock::now());
            floorSeconds += took;
            floorEach.push_back(took);
            floorCpu += cpuNow() - cpu;
        };
        if (floorFirst)
        {
            runFloor();
        }
        const double cpu = cpuNow();
        const auto start = Clock::now();
        work();
        const double took = seconds(start, Clock::now());
        workSeconds += took;
        workEach.push_back(took);
        workCpu += cpuNow() - cpu;
        if (!floorFirst)
        {
            runFloor();
        }
        floorFirst = !floorFirst;
    }
    const double perItem = 1e9 / (static_cast<double>(state.iterations()) * items);
    state.counters["ns_per_" + unit] = workSeconds * perItem;
    state.counters["floor_ns_per_" + unit] = floorSeconds * perItem;
    const double workMedian = Median(workEach);
    const double floorMedian = Median(floorEach);
    state.counters["median_ns_per_" + unit] = workMedian * 1e9 / static_cast<double>(items);
    state.counters["floor_median_ns_per_" + unit] = floorMedian * 1e9 / static_cast<double>(items);
    state.counters["median_per_floor"] = workMedian / std::max(floorMedian, 1e-12);
    if (threadCpu)
    {
        state.counters["cpu_ns_per_" + unit] = workCpu * perItem;
        state.counters["floor_cpu_ns_per_" + unit] = floorCpu * perItem;
    }
    state.SetItemsProcessed(state.iterations() * items);
}

} // namespace fjtest
