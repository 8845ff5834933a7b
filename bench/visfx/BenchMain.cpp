// The one entry point of bench_visfx; every other file only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
