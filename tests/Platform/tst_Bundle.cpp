/*
 * Tests Bundle, which opens an application bundle folder and reports on its Info.plist, its
 * executable and other files inside it. Each data row builds its own bundle with BundleBuilder in
 * a fresh numbered folder under one temporary directory. FIFOs, symbolic links, sparse files and
 * unreadable files are then added by hand with POSIX calls. The _data functions set up the
 * filesystem before the matching test function opens the path. The expectations cover which paths
 * open, how the identifier and executable resolve, how reads are limited, which folder a path
 * resolves to, and what failure is reported for Info.plist.
 */
#include "BundleBuilder.h"
#include "MachOBuilder.h"

#include "Platform/Bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace Quillmarten;

using CpuTypes = QList<quint32>;

// Registers std::optional<QString> so that the folder and failure columns can carry it.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Creates a named pipe readable and writable by the owner only; opening one for reading waits for
// a writer, so it stands for an entry that must not be read as a file. Returns false on any mkfifo
// failure, which callers check with QVERIFY.
bool makeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

// The target is stored as given, so a relative target resolves against the link's own folder, and
// the target need not exist.
bool makeSymlink(const QString &target, const QString &link)
{
    return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
}

} // namespace

// Data rows and tests share one temporary directory for the whole run, and m_counter keeps
// subfolder names unique across all rows.
class TestBundle : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void open_data();
    void open();
    void executable_data();
    void executable();
    void pathFacts_data();
    void pathFacts();
    void filesInsideBundle();
    void folder_data();
    void folder();
    void readFailure_data();
    void readFailure();

private:
    // Removes every built bundle with it when the test object is destroyed.
    QTemporaryDir m_dir;
    int m_counter = 0;
    // A fresh folder for every bundle, so that rows never share files.
    QString freshFolder();
};

// Pre-increments, so folders are named 1, 2, 3 and so on, and creates the folder at once so
// builders and link calls can write into it.
QString TestBundle::freshFolder()
{
    const QString path = m_dir.filePath(QString::number(++m_counter));
    QDir().mkpath(path);
    return path;
}

// Every row writes under m_dir, so a directory that could not be created stops the run here.
void TestBundle::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestBundle::open_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("opens");
    QTest::addColumn<QVariant>("identifier"); // null: absent

    const QString identifier = QStringLiteral("com.example.tool");
    // Paths that name nothing, or that name a plain file, must not open.
    QTest::newRow("missing path") << freshFolder() + QStringLiteral("/Missing.app") << false << QVariant();
    QTest::newRow("empty path") << QString() << false << QVariant();

    const QString plainFile = freshFolder() + QStringLiteral("/Notes.app");
    QFile notes(plainFile);
    QVERIFY(notes.open(QIODevice::WriteOnly));
    notes.close();
    QTest::newRow("plain file") << plainFile << false << QVariant();

    QTest::newRow("xml Info.plist")
        << BundleBuilder().info(QStringLiteral("CFBundleIdentifier"), identifier).build(freshFolder()) << true
        << QVariant(identifier);
    QTest::newRow("binary Info.plist") << BundleBuilder()
                                              .plistFormat(BundleBuilder::PlistFormat::Binary)
                                              .info(QStringLiteral("CFBundleIdentifier"), identifier)
                                              .build(freshFolder())
                                       << true << QVariant(identifier);
    // The builder's XML plist bytes are prefixed with a byte-order mark, which reading must still
    // get past to find the identifier.
    QTest::newRow("Info.plist with byte-order mark")
        << BundleBuilder()
               .infoPlistBytes("\xEF\xBB\xBF" +
                               BundleBuilder::plist({{QStringLiteral("CFBundleIdentifier"), identifier}},
                                                    BundleBuilder::PlistFormat::Xml))
               .build(freshFolder())
        << true << QVariant(identifier);
    // A non-string identifier still opens but yields no identifier; opening does not hinge on
    // Info.plist, as the absent, malformed and FIFO rows below also show.
    QTest::newRow("identifier of another type")
        << BundleBuilder().info(QStringLiteral("CFBundleIdentifier"), qint64(7)).build(freshFolder()) << true
        << QVariant();
    QTest::newRow("no Info.plist") << BundleBuilder().withoutInfoPlist().build(freshFolder()) << true
                                   << QVariant();
    QTest::newRow("malformed Info.plist")
        << BundleBuilder().infoPlistBytes("<plist><dict><key>CFBundleIdentifier</key>").build(freshFolder())
        << true << QVariant();

    // Built without Info.plist so that a FIFO can take its place; opening must still return.
    const QString fifoPlist = BundleBuilder().withoutInfoPlist().build(freshFolder());
    QVERIFY(makeFifo(fifoPlist + QStringLiteral("/Contents/Info.plist")));
    QTest::newRow("Info.plist is a FIFO") << fifoPlist << true << QVariant();

    // Links to a bundle, directly or through another link, open and keep the link's own path,
    // which the test compares with path().
    const QString target =
        BundleBuilder().info(QStringLiteral("CFBundleIdentifier"), identifier).build(freshFolder());
    const QString link = freshFolder() + QStringLiteral("/Link.app");
    QVERIFY(makeSymlink(target, link));
    QTest::newRow("symbolic link to a bundle") << link << true << QVariant(identifier);
    const QString chain = freshFolder() + QStringLiteral("/Chain.app");
    QVERIFY(makeSymlink(link, chain));
    QTest::newRow("chain of links ending at a bundle") << chain << true << QVariant(identifier);

    // Links that lead out of any bundle: following them would read and measure what is there.
    const QString root = freshFolder() + QStringLiteral("/Root Link.app");
    QVERIFY(makeSymlink(QStringLiteral("/"), root));
    QTest::newRow("symbolic link to the root folder") << root << false << QVariant();
    // A complete bundle under a folder name that is not a bundle's, so only its name should keep
    // the link to it from opening.
    const QString lookalike = BundleBuilder(QStringLiteral("Stuff"))
                                  .info(QStringLiteral("CFBundleIdentifier"), identifier)
                                  .build(freshFolder());
    const QString toFolder = freshFolder() + QStringLiteral("/Folder Link.app");
    QVERIFY(makeSymlink(lookalike, toFolder));
    QTest::newRow("symbolic link to a folder not named as a bundle") << toFolder << false << QVariant();
    const QString loop = freshFolder() + QStringLiteral("/Loop.app");
    // A link to itself cannot be resolved; open must fail rather than follow it.
    QVERIFY(makeSymlink(loop, loop));
    QTest::newRow("symbolic link to itself") << loop << false << QVariant();
}

