/*
 * Checks that CacheFile::read returns a file's bytes only when a regular file stands at the path,
 * whether directly or behind a symbolic link, and that it returns an empty array quickly for a
 * FIFO, a folder or a dangling link. Each read row first builds the target with makeLinkTarget at
 * a "standing" place. When the row asks for it, the cache path then becomes a link to that place,
 * and the read is timed. A second test checks that CacheFile::write puts a real file where a link
 * to a folder stood, and that the folder itself is left alone.
 */
#include "LinkTargets.h"
#include "PipeRelease.h"
#include "Platform/CacheFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(LinkTarget)

class CacheFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only a regular file is read, behind a link or not: a FIFO would hold up the reading thread
    // until someone wrote to it, and a device could read without end.
    void onlyARegularFileIsRead_data()
    {
        QTest::addColumn<LinkTarget>("target");
        QTest::addColumn<bool>("behindALink");
        QTest::addColumn<bool>("read");

        QTest::newRow("a file") << LinkTarget::regularFile << false << true;
        QTest::newRow("a link to a file") << LinkTarget::regularFile << true << true;
        QTest::newRow("a FIFO") << LinkTarget::fifo << false << false;
        QTest::newRow("a link to a FIFO") << LinkTarget::fifo << true << false;
        QTest::newRow("a link to a folder") << LinkTarget::folder << true << false;
        QTest::newRow("a link to nothing") << LinkTarget::nothing << true << false;
    }

    void onlyARegularFileIsRead()
    {
        QFETCH(LinkTarget, target);
        QFETCH(bool, behindALink);
        QFETCH(bool, read);

        QTemporaryDir folder;
        const QString path = folder.filePath(u"appinfo.json"_s);
        // Behind a link, the target is built at "elsewhere" and the cache path is linked to it
        // afterwards; otherwise the target is built at the cache path itself.
        const QString standing = behindALink ? folder.filePath(u"elsewhere"_s) : path;
        const QByteArray content = QByteArrayLiteral("{\"kept\": true}");
        QVERIFY(makeLinkTarget(target, standing, content, {}));
        if (behindALink)
            QVERIFY(QFile::link(standing, path));

        QElapsedTimer timer;
        timer.start();
        QByteArray bytes;
        {
            // Only FIFO rows get a PipeRelease on the FIFO. It lives just for this block, so it is
            // destroyed before the elapsed time is checked.
            const std::optional<PipeRelease> release =
                target == LinkTarget::fifo ? std::optional<PipeRelease>(std::in_place, standing)
                                           : std::nullopt;
            bytes = CacheFile::read(path);
        }
        // A read that blocked on the FIFO, rather than declining it, would push the time past this
        // 2000 ms bound.
        QVERIFY2(timer.elapsed() < 2000, "the read waited for what stands at the file's place");
        QCOMPARE(bytes, read ? content : QByteArray());
        // The content is 14 bytes, so a size limit of 13 must give an empty array for every row,
        // including the regular file that was read in full above.
        QCOMPARE(CacheFile::read(path, content.size() - 1), QByteArray());
    }

    // A cache is the program's own: a link in its place that leads to no file gives way to it.
    void aWriteReplacesALinkToNoFile()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(u"matches.json"_s);
        QVERIFY(QDir().mkpath(folder.filePath(u"elsewhere"_s)));
        QVERIFY(QFile::link(folder.filePath(u"elsewhere"_s), path));

        // A nullopt result means the write succeeded.
        QCOMPARE(CacheFile::write(path, "{}"), std::nullopt);

        // After the write, the path holds a plain file with the new bytes, and the folder the link
        // pointed to still exists.
        QVERIFY(!QFileInfo(path).isSymLink());
        QCOMPARE(CacheFile::read(path), QByteArray("{}"));
        QVERIFY(QFileInfo(folder.filePath(u"elsewhere"_s)).isDir());
    }
};

QTEST_GUILESS_MAIN(CacheFileTest)
#include "tst_CacheFile.moc"
