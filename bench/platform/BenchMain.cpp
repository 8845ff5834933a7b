// The one entry point of bench_platform; every other file only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
