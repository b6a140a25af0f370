// Rebuilding the rows of 1,000 installed applications against a 30,000-record catalog: half of
// them match exactly, a quarter only by suggestion and a quarter not at all. The baseline is the
// same rebuild with the suggestion step left out, measured in the same run.

#include "CatalogGenerator.h"
#include "MedianReporter.h"

#include "Inventory/MatchService.h"
#include "Inventory/RowBuilder.h"
#include "Models/CatalogDecoder.h"

#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <vector>

using namespace Quillmarten;

namespace {

constexpr int catalogSize = 30000;
// With four classes taken by i % 4, the 1,000 apps split into 500 exact, 250 suggestion-only and
// 250 unmatched.
constexpr int appCount = 1000;

// Built once and shared by both benchmarks and main; matcher is emplaced only after index has its
// final value.
struct Fixture
{
    CatalogIndex index;
    std::optional<MatchService> matcher;
    QList<InstalledApp> apps;
    QHash<QString, AppInfo> infoByPath;
    UpdateInfoMap updateByPath;
};

// Names of applications the catalog does not know: words it has never seen, sometimes beside a
// common one, so that the word lookup still has lists to go through.
QString unknownName(int i)
{
    const QString first = QStringLiteral("Quo%1xa").arg(i);
    const QString second = QStringLiteral("Vex%1ot").arg(i);
    // Picks the middle word by i % 3, so i = 4 gives "Quo4xa Studio Vex4ot".
    switch (i % 3) {
    case 0:
        return first + QStringLiteral(" Pro ") + second;
    case 1:
        return first + QStringLiteral(" Studio ") + second;
    default:
        return first + u' ' + second;
    }
}

// A name that shares enough words with the record's to be suggested, but is not its name.
QString nearName(const QString &name, int variant)
{
    QStringList words = name.split(u' ');
    switch (variant % 4) {
    case 0:
        return name + QStringLiteral(".app");
    case 1:
        return words.join(u'-');
    case 2:
        return name + QStringLiteral(" Helper");
    default:
        // Only names of three or more words lose their first word, so "Foo Bar" keeps both words
        // and becomes "Foo Bar (Universal)".
        if (words.size() >= 3)
            words.removeFirst();
        return words.join(u' ') + QStringLiteral(" (Universal)");
    }
}

Fixture makeFixture()
{
    const GeneratedCatalog generated = generateCatalogWithRecords(catalogSize, 7);
    Fixture fixture;
    fixture.index = CatalogIndex(decodeCatalog(generated.document));
    fixture.matcher.emplace(fixture.index);

    // A fixed seed, like the catalog's 7, yields the same apps and records on every run.
    std::mt19937 random(11);
    std::vector<qsizetype> order(size_t(generated.records.size()));
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), random);
    size_t next = 0;
    // Walks the shuffled order and passes over records the predicate rejects. Because next only
    // grows, each record is handed out at most once and a skipped one is never revisited.
    const auto take = [&](auto accept) -> const GeneratedRecord & {
        while (!accept(generated.records[order[next]]))
            ++next;
        return generated.records[order[next++]];
    };
    const auto any = [](const GeneratedRecord &) { return true; };
    const auto severalWords = [](const GeneratedRecord &record) { return record.name.count(u' ') >= 1; };
    const auto withoutSetappId = [](const GeneratedRecord &record) { return !record.listsSetappId; };

    for (int i = 0; i < appCount; ++i) {
        InstalledApp app;
        // sub is the app's position within its class. For example, i = 13 is class 1 with sub 3,
        // and 3 % 5 gives the upper-cased name with no identifier.
        const int sub = i / 4;
        switch (i % 4) {
        case 0:
        case 1: // exact: by identifier, through the "-setapp" rule, or by name
            // Per 250 subs: 100 by identifier and name, 50 with the "-setapp" suffix and 100 by
            // name alone. Across both exact classes that is 200, 100 and 200.
            if (sub % 5 < 2) {
                const GeneratedRecord &record = take(any);
                app.name = record.name;
                app.bundleId = record.bundleId;
            } else if (sub % 5 == 2) {
                // Only records whose listsSetappId is false get the suffixed identifier.
                const GeneratedRecord &record = take(withoutSetappId);
                app.name = record.name;
                app.bundleId = record.bundleId + QStringLiteral("-setapp");
            } else {
                app.name = take(any).name.toUpper();
            }
            break;
        case 2: // only a suggestion
            app.name = nearName(take(severalWords).name, sub);
            // An identifier the catalog lacks, so only the near name can lead to a match.
            app.bundleId = QStringLiteral("org.unknown.app%1").arg(i);
            break;
        default: // unmatched
            app.name = unknownName(sub);
            // Odd subs have no identifier, so their id falls back to the path text.
            if (sub % 2 == 0)
                app.bundleId = QStringLiteral("org.unknown.app%1").arg(i);
            break;
        }
        app.id = app.bundleId.value_or(QStringLiteral("/Applications/App %1.app").arg(i));
        // Gives, for example, "8.1" when i = 37.
        app.version = QStringLiteral("%1.%2").arg(1 + i % 30).arg(i % 4);
        app.path = QUrl::fromLocalFile(QStringLiteral("/Applications/App %1.app").arg(i));
        fixture.apps.append(app);

        AppInfo info;
        info.sizeBytes = 1'000'000 + i;
        fixture.infoByPath.insert(bundlePathText(app.path), info);
        // Every third app has an update, which is 334 of the 1,000 since i runs from 0 to 999.
        if (i % 3 == 0) {
            UpdateInfo update;
            update.latestVersion = QStringLiteral("99.0");
            fixture.updateByPath.insert(bundlePathText(app.path), update);
        }
    }
    return fixture;
}

