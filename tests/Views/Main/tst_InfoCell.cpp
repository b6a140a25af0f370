/*
 * Checks how InfoCell turns an app row into the text, tone, capsule and spoken label shown in one
 * table column, and the colours an update badge takes. Helpers in the anonymous namespace build
 * AppRow values: app with a given installed version, withInfo with size and framework facts,
 * withUpdate with an update-check result, and built with an architecture. cell packs the expected
 * InfoCell with defaults for the rarely set fields. cells_data pairs each row and column kind with
 * the expected cell, and cells compares every field plus accessibleText, which should fall back to
 * the text when there is no label.
 */
#include "InstalledAppFixture.h"

#include "ViewModels/ByteCountFormatter.h"
#include "Views/Common/Palette.h"
#include "Views/Main/InfoCell.h"

#include <QApplication>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// QTest data columns can only hold types registered with the meta-type system.
Q_DECLARE_METATYPE(Quillmarten::AppRow)
Q_DECLARE_METATYPE(Quillmarten::InfoCell)
Q_DECLARE_METATYPE(Quillmarten::AppTableColumn::Kind)

namespace {

using Kind = AppTableColumn::Kind;
using Tone = InfoCell::Tone;
using Capsule = InfoCell::Capsule;

// Em dash shown where a value is missing or unreadable.
const QString dash = u"\u2014"_s;
// An empty optional, passed where the expected cell has no spoken label of its own.
const std::optional<QString> readOut;

// Passing std::nullopt models an app whose version could not be read.
AppRow app(std::optional<QString> version = u"2.0"_s)
{
    AppRow row;
    row.installed = installedApp(u"Mail"_s, u"com.example.mail"_s, std::move(version));
    return row;
}

AppRow withInfo(std::optional<qint64> size, std::optional<AppFramework> framework)
{
    AppRow row = app();
    // Only size and framework are set; the other two fields of AppInfo stay empty.
    row.info = AppInfo{size, framework, std::nullopt, std::nullopt};
    return row;
}

AppRow withUpdate(std::optional<QString> installed, std::optional<QString> latest)
{
    AppRow row = app(std::move(installed));
    UpdateInfo update;
    update.latestVersion = std::move(latest);
    // The installed version is copied from the row so the check result and the row agree.
    update.installedVersion = row.installed.version;
    row.update = update;
    return row;
}

AppRow built(AppArchitecture architecture)
{
    AppRow row = app();
    row.installed.architecture = architecture;
    return row;
}

InfoCell cell(const QString &text, Tone tone, Capsule capsule = Capsule::none,
              std::optional<QString> accessibilityLabel = std::nullopt, bool monospacedDigits = false)
{
    return InfoCell{text, tone, capsule, std::move(accessibilityLabel), monospacedDigits};
}

} // namespace

