/*
 * Tests allocated-size measurement and the per-application data locations under a Library folder.
 * Entries are built on disk from short text specs, and expected sizes come from lstat block
 * counts, so allocatedSize is checked against what the file system itself reports rather than
 * against file lengths. The data-location rows each give an identifier, a name and the expected
 * paths per bucket. Each row is checked as URLs, then measured by measureStorage in a Library
 * seeded with decoy files. The last test points XDG_DATA_HOME at a temporary folder to drive
 * liveStorage through StandardFolders::library.
 */
#include "Inventory/AllocatedSize.h"
#include "Inventory/AppStorage.h"
#include "Platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Quillmarten;

// Registers std::optional<QString> so it can serve as a QTest data column.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// What the file system reports as allocated for one entry, independently of the code under test.
qint64 blocksOf(const QString &path)
{
    // lstat does not follow links, so a link reports its own blocks and never its target's. A
    // failed call gives -1.
    struct stat status;
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // st_blocks counts 512-byte units whatever the file system's block size; for example, 8 blocks
    // give 4096 bytes.
    return qint64(status.st_blocks) * 512;
}

// Creates the parent folders, then writes size bytes of 'x'. A failed check marks the test failed
// but only returns from this helper.
void writeFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(QByteArray(size, 'x')), size);
}

// A file of `size` bytes of which only the last one is written.
void writeSparseFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Seeking to size - 1 and writing one byte leaves a hole of size - 1 bytes, which a file
    // system that supports sparse files need not allocate.
    QVERIFY(file.seek(size - 1));
    QCOMPARE(file.write("x", 1), qint64(1));
}

// Builds one entry from a line "<kind> <relative path> [<size> | <link target>]": f file,
// s sparse file, u file nobody may read, d folder, l symbolic link, p FIFO.
void build(const QString &root, const QString &spec)
{
    // Parts are split on single spaces, so paths and link targets here cannot contain spaces. The
    // third part is read only by the kinds that need it.
    const QStringList parts = spec.split(u' ');
    const QString path = root + u'/' + parts.at(1);
    const QString kind = parts.at(0);
    if (kind == u"d") {
        QVERIFY(QDir().mkpath(path));
        return;
    }
    // Parent folders are made for every other kind, since links and FIFOs cannot create their own
    // folders.
    QDir().mkpath(QFileInfo(path).absolutePath());
    if (kind == u"f" || kind == u"u") {
        writeFile(path, parts.at(2).toLongLong());
        if (kind == u"u")
            QVERIFY(QFile::setPermissions(path, {}));
    } else if (kind == u"s") {
        writeSparseFile(path, parts.at(2).toLongLong());
    } else if (kind == u"l") {
        // The target is stored as given, so relative targets such as ../outside resolve from the
        // link's own folder.
        QCOMPARE(::symlink(QFile::encodeName(parts.at(2)).constData(), QFile::encodeName(path).constData()),
                 0);
    } else if (kind == u"p") {
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFAIL("unknown entry kind");
    }
}

// Joins each relative path to the Library with one slash and keeps any trailing slash, which is
// how folder locations are expected to come out.
QList<QUrl> urlsUnder(const QString &library, const QStringList &relativePaths)
{
    QList<QUrl> urls;
    for (const QString &relative : relativePaths)
        urls.append(QUrl::fromLocalFile(library + u'/' + relative));
    return urls;
}

// A row tag that shows a NUL instead of ending at it.
QString visible(QString text)
{
    return text.replace(QChar(u'\0'), QStringLiteral("\\0"));
}

// Fakes an installed app. Without an identifier, the id falls back to a bundle path, so the id is
// never empty.
InstalledApp appNamed(const QString &name, const std::optional<QString> &bundleId)
{
    InstalledApp app;
    app.id = bundleId.value_or(QStringLiteral("/Applications/x.app"));
    app.name = name;
    app.bundleId = bundleId;
    return app;
}

// An application's identifier and name, and its locations per bucket, relative to the Library.
void addBucketColumns()
{
    QTest::addColumn<std::optional<QString>>("bundleId");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("appSupport");
    QTest::addColumn<QStringList>("caches");
    QTest::addColumn<QStringList>("containers");
    QTest::addColumn<QStringList>("other");
}

