#pragma once

#include "ProcessCPU.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Quillmarten {

// The fastest repetition: on a shared machine the one least disturbed by other work.
inline double fastest(const std::vector<double> &values)
{
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Keeps the console output and remembers each benchmark's median and fastest CPU time for the
// ratio line. Register benchmarks with ->MeasureProcessCPUTime(), so that the time counts the work
// of every thread and the ratio does not change with the cores, and with
// ->ComputeStatistics("min", fastest) to get the fastest.
class MedianReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.aggregate_name == "median" || run.aggregate_name == "min")
                m_times[{run.run_name.function_name, run.aggregate_name}] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    double median(const std::string &name) const { return time(name, "median"); }
    double minimum(const std::string &name) const { return time(name, "min"); }

    // "<what>, median CPU time of every thread: <baseline> <b> ms, <program> <p> ms, ratio <r> (target <t>),
    // threads <n> (the cores the process may run on)", and the same for the fastest repetitions when they
    // were recorded.
    void printRatio(const char *what, const std::string &baseline, const std::string &program,
                    double target) const
    {
#if !defined(__OPTIMIZE__) && !defined(NDEBUG)
        // The baselines run in optimised system libraries; this program's side would not.
        std::printf("\nnote: built without optimisation, so the ratio below means little; "
                    "scripts/bench builds and runs the benchmarks optimised.\n");
#endif
        for (const char *statistic : {"median", "min"}) {
            const double base = time(baseline, statistic);
            const double own = time(program, statistic);
            if (base > 0 && own > 0) {
                std::printf("%s%s, %s CPU time of every thread: %s %.2f ms, %s %.2f ms, ratio %.2f (target "
                            "%.1f), %s\n",
                            statistic == std::string("median") ? "\n" : "", what, statistic, baseline.c_str(),
                            base, program.c_str(), own, own / base, target, threadCount().c_str());
            }
        }
    }

private:
    double time(const std::string &name, const std::string &statistic) const
    {
        const auto it = m_times.find({name, statistic});
        return it == m_times.end() ? 0.0 : it->second;
    }

    std::map<std::pair<std::string, std::string>, double> m_times;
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
