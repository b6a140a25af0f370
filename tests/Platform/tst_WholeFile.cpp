#include "FileSizeLimit.h"
#include "LinkTargets.h"
#include "PipeRelease.h"
#include "Platform/FileIdentity.h"
#include "Platform/WholeFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

const QByteArray previous = QByteArrayLiteral("{\"previous\": true}");
const QByteArray next = QByteArrayLiteral("{\"next\": true}");

// What becomes of the link.
enum class Outcome
{
    // The link stays and its file holds the new bytes.
    writtenThrough,
    // The link gave way to a file of its own.
    linkReplaced,
    // Nothing was written, and the reason was given.
    refused,
};

} // namespace

Q_DECLARE_METATYPE(LinkTarget)
Q_DECLARE_METATYPE(Outcome)
Q_DECLARE_METATYPE(WholeFile::Owner)

class WholeFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // On a full disk the new content stops part-way. Small files are buffered, so the failure
    // shows only when the buffer reaches the disk; large ones go straight to the disk and stop
    // with a short count but no error.
    void aWriteCutShortKeepsThePreviousFile_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("limit");

        QTest::newRow("small file, cut off after 4 KiB") << 7520 << 4096;
        QTest::newRow("large file, cut off after 4 KiB") << 40000 << 4096;
        QTest::newRow("nothing fits") << 7520 << 0;
    }

    void aWriteCutShortKeepsThePreviousFile()
    {
        QFETCH(int, size);
        QFETCH(int, limit);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("catalog.json"));
        QVERIFY(writeFile(path, previous));

        std::optional<QString> failure;
        {
            const FileSizeLimit full(static_cast<rlim_t>(limit));
            QVERIFY(full.isActive());
            failure = WholeFile::replace(path, QByteArray(size, 'x'), WholeFile::Owner::program);
        }
        QCOMPARE(readFile(path), previous);
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("File too large")), qPrintable(*failure));
        // Nor is any part of the new content left behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("catalog.json")});

        QCOMPARE(WholeFile::replace(path, QByteArray(size, 'x'), WholeFile::Owner::program), std::nullopt);
        QCOMPARE(readFile(path), QByteArray(size, 'x'));
    }

    void aBufferedWriteCutShortFailsAtTheWrite()
    {
        QTemporaryDir folder;
        QFile file(folder.filePath(QStringLiteral("report.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        const FileSizeLimit full(4096);
        QVERIFY(full.isActive());
        // 7,520 bytes fit the buffer, so the write alone would report them all written.
        QVERIFY(WholeFile::write(file, QByteArray(7520, 'x')));
    }

    // A write follows a link only to a regular file. Anything else behind it is never opened nor
    // replaced: the program's own file takes the link's place, and the person's is not written.
    void aLinkIsFollowedOnlyToAFile_data()
    {
        QTest::addColumn<LinkTarget>("target");
        QTest::addColumn<WholeFile::Owner>("owner");
        QTest::addColumn<Outcome>("outcome");
        QTest::addColumn<QString>("reason");

        using enum WholeFile::Owner;
        QTest::newRow("cache, link to a device")
            << LinkTarget::device << program << Outcome::linkReplaced << QString();
        QTest::newRow("cache, link to a FIFO")
            << LinkTarget::fifo << program << Outcome::linkReplaced << QString();
        QTest::newRow("cache, link to a folder")
            << LinkTarget::folder << program << Outcome::linkReplaced << QString();
        QTest::newRow("cache, link to a file")
            << LinkTarget::regularFile << program << Outcome::writtenThrough << QString();
        QTest::newRow("cache, link to nothing")
            << LinkTarget::nothing << program << Outcome::linkReplaced << QString();
        QTest::newRow("person's file, link to a device")
            << LinkTarget::device << person << Outcome::refused << u"Is a symbolic link to a device"_s;
        QTest::newRow("person's file, link to a FIFO")
            << LinkTarget::fifo << person << Outcome::refused << u"Is a symbolic link to a FIFO"_s;
        QTest::newRow("person's file, link to a folder")
            << LinkTarget::folder << person << Outcome::refused << u"Is a symbolic link to a folder"_s;
        QTest::newRow("person's file, link to a file")
            << LinkTarget::regularFile << person << Outcome::writtenThrough << QString();
        // The file the person pointed the link at comes into being there.
        QTest::newRow("person's file, link to nothing yet")
            << LinkTarget::nothing << person << Outcome::writtenThrough << QString();
    }

    void aLinkIsFollowedOnlyToAFile()
    {
        QFETCH(LinkTarget, target);
        QFETCH(WholeFile::Owner, owner);
        QFETCH(Outcome, outcome);
        QFETCH(QString, reason);

        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkpath(u"elsewhere"_s));
        const QString link = folder.filePath(u"cache.json"_s);
        // The device is named only once the same write has been seen to leave a FIFO alone.
        const std::optional<QString> made =
            makeLinkTarget(target, folder.filePath(u"elsewhere/target"_s), previous,
                           [owner](const QString &fifoLink) { WholeFile::replace(fifoLink, next, owner); });
        QVERIFY2(made, "the write disturbed what stands behind a link");
        const QString targetPath = *made;
        QVERIFY(QFile::link(targetPath, link));
        const std::optional<FileIdentity> before = FileIdentity::of(targetPath);

        QElapsedTimer timer;
        timer.start();
        std::optional<QString> failure;
        {
            const std::optional<PipeRelease> release =
                target == LinkTarget::fifo ? std::optional<PipeRelease>(std::in_place, targetPath)
                                           : std::nullopt;
            failure = WholeFile::replace(link, next, owner);
        }
        QVERIFY2(timer.elapsed() < 2000, "the write waited for what stands behind the link");

        switch (outcome) {
        case Outcome::writtenThrough:
            QCOMPARE(failure, std::nullopt);
            QCOMPARE(QFileInfo(link).symLinkTarget(), targetPath);
            QCOMPARE(readFile(targetPath), next);
            break;
        case Outcome::linkReplaced:
            QCOMPARE(failure, std::nullopt);
            QVERIFY(!QFileInfo(link).isSymLink());
            QCOMPARE(readFile(link), next);
            QCOMPARE(FileIdentity::of(targetPath), before);
            break;
        case Outcome::refused:
            QCOMPARE(failure, std::optional(reason));
            QCOMPARE(QFileInfo(link).symLinkTarget(), targetPath);
            QCOMPARE(FileIdentity::of(targetPath), before);
            break;
        }
        // Nothing of the write is left beside the link or beside its target.
        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot),
                 QStringList({u"cache.json"_s, u"elsewhere"_s}));
        const QStringList besideTarget =
            QDir(folder.filePath(u"elsewhere"_s))
                .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        QCOMPARE(besideTarget, target == LinkTarget::device ||
                                       (target == LinkTarget::nothing && outcome != Outcome::writtenThrough)
                                   ? QStringList()
                                   : QStringList{u"target"_s});
    }

    // A link that leads round in a loop leads to no file: the program's own file replaces it, the
    // person is told.
    void aLinkLoop_data()
    {
        QTest::addColumn<WholeFile::Owner>("owner");
        QTest::addColumn<bool>("written");
        QTest::newRow("cache") << WholeFile::Owner::program << true;
        QTest::newRow("person's file") << WholeFile::Owner::person << false;
    }

    void aLinkLoop()
    {
        QFETCH(WholeFile::Owner, owner);
        QFETCH(bool, written);
        QTemporaryDir folder;
        const QString link = folder.filePath(u"settings.json"_s);
        QVERIFY(QFile::link(folder.filePath(u"other"_s), link));
        QVERIFY(QFile::link(link, folder.filePath(u"other"_s)));

        const std::optional<QString> failure = WholeFile::replace(link, next, owner);

        QCOMPARE(failure.has_value(), !written);
        QCOMPARE(QFileInfo(link).isSymLink(), !written);
        if (written)
            QCOMPARE(readFile(link), next);
    }

    // A file that keeps its place also keeps who may read it.
    void aReplacedFileKeepsItsPermissions()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"report.txt"_s);
        QVERIFY(writeFile(path, previous));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chmod(native.constData(), 0640), 0);
        QCOMPARE(WholeFile::replace(path, next, WholeFile::Owner::person), std::nullopt);
        QCOMPARE(readFile(path), next);
        struct stat status
        {
        };
        QCOMPARE(::stat(native.constData(), &status), 0);
        QCOMPARE(status.st_mode & 07777, mode_t(0640));
    }

    void aFolderThatCannotHoldTheFileKeepsNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("missing/appinfo.json"));
        QVERIFY(WholeFile::replace(path, previous, WholeFile::Owner::program));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(WholeFileTest)
#include "tst_WholeFile.moc"
