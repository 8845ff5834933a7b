// The one entry point of bench_render; every other file only registers benchmarks.
#include "BenchmarkRun.h"

int main(int argc, char** argv)
{
    return fjbench::RunBenchmarks(argc, argv);
}
