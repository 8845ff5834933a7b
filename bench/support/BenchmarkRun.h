#pragma once
// The body of every benchmark executable's main.

namespace fjbench
{

// Runs the benchmarks that the command line picks (Google Benchmark's own
// flags), reported as its own main reports them, and returns the process's
// exit status: 0 when every benchmark ran clean, 1 when one or more reported
// an error (each is named again on standard error at the end, so that a long
// run's failure is not lost in its table) or an argument was not understood.
// A benchmark that stops with an error has measured nothing, and a script or
// a CI step running it must see that without reading the table.
int RunBenchmarks(int argc, char** argv);

} // namespace fjbench