void TestBundle::open()
{
    QFETCH(QString, path);
    QFETCH(bool, opens);
    QFETCH(QVariant, identifier);

    const auto bundle = Bundle::open(path);
    QCOMPARE(bundle.has_value(), opens);
    if (!bundle)
        return;
    // path() keeps the path exactly as passed, not the link's resolved target.
    QCOMPARE(bundle->path(), path);
    const auto actual = bundle->bundleIdentifier();
    // An absent identifier maps to a null QVariant, so it compares equal to the row's QVariant().
    QCOMPARE(actual ? QVariant(*actual) : QVariant(), identifier);
}

void TestBundle::executable_data()
{
    QTest::addColumn<QString>("bundlePath");
    QTest::addColumn<QString>("expectedPath"); // relative to the bundle; empty: none
    QTest::addColumn<CpuTypes>("architectures");

    // A fat file holding two slices; the expected list keeps the order in which the slices were
    // given.
    const QByteArray universal =
        MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64)});
    const QByteArray arm = MachOBuilder(CpuType::arm64).build();
    const QString key = QStringLiteral("CFBundleExecutable");

    QTest::newRow("universal executable")
        << BundleBuilder().executable(QStringLiteral("Tool"), universal).build(freshFolder())
        << QStringLiteral("Contents/MacOS/Tool") << CpuTypes{CpuType::arm64, CpuType::x86_64};
    QTest::newRow("dots inside the name")
        << BundleBuilder().executable(QStringLiteral("My..Tool 2"), arm).build(freshFolder())
        << QStringLiteral("Contents/MacOS/My..Tool 2") << CpuTypes{CpuType::arm64};
    // Files that are not Mach-O still resolve as the executable but report no architectures, and
    // an empty file does the same.
    QTest::newRow("not a Mach-O file")
        << BundleBuilder().executable(QStringLiteral("run.sh"), "#!/bin/sh\necho hi\n").build(freshFolder())
        << QStringLiteral("Contents/MacOS/run.sh") << CpuTypes{};
    QTest::newRow("empty executable")
        << BundleBuilder().executable(QStringLiteral("Tool"), {}).build(freshFolder())
        << QStringLiteral("Contents/MacOS/Tool") << CpuTypes{};

    // CFBundleExecutable must name a single entry inside Contents/MacOS. Climbing out, dot names,
    // subfolders, absolute paths, empty names and numbers all yield no path, even where a file
    // exists at the place the name leads.
    QTest::newRow("name climbs out of MacOS") << BundleBuilder()
                                                     .info(key, QStringLiteral("../Tool"))
                                                     .file(QStringLiteral("Contents/Tool"), arm)
                                                     .build(freshFolder())
                                              << QString() << CpuTypes{};
    QTest::newRow("name is ..") << BundleBuilder().info(key, QStringLiteral("..")).build(freshFolder())
                                << QString() << CpuTypes{};
    QTest::newRow("name is .") << BundleBuilder().info(key, QStringLiteral(".")).build(freshFolder())
                               << QString() << CpuTypes{};
    QTest::newRow("name with a subfolder") << BundleBuilder()
                                                  .info(key, QStringLiteral("bin/Tool"))
                                                  .file(QStringLiteral("Contents/MacOS/bin/Tool"), arm)
                                                  .build(freshFolder())
                                           << QString() << CpuTypes{};
    QTest::newRow("absolute name")
        << BundleBuilder().info(key, QStringLiteral("/bin/sh")).build(freshFolder()) << QString()
        << CpuTypes{};
    QTest::newRow("empty name") << BundleBuilder().info(key, QString()).build(freshFolder()) << QString()
                                << CpuTypes{};
    QTest::newRow("name that is a number")
        << BundleBuilder().info(key, qint64(1)).build(freshFolder()) << QString() << CpuTypes{};
    // Without the key, a file lying in Contents/MacOS is not picked up.
    QTest::newRow("no executable key")
        << BundleBuilder().file(QStringLiteral("Contents/MacOS/Sample"), arm).build(freshFolder())
        << QString() << CpuTypes{};
    // The named entry must exist and be a regular file, or a link to one; missing entries,
    // folders, FIFOs and devices yield no path.
    QTest::newRow("executable missing")
        << BundleBuilder().info(key, QStringLiteral("Tool")).build(freshFolder()) << QString() << CpuTypes{};
    QTest::newRow("executable is a folder") << BundleBuilder()
                                                   .info(key, QStringLiteral("Tool"))
                                                   .folder(QStringLiteral("Contents/MacOS/Tool"))
                                                   .build(freshFolder())
                                            << QString() << CpuTypes{};

    const QString fifo = BundleBuilder()
                             .info(key, QStringLiteral("Tool"))
                             .folder(QStringLiteral("Contents/MacOS"))
                             .build(freshFolder());
    QVERIFY(makeFifo(fifo + QStringLiteral("/Contents/MacOS/Tool")));
    QTest::newRow("executable is a FIFO") << fifo << QString() << CpuTypes{};

    const QString linked = BundleBuilder()
                               .info(key, QStringLiteral("Tool"))
                               .file(QStringLiteral("Contents/MacOS/Tool-real"), arm)
                               .build(freshFolder());
    // The relative target resolves inside Contents/MacOS; the expected path is the link's own
    // name, not Tool-real.
    QVERIFY(makeSymlink(QStringLiteral("Tool-real"), linked + QStringLiteral("/Contents/MacOS/Tool")));
    QTest::newRow("symbolic link to a file")
        << linked << QStringLiteral("Contents/MacOS/Tool") << CpuTypes{CpuType::arm64};

    const QString linkedFifo = BundleBuilder()
                                   .info(key, QStringLiteral("Tool"))
                                   .folder(QStringLiteral("Contents/MacOS"))
                                   .build(freshFolder());
    QVERIFY(makeFifo(linkedFifo + QStringLiteral("/Contents/MacOS/pipe")));
    QVERIFY(makeSymlink(QStringLiteral("pipe"), linkedFifo + QStringLiteral("/Contents/MacOS/Tool")));
    QTest::newRow("symbolic link to a FIFO") << linkedFifo << QString() << CpuTypes{};

    const QString device = BundleBuilder()
                               .info(key, QStringLiteral("Tool"))
                               .folder(QStringLiteral("Contents/MacOS"))
                               .build(freshFolder());
    // A link to a character device, whose reads never end, must not count as the executable.
    QVERIFY(makeSymlink(QStringLiteral("/dev/zero"), device + QStringLiteral("/Contents/MacOS/Tool")));
    QTest::newRow("symbolic link to a device") << device << QString() << CpuTypes{};
}