// Sums the lstat blocks of the listed paths. An empty list gives 0, which is what empty folders,
// missing paths and links must measure.
qint64 blocksUnder(const QString &root, const QStringList &relativePaths)
{
    qint64 sum = 0;
    for (const QString &relative : relativePaths)
        sum += blocksOf(root + u'/' + relative);
    return sum;
}

} // namespace

class AppStorageTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row lists the entries to build, the path to measure, and the files whose blocks make up
    // the expected size. A trailing slash on the measured path asks for the folder form.
    void allocatedSizeCountsBlocksOfRegularFiles_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("measured");
        QTest::addColumn<QStringList>("counted");

        QTest::newRow("regular file")
            << QStringList{QStringLiteral("f file.bin 50000")} << QStringLiteral("file.bin")
            << QStringList{QStringLiteral("file.bin")};
        QTest::newRow("file nobody may read")
            << QStringList{QStringLiteral("u secret 50000")} << QStringLiteral("secret")
            << QStringList{QStringLiteral("secret")};
        QTest::newRow("folder tree, hidden files included")
            << QStringList{QStringLiteral("f A.app/Contents/Info.plist 900"),
                           QStringLiteral("f A.app/Contents/MacOS/A 70000"),
                           QStringLiteral("f A.app/Contents/Resources/en.lproj/x.strings 5000"),
                           QStringLiteral("f A.app/.hidden 10")}
            << QStringLiteral("A.app/")
            << QStringList{QStringLiteral("A.app/Contents/Info.plist"),
                           QStringLiteral("A.app/Contents/MacOS/A"),
                           QStringLiteral("A.app/Contents/Resources/en.lproj/x.strings"),
                           QStringLiteral("A.app/.hidden")};
        QTest::newRow("empty folder")
            << QStringList{QStringLiteral("d empty")} << QStringLiteral("empty") << QStringList();
        QTest::newRow("only empty subfolders")
            << QStringList{QStringLiteral("d empty/a/b"), QStringLiteral("d empty/c")}
            << QStringLiteral("empty") << QStringList();
        QTest::newRow("missing path") << QStringList() << QStringLiteral("nothing") << QStringList();
        // A link measured directly counts nothing, not even its target's 50000 bytes.
        QTest::newRow("link to a file")
            << QStringList{QStringLiteral("f target 50000"), QStringLiteral("l link target")}
            << QStringLiteral("link") << QStringList();
        // Even with a trailing slash, which would make a path lookup go through the link, the
        // folder behind it is not measured.
        QTest::newRow("link to a folder, asked as a folder")
            << QStringList{QStringLiteral("f real/x 50000"), QStringLiteral("l link real")}
            << QStringLiteral("link/") << QStringList();
        // The tree holds three links: one to a sibling folder, one two levels up and one to
        // itself. Only tree/own may be counted, and the walk must end.
        QTest::newRow("links inside are not followed, loops end")
            << QStringList{QStringLiteral("f outside/big 200000"), QStringLiteral("f tree/own 3000"),
                           QStringLiteral("l tree/toOutside ../outside"),
                           QStringLiteral("l tree/sub/up ../.."), QStringLiteral("l tree/self .")}
            << QStringLiteral("tree") << QStringList{QStringLiteral("tree/own")};
        // A FIFO in the tree is neither counted nor read; reading one with no writer could block
        // the walk.
        QTest::newRow("special files add nothing and block nothing")
            << QStringList{QStringLiteral("f tree/own 3000"), QStringLiteral("p tree/pipe")}
            << QStringLiteral("tree") << QStringList{QStringLiteral("tree/own")};
        QTest::newRow("FIFO asked directly")
            << QStringList{QStringLiteral("p pipe")} << QStringLiteral("pipe") << QStringList();
    }

    // Builds the row's entries in a fresh temporary folder and compares allocatedSize of the
    // measured path with the lstat block sum of the counted files.
    void allocatedSizeCountsBlocksOfRegularFiles()
    {
        QFETCH(QStringList, entries);
        QFETCH(QString, measured);
        QFETCH(QStringList, counted);

        QTemporaryDir dir;
        for (const QString &entry : entries)
            build(dir.path(), entry);
        QCOMPARE(allocatedSize(QUrl::fromLocalFile(dir.filePath(measured))),
                 blocksUnder(dir.path(), counted));
    }

    void sparseFileCountsWhatItHolds()
    {
        QTemporaryDir dir;
        // The file is 64 MiB with only its last byte written, so a file system that supports
        // sparse files allocates far less than its length.
        const qint64 length = 64 * 1024 * 1024;
        writeSparseFile(dir.filePath(QStringLiteral("A.app/disk.img")), length);
        writeFile(dir.filePath(QStringLiteral("A.app/plain")), 10000);

        const qint64 sparseBlocks = blocksOf(dir.filePath(QStringLiteral("A.app/disk.img")));
        // If the blocks reach the length, the hole was filled in, and the comparison would prove
        // nothing.
        if (sparseBlocks >= length)
            QSKIP("this file system stores no sparse files");
        // The size must be the allocated blocks rather than the 64 MiB length, and the bundle adds
        // plain's blocks to it.
        QCOMPARE(allocatedSize(dir.filePath(QStringLiteral("A.app/disk.img"))), sparseBlocks);
        QCOMPARE(allocatedSize(dir.filePath(QStringLiteral("A.app"))),
                 sparseBlocks + blocksOf(dir.filePath(QStringLiteral("A.app/plain"))));
    }

    void walkGoesOnPastUnreadableFolders()
    {
        // The superuser reads through missing permissions, so the locked folder would be counted.
        if (::geteuid() == 0)
            QSKIP("permissions do not stop the superuser");
        QTemporaryDir dir;
        build(dir.path(), QStringLiteral("f tree/a/before 4000"));
        build(dir.path(), QStringLiteral("f tree/locked/inside 40000"));
        build(dir.path(), QStringLiteral("f tree/z/after 8000"));
        const QString locked = dir.filePath(QStringLiteral("tree/locked"));
        // Without permissions, locked cannot be listed. Both before and after are still expected,
        // so a walk that gave up at the locked folder would be caught.
        QVERIFY(QFile::setPermissions(locked, {}));
        // Restores owner access on the way out so QTemporaryDir can delete the tree.
        const auto restore = qScopeGuard(
            [&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });

        QCOMPARE(allocatedSize(dir.filePath(QStringLiteral("tree"))),
                 blocksUnder(dir.path(), {QStringLiteral("tree/a/before"), QStringLiteral("tree/z/after")}));
    }

    // Whatever is mounted inside a bundle or a data folder (a network share, /proc through a
    // link's end) is not the bundle's space. A test folder with a mount inside needs privileges,
    // so this takes the memory file system that most systems mount at /dev/shm, below /dev.
    void walkStaysOnItsFileSystem()
    {
        const QString root = QStringLiteral("/dev");
        const QString mounted = QStringLiteral("/dev/shm");
        struct stat rootStatus;
        struct stat mountedStatus;
        // Skips unless /dev/shm can be read, sits on a different device from /dev, and is
        // writable.
        if (::stat(QFile::encodeName(root).constData(), &rootStatus) != 0 ||
            ::stat(QFile::encodeName(mounted).constData(), &mountedStatus) != 0 ||
            rootStatus.st_dev == mountedStatus.st_dev ||
            ::access(QFile::encodeName(mounted).constData(), W_OK) != 0)
            QSKIP("no writable file system of its own is mounted at /dev/shm");

        // The /dev total is taken before the file exists; writing 256 KiB below /dev/shm must
        // leave it unchanged.
        const qint64 before = allocatedSize(root);
        QTemporaryFile file(mounted + QStringLiteral("/walk-XXXXXX"));
        QVERIFY(file.open());
        QCOMPARE(file.write(QByteArray(256 * 1024, 'x')), 256 * 1024);
        // The file is flushed and checked to hold blocks, so an unchanged total cannot come from
        // data that never reached the file system.
        QVERIFY(file.flush());
        QVERIFY(blocksOf(file.fileName()) > 0);
        QCOMPARE(allocatedSize(root), before);
    }

    // Rows give the bundle identifier, the name and the expected locations per bucket, relative to
    // the Library; a trailing slash marks a folder.
    void dataLocations_data()
    {
        addBucketColumns();

        const std::optional<QString> none;
        const QStringList nothing;
        // Gives the locations an identifier alone yields: one Caches and one Containers folder,
        // and under other the HTTPStorages, WebKit, Saved Application State and Logs folders plus
        // the Preferences plist. Application Support is passed in because it also depends on the
        // name.
        const auto identifierOnly = [](const QString &id, const QStringList &appSupport) {
            return std::tuple{appSupport, QStringList{QStringLiteral("Caches/") + id + u'/'},
                              QStringList{QStringLiteral("Containers/") + id + u'/'},
                              QStringList{QStringLiteral("HTTPStorages/") + id + u'/',
                                          QStringLiteral("WebKit/") + id + u'/',
                                          QStringLiteral("Saved Application State/") + id + u".savedState/",
                                          QStringLiteral("Preferences/") + id + u".plist",
                                          QStringLiteral("Logs/") + id + u'/'}};
        };

        {
            // A name that differs from the identifier adds its own Application Support folder
            // after the identifier's.
            const auto [support, caches, containers, other] = identifierOnly(
                QStringLiteral("texteditor7"), {QStringLiteral("Application Support/texteditor7/"),
                                                QStringLiteral("Application Support/Text Editor/")});
            QTest::newRow("identifier and name")
                << std::optional(QStringLiteral("texteditor7")) << QStringLiteral("Text Editor") << support
                << caches << containers << other;
        }
        {
            const auto [support, caches, containers, other] = identifierOnly(
                QStringLiteral("com.x.Tool"), {QStringLiteral("Application Support/com.x.Tool/")});
            // A name equal to the identifier gives one Application Support folder, not two of the
            // same.
            QTest::newRow("name equal to the identifier")
                << std::optional(QStringLiteral("com.x.Tool")) << QStringLiteral("com.x.Tool") << support
                << caches << containers << other;
            // A name holding a slash, a name of two dots, or an empty name adds no folder, while
            // the identifier's locations stay.
            for (const QString &refused : {QStringLiteral("AC/DC"), QStringLiteral(".."), QString()}) {
                QTest::addRow("refused name \"%s\"", qPrintable(refused))
                    << std::optional(QStringLiteral("com.x.Tool")) << refused << support << caches
                    << containers << other;
            }
        }
        // Without an identifier, only the name's Application Support folder remains.
        const QStringList byName{QStringLiteral("Application Support/My Tool/")};
        QTest::newRow("no identifier")
            << none << QStringLiteral("My Tool") << byName << nothing << nothing << nothing;
        const QString withNul = QStringLiteral("com.x") + QChar(u'\0') + QStringLiteral("y");
        // Empty, dot, dot-dot, upward-climbing and NUL-holding identifiers are dropped as if
        // absent, which leaves only the by-name folder.
        for (const QString &refused :
             {QString(), QStringLiteral("."), QStringLiteral(".."), QStringLiteral("../../.."), withNul}) {
            QTest::addRow("refused identifier \"%s\"", qPrintable(visible(refused)))
                << std::optional(refused) << QStringLiteral("My Tool") << byName << nothing << nothing
                << nothing;
        }
        // With no identifier and a refused name, there are no locations at all.
        QTest::newRow("name of one dot, no identifier")
            << none << QStringLiteral(".") << nothing << nothing << nothing << nothing;
        QTest::newRow("name holding a NUL, no identifier")
            << none << QString(QChar(u'\0')) << nothing << nothing << nothing << nothing;
        // The percent sign must survive as a literal character in the path URL.
        QTest::newRow("name with a percent sign")
            << none << QStringLiteral("100% Done")
            << QStringList{QStringLiteral("Application Support/100% Done/")} << nothing << nothing << nothing;
    }

    // Each row's locations are checked as built, then measured in a Library that holds one file
    // in every expected location and files in places no location may reach.
    void dataLocations()
    {
        QFETCH(std::optional<QString>, bundleId);
        QFETCH(QString, name);
        QFETCH(QStringList, appSupport);
        QFETCH(QStringList, caches);
        QFETCH(QStringList, containers);
        QFETCH(QStringList, other);

        // The Library is given with and without a trailing slash, and both forms must yield the
        // same single-slash paths.
        for (const QString &form :
             {QStringLiteral("/Users/me/Library"), QStringLiteral("/Users/me/Library/")}) {
            const AppDataLocations locations = appDataLocations(bundleId, name, QUrl::fromLocalFile(form));
            const QString library = QStringLiteral("/Users/me/Library");
            QCOMPARE(locations.appSupport, urlsUnder(library, appSupport));
            QCOMPARE(locations.caches, urlsUnder(library, caches));
            QCOMPARE(locations.containers, urlsUnder(library, containers));
            QCOMPARE(locations.other, urlsUnder(library, other));
        }

        QTemporaryDir dir;
        const QString library = dir.filePath(QStringLiteral("Library"));
        // Each file written is 7000 bytes larger than the one before, starting at 8000 and then
        // 15000, so mixing up buckets changes the sums.
        qint64 size = 1000;
        const auto fill = [&](const QStringList &relativePaths) {
            QStringList written;
            for (const QString &relative : relativePaths) {
                // A folder location gets a file one level down, the preferences file is the file.
                const QString path =
                    relative.endsWith(u'/') ? relative + QStringLiteral("sub/data") : relative;
                writeFile(library + u'/' + path, size += 7000);
                written.append(path);
            }
            return written;
        };
        // Decoys: a file at the top of the Library, one beside it, a sibling Application Support
        // folder, a cache named with a .old ending, a lockfile next to the plist and another Logs
        // folder. None of them may be counted.
        fill({QStringLiteral("top-level"), QStringLiteral("../beside-the-library"),
              QStringLiteral("Application Support/other/z"), QStringLiteral("Caches/com.x.Tool.old/z"),
              QStringLiteral("Preferences/com.x.Tool.plist.lockfile"), QStringLiteral("Logs/other/z")});
        // fill runs once per bucket in order, writing the files and returning their paths, whose
        // blocks give each bucket's expected total.
        const StorageBreakdown expected{
            .appSupportBytes = blocksUnder(library, fill(appSupport)),
            .cachesBytes = blocksUnder(library, fill(caches)),
            .containersBytes = blocksUnder(library, fill(containers)),
            .otherBytes = blocksUnder(library, fill(other)),
        };
        // measureStorage must find exactly the bucket files and ignore the decoys.
        QCOMPARE(measureStorage(appNamed(name, bundleId), QUrl::fromLocalFile(library)), expected);
    }

    void noLibraryNoLocations()
    {
        // An empty Library URL yields no locations, even with a usable identifier and name.
        QCOMPARE(appDataLocations(QStringLiteral("com.x.Tool"), QStringLiteral("Tool"), QUrl()),
                 AppDataLocations{});
    }

    void liveStorageMeasuresTheUsersLibrary()
    {
        QTemporaryDir dir;
        // XDG_DATA_HOME is redirected to the temporary folder, and when the test ends it is
        // restored, or unset if it was unset before.
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.path()));
        const auto restore = qScopeGuard([&] {
            if (previous.isNull())
                qunsetenv("XDG_DATA_HOME");
            else
                qputenv("XDG_DATA_HOME", previous);
        });
        // First checks that StandardFolders::library follows XDG_DATA_HOME, so the measurement
        // below reads the temporary folder.
        QCOMPARE(StandardFolders::library(), QDir::cleanPath(dir.path()));
        writeFile(dir.filePath(QStringLiteral("Caches/com.x.Tool/c")), 30000);
        writeFile(dir.filePath(QStringLiteral("Application Support/Tool/a")), 20000);

        const InstalledApp app = appNamed(QStringLiteral("Tool"), QStringLiteral("com.x.Tool"));
        // Only the Caches and Application Support files exist, so the containers and other buckets
        // are left at their defaults.
        const StorageBreakdown expected{
            .appSupportBytes = blocksOf(dir.filePath(QStringLiteral("Application Support/Tool/a"))),
            .cachesBytes = blocksOf(dir.filePath(QStringLiteral("Caches/com.x.Tool/c"))),
        };
        // The breakdown is expected wrapped in an optional, with values equal to the lstat sums
        // above.
        QCOMPARE(liveStorage(app), std::optional(expected));
    }
};

QTEST_GUILESS_MAIN(AppStorageTest)
#include "tst_AppStorage.moc"
