// A scan of 1,000 generated bundles (half with XML, half with binary Info.plist; fat and thin
// executables), against bare reads of the same Info.plist files and of the first 4 KB of each
// executable, cut into the same parts on the same threads as the scan, measured in the same run.

#include "BundleGenerator.h"
#include "MainPriorityWork.h"
#include "MedianReporter.h"

#include "Inventory/InstalledAppScanner.h"
#include "Logging/RotatingLogFile.h"
#include "Platform/Parallel.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdio>
#include <optional>

using namespace Quillmarten;

namespace {

constexpr int bundleCount = 1000;

struct Fixture
{
    QTemporaryDir dir;
    QString folder;
    QStringList infoPlists;
    QStringList executables;
};

// Built on first use and removed when the program ends.
const Fixture &fixture()
{
    static Fixture f;
    if (!f.folder.isEmpty())
        return f;
    f.folder = f.dir.filePath(QStringLiteral("Applications"));
    for (int i = 0; i < bundleCount; ++i) {
        const QString executable = generatedExecutable(i);
        const QString path = generatedBundle(i, infoFor(i, executable)).build(f.folder);
        f.infoPlists.append(path + QStringLiteral("/Contents/Info.plist"));
        f.executables.append(path + QStringLiteral("/Contents/MacOS/") + executable);
    }
    return f;
}

// The whole file, or its first `limit` bytes.
qint64 readFile(const QString &path, std::optional<qint64> limit = std::nullopt)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return (limit ? file.read(*limit) : file.readAll()).size();
}

void baseline(benchmark::State &state)
{
    const Fixture &f = fixture();
    // Cut into the scan's parts on the same threads: what spreading work over several cores costs
    // falls on both sides, so that the ratio does not change with the cores.
    const size_t partCount = scanReadingParts(bundleCount);
    for (auto _ : state) {
        std::atomic<qint64> bytes = 0;
        runInStretches(size_t(bundleCount), partCount, [&](size_t, size_t begin, size_t end) {
            qint64 read = 0;
            for (qsizetype i = qsizetype(begin); i < qsizetype(end); ++i) {
                read += readFile(f.infoPlists.at(i));
                read += readFile(f.executables.at(i), 4096);
            }
            bytes += read;
        });
        benchmark::DoNotOptimize(bytes.load());
    }
}

void program(benchmark::State &state)
{
    const Fixture &f = fixture();
    const AppLogger logger(LogCategory::scanner,
                           std::make_shared<RotatingLogFile>(f.dir.filePath(QStringLiteral("logs"))));
    const QList<QUrl> folders{QUrl::fromLocalFile(f.folder)};
    for (auto _ : state) {
        const QList<InstalledApp> apps = scanInstalledApps(folders, logger).apps;
        if (apps.size() != bundleCount)
            state.SkipWithError("the scan missed bundles");
        benchmark::DoNotOptimize(apps.constData());
        // A scan on several threads hands the memory they leave back on another.
        waitForMainPriorityWork();
    }
}

BENCHMARK(baseline)
    ->Name("bare reads")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(program)
    ->Name("scan")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    // One log line per scan would otherwise go to the console on every iteration.
    QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*.info=false"));
    std::printf("bundles: %d in %s\n", bundleCount, qPrintable(fixture().folder));
    MedianReporter reporter;
    runInterleaved(argc, argv, reporter);
    reporter.printRatio("scan", "bare reads", "scan", 3.0);
    return 0;
}