void TestBundle::executable()
{
    QFETCH(QString, bundlePath);
    QFETCH(QString, expectedPath);
    QFETCH(CpuTypes, architectures);

    QVERIFY(!bundlePath.isEmpty());
    const auto bundle = Bundle::open(bundlePath);
    QVERIFY(bundle.has_value());
    const auto path = bundle->executablePath();
    // An empty expectedPath stands for no executable; otherwise it is made absolute through
    // filePath so the comparison does not depend on the fresh folder.
    QCOMPARE(path.value_or(QString()), expectedPath.isEmpty() ? QString() : bundle->filePath(expectedPath));
    // Checked for every row, so rows with no executable must report an empty list.
    QCOMPARE(bundle->executableArchitectures(), architectures);
}

void TestBundle::pathFacts_data()
{
    QTest::addColumn<QString>("folderName");
    QTest::addColumn<QString>("suffix"); // appended to the path when opening
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("nameWithoutExtension");

    QTest::newRow("plain") << QStringLiteral("Foo Bar.app") << QString() << QStringLiteral("Foo Bar.app")
                           << QStringLiteral("Foo Bar");
    QTest::newRow("dotted name") << QStringLiteral("Foo.Bar.app") << QString()
                                 << QStringLiteral("Foo.Bar.app") << QStringLiteral("Foo.Bar");
    // A trailing slash must not turn the file name into an empty string.
    QTest::newRow("trailing slash") << QStringLiteral("My Tool.app") << QStringLiteral("/")
                                    << QStringLiteral("My Tool.app") << QStringLiteral("My Tool");
    QTest::newRow("no extension") << QStringLiteral("Tool") << QString() << QStringLiteral("Tool")
                                  << QStringLiteral("Tool");
}

