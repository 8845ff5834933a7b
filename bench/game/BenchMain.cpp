// The one entry point of bench_game; every other file only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
