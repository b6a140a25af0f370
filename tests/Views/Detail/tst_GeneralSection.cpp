/*
 * Tests the inspector card that shows an application's version, architecture, updates and size,
 * and loads its storage breakdown when that part is opened. Each row is built with the helpers
 * below from a fixed installed application, to which the tests add facts and update information.
 * The facts tests read values back through the row labels. The update tests click the single link
 * button and record the web pages opened and the launches asked for. The storage tests use a
 * harness whose loader answers only when the test tells it to. This lets them check how many loads
 * are asked for, what is shown while waiting, and which result is kept when answers arrive late or
 * out of order.
 */
#include "DetailRowFixture.h"
#include "DetailTestEnvironment.h"
#include "HostileTexts.h"
#include "InstalledAppFixture.h"
#include "PendingCalls.h"
#include "Views/Detail/DetailDisclosureRow.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"
#include "Views/Detail/GeneralSection.h"

#include <QLabel>
#include <QTest>

#include <stdexcept>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::AppRow)

namespace {

// A fixed check time, so every update built here is the same.
const QDateTime checked = QDateTime::fromSecsSinceEpoch(1'700'000'000, Qt::UTC);

// The application is always named "Sketchy" with the same identifier; only the version,
// architecture, facts and update vary, and no facts or update means none are attached.
AppRow generalRow(std::optional<QString> version, AppArchitecture architecture,
                  std::optional<AppInfo> info = {}, std::optional<UpdateInfo> update = {})
{
    InstalledApp installed = installedApp(u"Sketchy"_s, u"com.pencil.Sketchy"_s, std::move(version));
    installed.architecture = architecture;
    AppRow row = detailRow(installed);
    row.info = std::move(info);
    row.update = std::move(update);
    return row;
}

AppInfo info(std::optional<qint64> size, std::optional<UpdateSource> source = {})
{
    // The framework is the same for every row, so the tests vary only the size and the update
    // source.
    return AppInfo{size, AppFramework::appKit, std::move(source), std::nullopt};
}

UpdateInfo newer(const QString &latest, std::optional<QUrl> storeURL = {})
{
    UpdateInfo update;
    update.latestVersion = latest;
    update.checkedAt = checked;
    update.storeURL = std::move(storeURL);
    return update;
}

// An update source that reads a feed; rows with it show "via feed" and offer to open the
// application instead of a web page.
const UpdateSource feed = UpdateSource::sparkle(QUrl(u"https://pencil.example/appcast.xml"_s));

// The button of an application that updates itself launches it on macOS; elsewhere it opens the
// bundle's folder, and says so.
#if defined(Q_OS_MACOS)
QString openToUpdate(const QString &name)
{
    return u"Open "_s + name + u" to Update"_s;
}
QString openToUpdateHelp(const QString &name, const QString &version)
{
    return u"Launch "_s + name + u" so its updater can install "_s + version;
}
#else
QString openToUpdate(const QString &name)
{
    return u"Open "_s + name + u" in File Manager"_s;
}
QString openToUpdateHelp(const QString &name, const QString &version)
{
    return u"Open the bundle of "_s + name + u" in the file manager. Its own updater installs "_s + version +
           u" when it runs on a Mac."_s;
}
#endif

QString valueOf(const GeneralSection &section, const QString &label)
{
    // Takes the first row whose label matches, so each label is expected only once in a card.
    for (const DetailRow *row : section.findChildren<DetailRow *>()) {
        if (row->label() == label)
            return row->value();
    }
    // A text no row shows, so a missing row fails the comparison instead of matching an empty
    // expected value.
    return u"(no row)"_s;
}

// A card in the inspector whose host's storage loader answers when the test says.
struct StorageHarness
{
    // Declared before the section, so the environment and the pending calls exist when the
    // section's constructor uses them.
    DetailTestEnvironment test;
    PendingCalls<std::optional<StorageBreakdown>, QString> calls;
    GeneralSection section;

    explicit StorageHarness(const AppRow &row)
        : section(
              row, true, [this](AppRow asked) { return calls.call(asked.id()); }, {}, test.environment())
    {}

    // The destructor body runs before any member is destroyed, so every load still waiting is
    // resumed with an error while the section is still alive.
    ~StorageHarness() { calls.failWaiting(std::runtime_error("the test is over")); }
};

bool showsCalculating(const GeneralSection &section)
{
    for (const QLabel *label : section.findChildren<QLabel *>()) {
        // This label is how the card shows a breakdown still being loaded.
        if (label->text() == u"Calculating\u2026")
            return true;
    }
    return false;
}

QStringList shownStorageLines(const GeneralSection &section)
{
    QStringList shown;
    for (const GeneralSection::StorageLine &line : section.storageLines()) {
        for (const QWidget *widget : section.findChildren<QWidget *>()) {
            // A line counts as shown only when some widget carries its accessibility label, so the
            // result lists what is on screen, not just what the section has worked out.
            if (widget->accessibleName() == line.accessibilityLabel)
                shown.append(line.label + u"=" + line.value);
        }
    }
    return shown;
}

} // namespace

class TestGeneralSection : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void facts_data()
    {
        QTest::addColumn<AppRow>("row");
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("spoken");
        QTest::addColumn<QString>("updates");
        QTest::addColumn<QString>("size");
        QTest::addColumn<bool>("footer");

