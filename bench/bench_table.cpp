// The compatibility table at 1,000 applications and 17 release columns.
// - One row patch from the library store (the application-info service publishing one more size)
//   applied to the table: the view reads the list view model's filteredRows once and merges them
//   into its model. Baseline: reading filteredRows once after the same patch.
// - One full viewport of the compatibility lens painted into an image. Baseline: the same
//   viewport of a plain table over a QStandardItemModel holding the same texts.

#include "AppGenerator.h"
#include "CatalogRecordBuilder.h"
#include "FakeWorkspace.h"
#include "LibraryStoreFixture.h"
#include "MedianReporter.h"
#include "TaskResult.h"

#include "Models/MacOSVersionTable.h"
#include "ViewModels/AppListViewModel.h"
#include "Views/Common/AppIconCache.h"
#include "Views/Main/AppMatrixView.h"
#include "Views/Main/AppTableModel.h"
#include "Views/Main/NameCell.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLoggingCategory>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdio>

using namespace Quillmarten;

namespace {

constexpr int appCount = 1000;
const QString running = QStringLiteral("macos15");
const QSize windowSize(1400, 900);

// Every release has reports, mixed so that all verdicts show; one application in five has a
// developer statement on the running release; one in ten is not in the catalog.
CatalogApp record(int i, const InstalledApp &app)
{
    CatalogRecordBuilder builder(QStringLiteral("app-%1").arg(i), app.name);
    builder.bundleId(*app.bundleId).developer(QStringLiteral("Developer %1").arg(i % 97));
    const QStringList keys = MacOSVersionTable::allKeys();
    for (int k = 0; k < keys.size(); ++k) {
        switch ((i + k) % 5) {
        case 0:
            builder.reports(keys.at(k), 4, 0, 0);
            break;
        case 1:
            builder.reports(keys.at(k), 1, 3, 0);
            break;
        case 2:
            builder.reports(keys.at(k), 0, 1, 4);
            break;
        case 3:
            builder.reports(keys.at(k), 2, 2, 0);
            break;
        default:
            break;
        }
    }
    if (i % 5 == 0)
        builder.statement(running, i % 10 == 0 ? QStringLiteral("supported") : QStringLiteral("unsupported"));
    return builder.build();
}

struct Fixture
{
    LibraryStoreFixture library;
    FakeWorkspace workspace;
    AppIconCache icons{[](const QString &) {
        QImage icon(64, 64, QImage::Format_ARGB32_Premultiplied);
        icon.fill(QColor(90, 120, 200));
        return icon;
    }};
    std::unique_ptr<AppListViewModel> model;
    std::unique_ptr<AppMatrixView> view;
    // Two versions of the facts that differ in one application's size; the patches alternate.
    std::array<AppInfoMap, 2> facts;
    int nextFacts = 0;

    QStandardItemModel plainModel;
    QTableView plainTable;

    Fixture()
    {
        library.defaults.setValue(QStringLiteral("checkAppUpdates"), false);
        QList<CatalogApp> records;
        for (int i = 0; i < appCount; ++i) {
            InstalledApp app = generatedApp(i, generatedAppName(i));
            app.architecture = AppArchitecture::appleSilicon;
            library.apps.append(app);
            library.infoByPath.insert(bundlePathText(app.path), AppInfo{1'000'000 + i, AppFramework::appKit,
                                                                        std::nullopt, std::nullopt});
            if (i % 10 != 9)
                records.append(record(i, app));
        }
        library.catalog = catalogIndex(records);
        if (!library.load())
            qFatal("the library did not load");

        model =
            std::make_unique<AppListViewModel>(*library.store, running, library.defaults, [] { return 0.0; });
        model->setShowsPreviousVersions(true);
        view = std::make_unique<AppMatrixView>(*model, workspace, library.defaults, AppMatrixView::Actions{},
                                               icons);
        view->resize(windowSize);
        view->show();
        view->setSelectedID(library.store->rows().at(3).id());
        // Every icon decoded, so that each paint draws them all.
        for (const AppRow &row : library.store->rows())
            icons.icon(row.id());
        const bool decoded = QTest::qWaitFor([this] {
            for (const AppRow &row : library.store->rows()) {
                if (!icons.icon(row.id()))
                    return false;
            }
            return true;
        });
        if (!decoded)
            qFatal("the icons were not decoded");

        facts[0] = library.store->appInfoService().infoByPath();
        facts[1] = facts[0];
        const QString patched = library.store->rows().at(appCount / 2).id();
        AppInfo info = facts[1].value(patched);
        info.sizeBytes = 42;
        facts[1].insert(patched, info);

        buildPlainTable();
    }