void TestBundle::pathFacts()
{
    QFETCH(QString, folderName);
    QFETCH(QString, suffix);
    QFETCH(QString, fileName);
    QFETCH(QString, nameWithoutExtension);

    const QString path = BundleBuilder(folderName).build(freshFolder());
    const auto bundle = Bundle::open(path + suffix);
    QVERIFY(bundle.has_value());
    QCOMPARE(bundle->fileName(), fileName);
    QCOMPARE(bundle->nameWithoutExtension(), nameWithoutExtension);
    // The expectation is built from the path without the suffix, so filePath must not carry the
    // trailing slash into a doubled one.
    QCOMPARE(bundle->filePath(QStringLiteral("Contents/Info.plist")),
             path + QStringLiteral("/Contents/Info.plist"));
}

void TestBundle::filesInsideBundle()
{
    const QString receipt = QStringLiteral("Contents/_MASReceipt/receipt");
    // The receipt holds 14 bytes, which the limit checks below work from.
    const QString withReceipt = BundleBuilder().receipt("signed receipt").build(freshFolder());
    const QString folderReceipt = BundleBuilder().folder(receipt).build(freshFolder());
    const QString withoutReceipt = BundleBuilder().build(freshFolder());
    const QString fifoReceipt =
        BundleBuilder().folder(QStringLiteral("Contents/_MASReceipt")).build(freshFolder());
    QVERIFY(makeFifo(fifoReceipt + u'/' + receipt));

    const auto bundle = Bundle::open(withReceipt);
    QVERIFY(bundle.has_value());
    QVERIFY(bundle->exists(receipt));
    QCOMPARE(bundle->readFile(receipt, 100), std::optional<QByteArray>("signed receipt"));
    // A file longer than the limit gives nullopt, not a truncated prefix.
    QCOMPARE(bundle->readFile(receipt, 5), std::nullopt);
    // The limit itself is allowed; one byte less is not.
    QCOMPARE(bundle->readFile(receipt, 14), std::optional<QByteArray>("signed receipt"));
    QCOMPARE(bundle->readFile(receipt, 13), std::nullopt);
    QVERIFY(!bundle->exists(QStringLiteral("Contents/Missing")));

    // Anything at the path counts as present, but only a regular file is read.
    QVERIFY(Bundle::open(folderReceipt)->exists(receipt));
    // A folder at the receipt path exists but is not read.
    QCOMPARE(Bundle::open(folderReceipt)->readFile(receipt, 100), std::nullopt);
    QVERIFY(!Bundle::open(withoutReceipt)->exists(receipt));
    QVERIFY(Bundle::open(fifoReceipt)->exists(receipt));
    // A FIFO at the receipt path exists but is refused before reading, so the call returns.
    QCOMPARE(Bundle::open(fifoReceipt)->readFile(receipt, 100), std::nullopt);
}

