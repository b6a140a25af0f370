/*
 * Tests SourceDirectoryStore, which keeps the list of folders to scan under one key of a JSON
 * settings file read through UserDefaults. On first start, or when the stored value is unusable,
 * the store falls back to three standard application folders. Added folders are standardized and
 * skipped when already present, and the tests expect a limit of 20. Each change emits
 * directoriesChanged with the whole list. The store also follows edits to the file made by hand or
 * by another copy of the program, merging its own changes into the list the file holds at that
 * moment. The helpers give each case a fresh settings file, and verifyStored reopens that file in
 * a second store to check what was saved.
 */
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/UserDefaults.h"
#include "SourceFolders.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

namespace {

// Turns URLs into local paths so they can be compared with plain string lists.
QStringList pathsOf(const QList<QUrl> &urls)
{
    QStringList paths;
    for (const QUrl &url : urls)
        paths.append(url.toLocalFile());
    return paths;
}

// The list expected when the stored value is missing or holds no text, including the Applications
// folder in the user's home.
QStringList seedPaths()
{
    return {QStringLiteral("/Applications"), QStringLiteral("/System/Applications"),
            QDir::homePath() + QStringLiteral("/Applications")};
}

} // namespace

class SourceDirectoryStoreTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // The file lives in the temporary folder that all cases of one run share, so every case first
    // removes it.
    QString settingsPath() const { return m_dir.filePath(QStringLiteral("settings.json")); }

    // Settings with "sourceDirectories" set to `stored`, or without it for an invalid value.
    std::unique_ptr<UserDefaults> defaultsHolding(const QVariant &stored)
    {
        // Removing the file keeps values from earlier cases out of this one.
        QFile::remove(settingsPath());
        auto defaults = std::make_unique<UserDefaults>(settingsPath());
        if (stored.isValid())
            defaults->setValue(SourceDirectoryStore::settingsKey(), stored);
        return defaults;
    }

    // A store started from `initial`, watched for changes. The stored copy is cleared afterwards,
    // so that a later save shows even when it writes what was there.
    struct Started
    {
        // Members are destroyed in reverse order, so the spy goes before the store and the store
        // before the defaults it was built on.
        std::unique_ptr<UserDefaults> defaults;
        std::unique_ptr<SourceDirectoryStore> store;
        std::unique_ptr<QSignalSpy> changes;
    };

    Started startedWith(const QStringList &initial)
    {
        Started started;
        started.defaults = defaultsHolding(initial);
        started.store = std::make_unique<SourceDirectoryStore>(*started.defaults);
        // The spy is attached after construction, so loading the initial list is never counted as
        // a change.
        started.changes =
            std::make_unique<QSignalSpy>(started.store.get(), &SourceDirectoryStore::directoriesChanged);
        started.defaults->remove(SourceDirectoryStore::settingsKey());
        return started;
    }

    void verifyStored(UserDefaults &defaults, const QStringList &expected)
    {
        // This reads the value still held in memory. The flush below puts it on disk, so the
        // second store reads the saved file rather than memory.
        QCOMPARE(defaults.stringListValue(SourceDirectoryStore::settingsKey()), std::optional(expected));
        // What was saved is what the next start shows.
        defaults.flush();
        UserDefaults reopened(settingsPath());
        SourceDirectoryStore next(reopened);
        QCOMPARE(pathsOf(next.directories()), expected);
    }