    int columnCount() const { return view->tableModel()->columnCount(); }

    // The store takes one more published map of facts, as the application-info service sends
    // them; nobody hears about it until the caller asks.
    void patchQuietly()
    {
        const QSignalBlocker quiet(model.get());
        Q_EMIT library.store->appInfoService().infoByPathChanged(facts[size_t(nextFacts)]);
        nextFacts = 1 - nextFacts;
    }

    void buildPlainTable()
    {
        const AppTableModel &shown = *view->tableModel();
        plainModel.setRowCount(shown.rowCount());
        plainModel.setColumnCount(shown.columnCount());
        for (int column = 0; column < shown.columnCount(); ++column)
            plainModel.setHorizontalHeaderItem(column, new QStandardItem(shown.column(column).header));
        for (int row = 0; row < shown.rowCount(); ++row) {
            // The name cell holds the name and the subtitle on two lines.
            plainModel.setItem(
                row, 0,
                new QStandardItem(shown.row(row).installed.name + u'\n' + appSubtitle(shown.row(row))));
            for (int column = 1; column < shown.columnCount(); ++column)
                plainModel.setItem(row, column,
                                   new QStandardItem(shown.index(row, column).data().toString()));
        }
        const QTableView &table = *view->tableView();
        plainTable.setModel(&plainModel);
        plainTable.setAlternatingRowColors(true);
        plainTable.setShowGrid(false);
        plainTable.setWordWrap(false);
        plainTable.setSelectionBehavior(QAbstractItemView::SelectRows);
        plainTable.verticalHeader()->hide();
        plainTable.verticalHeader()->setDefaultSectionSize(table.verticalHeader()->defaultSectionSize());
        for (int column = 0; column < shown.columnCount(); ++column)
            plainTable.setColumnWidth(column, table.columnWidth(column));
        plainTable.resize(table.size());
        plainTable.show();
        plainTable.selectRow(3);
    }
};

Fixture *fixture = nullptr;

void filteredRowsAfterPatch(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        fixture->patchQuietly();
        state.ResumeTiming();
        AppRowList rows = fixture->model->filteredRows();
        benchmark::DoNotOptimize(rows);
    }
}

void tableAfterPatch(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        fixture->patchQuietly();
        state.ResumeTiming();
        // What the view hears after every change of the store.
        Q_EMIT fixture->model->changed();
    }
}

void paint(benchmark::State &state, QTableView &table)
{
    QWidget *viewport = table.viewport();
    QImage image(viewport->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        viewport->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void compatibilityViewport(benchmark::State &state)
{
    paint(state, *fixture->view->tableView());
}

void plainViewport(benchmark::State &state)
{
    paint(state, fixture->plainTable);
}

void registerAll()
{
    const auto add = [](const char *name, void (*function)(benchmark::State &)) {
        benchmark::RegisterBenchmark(name, function)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->MeasureProcessCPUTime()
            ->ComputeStatistics("min", fastest);
    };
    add("filteredRows after a patch", filteredRowsAfterPatch);
    add("table after a patch", tableAfterPatch);
    add("QStandardItemModel viewport", plainViewport);
    add("compatibility viewport", compatibilityViewport);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*.info=false"));
    Fixture built;
    fixture = &built;
    const QTableView &table = *built.view->tableView();
    std::printf("rows: %d; columns: %d (%d release columns); viewport %dx%d, about %d rows visible\n",
                built.view->tableModel()->rowCount(), built.columnCount(), built.columnCount() - 1,
                table.viewport()->width(), table.viewport()->height(),
                table.viewport()->height() / table.verticalHeader()->defaultSectionSize());

    registerAll();
    MedianReporter reporter;
    runInterleaved(argc, argv, reporter);
    reporter.printRatio("one row patch at 1,000 rows", "filteredRows after a patch", "table after a patch",
                        1.5);
    reporter.printRatio("one viewport of the compatibility lens", "QStandardItemModel viewport",
                        "compatibility viewport", 2.0);
    return 0;
}