class TestInfoCell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void cells_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<InfoCell>("expected");

        QTest::newRow("version") << app() << Kind::version << cell(u"2.0"_s, Tone::primary);
        QTest::newRow("version unreadable")
            << app(std::nullopt) << Kind::version << cell(dash, Tone::secondary);

        // Before any check the update column is an entirely empty cell, and an answer without a
        // latest version is treated the same way.
        QTest::newRow("update: nothing checked yet") << app() << Kind::update << InfoCell{};
        QTest::newRow("update: no answer")
            << withUpdate(u"2.0"_s, std::nullopt) << Kind::update << InfoCell{};
        // Equal versions show only a dash, but it is read out as "Up to date".
        QTest::newRow("update: up to date") << withUpdate(u"2.0"_s, u"2.0"_s) << Kind::update
                                            << cell(dash, Tone::secondary, Capsule::none, u"Up to date"_s);
        QTest::newRow("update: available")
            << withUpdate(u"2.0"_s, u"2.5"_s) << Kind::update
            << cell(u"2.5 \u2191"_s, Tone::accent, Capsule::update, u"Update available: version 2.5"_s);

        // With no info at all, size shows an ellipsis and a spoken "Calculating size".
        QTest::newRow("size: not computed yet")
            << app() << Kind::size
            << cell(u"\u2026"_s, Tone::secondary, Capsule::none, u"Calculating size"_s);
        // Info present with no size means the size could not be read, so a plain dash.
        QTest::newRow("size: unreadable")
            << withInfo(std::nullopt, std::nullopt) << Kind::size << cell(dash, Tone::secondary);
        // The expected text comes from the same shared formatter, so the case does not depend on
        // how 1,500,000 bytes is written; size alone asks for monospaced digits.
        QTest::newRow("size") << withInfo(1'500'000, std::nullopt) << Kind::size
                              << cell(byteCountFormatter().string(1'500'000), Tone::primary, Capsule::none,
                                      readOut, true);

        QTest::newRow("Apple silicon")
            << built(AppArchitecture::appleSilicon) << Kind::architecture
            << cell(u"Apple Silicon"_s, Tone::primary, Capsule::none, u"Apple Silicon"_s);
        // Intel is the only architecture with a capsule, and its label spells out what the middle
        // dot abbreviates.
        QTest::newRow("Intel: a chip, read out in full")
            << built(AppArchitecture::intel) << Kind::architecture
            << cell(u"Intel \u00b7 Rosetta 2"_s, Tone::primary, Capsule::rosetta,
                    u"Intel, requires Rosetta 2"_s);
        QTest::newRow("universal") << built(AppArchitecture::universal) << Kind::architecture
                                   << cell(u"Universal"_s, Tone::primary, Capsule::none, u"Universal"_s);
        QTest::newRow("unknown architecture")
            << built(AppArchitecture::unknown) << Kind::architecture
            << cell(u"Unknown"_s, Tone::primary, Capsule::none, u"Unknown"_s);

        // No info yet and info without a framework both show a secondary dash.
        QTest::newRow("framework: no facts yet") << app() << Kind::framework << cell(dash, Tone::secondary);
        QTest::newRow("framework: not found")
            << withInfo(10, std::nullopt) << Kind::framework << cell(dash, Tone::secondary);
        // One row per framework; only appKit, swiftUI and unknown stay plain, and every other
        // framework gets the framework capsule.
        for (const AppFramework framework : allAppFrameworks) {
            const bool plain = framework == AppFramework::appKit || framework == AppFramework::swiftUI ||
                               framework == AppFramework::unknown;
            QTest::addRow("framework %s", qPrintable(rawValue(framework)))
                << withInfo(10, framework) << Kind::framework
                << cell(displayName(framework), Tone::primary, plain ? Capsule::none : Capsule::framework);
        }
    }

    void cells()
    {
        QFETCH(AppRow, row);
        QFETCH(Kind, kind);
        QFETCH(InfoCell, expected);

        // of picks the cell builder by column kind.
        const InfoCell found = InfoCell::of(row, kind);
        QCOMPARE(found.text, expected.text);
        QCOMPARE(found.tone, expected.tone);
        QCOMPARE(found.capsule, expected.capsule);
        QCOMPARE(found.accessibilityLabel, expected.accessibilityLabel);
        QCOMPARE(found.monospacedDigits, expected.monospacedDigits);
        // With no label expected, the accessible text must equal the visible text.
        QCOMPARE(found.accessibleText(), expected.accessibilityLabel.value_or(expected.text));
    }

    // An available update turns to white on a white capsule under the emphasised selection.
    void updateBadgeColours()
    {
        const QPalette palette = QApplication::palette();
        const InfoCell badge = InfoCell::update(withUpdate(u"1.0"_s, u"2.0"_s));
        // At standard prominence the badge uses the accent colour for the text and accent at 15%
        // opacity for the fill.
        QCOMPARE(badge.textColour(palette, BackgroundProminence::standard), Palette::accent(palette));
        QCOMPARE(badge.capsuleFill(palette, BackgroundProminence::standard),
                 Palette::withOpacity(Palette::accent(palette), 0.15));
        // Under increased prominence both switch to the highlighted-text colour and white at 25%.
        QCOMPARE(badge.textColour(palette, BackgroundProminence::increased),
                 palette.color(QPalette::Active, QPalette::HighlightedText));
        QCOMPARE(badge.capsuleFill(palette, BackgroundProminence::increased),
                 Palette::withOpacity(Palette::tint(Palette::Tint::white), 0.25));
        // The Rosetta capsule uses its own orange fill at 18%, independent of the update colours.
        QCOMPARE(InfoCell::architecture(built(AppArchitecture::intel))
                     .capsuleFill(palette, BackgroundProminence::standard),
                 Palette::withOpacity(Palette::tint(Palette::Tint::orange), 0.18));
    }
};

QTEST_MAIN(TestInfoCell)
#include "tst_InfoCell.moc"
