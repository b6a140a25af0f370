// Catalog start-up cost: decoding the document into records and indexing them, against a bare
// simdjson DOM parse of the same bytes measured in the same run.

#include "CatalogGenerator.h"
#include "Models/CatalogDecoder.h"
#include "Models/CatalogIndex.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Quillmarten;

namespace {

const QByteArray &catalog()
{
    static const QByteArray document = generateCatalog();
    return document;
}

void bareParse(benchmark::State &state)
{
    // The same call the decoder makes on the same bytes, with a parser that stays warm as the
    // decoder's does.
    simdjson::dom::parser parser;
    for (auto _ : state) {
        simdjson::dom::element root;
        if (parser.parse(catalog().constData(), size_t(catalog().size())).get(root) != simdjson::SUCCESS)
            state.SkipWithError("the generated catalog does not parse");
        benchmark::DoNotOptimize(root);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * catalog().size());
}

void decodeAndIndex(benchmark::State &state)
{
    // As in the program, a new index is built while the previous one is still held, and the
    // previous one is released afterwards, outside the timed part.
    std::unique_ptr<CatalogIndex> previous;
    for (auto _ : state) {
        auto index = std::make_unique<CatalogIndex>(decodeCatalog(catalog()));
        benchmark::DoNotOptimize(index.get());
        state.counters["records"] = double(index->apps.size());
        state.PauseTiming();
        previous = std::move(index);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * catalog().size());
}

BENCHMARK(bareParse)->Name("bare simdjson parse")->Unit(benchmark::kMillisecond)->Repetitions(9);
BENCHMARK(decodeAndIndex)->Name("decode and index")->Unit(benchmark::kMillisecond)->Repetitions(9);

// Keeps the console output and remembers each benchmark's median for the ratio line.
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

private:
    std::map<std::string, double> m_medians;
};

} // namespace

int main(int argc, char **argv)
{
    // The machine is shared: interleave the repetitions of both benchmarks so that a burst of load
    // falls on both, and compare CPU time rather than wall time.
    std::vector<char *> args(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    std::printf("catalog: %.1f MB\n", double(catalog().size()) / 1e6);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double bare = reporter.median("bare simdjson parse");
    const double program = reporter.median("decode and index");
    if (bare > 0 && program > 0) {
        std::printf("\nmedian CPU time: bare parse %.2f ms, decode and index %.2f ms, ratio %.2f\n", bare,
                    program, program / bare);
    }
    benchmark::Shutdown();
    return 0;
}
