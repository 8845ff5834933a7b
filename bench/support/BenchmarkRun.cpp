#include "BenchmarkRun.h"

#include <cstdio>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace fjbench
{
namespace
{

// Hands everything to the reporter the command line chose (console, JSON or
// CSV) and keeps the name and message of every run that ended in an error.
// The library keeps the reporter it makes for the command line for the whole
// process; it is borrowed here, never deleted.
class ErrorKeepingReporter : public benchmark::BenchmarkReporter
{
public:
    ErrorKeepingReporter() : m_display(benchmark::CreateDefaultDisplayReporter()) {}

    bool ReportContext(const Context& context) override
    {
        m_display->SetOutputStream(&GetOutputStream());
        m_display->SetErrorStream(&GetErrorStream());
        return m_display->ReportContext(context);
    }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
        {
            if (run.error_occurred)
            {
                m_errors.push_back(run.benchmark_name() + ": " + run.error_message);
            }
        }
        m_display->ReportRuns(runs);
    }

    void Finalize() override { m_display->Finalize(); }

    const std::vector<std::string>& Errors() const { return m_errors; }

private:
    benchmark::BenchmarkReporter* m_display;
    std::vector<std::string> m_errors;
};

} // namespace

int RunBenchmarks(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
    {
        return 1;
    }
    ErrorKeepingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const auto& errors = reporter.Errors();
    if (errors.empty())
    {
        return 0;
    }
    std::fprintf(stderr, "%zu benchmark%s reported an error:\n", errors.size(),
                 errors.size() == 1 ? "" : "s");
    for (const std::string& error : errors)
    {
        std::fprintf(stderr, "  %s\n", error.c_str());
    }
    return 1;
}

} // namespace fjbench