const Fixture &fixture()
{
    // The static builds the fixture on first use. The generation is therefore outside every timed
    // loop, and main's counts describe the same apps.
    static const Fixture value = makeFixture();
    return value;
}

void withoutSuggestions(benchmark::State &state)
{
    const Fixture &f = fixture();
    // Baseline: the same row builder, but each app only gets the exact match, with no suggestion
    // step.
    const MatchOfApp exactOnly = [&f](const InstalledApp &app) { return f.matcher->exactMatch(app); };
    for (auto _ : state) {
        QList<AppRow> rows =
            buildRowsMatching(f.apps, exactOnly, f.infoByPath, f.updateByPath, BuiltRows()).rows;
        // Keeps the built rows from being optimised away.
        benchmark::DoNotOptimize(rows);
    }
}

void rebuild(benchmark::State &state)
{
    const Fixture &f = fixture();
    for (auto _ : state) {
        QList<AppRow> rows = buildRows(f.apps, f.matcher, f.infoByPath, f.updateByPath);
        benchmark::DoNotOptimize(rows);
    }
}

BENCHMARK(withoutSuggestions)
    ->Name("rebuild without suggestions")
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->MeasureProcessCPUTime();
BENCHMARK(rebuild)->Name("rebuild")->Unit(benchmark::kMillisecond)->Repetitions(9)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char **argv)
{
    const Fixture &f = fixture();
    int exact = 0;
    int suggested = 0;
    for (const InstalledApp &app : f.apps) {
        // Counts the classes through the full match, suggestion included; anything without a match
        // is counted as unmatched.
        const std::optional<AppMatch> match = f.matcher->match(app);
        if (match)
            ++(match->confidence == AppMatch::Confidence::suggestion ? suggested : exact);
    }
    QElapsedTimer timer;
    timer.start();
    // Times only constructing a MatchService over the index, a step the benchmarks skip by reusing
    // f.matcher.
    const MatchService prepared(f.index);
    const qint64 prepareMs = timer.elapsed();
    std::printf("catalog: %lld records; apps: %lld (%d exact, %d suggested, %d unmatched)\n",
                static_cast<long long>(f.index.apps.size()), static_cast<long long>(f.apps.size()), exact,
                suggested, int(f.apps.size()) - exact - suggested);
    std::printf("preparing the word match, once per catalog: %lld ms\n", static_cast<long long>(prepareMs));

    MedianReporter reporter;
    runInterleaved(argc, argv, reporter);
    // The two names must equal those given to the benchmarks with Name().
    reporter.printRatio("row rebuild", "rebuild without suggestions", "rebuild", 3.0);
    return 0;
}
