// The table's rows at 10,000 applications: the list view model's filteredRows in a status scope,
// with a search text and a sort by a release column, against a stable sort of pointers to the same
// rows by a precomputed integer key, measured in the same run.

#include "AppGenerator.h"
#include "LibraryStoreFixture.h"
#include "MedianReporter.h"
#include "TaskResult.h"

#include "ViewModels/AppListViewModel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Quillmarten;

namespace {

constexpr int appCount = 10000;
const QString focus = QStringLiteral("macos15");
const QString sortedRelease = QStringLiteral("macos14");

RawStatusEntry entry(qint64 worksFine, qint64 someProblems, qint64 doesntWork)
{
    RawStatusEntry counts;
    counts.worksFine = worksFine;
    counts.someProblems = someProblems;
    counts.doesntWork = doesntWork;
    return counts;
}

// Seven in ten work fine at the focus release; at the sorted release the verdicts are mixed and a
// third of the applications have none.
StatusReleases reports(int i)
{
    StatusReleases releases;
    static const RawStatusEntry atFocus[] = {entry(3, 0, 0), entry(1, 4, 0), entry(0, 1, 5)};
    const int focusCase = i % 10 < 7 ? 0 : (i % 10 == 7 ? 1 : (i % 10 == 8 ? 2 : -1));
    if (focusCase >= 0)
        releases.append({focus, StatusVersions{{QStringLiteral("1,0"), atFocus[focusCase]}}});
    static const RawStatusEntry atSorted[] = {entry(3, 0, 0), entry(2, 1, 0), entry(0, 2, 0), entry(0, 0, 1),
                                              entry(2, 2, 0)};
    if (i % 3 != 0)
        releases.append({sortedRelease, StatusVersions{{QStringLiteral("1,0"), atSorted[i % 5]}}});
    normalizeKeys(releases);
    return releases;
}

// Names of two or three words; every other one has "Pro" in it, which the search looks for.
QString appName(int i)
{
    const QString name = generatedAppName(i);
    return i % 2 == 0 ? name + QStringLiteral(" Pro") : name;
}

struct Fixture
{
    LibraryStoreFixture library;
    std::unique_ptr<AppListViewModel> model;
    qint64 firstReadMs = 0;
    qsizetype shown = 0;

    Fixture()
    {
        // Update checks off: only the rows matter here.
        library.defaults.setValue(QStringLiteral("checkAppUpdates"), false);
        CatalogApps records;
        for (int i = 0; i < appCount; ++i) {
            InstalledApp app = generatedApp(i, appName(i));
            library.apps.append(app);

            CatalogApp record;
            record.slug = QStringLiteral("app-%1").arg(i);
            record.name = app.name;
            record.developer = QStringLiteral("Developer %1").arg(i % 97);
            record.bundleIdOsx = QStringList{*app.bundleId};
            record.statuses = StatusTree{{QStringLiteral("osx"), reports(i)}};
            records.insert(record.slug, record);
        }
        library.catalog = CatalogIndex(records);
        // Only the load itself: the rows stay as it built them while the benchmark runs.
        library.make();
        runTask(library.store->load());

        model =
            std::make_unique<AppListViewModel>(*library.store, focus, library.defaults, [] { return 0.0; });
        model->setSelection(SidebarItem::scope(StatusScope::worksFine));
        model->setSearchText(QStringLiteral("pro"));
        model->setSortOrder(
            {AppRowComparator{AppRowComparator::Field::version(sortedRelease), Qt::AscendingOrder}});
        // The first read after a change of the rows works out their sort keys and search texts.
        QElapsedTimer timer;
        timer.start();
        shown = model->filteredRows().size();
        firstReadMs = timer.elapsed();
    }
};

Fixture *fixture = nullptr;

void filteredRows(benchmark::State &state)
{
    for (auto _ : state) {
        AppRowList rows = fixture->model->filteredRows();
        benchmark::DoNotOptimize(rows);
    }
}

struct Keyed
{
    int key;
    const AppRow *row;
};

void pointerSort(benchmark::State &state)
{
    const QList<AppRow> &rows = fixture->library.store->rows();
    std::vector<Keyed> keyed;
    keyed.reserve(size_t(rows.size()));
    for (const AppRow &row : rows) {
        const auto cell = row.cells.constFind(sortedRelease);
        const bool hasVerdict = cell != row.cells.constEnd() && cell->community && cell->community->result;
        keyed.push_back({hasVerdict ? int(*cell->community->result) : 4, &row});
    }
    for (auto _ : state) {
        std::vector<Keyed> sorted = keyed;
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
        benchmark::DoNotOptimize(sorted);
    }
}

BENCHMARK(pointerSort)
    ->Name("stable sort of row pointers")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);
BENCHMARK(filteredRows)
    ->Name("filteredRows")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime()
    ->ComputeStatistics("min", fastest);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*.info=false"));
    Fixture built;
    fixture = &built;
    std::printf("rows: %lld; shown in the scope, searched and sorted: %lld\n",
                static_cast<long long>(built.library.store->rows().size()),
                static_cast<long long>(built.shown));
    std::printf("first read after the rows changed (sort keys and search texts worked out): %lld ms\n",
                static_cast<long long>(built.firstReadMs));

    MedianReporter reporter;
    runInterleaved(argc, argv, reporter);
    reporter.printRatio("filtered rows at 10,000", "stable sort of row pointers", "filteredRows", 4.0);
    return 0;
}
