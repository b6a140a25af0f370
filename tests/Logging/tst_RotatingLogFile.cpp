/*
 * Tests RotatingLogFile, which appends lines to a current file in its folder. Once that file has
 * reached the size limit, it becomes the previous file before the next write. readAll() returns
 * the previous file followed by the current one. Lines are written on the log's own thread, so
 * tests call flush() or destroy the log before reading the files, while readAll() must already
 * include lines still waiting to be written. Helper types set a file-size limit and build links to
 * several kinds of target so failure paths can be reached. The last tests race threads on one log
 * and check that lines stay whole, ordered and complete.
 */
#include "FileSizeLimit.h"
#include "LinkTargets.h"
#include "Logging/RotatingLogFile.h"
#include "PipeRelease.h"
#include "Platform/FileIdentity.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Replaces the file's contents; a failed open or a short write is recorded as a test failure.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Returns the whole file, or an empty array if it cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// `size` bytes of whole lines, the last one padded to fit.
QByteArray filler(qint64 size)
{
    // Lines are 100 bytes each. For example, size 250 puts line feeds at indexes 99, 199 and 249,
    // so the last line is 50 bytes.
    QByteArray bytes(size, 'x');
    for (qint64 i = 99; i < size; i += 100)
        bytes[i] = '\n';
    // Size 0 gives an empty array, and this check stops size - 1 from pointing before the start.
    if (size > 0)
        bytes[size - 1] = '\n';
    return bytes;
}

} // namespace

// Lets LinkTarget serve as a data column for the link test.
Q_DECLARE_METATYPE(LinkTarget)

class RotatingLogFileTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void createsItsFolderAndFirstFile()
    {
        QTemporaryDir root;
        const QString directory = root.filePath(QStringLiteral("Logs/deep/Quillmarten"));
        RotatingLogFile log(directory);
        QVERIFY(QFileInfo(directory).isDir());
        // Constructing the log creates the whole folder chain but not the file, which appears only
        // with the first line.
        QVERIFY(!QFile::exists(log.currentPath()));

        log.append(QStringLiteral("first"));
        log.flush();
        QCOMPARE(readFile(directory + QStringLiteral("/Quillmarten.log")), QByteArrayLiteral("first\n"));
        QVERIFY(!QFile::exists(directory + QStringLiteral("/Quillmarten.log.1")));
        // The limit is 1'000'000 bytes when none is passed.
        QCOMPARE(log.maxBytes(), 1'000'000);
    }

    // Whoever hands it a line, the file gets one.
    void aLineIsOneLine()
    {
        QTemporaryDir root;
        RotatingLogFile log(root.path());
        // The line feed, carriage return and escape character become escapes, and each append ends
        // with exactly one line feed of its own.
        log.append(QStringLiteral("first\nforged\r\x1b[2J"));
        log.append(QStringLiteral("second"));
        log.flush();
        QCOMPARE(readFile(log.currentPath()), QByteArrayLiteral("first\\nforged\\r\\x1b[2J\nsecond\n"));
    }

    // Rotation happens when the current file already holds at least 1'000'000 bytes before the
    // append. An empty current file never rotates and leaves an existing previous file where it
    // is.
    void rotatesAtTheLimit_data()
    {
        QTest::addColumn<qint64>("currentSize");
        QTest::addColumn<bool>("previousExists");
        QTest::addColumn<bool>("rotates");

        QTest::newRow("one byte short") << qint64(999'999) << false << false;
        QTest::newRow("exactly at the limit") << qint64(1'000'000) << false << true;
        QTest::newRow("at the limit, replacing the previous file") << qint64(1'000'000) << true << true;
        // At 1'000'050 bytes rotation replaces the older previous file.
        QTest::newRow("past the limit") << qint64(1'000'050) << true << true;
        QTest::newRow("empty") << qint64(0) << true << false;
    }

    void rotatesAtTheLimit()
    {
        QFETCH(qint64, currentSize);
        QFETCH(bool, previousExists);
        QFETCH(bool, rotates);

        QTemporaryDir dir;
        RotatingLogFile log(dir.path());
        // Gives the existing current file exactly currentSize bytes of whole lines.
        const QByteArray old = filler(currentSize);
        writeFile(log.currentPath(), old);
        const QByteArray olderStill = QByteArrayLiteral("older still\n");
        if (previousExists)
            writeFile(log.previousPath(), olderStill);

        log.append(QStringLiteral("next line"));
        log.flush();

        if (rotates) {
            QCOMPARE(readFile(log.currentPath()), QByteArrayLiteral("next line\n"));
            // The old current bytes move over unchanged, and the earlier previous file is gone.
            QCOMPARE(readFile(log.previousPath()), old);
        } else {
            // The size is tested before the write, so the file may pass the limit by one line.
            QCOMPARE(readFile(log.currentPath()), old + "next line\n");
            // Without rotation, the previous file is there only if the test created it.
            QCOMPARE(QFile::exists(log.previousPath()), previousExists);
        }
    }

    // 999'999 bytes is below the limit, so this append goes into the same file and takes it past
    // 1'000'000. The next append then sees the limit passed and rotates first.
    void fileThatPassedTheLimitRotatesOnTheFollowingAppend()
    {
        QTemporaryDir dir;
        RotatingLogFile log(dir.path());
        writeFile(log.currentPath(), filler(999'999));
        log.append(QStringLiteral("grows past"));
        log.flush();
        QVERIFY(QFileInfo(log.currentPath()).size() > 1'000'000);
        log.append(QStringLiteral("after rotation"));
        log.flush();
        QCOMPARE(readFile(log.currentPath()), QByteArrayLiteral("after rotation\n"));
        QVERIFY(readFile(log.previousPath()).endsWith("grows past\n"));
    }

    void readAllJoinsOldestFirst_data()
    {
        QTest::addColumn<QByteArray>("previous");
        QTest::addColumn<QByteArray>("current");
        QTest::addColumn<QString>("expected");

        // A null array marks a file that must not be created. readAll() joins the previous file
        // and then the current one. A file that is not valid UTF-8 is left out entirely rather
        // than partly decoded.
        const QByteArray absent;
        QTest::newRow("neither") << absent << absent << QString();
        QTest::newRow("only previous") << QByteArrayLiteral("a\n") << absent << QStringLiteral("a\n");
        QTest::newRow("only current") << absent << QByteArrayLiteral("b\n") << QStringLiteral("b\n");
        QTest::newRow("both") << QByteArrayLiteral("a\n") << QByteArrayLiteral("b\n")
                              << QStringLiteral("a\nb\n");
        QTest::newRow("multi-byte text")
            << QByteArrayLiteral("caf\xc3\xa9\n") << QByteArrayLiteral("\xe2\x80\x94\n")
            << (QStringLiteral("caf") + QChar(0xE9) + u'\n' + QChar(0x2014) + u'\n');
        QTest::newRow("previous not UTF-8")
            << QByteArrayLiteral("\xff\xfe\n") << QByteArrayLiteral("b\n") << QStringLiteral("b\n");
        QTest::newRow("current not UTF-8")
            << QByteArrayLiteral("a\n") << QByteArrayLiteral("b\xc3\n") << QStringLiteral("a\n");
    }

    void readAllJoinsOldestFirst()
    {
        QFETCH(QByteArray, previous);
        QFETCH(QByteArray, current);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        RotatingLogFile log(dir.path());
        // isNull tells an absent file apart from an empty one.
        if (!previous.isNull())
            writeFile(log.previousPath(), previous);
        if (!current.isNull())
            writeFile(log.currentPath(), current);
        QCOMPARE(log.readAll(), expected);
    }

    void existingLogThatCannotBeOpenedIsKept_data()
    {
        QTest::addColumn<bool>("directoryInTheWay");
        QTest::newRow("read-only file") << false;
        QTest::newRow("folder in its place") << true;
    }

    // When the current path cannot be written to, the line is dropped and what is already there
    // stays untouched: a read-only file keeps its bytes, and a folder in its place keeps its
    // contents.
    void existingLogThatCannotBeOpenedIsKept()
    {
        QFETCH(bool, directoryInTheWay);
        QTemporaryDir dir;
        RotatingLogFile log(dir.path());
        const QByteArray kept = QByteArrayLiteral("every line so far\n");

        if (directoryInTheWay) {
            QVERIFY(QDir().mkpath(log.currentPath()));
            writeFile(log.currentPath() + QStringLiteral("/inside"), kept);
        } else {
            // The super-user ignores file permissions, so the read-only case could not fail to
            // open.
            if (geteuid() == 0)
                QSKIP("permissions do not bind the super-user");
            writeFile(log.currentPath(), kept);
            QVERIFY(QFile::setPermissions(log.currentPath(), QFileDevice::ReadOwner));
        }

        log.append(QStringLiteral("dropped"));
        log.flush();

        if (directoryInTheWay) {
            QVERIFY(QFileInfo(log.currentPath()).isDir());
            QCOMPARE(readFile(log.currentPath() + QStringLiteral("/inside")), kept);
        } else {
            QCOMPARE(readFile(log.currentPath()), kept);
            // Restores write permission on the file before the temporary folder is removed.
            QFile::setPermissions(log.currentPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        }
    }

    // Half a line would run into the next line written once there is room again.
    void aLineThatDoesNotFitIsDroppedWhole()
    {
        QTemporaryDir root;
        RotatingLogFile log(root.path());
        log.append(QStringLiteral("first"));
        {
            // With a 100-byte limit in force, the 201-byte line (200 x and a line feed) cannot fit
            // after the 6 bytes of "first".
            const FileSizeLimit full(100);
            QVERIFY(full.isActive());
            log.append(QString(200, u'x'));
            log.flush();
        }
        // Once the limit is gone, writing resumes with whole lines.
        log.append(QStringLiteral("third"));
        log.flush();
        QCOMPARE(readFile(log.currentPath()), QByteArrayLiteral("first\nthird\n"));
    }

    // The log follows a link only to a regular file; any other link gives way to a file of the
    // log's own, and what it led to is never opened.
    void aLinkInTheLogsPlace_data()
    {
        QTest::addColumn<LinkTarget>("target");
        QTest::addColumn<bool>("followed");

        QTest::newRow("a device") << LinkTarget::device << false;
        QTest::newRow("a FIFO") << LinkTarget::fifo << false;
        QTest::newRow("a folder") << LinkTarget::folder << false;
        QTest::newRow("a file") << LinkTarget::regularFile << true;
        QTest::newRow("nothing") << LinkTarget::nothing << false;
    }

    void aLinkInTheLogsPlace()
    {
        QFETCH(LinkTarget, target);
        QFETCH(bool, followed);

        QTemporaryDir root;
        // The device is named only once a log has been seen to leave a FIFO alone.
        const std::optional<QString> made =
            makeLinkTarget(target, root.filePath(u"elsewhere"_s), "earlier\n", [](const QString &link) {
                // The callback renames the link to the log's file name and appends one line
                // through a fresh log. An empty result fails the test, with the message below.
                QVERIFY(QFile::rename(link, QFileInfo(link).dir().filePath(u"Quillmarten.log"_s)));
                RotatingLogFile log(QFileInfo(link).path());
                log.append(u"line"_s);
            });
        QVERIFY2(made, "the log disturbed what stands behind a link");
        const QString targetPath = *made;
        const QString logs = root.filePath(u"logs"_s);
        QVERIFY(QDir().mkpath(logs));
        const QString current = logs + u"/Quillmarten.log"_s;
        QVERIFY(QFile::link(targetPath, current));
        // The target's identity before logging is compared afterwards to show that a target the
        // log did not follow was never touched.
        const std::optional<FileIdentity> before = FileIdentity::of(targetPath);

        // Opening a FIFO for writing blocks until a reader appears, so the two-second bound shows
        // the log never waited on one.
        QElapsedTimer timer;
        timer.start();
        {
            // In the FIFO case, a PipeRelease on the target lives for as long as the log does.
            const std::optional<PipeRelease> release =
                target == LinkTarget::fifo ? std::optional<PipeRelease>(std::in_place, targetPath)
                                           : std::nullopt;
            RotatingLogFile log(logs);
            log.append(u"line"_s);
            log.flush();
        }
        QVERIFY2(timer.elapsed() < 2000, "the log waited for what stands behind a link");

        // A followed link still points at the same file, which gets the line after its earlier
        // content. Otherwise the link is replaced by a regular file holding only the new line.
        if (followed) {
            QCOMPARE(QFileInfo(current).symLinkTarget(), targetPath);
            QCOMPARE(readFile(targetPath), QByteArrayLiteral("earlier\nline\n"));
        } else {
            QVERIFY(!QFileInfo(current).isSymLink());
            QCOMPARE(readFile(current), QByteArrayLiteral("line\n"));
            QCOMPARE(FileIdentity::of(targetPath), before);
        }
    }

    // Lines are written by the log's own thread; a read still finds every line appended before
    // it, written yet or not, in order.
    void aReadSeesEveryLineAppendedBeforeIt()
    {
        QTemporaryDir dir;
        // Each line is "line", a space, five digits and 40 dots, which is 51 bytes with the line
        // feed. 3000 lines make about 153'000 bytes, so the 20'000-byte limit is passed many times
        // during the run.
        RotatingLogFile log(dir.path(), 20'000);
        constexpr int lineCount = 3000;
        std::atomic<int> appended = 0;
        std::unique_ptr<QThread> writer(QThread::create([&] {
            for (int i = 0; i < lineCount; ++i) {
                log.append(QStringLiteral("line %1").arg(i, 5, 10, QChar(u'0')) + QString(40, u'.'));
                appended = i + 1;
            }
        }));
        writer->start();
        int reads = 0;
        // Keeps reading until the writer has finished, and reads at least once.
        while (!writer->isFinished() || reads == 0) {
            // Sampled before the read: every line appended by then must appear in it.
            const int before = appended;
            const QStringList lines = log.readAll().split(u'\n', Qt::SkipEmptyParts);
            ++reads;
            // Rotation lets the oldest lines go; what is left runs on without a gap to the end.
            QVERIFY(!lines.isEmpty() || before == 0);
            if (lines.isEmpty())
                continue;
            const int first = lines.first().section(u' ', 1, 1).left(5).toInt();
            for (int i = 0; i < lines.size(); ++i)
                QCOMPARE(lines.at(i).section(u' ', 1, 1).left(5).toInt(), first + i);
            // The last index read plus one must reach the count sampled before the read, so no
            // appended line is missing at the end.
            QVERIFY2(first + lines.size() >= before,
                     qPrintable(
                         QStringLiteral("%1 lines appended, %2 read").arg(before).arg(first + lines.size())));
        }
        QVERIFY(writer->wait(60'000));
    }

    // The lines still queued when the log goes are written first: a quit loses none.
    void aLogThatGoesWritesEveryLineFirst()
    {
        QTemporaryDir dir;
        constexpr int lineCount = 2000;
        {
            // No flush here: destroying the log alone must write all 2000 lines.
            RotatingLogFile log(dir.path());
            for (int i = 0; i < lineCount; ++i)
                log.append(QStringLiteral("line %1").arg(i));
        }
        const QList<QByteArray> lines = readFile(dir.filePath(u"Quillmarten.log"_s)).split('\n');
        // Splitting after the final line feed leaves one empty part, hence lineCount + 1.
        QCOMPARE(lines.size(), lineCount + 1);
        for (int i = 0; i < lineCount; ++i)
            QCOMPARE(lines.at(i), QStringLiteral("line %1").arg(i).toUtf8());
    }

    void appendsFromSeveralThreadsStayWhole()
    {
        // About 1 MB in all, so exactly one rotation happens while the threads race; readAll()
        // then still holds every line.
        QTemporaryDir dir;
        // Eight threads of 300 lines of about 418 bytes come to about 1'003'000 bytes. That passes
        // 600'000 once, and the roughly 400'000 left never reach it again.
        RotatingLogFile log(dir.path(), 600'000);
        constexpr int threadCount = 8;
        constexpr int linesPerThread = 300;

        // Long lines, so that an unguarded write would be split and mixed with another one.
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back(QThread::create([&log, t] {
                for (int i = 0; i < linesPerThread; ++i) {
                    const QString tag = QStringLiteral("thread %1 line %2 ").arg(t).arg(i);
                    log.append(tag + QString(400, QChar(u'a' + t)));
                }
            }));
        }
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(60'000));
        log.flush();

        const QStringList lines = log.readAll().split(u'\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), threadCount * linesPerThread);
        QSet<QString> seen;
        for (const QString &line : lines) {
            const int t = line.section(u' ', 1, 1).toInt();
            // In "thread T line I ...", the second and fourth words are the thread and line
            // numbers.
            const int i = line.section(u' ', 3, 3).toInt();
            QCOMPARE(line,
                     QStringLiteral("thread %1 line %2 ").arg(t).arg(i) + QString(400, QChar(u'a' + t)));
            // The first 40 characters hold the unique tag, so the set size shows no line was lost
            // or duplicated.
            seen.insert(line.left(40));
        }
        QCOMPARE(seen.size(), threadCount * linesPerThread);
        // The previous file exists, which shows a rotation happened during the race.
        QVERIFY(QFile::exists(log.previousPath()));
    }
    void racingAppendsRotateOnlyFullFiles()
    {
        // Many rotations while threads race: every rotated file must have reached the limit, the
        // current one may pass it by one line at most, and each thread's lines keep their order.
        QTemporaryDir dir;
        constexpr qint64 limit = 5'000;
        RotatingLogFile log(dir.path(), limit);
        constexpr int threadCount = 8;
        constexpr int linesPerThread = 400;
        const auto lineOf = [](int t, int i) -> QString {
            return QStringLiteral("t%1 %2 ").arg(t).arg(i, 4, 10, QChar(u'0')) + QString(80, u'-');
        };
        // "t0 0000 " and 80 dashes make 88 characters, so 89 bytes with the line feed. The
        // 5'000-byte limit therefore rotates about every 56 lines.
        const qint64 lineBytes = lineOf(0, 0).size() + 1;

        std::atomic<int> smallRotations = 0;
        std::atomic<bool> done = false;
        // Polls the previous file while the writers run and counts every moment it exists but is
        // smaller than the limit, which would mean a rotation before the file was full.
        std::unique_ptr<QThread> watcher(QThread::create([&] {
            while (!done) {
                const qint64 size = QFileInfo(log.previousPath()).size();
                if (QFile::exists(log.previousPath()) && size > 0 && size < limit)
                    ++smallRotations;
            }
        }));
        watcher->start();
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < threadCount; ++t) {
            threads.emplace_back(QThread::create([&log, &lineOf, t] {
                for (int i = 0; i < linesPerThread; ++i)
                    log.append(lineOf(t, i));
            }));
        }
        for (auto &thread : threads)
            thread->start();
        for (auto &thread : threads)
            QVERIFY(thread->wait(60'000));
        log.flush();
        done = true;
        QVERIFY(watcher->wait(60'000));

        // No undersized previous file was ever seen, and the last rotated file is full.
        QCOMPARE(smallRotations.load(), 0);
        QVERIFY(QFileInfo(log.previousPath()).size() >= limit);
        // The current file may pass the limit, but by less than one line.
        QVERIFY(QFileInfo(log.currentPath()).size() < limit + lineBytes);
        QHash<int, int> lastIndex;
        for (const QString &line : log.readAll().split(u'\n', Qt::SkipEmptyParts)) {
            // "t3 0042 ..." gives thread 3 and index 42. Each thread's indices must only increase
            // across the joined files.
            const int t = line.section(u' ', 0, 0).mid(1).toInt();
            const int i = line.section(u' ', 1, 1).toInt();
            QCOMPARE(line, lineOf(t, i));
            QVERIFY(i > lastIndex.value(t, -1));
            lastIndex[t] = i;
        }
    }
};

QTEST_GUILESS_MAIN(RotatingLogFileTest)
#include "tst_RotatingLogFile.moc"
