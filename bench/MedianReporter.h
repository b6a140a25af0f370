#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace Quillmarten {

// Keeps the console output and remembers each benchmark's median CPU time for the ratio line.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median")
                m_medians[run.run_name.function_name] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double median(const std::string &name) const
    {
        const auto it = m_medians.find(name);
        return it == m_medians.end() ? 0.0 : it->second;
    }

    // "<what>: baseline <b> ms, program <p> ms, ratio <r> (target <t>)".
    void printRatio(const char *what, const std::string &baseline, const std::string &program,
                    double target) const
    {
        const double base = median(baseline);
        const double own = median(program);
        if (base > 0 && own > 0) {
            std::printf("\n%s, median CPU time: %s %.2f ms, %s %.2f ms, ratio %.2f (target %.1f)\n", what,
                        baseline.c_str(), base, program.c_str(), own, own / base, target);
        }
    }

private:
    std::map<std::string, double> m_medians;
};

// Runs every registered benchmark with its repetitions interleaved with the others', so that a
// burst of load on the shared machine falls on all of them alike.
inline void runInterleaved(int argc, char **argv, MedianReporter &reporter)
{
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
}

} // namespace Quillmarten
