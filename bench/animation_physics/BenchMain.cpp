// The one entry point of bench_animation_physics; every other file only
// registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