        // With no version, no facts and no update, each value falls back: an unknown version,
        // "unknown" updates and a dash for the size.
        QTest::newRow("nothing known yet")
            << generalRow(std::nullopt, AppArchitecture::appleSilicon)
            << u"Unknown version \u00b7 Apple Silicon"_s << u"Version: Unknown version, Apple Silicon"_s
            << u"unknown"_s << u"\u2014"_s << false;
        // Only the Intel row expects the footer below the card.
        QTest::newRow("Intel needs Rosetta")
            << generalRow(u"2.1"_s, AppArchitecture::intel) << u"2.1 \u00b7 Intel \u00b7 Rosetta 2"_s
            << u"Version: 2.1, Intel, requires Rosetta 2"_s << u"unknown"_s << u"\u2014"_s << true;
        // A known size shows in bytes, and the update names both the newer version and where it
        // comes from.
        QTest::newRow("universal with facts and an update")
            << generalRow(u"2.1"_s, AppArchitecture::universal, info(1500, feed), newer(u"2.2"_s))
            << u"2.1 \u00b7 Universal"_s << u"Version: 2.1, Universal"_s << u"available 2.2 via feed"_s
            << u"1500 bytes"_s << false;
        // Facts without a size still name the source, so updates read "unknown via store" while
        // the size stays a dash.
        QTest::newRow("info without a size, source known, no update")
            << generalRow(u"2.1"_s, AppArchitecture::unknown, info(std::nullopt, UpdateSource::macAppStore()))
            << u"2.1 \u00b7 Unknown"_s << u"Version: 2.1, Unknown"_s << u"unknown via store"_s << u"\u2014"_s
            << false;
    }

