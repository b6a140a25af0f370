/*
 * Drives SettingsView against a real SourceDirectoryStore and UserDefaults that write
 * settings.json in a temporary folder. A stub folder chooser hands out queued answers and counts
 * its calls. Each test calls start() to rebuild the settings and store, then makeView(). After
 * each step, verifyFollowsStore checks that the rows, the empty hint and the add button match the
 * store's list and its 20-folder cap. The tests cover adding and removing folders, changes made
 * through the store or by editing the file, path display and elision, the update-check switch, and
 * keyboard focus and tab order.
 */
#include "FocusWalk.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/UserDefaults.h"
#include "SourceFolders.h"
#include "TestFiles.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Main/SettingsView.h"
#include "Views/Main/SourceFolderRow.h"

#include <QCheckBox>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The tooltips the add button shows below the 20-folder cap and at it.
const QString firstHelp = u"Add a folder to scan for apps"_s;
const QString maximumHelp = u"Maximum of 20 folders reached"_s;

// Reads the folder each row shows, in row order, for comparison with the store's list.
QList<QUrl> foldersOf(const QList<SourceFolderRow *> &rows)
{
    QList<QUrl> folders;
    for (const SourceFolderRow *row : rows)
        folders.append(row->folder());
    return folders;
}

} // namespace

class TestSettingsView : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The store is built on *m_defaults, so it must be destroyed first; start() and cleanup() both
    // reset in that order.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<SourceDirectoryStore> m_store;
    // Each chooser call takes the first queued answer. An empty queue gives an empty list, which
    // the tests treat as a cancelled choice.
    QList<QList<QUrl>> m_answers; // what the chooser gives, one per call
    int m_chooserCalls = 0;

    // A store holding `folders`, and settings holding `updates` under "checkAppUpdates" (an
    // invalid value leaves the key out).
    void start(const QStringList &folders, const QVariant &updates = {})
    {
        // Drops the store before the defaults it refers to, then deletes the file so that no
        // setting from an earlier test carries over.
        m_store.reset();
        m_defaults.reset();
        QFile::remove(m_dir.filePath(u"settings.json"_s));
        m_defaults = std::make_unique<UserDefaults>(m_dir.filePath(u"settings.json"_s));
        m_defaults->setValue(SourceDirectoryStore::settingsKey(), folders);
        if (updates.isValid())
            m_defaults->setValue(u"checkAppUpdates"_s, updates);
        m_store = std::make_unique<SourceDirectoryStore>(*m_defaults);
        m_answers.clear();
        m_chooserCalls = 0;
    }

    std::unique_ptr<SettingsView> makeView()
    {
        // Capturing this lets a test queue chooser answers after the view is built.
        auto view = std::make_unique<SettingsView>(*m_store, *m_defaults, [this] {
            ++m_chooserCalls;
            return m_answers.isEmpty() ? QList<QUrl>() : m_answers.takeFirst();
        });
        view->show();
        return view;
    }

    // The rows, the hint and the add button as the store's list says they must be.
    void verifyFollowsStore(const SettingsView &view)
    {
        // The row folders must equal the store's list in order, and every row must be visible with
        // no extra visible rows. The hint shows only for an empty list. The add button is enabled,
        // with the first tooltip, only below 20 folders.
        const QList<QUrl> &folders = m_store->directories();
        QCOMPARE(foldersOf(view.folderRows()), folders);
        for (SourceFolderRow *row : view.folderRows())
            QVERIFY(row->isVisibleTo(&view));
        QCOMPARE(visibleRows(view), folders.size());
        QCOMPARE(view.emptyHint()->isVisibleTo(&view), folders.isEmpty());
        QCOMPARE(view.addButton()->isEnabled(), folders.size() < 20);
        QCOMPARE(view.addButton()->toolTip(), folders.size() < 20 ? firstHelp : maximumHelp);
    }

    // Rows given up are hidden at once and deleted later.
    static qsizetype visibleRows(const SettingsView &view)
    {
        // findChildren also returns rows that are hidden but not yet deleted, so counting only the
        // visible ones checks that given-up rows were hidden.
        const QList<SourceFolderRow *> rows = view.findChildren<SourceFolderRow *>();
        return std::count_if(rows.begin(), rows.end(),
                             [&](SourceFolderRow *row) { return row->isVisibleTo(&view); });
    }

