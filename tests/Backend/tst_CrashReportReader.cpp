/*
 * Tests CrashReportReader, which lists crash reports from one folder. It keeps only files whose
 * names start with the program's name prefix and end exactly in .ips or .crash, orders them by
 * modification time with the newest first and keeps up to a report limit. It cuts each report's
 * text to a limit of user-perceived characters. Each test writes files with set ages into a
 * temporary folder through writeReport, builds a reader from the folder, the report limit and the
 * character limit, and compares what recentReports returns. Unreadable entries and invalid UTF-8
 * are listed with empty contents, and a missing or empty folder path gives no reports.
 */
#include "Backend/CrashReportReader.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <sys/stat.h>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// A fixed reference time, so that ages map to ordered modification times whenever the test runs.
const QDateTime baseTime(QDate(2025, 3, 7), QTime(12, 0), Qt::UTC);

// A file whose modification time lies `ageSeconds` before baseTime.
void writeReport(const QString &path, const QByteArray &bytes, int ageSeconds = 0)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    QCOMPARE(file.write(bytes), bytes.size());
    QVERIFY(file.flush());
    // An age of 40 gives baseTime minus 40 seconds, so a larger age means an older file.
    QVERIFY(file.setFileTime(baseTime.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
}

QStringList names(const QList<CrashReport> &reports)
{
    QStringList result;
    for (const CrashReport &report : reports)
        result.append(report.name);
    return result;
}

QString repeated(const QString &unit, int times)
{
    QString text;
    text.reserve(unit.size() * times);
    for (int i = 0; i < times; ++i)
        text += unit;
    return text;
}

} // namespace

class CrashReportReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultDirectoryIsInTheLibrary()
    {
        QVERIFY(CrashReportReader::defaultDirectory().endsWith(u"/Logs/DiagnosticReports"));
    }

    void selectsTheNewestOwnReports_data()
    {
        QTest::addColumn<QStringList>("files"); // "name:age in seconds"
        QTest::addColumn<qint64>("maxReports");
        QTest::addColumn<QStringList>("expected");

        // Ages are 40, 10, 30 and 20. Newest first gives b (10), d (20) and c (30), and a (40)
        // falls past the limit of 3.
        QTest::newRow("four reports, the three newest")
            << QStringList{u"Quillmarten-a.ips:40"_s, u"Quillmarten-b.ips:10"_s, u"Quillmarten-c.crash:30"_s,
                           u"Quillmarten-d.ips:20"_s}
            << qint64(3)
            << QStringList{u"Quillmarten-b.ips"_s, u"Quillmarten-d.ips"_s, u"Quillmarten-c.crash"_s};
        // Only h passes. A file is excluded by the wrong case in its extension or prefix, by
        // another suffix, by a leading dot, by another prefix or by having no extension.
        QTest::newRow("other names and extensions are never read")
            << QStringList{u"Quillmarten-a.txt:1"_s,    u"Quillmarten-b.IPS:2"_s,
                           u"Quillmarten-c.Crash:3"_s,  u"OtherApp-d.ips:4"_s,
                           u"quillmarten-e.ips:5"_s,    u"Other Quillmarten-f.crash:6"_s,
                           u"Quillmarten-g.ips.gz:7"_s, u"Quillmarten-h.crash:8"_s,
                           u".Quillmarten-i.ips:9"_s,   u"Quillmarten:10"_s}
            << qint64(3) << QStringList{u"Quillmarten-h.crash"_s};
        // Any text may follow the prefix. The helper file, at age 1, comes before the underscore
        // file, at age 5.
        QTest::newRow("fewer than the limit")
            << QStringList{u"Quillmarten_2025-03-07.ips:5"_s, u"QuillmartenHelper.crash:1"_s} << qint64(3)
            << QStringList{u"QuillmartenHelper.crash"_s, u"Quillmarten_2025-03-07.ips"_s};
        QTest::newRow("a limit of none")
            << QStringList{u"Quillmarten-a.ips:1"_s} << qint64(0) << QStringList{};
        QTest::newRow("an empty folder") << QStringList{} << qint64(3) << QStringList{};
    }

    void selectsTheNewestOwnReports()
    {
        QFETCH(QStringList, files);
        QFETCH(qint64, maxReports);
        QFETCH(QStringList, expected);

        QTemporaryDir dir;
        for (const QString &file : files) {
            // Splits at the last colon into name and age. Each file's content is its own name, so
            // the loop below can compare contents with names.
            const qsizetype colon = file.lastIndexOf(u':');
            writeReport(dir.filePath(file.left(colon)), file.left(colon).toUtf8(),
                        file.mid(colon + 1).toInt());
        }

        // The character limit is far above any content length here, so no report is cut.
        const CrashReportReader reader{dir.path(), maxReports, 200'000};
        const QList<CrashReport> reports = reader.recentReports();
        QCOMPARE(names(reports), expected);
        for (const CrashReport &report : reports)
            QCOMPARE(report.contents, report.name);
    }

    void cutsEachReportByCharacters_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<qint64>("maxCharacters");
        QTest::addColumn<QString>("expected");

        // The limit counts characters, not bytes: 250,000 copies of é are 500,000 bytes, yet
        // 200,000 characters are kept.
        const QString ascii = repeated(u"x"_s, 250'000);
        QTest::newRow("250,000 characters keep their first 200,000")
            << ascii.toUtf8() << qint64(200'000) << ascii.left(200'000);
        const QString accented = repeated(u"\u00e9"_s, 250'000);
        QTest::newRow("two-byte characters are counted once, not per byte")
            << accented.toUtf8() << qint64(200'000) << accented.left(200'000);
        QTest::newRow("exactly at the limit")
            << QByteArray(200'000, 'y') << qint64(200'000) << QString(200'000, u'y');
        // A limit of 3 keeps a, b and the emoji, with its surrogate pair whole.
        QTest::newRow("a character outside the basic plane is not split")
            << u"ab\U0001F600cd"_s.toUtf8() << qint64(3) << u"ab\U0001F600"_s;
        // An e followed by a combining acute counts as one character, so a limit of 2 keeps two
        // such pairs.
        QTest::newRow("a letter keeps its combining mark")
            << u"e\u0301e\u0301e\u0301"_s.toUtf8() << qint64(2) << u"e\u0301e\u0301"_s;
        // Two regional indicators form one flag, so a limit of 2 keeps that flag and the
        // exclamation mark.
        QTest::newRow("a flag of two code points is one character")
            << u"\U0001F1E9\U0001F1EA!\U0001F1EB\U0001F1F7"_s.toUtf8() << qint64(2)
            << u"\U0001F1E9\U0001F1EA!"_s;
        QTest::newRow("a limit of none gives nothing") << QByteArray("text") << qint64(0) << QString();
        // A single invalid byte empties the whole report; even the valid start is not kept.
        QTest::newRow("invalid UTF-8 is listed empty")
            << QByteArray("valid start \xff\xfe then more") << qint64(200'000) << QString();
        QTest::newRow("an empty file") << QByteArray() << qint64(200'000) << QString();
        // A report far longer than what is kept is read only as far as the kept characters can
        // reach, so what lies beyond is never looked at.
        QTest::newRow("bytes far past the kept characters are not read")
            << QByteArray(100, 'x') + "\xff" << qint64(5) << u"xxxxx"_s;
        // Each emoji is four UTF-8 bytes. With a limit of 3 the result is a and two whole emojis.
        QTest::newRow("the read stops inside a character")
            << u"a\U0001F600\U0001F600\U0001F600\U0001F600"_s.toUtf8() + QByteArray(100, 'x') << qint64(3)
            << u"a\U0001F600\U0001F600"_s;
        // Five combining marks join the b into one character, so the second kept character runs to
        // the end of the marks.
        QTest::newRow("characters of many code points are read whole")
            << u"ab\u0301\u0301\u0301\u0301\u0301"_s.toUtf8() + QByteArray(100, 'x') << qint64(2)
            << u"ab\u0301\u0301\u0301\u0301\u0301"_s;
        // One letter carrying 200 combining marks is longer than the reader accepts for a single
        // character, so even the first character is dropped.
        QTest::newRow("a character longer than any real one is left out")
            << u"a"_s.toUtf8() + repeated(u"\u0301"_s, 200).toUtf8() + QByteArray(100, 'x') << qint64(1)
            << QString();
    }

    void cutsEachReportByCharacters()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(qint64, maxCharacters);
        QFETCH(QString, expected);

        QTemporaryDir dir;
        writeReport(dir.filePath(u"Quillmarten-2025-03-07-120000.ips"_s), bytes);
        // The report limit of 3 does not matter with a single file.
        const QList<CrashReport> reports = CrashReportReader{dir.path(), 3, maxCharacters}.recentReports();
        QCOMPARE(reports.size(), 1);
        QCOMPARE(reports.first().contents.size(), expected.size());
        QCOMPARE(reports.first().contents, expected);
    }

    void unreadableReportIsListedEmpty()
    {
        QTemporaryDir dir;
        writeReport(dir.filePath(u"Quillmarten-old.ips"_s), "old report", 60);
        // A folder cannot be read as a file, whoever runs the test.
        QVERIFY(QDir(dir.path()).mkdir(u"Quillmarten-folder.crash"_s));
        // Opening a FIFO for reading would wait for a writer that never comes.
        const QString fifo = dir.filePath(u"Quillmarten-pipe.ips"_s);
        // mkfifo returns 0 on success; it needs a POSIX system.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

        QList<CrashReport> reports = CrashReportReader{dir.path(), 3, 200'000}.recentReports();
        // The folder and the FIFO were made in the same moment, so their order is open.
        std::sort(reports.begin(), reports.begin() + std::min<qsizetype>(2, reports.size()),
                  [](const CrashReport &a, const CrashReport &b) { return a.name < b.name; });
        // Both unreadable entries are listed with empty contents and keep their places by time.
        QCOMPARE(reports, (QList<CrashReport>{{u"Quillmarten-folder.crash"_s, QString()},
                                              {u"Quillmarten-pipe.ips"_s, QString()},
                                              {u"Quillmarten-old.ips"_s, u"old report"_s}}));
    }

    void missingFolderGivesNoReports()
    {
        QTemporaryDir dir;
        // A path that does not exist and an empty path both give an empty list.
        const CrashReportReader missing{dir.filePath(u"absent"_s), 3, 200'000};
        QVERIFY(missing.recentReports().isEmpty());
        const CrashReportReader unnamed{QString(), 3, 200'000};
        QVERIFY(unnamed.recentReports().isEmpty());
    }
};

QTEST_GUILESS_MAIN(CrashReportReaderTest)
#include "tst_CrashReportReader.moc"
