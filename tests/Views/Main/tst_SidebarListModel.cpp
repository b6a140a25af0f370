/*
 * Tests SidebarListModel, the tree model behind the sidebar: a lone "All apps" row, then section
 * headers whose children are the filter rows, each showing a count badge only when its count is
 * above zero. lines() flattens the model into readable text and content() builds the
 * SidebarContent that setContent takes. rowsAndBadges checks which sections and badges appear and
 * that headers can't be selected. changesInPlace checks that moving from one content to another
 * uses only row insertions, row removals and single-cell data changes, so a persistent index
 * survives and the result matches a fresh build. The last test checks that rows of hidden sections
 * can't be found.
 */
#include "Views/Main/SidebarListModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registering SidebarContent as a metatype lets it be a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Quillmarten::SidebarContent)

namespace {

// The list as it reads from top to bottom: section headers in brackets, then each row's title
// with its badge after a colon when it shows one.
QStringList lines(const SidebarListModel &model)
{
    // Only two levels are walked, top-level rows and their direct children, which is all the
    // sidebar's shape has.
    QStringList result;
    const auto add = [&](const QModelIndex &index) {
        // A header is written as its title in brackets and never gets a badge, even if BadgeRole
        // would return one.
        if (index.data(SidebarListModel::SectionHeaderRole).toBool()) {
            result.append(u'[' + index.data().toString() + u']');
            return;
        }
        QString line = index.data().toString();
        // An invalid BadgeRole value is how the model says "no badge"; a count of 4 on "Works
        // fine" reads "Works fine: 4".
        if (const QVariant badge = index.data(SidebarListModel::BadgeRole); badge.isValid())
            line += u": " + badge.toString();
        result.append(line);
    };
    // A header's children follow it directly, so the text reads top to bottom as the sidebar does.
    for (int row = 0; row < model.rowCount(); ++row) {
        const QModelIndex top = model.index(row, 0);
        add(top);
        for (int child = 0; child < model.rowCount(top); ++child)
            add(model.index(child, 0, top));
    }
    return result;
}

// The i-th count goes to the i-th scope in allStatusScopes order; a shorter list leaves the later
// scopes with no entry. The default gives all five scopes an explicit zero.
SidebarContent content(bool library, bool inventory, QList<int> scopes = {0, 0, 0, 0, 0}, int favourites = 0,
                       int watching = 0, int updates = 0)
{
    SidebarContent result;
    result.showsLibrary = library;
    result.showsInventory = inventory;
    for (qsizetype i = 0; i < scopes.size(); ++i)
        result.statusCounts.insert(allStatusScopes[size_t(i)], scopes.at(i));
    result.favouritesCount = favourites;
    result.watchingCount = watching;
    result.updatesAvailableCount = updates;
    return result;
}

// The header and its four scope rows with no badges, as they read whenever every scope count is
// zero.
const QStringList compatibility{u"[Compatibility]"_s, u"Works fine"_s, u"Some problems"_s, u"Doesn't work"_s,
                                u"Unknown / No reports"_s};

} // namespace

class TestSidebarListModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expected text shows the rules: "All apps" and Compatibility are always there, Library
    // only with showsLibrary, Inventory only with showsInventory, and a zero count shows its row
    // without a badge.
    void rowsAndBadges_data()
    {
        QTest::addColumn<SidebarContent>("content");
        QTest::addColumn<QStringList>("expected");

        QTest::newRow("signed out, update checks off: no counts at all")
            << content(false, false) << QStringList{u"All apps"_s} + compatibility;
        // Every section shown and every count above zero, so every row has a badge: scopes 9, 4,
        // 3, 1, 1, favourites 2, watching 5, updates 7.
        QTest::newRow("signed in, update checks on, every count")
            << content(true, true, {9, 4, 3, 1, 1}, 2, 5, 7)
            << QStringList{u"All apps: 9"_s,      u"[Compatibility]"_s,     u"Works fine: 4"_s,
                           u"Some problems: 3"_s, u"Doesn't work: 1"_s,     u"Unknown / No reports: 1"_s,
                           u"[Library]"_s,        u"Favourites: 2"_s,       u"Watching: 5"_s,
                           u"[Inventory]"_s,      u"Updates Available: 7"_s};
        // Favourites and watching are 4 but Library is hidden, so they show nowhere; updates is 0,
        // so its row stays without a badge.
        QTest::newRow("signed out, update checks on, some zeros")
            << content(false, true, {3, 0, 3, 0, 0}, 4, 4, 0)
            << QStringList{u"All apps: 3"_s,      u"[Compatibility]"_s,  u"Works fine"_s,
                           u"Some problems: 3"_s, u"Doesn't work"_s,     u"Unknown / No reports"_s,
                           u"[Inventory]"_s,      u"Updates Available"_s};
        // Only "All apps" and "Works fine" get counts of 1; the other three scopes have no entry
        // and read like zero, as do favourites at 0.
        QTest::newRow("signed in, update checks off")
            << content(true, false, {1, 1}, 0, 1)
            << QStringList{u"All apps: 1"_s} +
                   QStringList{u"[Compatibility]"_s, u"Works fine: 1"_s, u"Some problems"_s,
                               u"Doesn't work"_s, u"Unknown / No reports"_s} +
                   QStringList{u"[Library]"_s, u"Favourites"_s, u"Watching: 1"_s};
        // A scope that has no entry counts 0.
        QTest::newRow("no scope entries")
            << content(false, false, {}) << QStringList{u"All apps"_s} + compatibility;
    }

    // Besides the text, every row is checked for selectability and for the itemAt/indexOf round
    // trip.
    void rowsAndBadges()
    {
        QFETCH(SidebarContent, content);
        QFETCH(QStringList, expected);

        SidebarListModel model;
        // The tester is attached before setContent, so the signals setContent emits are checked
        // against the model's consistency rules, with failures reported through QtTest.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setContent(content);
        QCOMPARE(lines(model), expected);

        // Headers are there to be read, rows to be chosen.
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex top = model.index(row, 0);
            const bool header = top.data(SidebarListModel::SectionHeaderRole).toBool();
            QCOMPARE(top.flags().testFlag(Qt::ItemIsSelectable), !header);
            QCOMPARE(model.itemAt(top).has_value(), !header);
            for (int child = 0; child < model.rowCount(top); ++child) {
                const QModelIndex index = model.index(child, 0, top);
                QVERIFY(index.flags().testFlag(Qt::ItemIsSelectable));
                // Children always carry an item, so dereferencing itemAt is fine here, and indexOf
                // must lead back to the very same index.
                QCOMPARE(model.indexOf(*model.itemAt(index)), index);
            }
        }
    }

    // insertedSections and removedSections are the expected numbers of rowsInserted and
    // rowsRemoved signals; changedRows lists, in order, the titles whose dataChanged fired.
    void changesInPlace_data()
    {
        QTest::addColumn<SidebarContent>("before");
        QTest::addColumn<SidebarContent>("after");
        QTest::addColumn<int>("insertedSections");
        QTest::addColumn<int>("removedSections");
        QTest::addColumn<QStringList>("changedRows");

        // The starting point: signed out, inventory shown, scope counts 5, 2, 1, 1, 1 and two
        // updates.
        const SidebarContent start = content(false, true, {5, 2, 1, 1, 1}, 0, 0, 2);
        QTest::newRow("same content") << start << start << 0 << 0 << QStringList();
        // Works fine goes 2 to 3 and Some problems 1 to 0, losing its badge; "All apps" stays at 5
        // and sends nothing.
        QTest::newRow("two counts change") << start << content(false, true, {5, 3, 0, 1, 1}, 0, 0, 2) << 0
                                           << 0 << QStringList{u"Works fine"_s, u"Some problems"_s};
        // Favourites and watching change while Library is hidden, so no row changes.
        QTest::newRow("hidden counts change unseen")
            << start << content(false, true, {5, 2, 1, 1, 1}, 3, 1, 2) << 0 << 0 << QStringList();
        // Showing Library is a single insertion of the whole section; its rows are new, so they
        // send no dataChanged even with favourites at 1.
        QTest::newRow("signing in brings the library")
            << start << content(true, true, {5, 2, 1, 1, 1}, 1, 0, 2) << 1 << 0 << QStringList();
        QTest::newRow("signing out takes it away")
            << content(true, true, {5, 2, 1, 1, 1}, 1, 0, 2) << content(false, true, {5, 2, 1, 1, 1}, 1, 0, 2)
            << 0 << 1 << QStringList();
        // Hiding Inventory is one removal, while "All apps" goes 5 to 6 and "Unknown / No reports"
        // 1 to 2; the unchanged updates count is hidden anyway.
        QTest::newRow("update checks off, and a count")
            << start << content(false, false, {6, 2, 1, 1, 2}, 0, 0, 2) << 0 << 1
            << QStringList{u"All apps"_s, u"Unknown / No reports"_s};
        // Library goes and Inventory comes in one call: one removal and one insertion, and no data
        // changes since every count is zero.
        QTest::newRow("both sections at once")
            << content(true, false) << content(false, true) << 1 << 1 << QStringList();
    }

    void changesInPlace()
    {
        QFETCH(SidebarContent, before);
        QFETCH(SidebarContent, after);
        QFETCH(int, insertedSections);
        QFETCH(int, removedSections);
        QFETCH(QStringList, changedRows);

        SidebarListModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setContent(before);
        // The persistent index is taken before the change; a model reset would invalidate it,
        // while inserts and removes elsewhere should only move it.
        const QPersistentModelIndex chosen = model.indexOf(SidebarItem::scope(StatusScope::doesntWork));

        // The spies are made after the first setContent, so they count only what the second call
        // emits.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy layouts(&model, &QAbstractItemModel::layoutChanged);
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
        QStringList changed;
        // Each dataChanged must cover exactly one cell; its title is recorded in emission order. A
        // failing QCOMPARE here records the failure and leaves only the lambda.
        connect(&model, &QAbstractItemModel::dataChanged, this,
                [&](const QModelIndex &from, const QModelIndex &to) {
                    QCOMPARE(from, to);
                    changed.append(from.data().toString());
                });
        model.setContent(after);

        // content() returns exactly what was last set.
        QCOMPARE(model.content(), after);
        QCOMPARE(resets.count(), 0);
        QCOMPARE(layouts.count(), 0);
        QCOMPARE(inserted.count(), insertedSections);
        QCOMPARE(removed.count(), removedSections);
        QCOMPARE(changed, changedRows);
        // A chosen row stays the same row through it all.
        QVERIFY(chosen.isValid());
        QCOMPARE(model.itemAt(chosen), SidebarItem::scope(StatusScope::doesntWork));

        // The result reads as the same content built afresh.
        SidebarListModel fresh;
        fresh.setContent(after);
        QCOMPARE(lines(model), lines(fresh));
    }

    // With Library and Inventory hidden, their rows give invalid indexes, while "All apps" is
    // always found.
    void rowsOfAHiddenSectionAreNotFound()
    {
        SidebarListModel model;
        model.setContent(content(false, false));
        QVERIFY(!model.indexOf(SidebarItem::library(LibraryFilter::watching)).isValid());
        QVERIFY(!model.indexOf(SidebarItem::inventory(InventoryFilter::updatesAvailable)).isValid());
        QVERIFY(model.indexOf(SidebarItem::scope(StatusScope::all)).isValid());
    }
};

// No widgets are involved, so the test runs without a GUI application; the moc include is needed
// because the Q_OBJECT class is defined in this file.
QTEST_GUILESS_MAIN(TestSidebarListModel)
#include "tst_SidebarListModel.moc"