private Q_SLOTS:
    // These set focus display and Return handling for the whole application before any view
    // exists; the focus and key tests rely on them.
    void initTestCase()
    {
        KeyboardFocus::showInEveryWindow();
        KeyboardFocus::returnPressesTheFocusedButton();
        QVERIFY(m_dir.isValid());
    }

    // Resets the store before the defaults, for the same ownership reason as in start().
    void cleanup()
    {
        m_store.reset();
        m_defaults.reset();
    }

    // Each row stores some numbered folders, queues the chooser's answer and lists what must be
    // appended. Chosen folders keep their order. A folder already stored is skipped, here written
    // with a trailing slash. With 19 stored, only the first of three fits, which reaches the cap
    // of 20.
    void addsWhatTheChooserGives_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("added");

        QTest::newRow("cancelled, no folders") << 0 << QStringList{} << QStringList{};
        QTest::newRow("cancelled, some folders") << 3 << QStringList{} << QStringList{};
        QTest::newRow("first folder")
            << 0 << QStringList{u"/Applications"_s} << QStringList{u"/Applications"_s};
        QTest::newRow("several in their order")
            << 1 << QStringList{u"/Z"_s, u"/A"_s, u"/M"_s} << QStringList{u"/Z"_s, u"/A"_s, u"/M"_s};
        QTest::newRow("already listed")
            << 3 << QStringList{u"/Volumes/Disk/Folder1/"_s, u"/New"_s} << QStringList{u"/New"_s};
        QTest::newRow("three with room for one")
            << 19 << QStringList{u"/A"_s, u"/B"_s, u"/C"_s} << QStringList{u"/A"_s};
    }

    void addsWhatTheChooserGives()
    {
        QFETCH(int, stored);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, added);

        start(numberedFolders(stored));
        const auto view = makeView();
        verifyFollowsStore(*view);

        m_answers.append(localFileUrls(chosen));
        // One click must call the chooser exactly once and leave the store with the stored folders
        // followed by the added ones.
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        QCOMPARE(m_chooserCalls, 1);
        QCOMPARE(m_store->directories(), localFileUrls(numberedFolders(stored) + added));
        verifyFollowsStore(*view);
    }

    void fullListTakesNoMore()
    {
        // At 20 folders the button is disabled, so the click never reaches the chooser.
        start(numberedFolders(20));
        const auto view = makeView();
        verifyFollowsStore(*view);
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        QCOMPARE(m_chooserCalls, 0);
    }

    void removesTheRowsFolder_data()
    {
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("removed");

        // Removing one folder from a full list of 20 must re-enable the add button, and removing
        // the only folder must bring back the empty hint.
        QTest::newRow("one of twenty, which frees the add button") << 20 << 5;
        QTest::newRow("the first") << 3 << 0;
        QTest::newRow("the last one left") << 1 << 0;
    }

    void removesTheRowsFolder()
    {
        QFETCH(int, stored);
        QFETCH(int, removed);

        start(numberedFolders(stored));
        const auto view = makeView();
        QToolButton *button = view->folderRows().at(removed)->removeButton();
        // Nested layouts take a few rounds of the event loop to give the rows their height.
        QTRY_VERIFY(button->height() > 0);
        // Row 5 of 20 may lie outside the scroll area's viewport; scrolling it into view lets the
        // click land on the button.
        view->findChild<QScrollArea *>()->ensureWidgetVisible(button);
        QCOMPARE(button->toolTip(), u"Remove this folder"_s);
        QCOMPARE(button->accessibleName(), u"Remove Folder%1"_s.arg(removed));

        // The store changes at once while the row is only hidden; the final QTRY_COMPARE waits for
        // the row object itself to go.
        QTest::mouseClick(button, Qt::LeftButton);
        QStringList expected = numberedFolders(stored);
        expected.removeAt(removed);
        QCOMPARE(m_store->directories(), localFileUrls(expected));
        verifyFollowsStore(*view);
        // The pressed row goes once its click is over.
        QTRY_COMPARE(view->findChildren<SourceFolderRow *>().size(), expected.size());
    }

    void followsChangesMadeElsewhere()
    {
        // Starts at 18, so adding two folders through the store reaches the cap of 20 and removing
        // one frees it again.
        start(numberedFolders(18));
        const auto view = makeView();
        SourceFolderRow *first = view->folderRows().first();

        m_store->add(localFileUrls({u"/Elsewhere/One"_s, u"/Elsewhere/Two"_s}));
        verifyFollowsStore(*view);
        // Rows of folders still listed stay as they are.
        QCOMPARE(view->folderRows().first(), first);

        m_store->remove(QUrl::fromLocalFile(u"/Elsewhere/One"_s));
        verifyFollowsStore(*view);
        // Iterates over a copy because each remove() changes the store's list.
        for (const QUrl &folder : QList<QUrl>(m_store->directories()))
            m_store->remove(folder);
        verifyFollowsStore(*view);
    }

    // A hand edit of the settings file while the window is open: the window lists the folders and
    // shows the switch as the file now holds them, and adding a folder keeps the one added by hand.
    void followsAHandEdit()
    {
        // Starts with /A and the switch on, so the file edit below changes both.
        start({u"/A"_s}, true);
        const auto view = makeView();
        // Flushes so the file holds the current settings before it is read and rewritten.
        m_defaults->flush();
        const QString path = m_dir.filePath(u"settings.json"_s);
        QJsonObject file = QJsonDocument::fromJson(readFile(path)).object();
        file.insert(SourceDirectoryStore::settingsKey(), QJsonArray{u"/A"_s, u"/B"_s});
        file.insert(u"checkAppUpdates"_s, false);
        QVERIFY(writeFile(path, QJsonDocument(file).toJson()));

        // The view picks up the file change only after the event loop runs, so these checks wait
        // instead of comparing at once.
        QTRY_COMPARE(foldersOf(view->folderRows()), localFileUrls({u"/A"_s, u"/B"_s}));
        QTRY_VERIFY(!view->updatesToggle()->isChecked());
        verifyFollowsStore(*view);

        // Adding /C must append to the hand-edited list, so the file then holds all three folders,
        // not just /A and /C.
        m_answers = {localFileUrls({u"/C"_s})};
        QTest::mouseClick(view->addButton(), Qt::LeftButton);
        m_defaults->flush();
        QCOMPARE(QJsonDocument::fromJson(readFile(path)).object().value(SourceDirectoryStore::settingsKey()),
                 QJsonValue(QJsonArray{u"/A"_s, u"/B"_s, u"/C"_s}));
        QTRY_COMPARE(foldersOf(view->folderRows()), localFileUrls({u"/A"_s, u"/B"_s, u"/C"_s}));
    }

    void showsPathsWithATilde_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("shown");

        const QString home = QDir::homePath();
        // The home folder becomes "~" only when it is the whole path or a complete leading
        // component of it. A sibling whose name merely starts the same way stays as written. The
        // tooltip always gives the full path.
        QTest::newRow("inside the home folder")
            << home + u"/Applications/Utilities"_s << u"~/Applications/Utilities"_s;
        QTest::newRow("the home folder") << home << u"~"_s;
        QTest::newRow("a sibling with the same start") << home + u"-old/Apps"_s << home + u"-old/Apps"_s;
        QTest::newRow("outside") << u"/Volumes/Mac HD/Applications"_s << u"/Volumes/Mac HD/Applications"_s;
    }

    void showsPathsWithATilde()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);

        start({path});
        const auto view = makeView();
        const ElidedLabel *label = view->folderRows().first()->pathLabel();
        QCOMPARE(label->fullText(), shown);
        QCOMPARE(label->toolTip(), path);
    }

    void cutsLongPathsInTheMiddle()
    {
        // A path far longer than the window, listed next to a short one, must be cut in the
        // middle.
        const QString path = u"/Volumes/Macintosh HD Backup 2024/Users/someone/Library/Application Support/"
                             u"Old Installs/Applications/Utilities/More"_s;
        start({path, u"/Applications"_s});
        const auto view = makeView();
        // Waits for exposure so the label has its real width, then waits for elision because it
        // follows layout.
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));

        const SourceFolderRow *row = view->folderRows().first();
        const ElidedLabel *label = row->pathLabel();
        QTRY_VERIFY(label->isElided());
        QVERIFY(label->text().startsWith(u"/Volumes/"_s));
        QVERIFY(label->text().endsWith(u"/More"_s));
        QVERIFY(label->text().contains(u'\u2026'));
        QCOMPARE(label->toolTip(), path);
        // The button stays inside the window.
        const QRect button(row->removeButton()->mapTo(view.get(), QPoint()), row->removeButton()->size());
        // Maps the remove button into view coordinates to check that the long path does not push
        // it out of the window.
        QVERIFY(view->rect().contains(button));
    }

    void updatesToggleWritesTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");

        // A missing value, or one that is not a bool, shows the switch on; only a stored false
        // shows it off.
        QTest::newRow("not set") << QVariant() << true;
        QTest::newRow("on") << QVariant(true) << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("another kind") << QVariant(u"no"_s) << true;
    }

    void updatesToggleWritesTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);

        start({}, stored);
        const auto view = makeView();
        QCheckBox *toggle = view->updatesToggle();
        QCOMPARE(toggle->isChecked(), shown);

        // On the box itself: the toggle is as wide as the card, its title is not.
        const QPoint box(toggle->iconSize().width() / 2 + 2, toggle->height() / 2);
        // Each click writes the toggled bool, so two clicks restore the first state and leave a
        // real bool in place of a non-bool value.
        QTest::mouseClick(toggle, Qt::LeftButton, {}, box);
        QCOMPARE(m_defaults->boolValue(u"checkAppUpdates"_s), std::optional(!shown));
        QTest::mouseClick(toggle, Qt::LeftButton, {}, box);
        QCOMPARE(m_defaults->boolValue(u"checkAppUpdates"_s), std::optional(shown));
        QCOMPARE(toggle->isChecked(), shown);
    }

    // Whatever control holds the keyboard focus looks focused, without a Tab pressed first.
    void everyControlShowsItsFocus()
    {
        start(numberedFolders(2));
        const std::unique_ptr<SettingsView> view = makeView();
        // The window is activated so that focus is real; the failure message lists the controls
        // that hold focus without showing it.
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        const QList<QWidget *> stops = tabStops(*view);
        QVERIFY(stops.contains(view->addButton()));
        QVERIFY(stops.contains(view->updatesToggle()));
        const QStringList unmarked = controlsWithoutFocusIndicator(stops);
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));
    }

    void keysPressTheFocusedButton_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");

        // Return, keypad Enter and Space must all press the add button, and Return must also press
        // a folder's remove button.
        QTest::newRow("Add Folder…, Return") << u"add"_s << int(Qt::Key_Return);
        QTest::newRow("Add Folder…, Enter") << u"add"_s << int(Qt::Key_Enter);
        QTest::newRow("Add Folder…, Space") << u"add"_s << int(Qt::Key_Space);
        QTest::newRow("a folder's remove button, Return") << u"remove"_s << int(Qt::Key_Return);
    }

    // Return presses the focused button, as Space does and as in the desktop's dialogs.
    void keysPressTheFocusedButton()
    {
        QFETCH(QString, button);
        QFETCH(int, key);

        start(numberedFolders(2));
        const std::unique_ptr<SettingsView> view = makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The remove case uses the first folder's button, so pressing it leaves only the second
        // folder and never calls the chooser.
        QAbstractButton *focused = button == u"add"_s ? static_cast<QAbstractButton *>(view->addButton())
                                                      : view->folderRows().constFirst()->removeButton();
        focused->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(focused->hasFocus());
        // Queued even for the remove case, so the call-count check shows the chooser went unused.
        m_answers.append(localFileUrls({u"/Chosen"_s}));

        // Key_Enter is sent with the keypad modifier, as it arrives from the keypad key.
        QTest::keyClick(focused, Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        const QStringList expected =
            button == u"add"_s ? numberedFolders(2) + QStringList{u"/Chosen"_s} : numberedFolders(2).mid(1);
        // The press may take effect only after the event loop runs, so the store is polled.
        QTRY_COMPARE(m_store->directories(), localFileUrls(expected));
        QCOMPARE(m_chooserCalls, button == u"add"_s ? 1 : 0);
    }

    void tabFollowsReadingOrder_data()
    {
        QTest::addColumn<int>("folders");
        QTest::addColumn<QStringList>("controls"); // from the update switch round to it

        // Builds the expected names of the remove buttons for folders 0 to count - 1, in row
        // order.
        const auto removeButtons = [](int count) {
            QStringList buttons;
            for (int i = 0; i < count; ++i)
                buttons.append(u"QToolButton \"Remove Folder%1\""_s.arg(i));
            return buttons;
        };
        const QString add = u"QPushButton \"Add Folder\u2026\""_s;
        const QString updates = u"QCheckBox \"Check for app updates\""_s;
        // The expected order starts just after the switch and ends back on it.
        QTest::newRow("two folders") << 2 << removeButtons(2) + QStringList{add, updates};
        QTest::newRow("none") << 0 << QStringList{add, updates};
        // The add button is off; the list is longer than the window.
        QTest::newRow("twenty folders") << 20 << removeButtons(20) + QStringList{updates};
    }

    // Tab goes down the window as it reads, each folder's remove button before the add button,
    // and stops only where a control shows its focus; each scrolls into view as it takes it.
    void tabFollowsReadingOrder()
    {
        QFETCH(int, folders);
        QFETCH(QStringList, controls);

        start(numberedFolders(folders));
        const std::unique_ptr<SettingsView> view = makeView();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
        // The round starts from the switch, the last control, so the first Tab goes to the top of
        // the window.
        view->updatesToggle()->setFocus(Qt::TabFocusReason);

        const TabRound forwards = tabRound();
        QCOMPARE(forwards.controls.join(u" | "), controls.join(u" | "));
        QVERIFY2(forwards.outOfView.isEmpty(), qPrintable(forwards.outOfView.join(u", "_s)));
        // A backward round from the switch visits the same controls in reverse and also ends on
        // the switch, so reversing all but the last entry gives the forward list. For two folders,
        // add, remove 1, remove 0, switch becomes remove 0, remove 1, add, switch.
        QStringList backwards = tabRound(true).controls;
        std::reverse(backwards.begin(), backwards.end() - 1);
        QCOMPARE(backwards.join(u" | "), controls.join(u" | "));
    }

    void updatesToggleFollowsChangesMadeElsewhere()
    {
        start({});
        const auto view = makeView();
        // Delivers the events posted while the view was built, so the spy records only the two
        // writes made below.
        QCoreApplication::sendPostedEvents();
        QSignalSpy writes(m_defaults.get(), &UserDefaults::changed);

        m_defaults->setValue(u"checkAppUpdates"_s, false);
        QTRY_VERIFY(!view->updatesToggle()->isChecked());
        // Removing the key brings back the default, a checked switch.
        m_defaults->remove(u"checkAppUpdates"_s);
        QTRY_VERIFY(view->updatesToggle()->isChecked());
        // Following a change writes nothing back.
        QTest::qWait(0);
        // A view that wrote its new state back would add a third change or put the key back; there
        // must be exactly the two writes above and no key.
        QCOMPARE(writes.size(), 2);
        QVERIFY(!m_defaults->contains(u"checkAppUpdates"_s));
    }
};

// QTEST_MAIN creates the application that the widget tests need.
QTEST_MAIN(TestSettingsView)
#include "tst_SettingsView.moc"
