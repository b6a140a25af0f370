// Catalog start-up cost: decoding the document into records and indexing them, against a bare
// simdjson DOM parse of the same bytes measured in the same run.

#include "CatalogGenerator.h"
#include "MedianReporter.h"
#include "Models/CatalogDecoder.h"
#include "Models/CatalogIndex.h"

#include <benchmark/benchmark.h>
#include <simdjson.h>

#include <cstdio>
#include <memory>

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
    // One untimed parse first, as the decoder's parser is warm after its first use: the first
    // iteration must not pay for the buffers, or for deciding how many iterations to run.
    simdjson::dom::element warm;
    if (parser.parse(catalog().constData(), size_t(catalog().size())).get(warm) != simdjson::SUCCESS)
        state.SkipWithError("the generated catalog does not parse");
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
    // previous one is released afterwards, outside the timed part. An untimed first decode gives
    // the first iteration a previous index to hold.
    std::unique_ptr<CatalogIndex> previous = std::make_unique<CatalogIndex>(decodeCatalog(catalog()));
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

BENCHMARK(bareParse)
    ->Name("bare simdjson parse")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(decodeAndIndex)
    ->Name("decode and index")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    std::printf("catalog: %.1f MB\n", double(catalog().size()) / 1e6);
    MedianReporter reporter;
    runInterleaved(argc, argv, reporter);
    reporter.printRatio("catalog", "bare simdjson parse", "decode and index", 5.0);
    return 0;
}