private Q_SLOTS:
    void startsFromTheStoredListOrTheSeed_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QStringList>("expected");
        // What the key holds after loading, to show whether starting up wrote anything.
        QTest::addColumn<QVariant>("storedAfterwards");

        const QVariant seed = seedPaths();
        // A missing key gets the seed written to it on first start.
        QTest::newRow("first start") << QVariant() << seedPaths() << seed;
        // An empty list is a valid choice, so it is not replaced by the seed.
        QTest::newRow("stored empty list stays empty")
            << QVariant(QStringList()) << QStringList() << QVariant(QStringList());
        // Paths come back exactly as stored; loading writes nothing.
        const QStringList asStored{QStringLiteral("/Volumes/Apps/./More/"), QStringLiteral("/Applications")};
        QTest::newRow("stored paths taken as they are")
            << QVariant(asStored) << asStored << QVariant(asStored);
        // A doubled leading slash stays a local folder instead of turning into a network share.
        const QStringList doubled{QStringLiteral("//Volumes/Apps"), QStringLiteral("///srv@SSL/apps"),
                                  QStringLiteral("//")};
        // Leading slashes collapse to one, e.g. "///srv@SSL/apps" gives "/srv@SSL/apps" and "//"
        // gives "/". The file still holds the original strings.
        QTest::newRow("doubled leading slashes")
            << QVariant(doubled)
            << QStringList{QStringLiteral("/Volumes/Apps"), QStringLiteral("/srv@SSL/apps"),
                           QStringLiteral("/")}
            << QVariant(doubled);
        // One entry of the wrong kind in a hand-edited list costs only that entry, and the file
        // keeps what the user wrote until the list is next changed.
        const QVariantList withNumber{QStringLiteral("/Volumes/Apps"), 7, QStringLiteral("/Applications")};
        QTest::newRow("number among the texts")
            << QVariant(withNumber)
            << QStringList{QStringLiteral("/Volumes/Apps"), QStringLiteral("/Applications")}
            << QVariant(withNumber);
        // A map entry and a null are dropped in the same way as the number.
        const QVariantList objectAndNull{QVariantMap{{QStringLiteral("path"), QStringLiteral("/x")}},
                                         QVariant(), QStringLiteral("/Volumes/Apps")};
        QTest::newRow("object and null among the texts")
            << QVariant(objectAndNull) << QStringList{QStringLiteral("/Volumes/Apps")}
            << QVariant(objectAndNull);
        // A list with no usable text at all counts as missing, so the seed is loaded and also
        // written over the stored value.
        QTest::newRow("a list holding no text") << QVariant(QVariantList{7, false}) << seedPaths() << seed;
        // A value that is not a list is replaced by the seed, just as a missing key is.
        QTest::newRow("a text instead of a list")
            << QVariant(QStringLiteral("/Applications")) << seedPaths() << seed;
        QTest::newRow("a Boolean instead of a list") << QVariant(true) << seedPaths() << seed;
    }

    void startsFromTheStoredListOrTheSeed()
    {
        QFETCH(QVariant, stored);
        QFETCH(QStringList, expected);
        QFETCH(QVariant, storedAfterwards);

        auto defaults = defaultsHolding(stored);
        SourceDirectoryStore store(*defaults);
        QCOMPARE(pathsOf(store.directories()), expected);
        // A path such as "//Volumes/Apps" must not become a URL with a host.
        for (const QUrl &folder : store.directories())
            QVERIFY2(folder.isLocalFile(), qPrintable(folder.toString()));
        // The stored JSON is compared with what the case expects the file to hold afterwards, so
        // any write made during loading shows up.
        QCOMPARE(defaults->jsonValue(SourceDirectoryStore::settingsKey()),
                 QJsonValue::fromVariant(storedAfterwards));
    }

    void addsNewStandardizedFoldersUpToTheLimit_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("expected");
        // The number of directoriesChanged signals, one per folder actually appended.
        QTest::addColumn<int>("changes");

        const QStringList apps{QStringLiteral("/Volumes/Apps")};
        // "/Volumes/Apps/." standardizes to the folder already present, so nothing is added and no
        // signal is sent.
        QTest::newRow("present with a single-dot step")
            << apps << QStringList{QStringLiteral("/Volumes/Apps/.")} << apps << 0;
        QTest::newRow("present through a double-dot step")
            << apps << QStringList{QStringLiteral("/Volumes/Apps/Games/..")} << apps << 0;
        QTest::newRow("present with a trailing slash")
            << apps << QStringList{QStringLiteral("/Volumes/Apps/")} << apps << 0;
        // Both entries standardize to "/Volumes/Tools", so it is appended once.
        QTest::newRow("same new folder twice in one call")
            << apps << QStringList{QStringLiteral("/Volumes/Tools"), QStringLiteral("/Volumes/./Tools")}
            << QStringList{QStringLiteral("/Volumes/Apps"), QStringLiteral("/Volumes/Tools")} << 1;
        // "/Volumes/Disk/./Tools/../More Apps/" drops the dot, the step back and the trailing
        // slash, leaving "/Volumes/Disk/More Apps".
        QTest::newRow("appended in standardized form")
            << apps << QStringList{QStringLiteral("/Volumes/Disk/./Tools/../More Apps/")}
            << QStringList{QStringLiteral("/Volumes/Apps"), QStringLiteral("/Volumes/Disk/More Apps")} << 1;
        // Paths are compared with case, so "/volumes/apps" counts as new.
        QTest::newRow("case is kept apart")
            << apps << QStringList{QStringLiteral("/volumes/apps")}
            << QStringList{QStringLiteral("/Volumes/Apps"), QStringLiteral("/volumes/apps")} << 1;
        // 18 plus 4 would exceed 20, so only /New/A and /New/B are taken, in order, giving two
        // signals.
        QTest::newRow("18 folders take 2 of 4 new ones")
            << numberedFolders(18)
            << QStringList{QStringLiteral("/New/A"), QStringLiteral("/New/B"), QStringLiteral("/New/C"),
                           QStringLiteral("/New/D")}
            << (numberedFolders(18) << QStringLiteral("/New/A") << QStringLiteral("/New/B")) << 2;
        // The folder already present is skipped without using up a place, so /New/A fills the
        // twentieth.
        QTest::newRow("a present folder leaves room for a new one")
            << numberedFolders(19) << QStringList{numberedFolders(1).first(), QStringLiteral("/New/A")}
            << (numberedFolders(19) << QStringLiteral("/New/A")) << 1;
        QTest::newRow("20 folders take none")
            << numberedFolders(20) << QStringList{QStringLiteral("/New/A")} << numberedFolders(20) << 0;
        // An empty selection changes nothing and sends no signal.
        QTest::newRow("nothing chosen") << apps << QStringList() << apps << 0;
    }

    void addsNewStandardizedFoldersUpToTheLimit()
    {
        QFETCH(QStringList, initial);
        QFETCH(QStringList, added);
        QFETCH(QStringList, expected);
        QFETCH(int, changes);

        Started started = startedWith(initial);
        started.store->add(localFileUrls(added));

        QCOMPARE(pathsOf(started.store->directories()), expected);
        QCOMPARE(started.changes->count(), changes);
        if (changes > 0)
            QCOMPARE(pathsOf(started.changes->last().first().value<QList<QUrl>>()), expected);
        verifyStored(*started.defaults, expected);
    }

    void everyAppendIsAChangeOfItsOwn()
    {
        Started started = startedWith({});
        started.store->add(localFileUrls({QStringLiteral("/A"), QStringLiteral("/B"), QStringLiteral("/C")}));

        const QSignalSpy &changes = *started.changes;
        // Three appends send three signals, each carrying the list as it stood after that append.
        QCOMPARE(changes.count(), 3);
        QCOMPARE(pathsOf(changes.at(0).first().value<QList<QUrl>>()), QStringList{QStringLiteral("/A")});
        QCOMPARE(pathsOf(changes.at(1).first().value<QList<QUrl>>()),
                 (QStringList{QStringLiteral("/A"), QStringLiteral("/B")}));
    }

    void removesEveryFolderWithTheSamePath_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QString>("removed");
        QTest::addColumn<QStringList>("expected");

        // Both stored forms of /A/B match the removed path once standardized, so both go.
        QTest::newRow("stored forms of the same path")
            << QStringList{QStringLiteral("/A/B"), QStringLiteral("/C"), QStringLiteral("/A/./B/")}
            << QStringLiteral("/A/B/") << QStringList{QStringLiteral("/C")};
        QTest::newRow("order of the rest kept")
            << QStringList{QStringLiteral("/A"), QStringLiteral("/B"), QStringLiteral("/C")}
            << QStringLiteral("/X/../B") << QStringList{QStringLiteral("/A"), QStringLiteral("/C")};
        // A path that is not in the list still sends one signal and saves the list.
        QTest::newRow("not in the list")
            << QStringList{QStringLiteral("/A")} << QStringLiteral("/Z") << QStringList{QStringLiteral("/A")};
    }

    void removesEveryFolderWithTheSamePath()
    {
        QFETCH(QStringList, initial);
        QFETCH(QString, removed);
        QFETCH(QStringList, expected);

        Started started = startedWith(initial);
        started.store->remove(QUrl::fromLocalFile(removed));

        QCOMPARE(pathsOf(started.store->directories()), expected);
        // Exactly one signal per remove call, even when several entries or none were taken out.
        QCOMPARE(started.changes->count(), 1);
        verifyStored(*started.defaults, expected);
    }

    // The settings file changed while the program runs (a hand edit, another copy) moves the store
    // to the list it holds, as soon as it is written and also when nothing in the program changes;
    // a list written otherwise, or none that can be read, changes nothing.
    void followsTheListInTheSettingsFile_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QVariant>("edited"); // invalid: taken out
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("changes");
        // Whether the program writes an unrelated key of its own right after the hand edit, before
        // the store has noticed it.
        QTest::addColumn<bool>("changeInTheWindow");

        const QStringList a{QStringLiteral("/A")};
        // Each case runs twice, once without and once with that write by the program.
        for (const bool change : {false, true}) {
            const char *const when = change ? " before a change in the window" : "";
            QTest::addRow("a folder added%s", when)
                << a << QVariant(QStringList{QStringLiteral("/A"), QStringLiteral("/B")})
                << QStringList{QStringLiteral("/A"), QStringLiteral("/B")} << 1 << change;
            QTest::addRow("a folder taken out%s", when)
                << QStringList{QStringLiteral("/A"), QStringLiteral("/B")}
                << QVariant(QStringList{QStringLiteral("/B")}) << QStringList{QStringLiteral("/B")} << 1
                << change;
            // "/A/./" standardizes to the folder already listed, so the store sees no change.
            QTest::addRow("the same folders written otherwise%s", when)
                << a << QVariant(QStringList{QStringLiteral("/A/./")}) << a << 0 << change;
            // Removing the key leaves the store with its current list.
            QTest::addRow("the list taken out%s", when) << a << QVariant() << a << 0 << change;
            QTest::addRow("a list holding no text%s", when)
                << a << QVariant(QVariantList{7}) << a << 0 << change;
        }
    }

    void followsTheListInTheSettingsFile()
    {
        QFETCH(QStringList, initial);
        QFETCH(QVariant, edited);
        QFETCH(QStringList, expected);
        QFETCH(int, changes);
        QFETCH(bool, changeInTheWindow);

        QFile::remove(settingsPath());
        UserDefaults defaults(settingsPath());
        defaults.setValue(SourceDirectoryStore::settingsKey(), initial);
        SourceDirectoryStore store(defaults);
        QSignalSpy changed(&store, &SourceDirectoryStore::directoriesChanged);
        // The flush puts the initial list on disk before the hand edit replaces the whole file.
        defaults.flush();
        QTest::qWait(5);

        // "tableLens" is a key that only the hand edit writes. The check below shows that the
        // program's own later write keeps it.
        QJsonObject file{{QStringLiteral("tableLens"), QStringLiteral("info")}};
        if (edited.isValid())
            file.insert(SourceDirectoryStore::settingsKey(), QJsonValue::fromVariant(edited));
        QVERIFY(writeFile(settingsPath(), QJsonDocument(file).toJson()));
        if (changeInTheWindow)
            defaults.setValue(QStringLiteral("focusKey"), QStringLiteral("sequoia"));

        // QTRY_COMPARE keeps the event loop running until the store has taken in the edited file.
        QTRY_COMPARE(pathsOf(store.directories()), expected);
        QTRY_COMPARE(defaults.stringValue(QStringLiteral("tableLens")),
                     std::optional(QStringLiteral("info")));
        // The short wait lets any late duplicate signal arrive before the exact count is checked.
        QTest::qWait(5);
        QCOMPARE(changed.count(), changes);
        if (changes)
            QCOMPARE(pathsOf(changed.constLast().first().value<QList<QUrl>>()), expected);
    }

    // A folder added or removed in the window is added to or removed from the list as the file
    // holds it at that moment: what a hand edit added or removed before stays as it was left.
    void changesApplyToTheListAsTheFileHoldsIt_data()
    {
        QTest::addColumn<QStringList>("initial");
        QTest::addColumn<QStringList>("byHand");
        QTest::addColumn<bool>("adds"); // else removes
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("expected");

        const QString a = QStringLiteral("/A"), b = QStringLiteral("/B"), c = QStringLiteral("/C");
        QTest::newRow("added by hand, another added in the window")
            << QStringList{a} << QStringList{a, b} << true << c << QStringList{a, b, c};
        QTest::newRow("removed by hand, another added in the window")
            << QStringList{a, b} << QStringList{b} << true << c << QStringList{b, c};
        QTest::newRow("added by hand, another removed in the window")
            << QStringList{a, b} << QStringList{a, b, c} << false << a << QStringList{b, c};
        QTest::newRow("removed by hand, the same removed in the window")
            << QStringList{a, b} << QStringList{b} << false << a << QStringList{b};
        QTest::newRow("added by hand, the same added in the window")
            << QStringList{a} << QStringList{a, c} << true << c << QStringList{a, c};
        // The hand edit fills the list to 20, so the folder added in the window is refused.
        QTest::newRow("filled by hand up to the limit") << numberedFolders(19) << numberedFolders(20) << true
                                                        << QStringLiteral("/New") << numberedFolders(20);
    }

    void changesApplyToTheListAsTheFileHoldsIt()
    {
        QFETCH(QStringList, initial);
        QFETCH(QStringList, byHand);
        QFETCH(bool, adds);
        QFETCH(QString, folder);
        QFETCH(QStringList, expected);

        QFile::remove(settingsPath());
        UserDefaults defaults(settingsPath());
        // A second key in the file, checked afterwards to show that saving the folders keeps the
        // other settings.
        defaults.setValue(QStringLiteral("checkAppUpdates"), false);
        defaults.setValue(SourceDirectoryStore::settingsKey(), initial);
        SourceDirectoryStore store(defaults);
        defaults.flush();
        // Only the folder key is replaced, so the rest of the file stays as the program wrote it.
        QJsonObject file = QJsonDocument::fromJson(readFile(settingsPath())).object();
        file.insert(SourceDirectoryStore::settingsKey(), QJsonArray::fromStringList(byHand));
        QVERIFY(writeFile(settingsPath(), QJsonDocument(file).toJson()));

        // Before the program has noticed the hand edit.
        if (adds)
            store.add({QUrl::fromLocalFile(folder)});
        else
            store.remove(QUrl::fromLocalFile(folder));
        // The flush writes the merged list, which has to be on disk before the file is read back.
        defaults.flush();

        const QJsonObject written = QJsonDocument::fromJson(readFile(settingsPath())).object();
        // The file holds the hand-edited list with the window's change applied to it, not the
        // store's older list.
        QCOMPARE(written.value(SourceDirectoryStore::settingsKey()),
                 QJsonValue(QJsonArray::fromStringList(expected)));
        // Saving the folder list kept the other setting in the file.
        QCOMPARE(written.value(QStringLiteral("checkAppUpdates")), QJsonValue(false));
        // The store then catches up with what it wrote.
        QTRY_COMPARE(pathsOf(store.directories()), expected);
    }

    // Two copies of the program on one settings file keep each other's folders, and each follows
    // what the other changed.
    void twoCopiesKeepEachOthersFolders()
    {
        QFile::remove(settingsPath());
        const QString a = QStringLiteral("/A"), b = QStringLiteral("/B"), c = QStringLiteral("/C");
        UserDefaults first(settingsPath());
        first.setValue(SourceDirectoryStore::settingsKey(), QStringList{a});
        // The first copy flushes before the second opens the file, so the second starts with /A.
        first.flush();
        UserDefaults second(settingsPath());
        SourceDirectoryStore firstStore(first);
        SourceDirectoryStore secondStore(second);

        firstStore.add({QUrl::fromLocalFile(b)});
        first.flush();
        // The first copy has already flushed /B, so the second adds /C to the list the file holds
        // and saves A, B, C.
        secondStore.add({QUrl::fromLocalFile(c)});
        second.flush();
        QCOMPARE(second.stringListValue(SourceDirectoryStore::settingsKey()),
                 std::optional(QStringList{a, b, c}));
        QTRY_COMPARE(pathsOf(secondStore.directories()), (QStringList{a, b, c}));
        QTRY_COMPARE(pathsOf(firstStore.directories()), (QStringList{a, b, c}));

        // A removal by one copy reaches the other after the flush.
        secondStore.remove(QUrl::fromLocalFile(a));
        second.flush();
        QTRY_COMPARE(pathsOf(firstStore.directories()), (QStringList{b, c}));
        // Adding /A again puts it at the end, because appends go after the current entries.
        firstStore.add({QUrl::fromLocalFile(a)});
        first.flush();
        QTRY_COMPARE(pathsOf(secondStore.directories()), (QStringList{b, c, a}));
        // A fresh reader confirms that the file, not only memory, holds the final order.
        const UserDefaults reader(settingsPath());
        QCOMPARE(reader.stringListValue(SourceDirectoryStore::settingsKey()),
                 std::optional(QStringList{b, c, a}));
    }

    void standardizedPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");

        QTest::newRow("already standard")
            << QStringLiteral("/Applications") << QStringLiteral("/Applications");
        QTest::newRow("trailing slash")
            << QStringLiteral("/Applications/") << QStringLiteral("/Applications");
        QTest::newRow("single dots") << QStringLiteral("/./Applications/.")
                                     << QStringLiteral("/Applications");
        QTest::newRow("double dots") << QStringLiteral("/Users/me/../Shared/Apps")
                                     << QStringLiteral("/Users/Shared/Apps");
        // The root keeps its slash rather than becoming empty when the trailing slash is trimmed.
        QTest::newRow("root") << QStringLiteral("/") << QStringLiteral("/");
    }

    void standardizedPaths()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // standardizedPath takes a URL and returns the path text used when comparing folders.
        QCOMPARE(SourceDirectoryStore::standardizedPath(QUrl::fromLocalFile(path)), expected);
    }
};

// The test runs without a GUI application object.
QTEST_GUILESS_MAIN(SourceDirectoryStoreTest)
#include "tst_SourceDirectoryStore.moc"
