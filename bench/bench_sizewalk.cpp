// The size of a large bundle tree, against a bare fts walk over the same tree that sums st_blocks,
// measured in the same run.

#include "Inventory/AllocatedSize.h"
#include "MedianReporter.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fts.h>
#include <sys/stat.h>

#include <cstdio>

using namespace Quillmarten;

namespace {

// Each of the 1,000 leaf folders gets fileCount / 1000 files, so with 50,000 that is 50; a count
// that is not a multiple of 1,000 would write fewer files than the printed total.
constexpr int fileCount = 50'000;

// "Big.app/Contents/Resources/<10>/<10>/<10>/" holds 1,000 leaf folders of 50 files each, of
// sizes spread from empty to a few blocks.
QString makeTree(const QTemporaryDir &dir)
{
    const QString root = dir.filePath(QStringLiteral("Big.app"));
    int written = 0;
    for (int a = 0; a < 10; ++a) {
        for (int b = 0; b < 10; ++b) {
            for (int c = 0; c < 10; ++c) {
                const QString folder =
                    root + QStringLiteral("/Contents/Resources/%1/%2/%3/").arg(a).arg(b).arg(c);
                QDir().mkpath(folder);
                // The file size is (written * 397) % 20000 bytes: file 0 is empty, file 1 holds
                // 397 bytes, file 51 holds 247.
                for (int f = 0; f < fileCount / 1000; ++f, ++written) {
                    QFile file(folder + QStringLiteral("file%1.dat").arg(f));
                    if (file.open(QIODevice::WriteOnly))
                        file.write(QByteArray((written * 397) % 20000, 'x'));
                }
            }
        }
    }
    return root;
}

const QString &tree()
{
    static QTemporaryDir dir;
    // Built once, on the first call; dir is declared first so it exists when makeTree writes into
    // it.
    static const QString root = makeTree(dir);
    return root;
}

qint64 bareFtsWalk(const QString &path)
{
    QByteArray native = QFile::encodeName(path);
    char *roots[] = {native.data(), nullptr};
    // FTS_PHYSICAL reports symbolic links as themselves instead of following them.
    FTS *walk = ::fts_open(roots, FTS_PHYSICAL, nullptr);
    qint64 sum = 0;
    while (const FTSENT *entry = ::fts_read(walk)) {
        // Only regular files count, and st_blocks is in 512-byte units, so a 397-byte file on a
        // filesystem with 4 KB blocks typically adds 4096.
        if (entry->fts_info == FTS_F)
            sum += qint64(entry->fts_statp->st_blocks) * 512;
    }
    ::fts_close(walk);
    return sum;
}

void baseline(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareFtsWalk(tree()));
}

void program(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(allocatedSize(tree()));
}

BENCHMARK(baseline)
    ->Name("bare fts walk")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(program)
    ->Name("allocated size")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    // Both sizes are taken once before timing, which also builds the tree outside the
    // measurements; a mismatch makes the program exit with 1.
    const qint64 expected = bareFtsWalk(tree());
    const qint64 measured = allocatedSize(tree());
    std::printf("tree: %d files, %lld bytes allocated%s\n", fileCount, static_cast<long long>(expected),
                expected == measured ? "" : " (the program's size differs!)");
    MedianReporter reporter;
    runInterleaved(argc, argv, reporter);
    reporter.printRatio("size walk", "bare fts walk", "allocated size", 1.3);
    return expected == measured ? 0 : 1;
}
