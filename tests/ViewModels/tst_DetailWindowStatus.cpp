/*
 * Tests DetailWindowStatus::of, detailWindowRow and detailWindowTitle, which let a detail window
 * find its row among the app rows by path, choose between found, scanning and missing, and pick a
 * title. Rows come from rowAt, which derives a bundle identifier from the lowercased name and sets
 * a local-file path. Without a row, the status is missing only after a finished load with no
 * refresh running; a row found always gives found(row).
 */
#include "InstalledAppFixture.h"
#include "ViewModels/DetailWindowStatus.h"

#include <QTest>

using namespace Qt::StringLiterals;

// Registering these types lets them serve as QTest data columns.
Q_DECLARE_METATYPE(Quillmarten::LoadPhase)
Q_DECLARE_METATYPE(Quillmarten::DetailWindowStatus::Kind)

namespace Quillmarten {

namespace {

AppRow rowAt(const QString &name, const QString &path)
{
    AppRow row;
    // For "Alpha" the identifier is "com.example.alpha".
    row.installed = installedApp(name, u"com.example."_s + name.toLower());
    row.installed.path = QUrl::fromLocalFile(path);
    return row;
}

} // namespace

class TestDetailWindowStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Without a row the application counts as gone only after a finished load, with no rescan
    // or catalog refresh running that might bring it back.
    void statusWithoutRow_data()
    {
        QTest::addColumn<LoadPhase>("phase");
        QTest::addColumn<bool>("refreshing");
        QTest::addColumn<DetailWindowStatus::Kind>("kind");

        QTest::newRow("idle") << LoadPhase::idle() << false << DetailWindowStatus::Kind::scanning;
        QTest::newRow("idle while a catalog refresh runs")
            << LoadPhase::idle() << true << DetailWindowStatus::Kind::scanning;
        QTest::newRow("loading") << LoadPhase::loading() << false << DetailWindowStatus::Kind::scanning;
        QTest::newRow("loaded") << LoadPhase::loaded() << false << DetailWindowStatus::Kind::missing;
        // Even after a finished load, a running refresh keeps the status at scanning.
        QTest::newRow("loaded while rescanning")
            << LoadPhase::loaded() << true << DetailWindowStatus::Kind::scanning;
        // A failed load counts as scanning, so a failure never reports the application as missing.
        QTest::newRow("failed") << LoadPhase::failed(u"offline"_s) << false
                                << DetailWindowStatus::Kind::scanning;
    }

    void statusWithoutRow()
    {
        QFETCH(LoadPhase, phase);
        QFETCH(bool, refreshing);
        QFETCH(DetailWindowStatus::Kind, kind);

        const DetailWindowStatus status = DetailWindowStatus::of(std::nullopt, phase, refreshing);
        QCOMPARE(status.kind, kind);
        QVERIFY(!status.row);
        // A row found wins whatever the phase.
        const AppRow row = rowAt(u"Alpha"_s, u"/Applications/Alpha.app"_s);
        // Same phase and flag, now with a row: for every data row the status must equal
        // found(row).
        QCOMPARE(DetailWindowStatus::of(row, phase, refreshing), DetailWindowStatus::found(row));
    }

    void rowLookup_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");

        // Two rows share this path, and the first one, "Alpha", is returned rather than "Alpha
        // copy".
        QTest::newRow("first of two rows at one path") << u"/Applications/Alpha.app"_s << u"Alpha"_s;
        QTest::newRow("another row") << u"/Applications/Beta.app"_s << u"Beta"_s;
        // Paths match only exactly: a different case, a trailing slash or an unresolved ".." finds
        // nothing, shown as an empty name.
        QTest::newRow("case differs") << u"/applications/alpha.app"_s << QString();
        QTest::newRow("trailing slash") << u"/Applications/Alpha.app/"_s << QString();
        QTest::newRow("not standardised") << u"/Applications/../Applications/Beta.app"_s << QString();
    }

    void rowLookup()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);

        const QList<AppRow> rows{rowAt(u"Alpha"_s, u"/Applications/Alpha.app"_s),
                                 rowAt(u"Beta"_s, u"/Applications/Beta.app"_s),
                                 rowAt(u"Alpha copy"_s, u"/Applications/Alpha.app"_s)};
        const std::optional<AppRow> found = detailWindowRow(rows, path);
        // No row is compared as an empty name.
        QCOMPARE(found ? found->installed.name : QString(), name);
    }

    void title_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");

        QTest::newRow("bundle") << u"/Applications/Gamma Tool.app"_s << u"Gamma Tool"_s;
        // Only the final ".app" is removed, so "Tool.v2" keeps its inner dot.
        QTest::newRow("only the last extension goes") << u"/Applications/Tool.v2.app"_s << u"Tool.v2"_s;
        // A trailing slash is ignored before the last path component is taken.
        QTest::newRow("trailing slash") << u"/Applications/Gamma.app/"_s << u"Gamma"_s;
        QTest::newRow("no extension") << u"/Applications/Gamma"_s << u"Gamma"_s;
    }

    void title()
    {
        QFETCH(QString, path);
        QFETCH(QString, title);

        // With no row, the title comes from the path's last component.
        QCOMPARE(detailWindowTitle(std::nullopt, path), title);
        // A row's own name wins over its file name.
        QCOMPARE(detailWindowTitle(rowAt(u"Named"_s, path), path), u"Named"_s);
    }
};

} // namespace Quillmarten

QTEST_GUILESS_MAIN(Quillmarten::TestDetailWindowStatus)
#include "tst_DetailWindowStatus.moc"
