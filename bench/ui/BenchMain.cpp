// The one entry point of bench_ui; every other file only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
