/*
 * Tests diagnostics export. One part is the plain-text report built from machine facts, recent
 * crash reports and the log. The other is the exporter that writes the report into a shared
 * temporary folder, offers it to mail and falls back to a save dialog. Fixture puts fakes for
 * clock, system facts, mail and save dialog, plus a real RotatingLogFile, into
 * DiagnosticsExporter::Dependencies, all under one temporary folder. Each test runs an export
 * through runTask and then inspects what the fakes recorded and the failures passed to the failed
 * callback. A scoped FileSizeLimit stands in for a full disk.
 */
#include "Backend/DiagnosticsExport.h"

#include "FakeClock.h"
#include "FakeMailComposer.h"
#include "FakeSaveDialog.h"
#include "FakeSystemFacts.h"
#include "FileSizeLimit.h"
#include "Logging/RotatingLogFile.h"
#include "Platform/BackendConfig.h"
#include "TaskResult.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The fake clock returns this moment, and both the expected file name and the report's Generated
// line are derived from it.
const QDateTime exportMoment(QDate(2025, 3, 7), QTime(14, 5, 9), Qt::UTC);
// Recipient handed to the exporter; mailsTheReportToSupport expects it as the message's only
// recipient.
const QString supportAddress = u"support@quillmarten.example"_s;

// Returns an empty array for a missing or unreadable file, so absence compares equal to an empty
// expected file.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed check here marks the test as failed but returns only from this helper, and the caller
// goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A complete set of stand-ins in one temporary folder: the log, the crash-report folder and the
// shared temporary folder.
struct Fixture
{
    // Holds every path the exporter touches and is removed together with the fixture.
    QTemporaryDir root;
    FakeSystemFacts facts;
    std::shared_ptr<FakeClock> clock = std::make_shared<FakeClock>(exportMoment);
    // A real log under root/logs, so the lines the exporter writes can be read back with readAll.
    std::shared_ptr<RotatingLogFile> log;
    std::shared_ptr<FakeMailComposer> mail = std::make_shared<FakeMailComposer>();
    std::shared_ptr<FakeSaveDialog> saveDialog = std::make_shared<FakeSaveDialog>();

    // The constructor creates only the crash and temporary folders; the log is given its folder
    // path.
    Fixture()
        : log(std::make_shared<RotatingLogFile>(root.filePath(u"logs"_s)))
    {
        QDir(root.path()).mkpath(u"crashes"_s);
        QDir(root.path()).mkpath(u"tmp"_s);
    }

    QString crashFolder() const { return root.filePath(u"crashes"_s); }
    QString temporaryFolder() const { return root.filePath(u"tmp"_s); }

    DiagnosticsExporter::Dependencies dependencies() const
    {
        DiagnosticsExporter::Dependencies dependencies;
        // A raw pointer to this fixture's facts, so the returned dependencies must not outlive the
        // fixture.
        dependencies.facts = &facts;
        dependencies.clock = clock;
        dependencies.log = log;
        // The 3 here is the cap that reportHoldsTheThreeNewestCrashReports relies on.
        dependencies.crashReports = {crashFolder(), 3, 200'000};
        dependencies.temporaryFolder = temporaryFolder();
        dependencies.supportEmail = supportAddress;
        dependencies.mail = mail;
        dependencies.saveDialog = saveDialog;
        return dependencies;
    }

    // File name expected for an export at the fixed moment, using diagnosticsTimestamp's default
    // zone and locale.
    QString expectedFileName() const { return diagnosticsFileName(diagnosticsTimestamp(exportMoment)); }
    QStringList temporaryFiles() const
    {
        // QDir::System makes broken symbolic links count as entries too, which
        // takenNameGetsAUniqueSuffix needs.
        return QDir(temporaryFolder()).entryList(QDir::Files | QDir::System);
    }
};

} // namespace

class DiagnosticsExportTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Sets the version that the App version line and the mail subject show.
    void initTestCase() { QCoreApplication::setApplicationVersion(u"1.4"_s); }

    void reportLayout_data()
    {
        QTest::addColumn<QList<CrashReport>>("crashReports");
        QTest::addColumn<QString>("log");
        QTest::addColumn<QString>("expected");

        // Header shared by every layout row: the Generated time in UTC with a Z, one line per
        // fact, then a blank line.
        const QString head = u"Quillmarten diagnostics\n"
                             "Generated: 2025-03-07T14:05:09Z\n"
                             "App version: 1.4\n"
                             "macOS: 14.6.1\n"
                             "Model: MacBookPro18,3\n"
                             "Architecture: appleSilicon\n"
                             "\n"_s;
        // With no reports the section still shows a count of 0 and None., and an empty log prints
        // (empty).
        QTest::newRow("nothing to report") << QList<CrashReport>{} << QString()
                                           << head + u"## Recent crash reports (0)\n"
                                                     "None.\n"
                                                     "\n"
                                                     "## Log\n"
                                                     "(empty)\n"_s;
        // Reports keep the given order. Each has a dashed title line, its text with a line feed,
        // then a blank line, so an empty report still gives two bare line feeds.
        QTest::newRow("two reports and a log")
            << QList<CrashReport>{{u"Quillmarten-b.ips"_s, u"second\nlines"_s},
                                  {u"Quillmarten-a.crash"_s, {}}}
            << u"2025-03-07T14:00:00Z [INFO] [app] launch v1.4\n"_s
            << head + u"## Recent crash reports (2)\n"
                      "\n"
                      "----- Quillmarten-b.ips -----\n"
                      "second\n"
                      "lines\n"
                      "\n"
                      "----- Quillmarten-a.crash -----\n"
                      "\n"
                      "\n"
                      "## Log\n"
                      "2025-03-07T14:00:00Z [INFO] [app] launch v1.4\n"_s;
        // Nothing is appended after the log, so the report ends exactly as the log does.
        QTest::newRow("a log without a final line feed ends the text as it is")
            << QList<CrashReport>{} << u"partial"_s
            << head + u"## Recent crash reports (0)\nNone.\n\n## Log\npartial"_s;
    }

    void reportLayout()
    {
        QFETCH(QList<CrashReport>, crashReports);
        QFETCH(QString, log);
        QFETCH(QString, expected);

        const DiagnosticsFacts facts{u"1.4"_s, u"14.6.1"_s, u"MacBookPro18,3"_s, u"appleSilicon"_s};
        QCOMPARE(diagnosticsReport(facts, exportMoment, crashReports, log), expected);
    }

    void generatedLineIsUtc()
    {
        // 23:30 at five hours behind UTC is 04:30 UTC, so the Generated line must convert the zone
        // and roll over to the next day.
        const QDateTime evening(QDate(2025, 1, 31), QTime(23, 30), QTimeZone(-5 * 3600));
        // Empty facts, crash list and log are accepted; only the Generated line is checked.
        const QString text = diagnosticsReport({}, evening, {}, {});
        QVERIFY2(text.contains(u"\nGenerated: 2025-02-01T04:30:00Z\n"), qPrintable(text));
    }

    void factsOfTheMachine_data()
    {
        QTest::addColumn<bool>("arm64");
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<std::optional<QString>>("model");
        QTest::addColumn<DiagnosticsFacts>("expected");

        const std::optional<QString> macBook = u"MacBookPro18,3"_s;
        const std::optional<QString> unknown;
        // Expected system line off macOS: the system name, a middle dot, then the version.
        const QString debian = u"Debian GNU/Linux 12 (bookworm) \u00b7 14.6.1"_s;
        // On macOS the architecture label follows the arm64 flag alone and ignores the
        // architecture string.
        QTest::newRow("64-bit Arm") << true << std::optional(14) << macBook
                                    << DiagnosticsFacts{u"1.4"_s, u"14.6.1"_s, u"MacBookPro18,3"_s,
                                                        u"appleSilicon"_s};
        QTest::newRow("anything else")
            << false << std::optional(14) << macBook
            << DiagnosticsFacts{u"1.4"_s, u"14.6.1"_s, u"MacBookPro18,3"_s, u"intel"_s};
        // A missing model on macOS falls back to the generic Mac label.
        QTest::newRow("a Mac whose model is unknown")
            << false << std::optional(14) << unknown
            << DiagnosticsFacts{u"1.4"_s, u"14.6.1"_s, u"Mac"_s, u"intel"_s};
        // Another machine is described as its own system names it, never as a Mac.
        QTest::newRow("another system")
            << false << std::optional<int>() << std::optional(u"ThinkPad X1 Carbon Gen 9"_s)
            << DiagnosticsFacts{u"1.4"_s, u"14.6.1"_s, u"ThinkPad X1 Carbon Gen 9"_s, u"x86_64"_s, debian};
        // With no macOS version the model comes from the firmware name, or Computer when there is
        // none. The architecture is then the raw string, and a fifth field holds the system line.
        QTest::newRow("another system whose firmware names no product")
            << false << std::optional<int>() << unknown
            << DiagnosticsFacts{u"1.4"_s, u"14.6.1"_s, u"Computer"_s, u"x86_64"_s, debian};
    }

    void factsOfTheMachine()
    {
        QFETCH(bool, arm64);
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(std::optional<QString>, model);
        QFETCH(DiagnosticsFacts, expected);

        FakeSystemFacts facts;
        facts.arm64 = arm64;
        facts.macOSMajor = macOSMajor;
        facts.model = model;
        // The raw architecture and system name show up only in the off-macOS rows, so one setting
        // serves every row.
        facts.architecture = u"x86_64"_s;
        facts.name = u"Debian GNU/Linux 12 (bookworm)"_s;
        QCOMPARE(DiagnosticsFacts::current(facts), expected);
    }

    // The kernel's version is no macOS version: off macOS the line names the system it belongs to.
    void systemLineOffMacOS()
    {
        // With the fifth field set, the report prints a System line where the macOS line would be,
        // and the word macOS must not appear at all.
        DiagnosticsFacts facts{u"1.4"_s, u"6.1.0"_s, u"Standard PC"_s, u"x86_64"_s,
                               u"Debian GNU/Linux 12 (bookworm) \u00b7 6.1.0"_s};
        const QString text = diagnosticsReport(facts, exportMoment, {}, {});
        QVERIFY2(text.contains(u"\nApp version: 1.4\nSystem: Debian GNU/Linux 12 (bookworm) \u00b7 6.1.0\n"
                               u"Model: Standard PC\nArchitecture: x86_64\n"_s),
                 qPrintable(text));
        QVERIFY(!text.contains(u"macOS"_s));
    }

    void timestampIsLocalTime_data()
    {
        QTest::addColumn<QTimeZone>("zone");
        QTest::addColumn<QString>("expected");

        // 14:05:09 UTC reads 09:05:09 five hours behind, and 00:05:09 on the following day ten
        // hours ahead.
        QTest::newRow("UTC") << QTimeZone(QTimeZone::utc()) << u"2025-03-07-140509"_s;
        QTest::newRow("five hours behind") << QTimeZone(-5 * 3600) << u"2025-03-07-090509"_s;
        QTest::newRow("past midnight ahead") << QTimeZone(10 * 3600) << u"2025-03-08-000509"_s;
    }

    void timestampIsLocalTime()
    {
        QFETCH(QTimeZone, zone);
        QFETCH(QString, expected);

        // The C locale keeps the digits and separators independent of the machine's locale.
        QCOMPARE(diagnosticsTimestamp(exportMoment, zone, QLocale::c()), expected);
        QCOMPARE(diagnosticsFileName(expected), u"Quillmarten-Diagnostics-"_s + expected + u".txt"_s);
    }

    void mailsTheReportToSupport()
    {
        Fixture fixture;
        // One crash report and one log line give known content to rebuild the expected report
        // from.
        writeFile(fixture.crashFolder() + u"/Quillmarten-1.ips"_s, "crash one");
        fixture.log->append(u"a logged line"_s);

        runTask(DiagnosticsExporter(fixture.dependencies()).exportDiagnostics());

        const QString path = QDir(fixture.temporaryFolder()).filePath(fixture.expectedFileName());
        // With mail available, the composer is asked only about the temporary file, one message
        // goes out with the versioned subject, and the save dialog never opens.
        QCOMPARE(fixture.mail->askedAbout, QStringList{path});
        QCOMPARE(fixture.mail->messages, (QList<FakeMailComposer::Message>{
                                             {{supportAddress}, u"Quillmarten diagnostics (v1.4)"_s, path}}));
        QVERIFY(fixture.saveDialog->suggestedNames.isEmpty());

        const QString expected =
            diagnosticsReport(DiagnosticsFacts::current(fixture.facts), exportMoment,
                              {{u"Quillmarten-1.ips"_s, u"crash one"_s}}, u"a logged line\n"_s);
        QCOMPARE(QString::fromUtf8(readFile(path)), expected);
        // Other users share the temporary folder.
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // The temporary folder is shared, so group and other permission bits must be clear while
        // the owner can read and write.
        QCOMPARE(QFile::permissions(path) & others, QFile::Permissions());
        QVERIFY(QFile::permissions(path).testFlags(QFile::ReadOwner | QFile::WriteOwner));
    }

    void reportHoldsTheThreeNewestCrashReports()
    {
        Fixture fixture;
        const QStringList names{u"Quillmarten-oldest.ips"_s, u"Quillmarten-b.ips"_s, u"Quillmarten-c.crash"_s,
                                u"Quillmarten-newest.ips"_s};
        // Files are stamped a minute apart in list order, so modification time, not name, decides
        // which are newest.
        for (int i = 0; i < names.size(); ++i) {
            QFile file(fixture.crashFolder() + u'/' + names.at(i));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(names.at(i).toUtf8());
            QVERIFY(file.flush());
            QVERIFY(file.setFileTime(exportMoment.addSecs(i * 60), QFileDevice::FileModificationTime));
        }

        runTask(DiagnosticsExporter(fixture.dependencies()).exportDiagnostics());

        QCOMPARE(fixture.mail->messages.size(), 1);
        const QString text = QString::fromUtf8(readFile(fixture.mail->messages.first().attachmentPath));
        // Newest first, capped at three, so the oldest file is left out.
        QVERIFY(text.contains(u"\n## Recent crash reports (3)\n\n----- Quillmarten-newest.ips -----\n"
                              "Quillmarten-newest.ips\n\n----- Quillmarten-c.crash -----\n"));
        QVERIFY(!text.contains(u"oldest"));
    }

    void fallsBackToTheSaveDialog_data()
    {
        QTest::addColumn<bool>("mailAvailable");
        QTest::addColumn<bool>("mailOpens");
        QTest::addColumn<bool>("hasMailer");

        // Mail fails three ways: the composer reports no program, the program fails to open, or no
        // mail dependency is given.
        QTest::newRow("no mail program") << false << false << true;
        QTest::newRow("the mail program does not start") << true << false << true;
        QTest::newRow("no mail layer at all") << false << false << false;
    }

    void fallsBackToTheSaveDialog()
    {
        QFETCH(bool, mailAvailable);
        QFETCH(bool, mailOpens);
        QFETCH(bool, hasMailer);

        Fixture fixture;
        fixture.mail->available = mailAvailable;
        fixture.mail->opens = mailOpens;
        const QString chosen = fixture.root.filePath(u"saved report.txt"_s);
        fixture.saveDialog->answer = chosen;
        DiagnosticsExporter::Dependencies dependencies = fixture.dependencies();
        // Resetting the shared pointer leaves the exporter with no mail layer.
        if (!hasMailer)
            dependencies.mail.reset();

        runTask(DiagnosticsExporter(dependencies).exportDiagnostics());

        // The dialog is offered the same name as the temporary copy, and the chosen file gets the
        // full report.
        QCOMPARE(fixture.saveDialog->suggestedNames, QStringList{fixture.expectedFileName()});
        const QByteArray saved = readFile(chosen);
        QVERIFY(saved.startsWith("Quillmarten diagnostics\n"));
        // The temporary copy stays as well.
        QCOMPARE(readFile(QDir(fixture.temporaryFolder()).filePath(fixture.expectedFileName())), saved);
    }

    // No answer is set on the fake dialog, which this test treats as a cancelled save.
    void cancelledSaveWritesNothingElse()
    {
        Fixture fixture;
        fixture.mail->available = false;

        runTask(DiagnosticsExporter(fixture.dependencies()).exportDiagnostics());

        QCOMPARE(fixture.saveDialog->suggestedNames.size(), 1);
        // Only plain files directly in the root are listed, so the logs, crash and temporary
        // subfolders do not count.
        QCOMPARE(QDir(fixture.root.path()).entryList(QDir::Files), QStringList{});
    }

    void saveReplacesAnExistingFile()
    {
        Fixture fixture;
        const QString chosen = fixture.root.filePath(u"chosen.txt"_s);
        // The earlier content is longer than the new report, so a save that did not truncate would
        // leave a tail behind.
        writeFile(chosen, "an older, longer file that the save replaces");
        fixture.saveDialog->answer = chosen;

        // saveDiagnostics takes report bytes and a name to suggest, with no mail step.
        runTask(DiagnosticsExporter(fixture.dependencies()).saveDiagnostics("report", u"suggested.txt"_s));

        QCOMPARE(fixture.saveDialog->suggestedNames, QStringList{u"suggested.txt"_s});
        QCOMPARE(readFile(chosen), QByteArray("report"));
    }

    // The chosen name may be a link the person made: a report goes through it only to a file, or
    // to where a file is to be; anything else behind it is told of and left as it is.
    void aSaveFollowsALinkOnlyToAFile_data()
    {
        QTest::addColumn<bool>("toAFolder");
        QTest::addColumn<bool>("targetExists");

        QTest::newRow("a link to a file") << false << true;
        QTest::newRow("a link to a file not there yet") << false << false;
        QTest::newRow("a link to a folder") << true << true;
    }

    void aSaveFollowsALinkOnlyToAFile()
    {
        QFETCH(bool, toAFolder);
        QFETCH(bool, targetExists);
        Fixture fixture;
        const QString target = fixture.root.filePath(u"kept"_s);
        const QString chosen = fixture.root.filePath(u"report.txt"_s);
        if (toAFolder)
            QVERIFY(QDir().mkpath(target));
        else if (targetExists)
            writeFile(target, "earlier");
        // chosen is made a symbolic link to target in every row.
        QVERIFY(QFile::link(target, chosen));
        fixture.saveDialog->answer = chosen;
        DiagnosticsExporter::Dependencies dependencies = fixture.dependencies();
        QList<DiagnosticsFailure> told;
        // Failures are collected rather than shown, so they can be counted and read.
        dependencies.failed = [&](const DiagnosticsFailure &failure) { told.append(failure); };

        runTask(DiagnosticsExporter(dependencies).saveDiagnostics("report", u"report.txt"_s));

        // The link itself must survive in every row.
        QCOMPARE(QFileInfo(chosen).symLinkTarget(), target);
        if (toAFolder) {
            QCOMPARE(told.size(), 1);
            // A link to a folder is refused with this exact reason, and nothing is written into
            // the folder.
            QCOMPARE(told.first().reason, u"Is a symbolic link to a folder"_s);
            QVERIFY(QDir(target).isEmpty());
        } else {
            QVERIFY(told.isEmpty());
            // A link to a file, present or not yet there, is followed, and the target receives the
            // report.
            QCOMPARE(readFile(target), QByteArray("report"));
        }
    }

    // The user is told, and the log says why, and a file the user kept under the chosen name
    // stays whole.
    void aFailedSaveKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("chosenName");
        QTest::addColumn<QByteArray>("earlier"); // empty: none
        QTest::addColumn<QString>("reason");

        QTest::newRow("missing folder")
            << u"missing folder/report.txt"_s << QByteArray() << u"No such file or directory"_s;
        // A 4096-byte earlier file fits under the 8192-byte cap below, but the 9000-byte report
        // does not.
        QTest::newRow("full disk") << u"report.txt"_s << QByteArray(4096, 'e') << u"File too large"_s;
    }

    void aFailedSaveKeepsTheEarlierFile()
    {
        QFETCH(QString, chosenName);
        QFETCH(QByteArray, earlier);
        QFETCH(QString, reason);
        Fixture fixture;
        const QString chosen = fixture.root.filePath(chosenName);
        if (!earlier.isEmpty())
            writeFile(chosen, earlier);
        fixture.saveDialog->answer = chosen;
        DiagnosticsExporter::Dependencies dependencies = fixture.dependencies();
        QList<DiagnosticsFailure> told;
        dependencies.failed = [&](const DiagnosticsFailure &failure) { told.append(failure); };
        {
            // The limit holds only inside these braces, so the log and files are read back without
            // it.
            const FileSizeLimit full(8192);
            QVERIFY(full.isActive());
            runTask(
                DiagnosticsExporter(dependencies).saveDiagnostics(QByteArray(9000, 'r'), u"report.txt"_s));
        }
        QCOMPARE(told.size(), 1);
        QCOMPARE(told.first().stage, DiagnosticsFailure::Stage::savedFile);
        QCOMPARE(told.first().path, chosen);
        QVERIFY2(told.first().reason.startsWith(reason), qPrintable(told.first().reason));
        // In the missing-folder row no file may appear; in the full-disk row the earlier bytes
        // must be unchanged.
        QCOMPARE(readFile(chosen), earlier);
        QCOMPARE(QFile::exists(chosen), !earlier.isEmpty());
        const QString log = fixture.log->readAll();
        // Exactly one warning line is logged, with the clock's moment, the level, the category and
        // the file name, then the reason.
        QVERIFY2(log.startsWith(
                     u"2025-03-07T14:05:09Z [WARNING] [diagnostics] failed to save report.txt: "_s + reason),
                 qPrintable(log));
        QCOMPARE(log.count(u'\n'), 1);
    }

    void takenNameGetsAUniqueSuffix_data()
    {
        QTest::addColumn<bool>("asLink");
        QTest::addColumn<bool>("linkLeadsToAFile");

        // A plain file, a link to a file, or a dangling link under the expected name must each
        // push the export to a new name.
        QTest::newRow("an earlier export of the same second") << false << false;
        QTest::newRow("a link planted under the name") << true << true;
        // Followed, it would make a file where someone else chose.
        QTest::newRow("a link to nothing planted under the name") << true << false;
    }

    void takenNameGetsAUniqueSuffix()
    {
        QFETCH(bool, asLink);
        QFETCH(bool, linkLeadsToAFile);

        Fixture fixture;
        const QString taken = QDir(fixture.temporaryFolder()).filePath(fixture.expectedFileName());
        const QString linkTarget = fixture.root.filePath(u"someone else's file"_s);
        // The link target exists in every row except the dangling-link one.
        if (linkLeadsToAFile || !asLink)
            writeFile(linkTarget, "untouched");
        if (asLink)
            QVERIFY(QFile::link(linkTarget, taken));
        else
            writeFile(taken, "untouched");

        runTask(DiagnosticsExporter(fixture.dependencies()).exportDiagnostics());

        // Nothing is written through the taken name: a plain or linked file still says untouched,
        // and a dangling link still leads nowhere.
        QCOMPARE(readFile(taken), linkLeadsToAFile || !asLink ? QByteArray("untouched") : QByteArray());
        QCOMPARE(QFileInfo::exists(linkTarget), linkLeadsToAFile || !asLink);
        QCOMPARE(fixture.mail->messages.size(), 1);
        const QString written = fixture.mail->messages.first().attachmentPath;
        QCOMPARE(QFileInfo(written).path(), fixture.temporaryFolder());
        const QString stem = QFileInfo(fixture.expectedFileName()).completeBaseName();
        // The new name keeps the stem and adds a dash and lowercase hex digits before .txt.
        const QRegularExpression pattern(u"^"_s + QRegularExpression::escape(stem) + u"-[0-9a-f]+\\.txt$"_s);
        QVERIFY2(pattern.match(QFileInfo(written).fileName()).hasMatch(), qPrintable(written));
        QVERIFY(readFile(written).startsWith("Quillmarten diagnostics\n"));
        // Two entries: the taken name, counted even as a dangling link, and the new report.
        QCOMPARE(fixture.temporaryFiles().size(), 2);
    }

    void secretsNeverReachTheReport()
    {
        BackendConfig config;
        config.apiKey = u"local-api-key-0123456789"_s;
        config.uploadPolicy.policy = u"eyJleHBpcmF0aW9uIjoiMjAzMC0wMS0wMVQwMDowMDowMFoifQ=="_s;
        config.uploadPolicy.xAmzCredential = u"AKIAEXAMPLE/20250307/eu-west-1/s3/aws4_request"_s;
        config.uploadPolicy.xAmzSignature =
            u"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08"_s;
        config.uploadPolicy.xAmzAlgorithm = u"AWS4-HMAC-SHA256"_s;
        const QStringList secrets = diagnosticsSecrets(config);
        // Four values come back, and since each of the four below is redacted, the algorithm field
        // is not among them.
        QCOMPARE(secrets.size(), 4);

        Fixture fixture;
        // Secrets go into both the log and a crash report, the two sources whose text the report
        // copies.
        fixture.log->append(u"GET /lookup?key="_s + config.apiKey + u" signature="_s +
                            config.uploadPolicy.xAmzSignature);
        writeFile(fixture.crashFolder() + u"/Quillmarten-1.crash"_s,
                  (u"policy "_s + config.uploadPolicy.policy + u" credential "_s +
                   config.uploadPolicy.xAmzCredential)
                      .toUtf8());
        DiagnosticsExporter::Dependencies dependencies = fixture.dependencies();
        dependencies.secrets = secrets;

        runTask(DiagnosticsExporter(dependencies).exportDiagnostics());

        QCOMPARE(fixture.mail->messages.size(), 1);
        const QString text = QString::fromUtf8(readFile(fixture.mail->messages.first().attachmentPath));
        for (const QString &secret : secrets)
            QVERIFY2(!text.contains(secret), qPrintable(secret));
        // Each secret is replaced in place by [redacted], and the text around it is kept.
        QVERIFY(text.contains(u"\n## Log\nGET /lookup?key=[redacted] signature=[redacted]\n"_s));
        QVERIFY(text.contains(u"\npolicy [redacted] credential [redacted]\n"_s));
        // What is no secret stays readable.
        QVERIFY(text.contains(u"Quillmarten diagnostics\n"_s));
    }

    void redactSecrets_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("secrets");
        QTest::addColumn<QString>("expected");

        QTest::newRow("every occurrence") << u"k=abcdefgh&again=abcdefgh"_s << QStringList{u"abcdefgh"_s}
                                          << u"k=[redacted]&again=[redacted]"_s;
        // Values of five characters or fewer, as here, change nothing, while the eight-character
        // value above is replaced everywhere it occurs.
        QTest::newRow("an empty or short setting garbles nothing")
            << u"macOS: 14.6.1"_s << QStringList{QString(), u"1"_s, u"macOS"_s} << u"macOS: 14.6.1"_s;
        QTest::newRow("no secrets") << u"text"_s << QStringList{} << u"text"_s;
    }

    void redactSecrets()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, secrets);
        QFETCH(QString, expected);

        // The namespace is written out because this slot has the same name and would otherwise
        // hide the function.
        QCOMPARE(Quillmarten::redactSecrets(text, secrets), expected);
    }

    // The mail program needs the temporary copy. Without it the user is told why, and can still
    // save the report elsewhere.
    void unwritableTemporaryFolderIsTold_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<QString>("reason");

        QTest::newRow("no such folder") << false << u"No such file or directory"_s;
        QTest::newRow("a full disk") << true << u"File too large"_s;
    }

    void unwritableTemporaryFolderIsTold()
    {
        QFETCH(bool, full);
        QFETCH(QString, reason);
        Fixture fixture;
        DiagnosticsExporter::Dependencies dependencies = fixture.dependencies();
        // Only the missing-folder row redirects the temporary folder; the full-disk row keeps it
        // and relies on the size limit.
        if (!full)
            dependencies.temporaryFolder = fixture.root.filePath(u"no such folder"_s);
        QList<DiagnosticsFailure> told;
        qsizetype dialogsBeforeTold = -1;
        // Records how many dialogs had opened when the first failure arrived, proving the user is
        // told before the dialog.
        dependencies.failed = [&](const DiagnosticsFailure &failure) {
            if (told.isEmpty())
                dialogsBeforeTold = fixture.saveDialog->suggestedNames.size();
            told.append(failure);
        };
        const QString chosen = fixture.root.filePath(u"saved report.txt"_s);
        fixture.saveDialog->answer = chosen;
        {
            std::optional<FileSizeLimit> limit;
            // The 1024-byte cap is smaller than the 4096-byte crash report copied into the text,
            // so the temporary write fails; the cap stays on for the later save too.
            if (full) {
                // A report larger than the room left, and a log line that still fits.
                writeFile(fixture.crashFolder() + u"/Quillmarten-1.crash"_s, QByteArray(4096, 'c'));
                limit.emplace(1024);
                QVERIFY(limit->isActive());
            }
            runTask(DiagnosticsExporter(dependencies).exportDiagnostics());
        }

        // Only the full-disk row also fails the save, because the cap still applies to it.
        QCOMPARE(told.size(), full ? 2 : 1);
        // Told before the save dialog opens.
        QCOMPARE(dialogsBeforeTold, 0);
        QCOMPARE(told.first().stage, DiagnosticsFailure::Stage::temporaryFile);
        QCOMPARE(told.first().path, QDir(dependencies.temporaryFolder).filePath(fixture.expectedFileName()));
        QVERIFY2(told.first().reason.startsWith(reason), qPrintable(told.first().reason));
        const QString log = fixture.log->readAll();
        QVERIFY2(log.contains(
                     u"2025-03-07T14:05:09Z [ERROR] [diagnostics] failed to write diagnostics temp file: "_s +
                     reason),
                 qPrintable(log));
        // Mail is never asked when there is no temporary copy, and no partial copy is left behind.
        QVERIFY(fixture.mail->askedAbout.isEmpty());
        QCOMPARE(fixture.saveDialog->suggestedNames, QStringList{fixture.expectedFileName()});
        QVERIFY(fixture.temporaryFiles().isEmpty());
        if (full)
            QCOMPARE(told.last().stage, DiagnosticsFailure::Stage::savedFile);
        else
            QVERIFY(readFile(chosen).startsWith("Quillmarten diagnostics\n"));
    }
};

QTEST_GUILESS_MAIN(DiagnosticsExportTest)
#include "tst_DiagnosticsExport.moc"
