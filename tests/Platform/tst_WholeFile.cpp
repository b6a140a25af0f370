#include "FileSizeLimit.h"
#include "Platform/WholeFile.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

namespace {

const QByteArray previous = QByteArrayLiteral("{\"previous\": true}");

} // namespace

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
            failure = WholeFile::replace(path, QByteArray(size, 'x'));
        }
        QCOMPARE(readFile(path), previous);
        QVERIFY(failure);
        QVERIFY2(failure->contains(QStringLiteral("File too large")), qPrintable(*failure));
        // Nor is any part of the new content left behind.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{QStringLiteral("catalog.json")});

        QCOMPARE(WholeFile::replace(path, QByteArray(size, 'x')), std::nullopt);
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

    void aFolderThatCannotHoldTheFileKeepsNothing()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("missing/appinfo.json"));
        QVERIFY(WholeFile::replace(path, previous));
        QVERIFY(!QFile::exists(path));
    }
};

QTEST_GUILESS_MAIN(WholeFileTest)
#include "tst_WholeFile.moc"