    void facts()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, version);
        QFETCH(QString, spoken);
        QFETCH(QString, updates);
        QFETCH(QString, size);
        QFETCH(bool, footer);

        DetailTestEnvironment test;
        GeneralSection section(row, true, {}, {}, test.environment());
        QCOMPARE(valueOf(section, u"Version"_s), version);
        // The first row is the version row; its spoken name joins the parts with commas, where the
        // shown value uses dots.
        QCOMPARE(section.findChild<DetailRow *>()->accessibleName(), spoken);
        QCOMPARE(valueOf(section, u"Updates"_s), updates);
        QCOMPARE(valueOf(section, u"Size"_s), size);
        QLabel *footerLabel = section.card()->footerLabel();
        QCOMPARE(footerLabel != nullptr, footer);
        if (footerLabel)
            QCOMPARE(
                footerLabel->text(),
                u"Requires Rosetta 2 \u2014 Apple has announced Rosetta will be retired after macOS 27."_s);
    }

    void updateAction_data()
    {
        QTest::addColumn<AppRow>("row");
        // An empty label means the card has no link button, and the test ends after checking that.
        QTest::addColumn<QString>("label"); // empty: no action
        QTest::addColumn<QString>("help");
        QTest::addColumn<QList<QUrl>>("opened");
        QTest::addColumn<int>("launches");

        const QUrl store(u"https://apps.apple.com/app/id123"_s);
        // A row with both a feed and a store page opens the page and launches nothing.
        QTest::newRow("store page wins over a feed")
            << generalRow(u"2.1"_s, AppArchitecture::universal, info(1, feed), newer(u"2.2"_s, store))
            << u"View in App Store"_s << u"Open the App Store page to update to 2.2"_s << QList<QUrl>{store}
            << 0;
        QTest::newRow("feed without a store page launches the application")
            << generalRow(u"2.1"_s, AppArchitecture::universal, info(1, feed), newer(u"2.2"_s))
            << openToUpdate(u"Sketchy"_s) << openToUpdateHelp(u"Sketchy"_s, u"2.2"_s) << QList<QUrl>() << 1;
        // Markup in the application's name and in the offered version must reach the label and the
        // tooltip as written.
        QTest::newRow("markup in the name and in the feed's version shows as written")
            <<
            [&] {
                AppRow row = generalRow(u"2.1"_s, AppArchitecture::universal, info(1, feed),
                                        newer(u"2.2 "_s + HostileTexts::markup()));
                row.installed.name = HostileTexts::markup();
                return row;
            }()
            << openToUpdate(HostileTexts::markup())
            << openToUpdateHelp(HostileTexts::markup(), u"2.2 "_s + HostileTexts::markup()) << QList<QUrl>()
            << 1;
        // No button without a way to update: a store source with no page, no source at all, an
        // installed version that matches the newest, or no update information.
        QTest::newRow("store source without a page")
            << generalRow(u"2.1"_s, AppArchitecture::universal, info(1, UpdateSource::macAppStore()),
                          newer(u"2.2"_s))
            << QString() << QString() << QList<QUrl>() << 0;
        QTest::newRow("no source") << generalRow(u"2.1"_s, AppArchitecture::universal, std::nullopt,
                                                 newer(u"2.2"_s))
                                   << QString() << QString() << QList<QUrl>() << 0;
        QTest::newRow("up to date") << generalRow(u"2.2"_s, AppArchitecture::universal, info(1, feed),
                                                  newer(u"2.2"_s, store))
                                    << QString() << QString() << QList<QUrl>() << 0;
        QTest::newRow("no update information")
            << generalRow(u"2.1"_s, AppArchitecture::universal, info(1, feed)) << QString() << QString()
            << QList<QUrl>() << 0;
    }

    void updateAction()
    {
        QFETCH(AppRow, row);
        QFETCH(QString, label);
        QFETCH(QString, help);
        QFETCH(QList<QUrl>, opened);
        QFETCH(int, launches);

        DetailTestEnvironment test;
        QStringList launched;
        // The launch callback records each row it is given, so a click that launches can be
        // counted and checked against the row.
        GeneralSection section(
            row, false, {}, [&](const AppRow &r) { launched.append(r.id()); }, test.environment());
        LinkButton *action = section.findChild<LinkButton *>();
        QCOMPARE(action ? action->text() : QString(), label);
        if (!action)
            return;
        QCOMPARE(HostileTexts::asShownInToolTip(action->toolTip()), help);
        // One click: the recorded pages and launches show which path the button took.
        action->click();
        QCOMPARE(test.workspace.openedURLs, opened);
        QCOMPARE(launched.size(), launches);
        if (launches)
            QCOMPARE(launched.constFirst(), row.id());
    }

    void aStorePageThatIsNotAWebPageIsOnlyShown()
    {
        // A store page address that is not a web page gives no button; its address is shown as
        // text instead.
        const QUrl elsewhere(u"macappstore://apps.apple.com/app/id123"_s);
        DetailTestEnvironment test;
        GeneralSection section(
            generalRow(u"2.1"_s, AppArchitecture::universal, info(1), newer(u"2.2"_s, elsewhere)), false, {},
            {}, test.environment());
        QVERIFY(!section.findChild<LinkButton *>());
        QStringList texts;
        for (const ElidedLabel *label : section.findChildren<ElidedLabel *>())
            texts.append(label->fullText());
        // Compared with the full text, so an elided label still counts.
        QVERIFY(texts.contains(elsewhere.toString()));
    }

    void theBreakdownLoadsOnceWhenOpened()
    {
        const AppRow row = generalRow(u"2.1"_s, AppArchitecture::universal, info(1000));
        StorageHarness harness(row);
        GeneralSection &section = harness.section;
        // Nothing is loaded before the storage part is opened.
        QCOMPARE(harness.calls.count(), 0);

        section.storageExpansion().setExpanded(true);
        // Opening it asks once, for this row's identifier, and shows the waiting label until the
        // answer.
        QCOMPARE(harness.calls.arguments, QStringList{row.id()});
        QVERIFY(showsCalculating(section));

        // The answer arrives after an await, so the checks that follow retry until the section
        // holds it.
        harness.calls.succeed(0, StorageBreakdown{200, 30, 4000, 5});
        QTRY_VERIFY(section.storage().has_value());
        QVERIFY(!showsCalculating(section));
        // The app size is exact; the four loaded amounts and the total are marked as approximate,
        // and the total 1000 + 200 + 30 + 4000 + 5 = 5235 adds the app size to the four.
        QCOMPARE(shownStorageLines(section),
                 (QStringList{u"App=1000 bytes"_s, u"App Support=\u2248 200 bytes"_s,
                              u"Caches=\u2248 30 bytes"_s, u"Containers=\u2248 4000 bytes"_s,
                              u"Other=\u2248 5 bytes"_s, u"Total=\u2248 5235 bytes"_s}));

        // Closing and opening again, either the storage part or the whole section, keeps the
        // loaded breakdown and asks for nothing more.
        section.storageExpansion().setExpanded(false);
        section.storageExpansion().setExpanded(true);
        section.expansion().setExpanded(false);
        section.expansion().setExpanded(true);
        QCOMPARE(harness.calls.count(), 1);
        QVERIFY(!shownStorageLines(section).isEmpty());
    }

    void withoutASizeTheTotalIsTheFourAmounts()
    {
        // No facts, so the app size is unknown.
        StorageHarness harness(generalRow(u"2.1"_s, AppArchitecture::universal));
        GeneralSection &section = harness.section;
        section.storageExpansion().setExpanded(true);
        harness.calls.succeed(0, StorageBreakdown{1, 2, 3, 4});
        QTRY_VERIFY(section.storage().has_value());

        const QList<GeneralSection::StorageLine> lines = section.storageLines();
        QCOMPARE(lines.constFirst().value, u"\u2014"_s);
        QCOMPARE(lines.constFirst().accessibilityLabel, u"Size unknown"_s);
        // With no size to add, the total is 1 + 2 + 3 + 4 = 10 from the four amounts alone.
        QCOMPARE(lines.constLast().value, u"\u2248 10 bytes"_s);
        QCOMPARE(lines.constLast().accessibilityLabel, u"Total: approximately 10 bytes"_s);
    }

    void aBreakdownThatDoesNotComeIsAskedForOnNextOpening()
    {
        StorageHarness harness(generalRow(u"2.1"_s, AppArchitecture::universal));
        GeneralSection &section = harness.section;
        section.storageExpansion().setExpanded(true);
        // An answer that holds no breakdown.
        harness.calls.succeed(0, std::nullopt);
        QTRY_VERIFY(!harness.calls.isWaiting(0));
        // Lets the section's own continuation run after the call has ended, before the checks.
        QTest::qWait(0);
        // The card still shows it is waiting and asks for nothing more until it is opened again.
        QVERIFY(showsCalculating(section));
        QCOMPARE(harness.calls.count(), 1);

        section.storageExpansion().setExpanded(false);
        section.storageExpansion().setExpanded(true);
        // The next opening asks again, because nothing was stored.
        QCOMPARE(harness.calls.count(), 2);
    }

    void aSlowFirstLoadNeverReplacesAFasterSecond()
    {
        StorageHarness harness(generalRow(u"2.1"_s, AppArchitecture::universal, info(0)));
        GeneralSection &section = harness.section;
        // Closing and opening before the first answer starts a second load, so two are waiting.
        section.storageExpansion().setExpanded(true);
        section.storageExpansion().setExpanded(false);
        section.storageExpansion().setExpanded(true);
        QCOMPARE(harness.calls.count(), 2);

        // The second load answers first.
        harness.calls.succeed(1, StorageBreakdown{2, 2, 2, 2});
        QTRY_COMPARE(section.storage(), std::optional(StorageBreakdown{2, 2, 2, 2}));
        // The first load answers later, and its result must not replace the second's.
        harness.calls.succeed(0, StorageBreakdown{1, 1, 1, 1});
        QTRY_VERIFY(!harness.calls.isWaiting(0));
        QTest::qWait(0);
        QCOMPARE(section.storage(), std::optional(StorageBreakdown{2, 2, 2, 2}));
        // The total adds the app size of 0 to the four amounts of 2, giving 8, which shows the
        // kept breakdown is the second's.
        QCOMPARE(section.storageLines().constLast().value, u"\u2248 8 bytes"_s);
    }

    void aLoadAskedForBeforeClosingStillCounts()
    {
        StorageHarness harness(generalRow(u"2.1"_s, AppArchitecture::universal, info(0)));
        GeneralSection &section = harness.section;
        section.storageExpansion().setExpanded(true);
        section.storageExpansion().setExpanded(false);
        // The answer arrives while the part is closed and is kept all the same.
        harness.calls.succeed(0, StorageBreakdown{1, 1, 1, 1});
        QTRY_VERIFY(section.storage().has_value());

        section.storageExpansion().setExpanded(true);
        // Opening again finds the stored breakdown and asks for no new load.
        QCOMPARE(harness.calls.count(), 1);
    }
};

QTEST_MAIN(TestGeneralSection)
#include "tst_GeneralSection.moc"