void TestBundle::folder_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("folder");

    const QString bundle = BundleBuilder().build(freshFolder());
    QTest::newRow("a folder is its own") << bundle << std::optional(bundle);
    // Trailing slashes are dropped, so bundle followed by // gives bundle.
    QTest::newRow("trailing slash") << bundle + QStringLiteral("//") << std::optional(bundle);
    const QString link = freshFolder() + QStringLiteral("/Link.app");
    QVERIFY(makeSymlink(bundle, link));
    // A link resolves to the canonical path of the bundle it leads to.
    QTest::newRow("link to a bundle: its end")
        << link << std::optional(QFileInfo(bundle).canonicalFilePath());
    const QString root = freshFolder() + QStringLiteral("/Root Link.app");
    QVERIFY(makeSymlink(QStringLiteral("/"), root));
    // Like open, a link to the root folder yields no folder, and so does a missing path.
    QTest::newRow("link to the root folder") << root << std::optional<QString>();
    QTest::newRow("missing") << freshFolder() + QStringLiteral("/Gone.app") << std::optional<QString>();
}

void TestBundle::folder()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, folder);
    QCOMPARE(Bundle::folder(path), folder);
}

void TestBundle::readFailure_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<std::optional<QString>>("failure");

    // Expected failures read Contents/Info.plist: followed by the system message for the given
    // errno.
    const auto infoPlist = [](int error) -> std::optional<QString> {
        return QStringLiteral("Contents/Info.plist: ") + qt_error_string(error);
    };
    const std::optional<QString> none;
    // An absent or undecodable Info.plist reports no failure; only problems reading the file
    // count.
    QTest::newRow("read") << BundleBuilder().build(freshFolder()) << none;
    QTest::newRow("no Info.plist: nothing to read")
        << BundleBuilder().withoutInfoPlist().build(freshFolder()) << none;
    QTest::newRow("read, but does not decode")
        << BundleBuilder().infoPlistBytes("<plist><dict>").build(freshFolder()) << none;

    // The superuser reads every file whatever its permissions; these entries fail for it too.
    const QString fifo = BundleBuilder().withoutInfoPlist().build(freshFolder());
    QVERIFY(makeFifo(fifo + QStringLiteral("/Contents/Info.plist")));
    // A FIFO is refused with a fixed message rather than a system error text.
    QTest::newRow("FIFO") << fifo << std::optional(QStringLiteral("Contents/Info.plist: Not a regular file"));
    QTest::newRow("folder") << BundleBuilder()
                                   .withoutInfoPlist()
                                   .folder(QStringLiteral("Contents/Info.plist"))
                                   .build(freshFolder())
                            << infoPlist(EISDIR);
    const QString loop = BundleBuilder().withoutInfoPlist().build(freshFolder());
    QVERIFY(makeSymlink(QStringLiteral("Info.plist"), loop + QStringLiteral("/Contents/Info.plist")));
    // The link names itself, so opening it fails with ELOOP.
    QTest::newRow("link to itself") << loop << infoPlist(ELOOP);
    const QString large = BundleBuilder().withoutInfoPlist().build(freshFolder());
    // resize extends the file to one byte past Bundle::maxInfoPlistBytes without writing data, so
    // only the size check can reject it, with EFBIG.
    QFile sparse(large + QStringLiteral("/Contents/Info.plist"));
    QVERIFY(sparse.open(QIODevice::WriteOnly) && sparse.resize(Bundle::maxInfoPlistBytes + 1));
    sparse.close();
    QTest::newRow("too large") << large << infoPlist(EFBIG);

    // Permissions are cleared entirely; the row is skipped for the superuser, who could still read
    // the file.
    if (::geteuid() != 0) {
        const QString locked = BundleBuilder().build(freshFolder());
        QVERIFY(QFile::setPermissions(locked + QStringLiteral("/Contents/Info.plist"), {}));
        QTest::newRow("nobody may read it") << locked << infoPlist(EACCES);
    }
}

void TestBundle::readFailure()
{
    QFETCH(QString, path);
    QFETCH(std::optional<QString>, failure);

    const auto bundle = Bundle::open(path);
    QVERIFY(bundle.has_value());
    QCOMPARE(bundle->readFailure(), failure);
    // Whenever a failure is reported, info() must be the empty default InfoDictionary.
    if (failure)
        QCOMPARE(bundle->info(), InfoDictionary());
}

// Runs the tests under a QCoreApplication with no GUI.
QTEST_GUILESS_MAIN(TestBundle)
#include "tst_Bundle.moc"
