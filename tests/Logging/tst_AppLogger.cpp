/*
 * Tests AppLogger and the text helpers it relies on: category names and their raw values, the
 * layout of one file line, how outside text is escaped onto one line, and which levels reach the
 * rotating file and which reach Qt's message handler. A handler stays installed for the whole run
 * and keeps only messages in the program's own categories in systemLines. init() empties that list
 * and replaces any filter rules before each test, so every count starts from zero. Each logger
 * test writes to its own RotatingLogFile in a temporary folder, flushes it, then compares the
 * file's bytes with the captured lines. The shared-logger test depends on the state folder that
 * initTestCase() sets.
 */
#include "FakeClock.h"
#include "Logging/AppLogger.h"
#include "Logging/LogText.h"
#include "Platform/SecretInUse.h"
#include "Platform/StandardFolders.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace Quillmarten;

// Registers LogCategory as a metatype so it can serve as a QTest data column and be read back with
// QFETCH.
Q_DECLARE_METATYPE(Quillmarten::LogCategory)

namespace {

// One message seen by the installed handler: its level, its category name and its text, kept so
// tests can check what reached the system log.
struct SystemLine
{
    QtMsgType type;
    QString category;
    QString message;
};

// Messages captured since the last init(). It is a global because a QtMessageHandler is a plain
// function pointer and cannot carry state of its own.
QList<SystemLine> systemLines;

// Handler for the whole run. It keeps only categories with the program's prefix, so messages from
// Qt and from the test library never change the counts. Nothing is passed on to the previous
// handler or printed.
void capture(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // context.category can be null; the resulting empty string then fails the prefix test and the
    // message is ignored.
    const QString category = QString::fromUtf8(context.category);
    if (category.startsWith(QStringLiteral("quillmarten.")))
        systemLines.append({type, category, message});
}

// Returns the whole file, or an empty array if the file cannot be opened, so a missing log
// compares equal to no bytes at all.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class AppLoggerTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_stateHome;
    // Handler that was in place before capture(); cleanupTestCase() puts it back.
    QtMessageHandler m_previousHandler = nullptr;

private Q_SLOTS:
    // Runs once before any test. It points the state folder at a path whose parents do not exist
    // yet, so the shared log must create them, and it installs capture() for every later test.
    void initTestCase()
    {
        // Before the shared log exists, so that it lands here and not in the user's folder.
        qputenv("XDG_STATE_HOME", m_stateHome.filePath(QStringLiteral("missing/parents")).toUtf8());
        m_previousHandler = qInstallMessageHandler(capture);
    }

    void cleanupTestCase() { qInstallMessageHandler(m_previousHandler); }

    void init()
    {
        // Each test starts with no captured lines, and any filter rules a test set are replaced
        // here before the next test runs.
        systemLines.clear();
        QLoggingCategory::setFilterRules(QString());
    }

    // Pairs each raw string with the category it must parse to, or with none. Matching is
    // case-sensitive, so "App" has no category, and neither has the empty string or an unknown
    // name.
    void categoriesHaveExactlyTheirRawValues_data()
    {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<std::optional<LogCategory>>("category");

        QTest::newRow("app") << QStringLiteral("app") << std::optional(LogCategory::app);
        QTest::newRow("scanner") << QStringLiteral("scanner") << std::optional(LogCategory::scanner);
        QTest::newRow("catalog") << QStringLiteral("catalog") << std::optional(LogCategory::catalog);
        QTest::newRow("auth") << QStringLiteral("auth") << std::optional(LogCategory::auth);
        QTest::newRow("report") << QStringLiteral("report") << std::optional(LogCategory::report);
        QTest::newRow("updater") << QStringLiteral("updater") << std::optional(LogCategory::updater);
        QTest::newRow("analytics") << QStringLiteral("analytics") << std::optional(LogCategory::analytics);
        QTest::newRow("diagnostics") << QStringLiteral("diagnostics")
                                     << std::optional(LogCategory::diagnostics);
        QTest::newRow("inventory") << QStringLiteral("inventory") << std::optional(LogCategory::inventory);
        QTest::newRow("capitalised") << QStringLiteral("App") << std::optional<LogCategory>();
        QTest::newRow("empty") << QString() << std::optional<LogCategory>();
        QTest::newRow("unknown") << QStringLiteral("network") << std::optional<LogCategory>();
    }

    void categoriesHaveExactlyTheirRawValues()
    {
        QFETCH(QString, raw);
        QFETCH(std::optional<LogCategory>, category);
        // Parsing must give the expected category. For a known category, the reverse mapping must
        // return the same raw string, and the Qt logging category must be named with the program
        // prefix, a dot and that raw value.
        QCOMPARE(logCategoryFromRawValue(raw), category);
        if (category) {
            QCOMPARE(rawValue(*category), raw);
            QCOMPARE(QString::fromUtf8(loggingCategory(*category).categoryName()), u"quillmarten." + raw);
        }
    }

    // Each row pins one rule of a file line: the timestamp in UTC to whole seconds with a Z
    // suffix, then the level and category in brackets, then the message escaped onto one line.
    void fileLineLayout_data()
    {
        QTest::addColumn<QDateTime>("moment");
        QTest::addColumn<QString>("level");
        QTest::addColumn<LogCategory>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("expected");

        // The 870 ms are cut, not rounded: 14:05:09.870 is written as 14:05:09.
        const QDateTime moment(QDate(2025, 3, 7), QTime(14, 5, 9, 870), Qt::UTC);
        QTest::newRow("info, fractions dropped")
            << moment << QStringLiteral("INFO") << LogCategory::catalog << QStringLiteral("catalog loaded")
            << QStringLiteral("2025-03-07T14:05:09Z [INFO] [catalog] catalog loaded");
        // 15:05:09 at 3600 seconds east of UTC is the same instant as 14:05:09 UTC, so this line
        // is identical to the UTC rows.
        QTest::newRow("error, another zone")
            << QDateTime(QDate(2025, 3, 7), QTime(15, 5, 9), QTimeZone(3600)) << QStringLiteral("ERROR")
            << LogCategory::diagnostics << QStringLiteral("failed")
            << QStringLiteral("2025-03-07T14:05:09Z [ERROR] [diagnostics] failed");
        // The line feed becomes a backslash followed by n, so the entry stays on one line.
        QTest::newRow("message with a line feed, on one line")
            << moment << QStringLiteral("INFO") << LogCategory::app << QStringLiteral("a\nb")
            << QStringLiteral("2025-03-07T14:05:09Z [INFO] [app] a\\nb");
        // An empty message still keeps the single space after the category bracket.
        QTest::newRow("empty message")
            << moment << QStringLiteral("INFO") << LogCategory::inventory << QString()
            << QStringLiteral("2025-03-07T14:05:09Z [INFO] [inventory] ");
    }

    void fileLineLayout()
    {
        QFETCH(QDateTime, moment);
        QFETCH(QString, level);
        QFETCH(LogCategory, category);
        QFETCH(QString, message);
        QFETCH(QString, expected);
        // fileLine is static and builds only the text, with no logger or file involved.
        QCOMPARE(AppLogger::fileLine(moment, level, category, message), expected);
    }

    void outsideTextStaysOnItsLine_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("line");

        QTest::newRow("plain") << QStringLiteral("Harbor Notes.app") << QStringLiteral("Harbor Notes.app");
        QTest::newRow("letters of any script and a backslash")
            << QStringLiteral("Zo\u00eb \u5199\u771f \U0001F600 C:\\n")
            << QStringLiteral("Zo\u00eb \u5199\u771f \U0001F600 C:\\n");
        QTest::newRow("line feed, carriage return, tab")
            << QStringLiteral("a\nb\r\nc\td") << QStringLiteral("a\\nb\\r\\nc\\td");
        QTest::newRow("escape clearing the terminal")
            << QStringLiteral("x\x1b[2J\x1b]0;title\x07") << QStringLiteral("x\\x1b[2J\\x1b]0;title\\x07");
        QTest::newRow("NUL, DEL and the C1 controls")
            << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b\x7f\u0085\u009b"))
            << QStringLiteral("a\\x00b\\x7f\\x85\\x9b");
        QTest::newRow("line and paragraph separators")
            << QStringLiteral("a\u2028b\u2029c") << QStringLiteral("a\\u{2028}b\\u{2029}c");
        QTest::newRow("bidirectional controls")
            << QStringLiteral("\u202eexe.lanimreT \u2066x\u2069\u200f\u061c")
            << QStringLiteral("\\u{202e}exe.lanimreT \\u{2066}x\\u{2069}\\u{200f}\\u{061c}");
    }

    void outsideTextStaysOnItsLine()
    {
        QFETCH(QString, text);
        QFETCH(QString, line);
        QCOMPARE(oneLogLine(text), line);
    }

    // A bundle's name or a catalog key that holds a line break and terminal controls is one
    // entry on one line, in the file and in the system log: it can neither add a line that reads
    // like the program's own nor clear the terminal. Whatever line quotes them, the secrets in use
    // stay out of both.
    void eachMessageIsOneLineWithoutSecrets_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("logged");

        // The forged line and the terminal clear turn into escapes inside the one entry, so the
        // file still holds a single line after the WARNING prefix.
        QTest::newRow("a forged line")
            << QStringLiteral("unreadable bundle Evil\n2025-03-07T14:05:09Z [ERROR] [auth] FAKE LINE "
                              "injected\r\x1b[2J.app")
            << QStringLiteral("unreadable bundle Evil\\n2025-03-07T14:05:09Z [ERROR] [auth] FAKE LINE "
                              "injected\\r\\x1b[2J.app");
        // While the token is registered in the test, its occurrence is replaced by an ellipsis,
        // and an address keeps only its question mark, with the query cut.
        QTest::newRow("a token in use and an address's query")
            << QStringLiteral("refused id-token-0123456789 at https://db.example/a.json?auth=x1")
            << QStringLiteral("refused \u2026 at https://db.example/a.json?\u2026");
        // The token still matches when a carriage return, a line feed and spaces split it. The
        // single ellipsis covers everything from its start to its end, the break included.
        QTest::newRow("a token in use broken across lines")
            << QStringLiteral("refused id-token-01234\r\n  56789 twice")
            << QStringLiteral("refused \u2026 twice");
        // The query is cut, and only the query: whatever line or words follow it stay.
        QTest::newRow("a query before a line separator")
            << QStringLiteral("feed https://x.example/a.xml?key=1\u2028Detail: none")
            << QStringLiteral("feed https://x.example/a.xml?\u2026\\u{2028}Detail: none");
        // U+0085 ends the query like other line breaks and is then written as \x85.
        QTest::newRow("a query before a next-line control")
            << QStringLiteral("feed https://x.example/a.xml?key=1\u0085Detail: none")
            << QStringLiteral("feed https://x.example/a.xml?\u2026\\x85Detail: none");
        // A backslash followed by n that is already in the text also ends the query.
        QTest::newRow("a query before an escaped line break")
            << QStringLiteral("feed https://x.example/a.xml?key=1\\nDetail: none")
            << QStringLiteral("feed https://x.example/a.xml?\u2026\\nDetail: none");
        // A no-break space ends the query and stays in the line unescaped.
        QTest::newRow("a query before a no-break space")
            << QStringLiteral("feed https://x.example/a.xml?key=1\u00a0and more")
            << QStringLiteral("feed https://x.example/a.xml?\u2026\u00a0and more");
        // An ideographic space ends the query in the same way and is kept as is.
        QTest::newRow("a query before an ideographic space")
            << QStringLiteral("feed https://x.example/a.xml?key=1\u3000and more")
            << QStringLiteral("feed https://x.example/a.xml?\u2026\u3000and more");
        // A ")" that closes a "(" opened before the address ends its query, and stays.
        QTest::newRow("a query inside parentheses")
            << QStringLiteral("feed failed (https://x.example/a.xml?auth=x1)")
            << QStringLiteral("feed failed (https://x.example/a.xml?\u2026)");
        QTest::newRow("a query inside parentheses, words after them")
            << QStringLiteral("feed failed (https://x.example/a.xml?auth=x1), retrying")
            << QStringLiteral("feed failed (https://x.example/a.xml?\u2026), retrying");
        // The two parentheses opened before the address are closed by the two after the query, and
        // both are kept.
        QTest::newRow("a query inside two parentheses")
            << QStringLiteral("feed failed ((see https://x.example/a.xml?auth=x1))")
            << QStringLiteral("feed failed ((see https://x.example/a.xml?\u2026))");
        // Parentheses opened inside the query belong to it, so only the ")" that balances the one
        // before the address ends the query.
        QTest::newRow("parentheses inside a query inside parentheses")
            << QStringLiteral("feed failed (https://x.example/a.xml?q=(x1)&auth=x2)")
            << QStringLiteral("feed failed (https://x.example/a.xml?\u2026)");
        // Balanced parentheses in the path are left alone; only the query after them is cut.
        QTest::newRow("parentheses in the path of an address inside parentheses")
            << QStringLiteral("page (https://x.example/Foo_(bar)?auth=x1)")
            << QStringLiteral("page (https://x.example/Foo_(bar)?\u2026)");
        // The "(" before the address is already closed, so the trailing ")" belongs to the query
        // and is cut with it.
        QTest::newRow("parentheses closed before the address")
            << QStringLiteral("feed (1 of 2) https://x.example/a.xml?auth=x1)")
            << QStringLiteral("feed (1 of 2) https://x.example/a.xml?\u2026");
        // Each address is handled on its own: two queries give two cuts, and each closing ")" is
        // kept.
        QTest::newRow("two queries inside parentheses")
            << QStringLiteral("(https://x.example/a?auth=x1) (https://x.example/b?auth=x2)")
            << QStringLiteral("(https://x.example/a?\u2026) (https://x.example/b?\u2026)");
        // Without a "?" nothing is cut, even with an "@" after the address behind no-break spaces,
        // so the line passes unchanged.
        QTest::newRow("a user before a no-break space")
            << QStringLiteral("see https://x.example\u00a0or\u00a0mail\u00a0ann@x.example")
            << QStringLiteral("see https://x.example\u00a0or\u00a0mail\u00a0ann@x.example");
    }

    // Logs each row once as a warning through a scanner logger while the token is registered. The
    // same escaped and redacted text must then appear in the file after the fixed prefix, and as
    // the only captured system message.
    void eachMessageIsOneLineWithoutSecrets()
    {
        QFETCH(QString, message);
        QFETCH(QString, logged);

        QTemporaryDir dir;
        auto file = std::make_shared<RotatingLogFile>(dir.path());
        // The fake clock fixes the timestamp that every expected file line starts with.
        const AppLogger logger(LogCategory::scanner, file, std::make_shared<FakeClock>());
        // Registers the token before anything is logged, so the messages below are redacted.
        const SecretInUse token(QStringLiteral("id-token-0123456789"));

        logger.warning(message);

        // Flushes before reading so every appended line is on disk.
        file->flush();
        QCOMPARE(readFile(file->currentPath()),
                 QByteArray("2025-03-07T14:05:09Z [WARNING] [scanner] " + logged.toUtf8() + '\n'));
        // Warnings reach the system log even without filter rules, so exactly one message is
        // captured.
        QCOMPARE(systemLines.size(), 1);
        QCOMPARE(systemLines[0].message, logged);
    }

    // With debug and info enabled for every program category, the file keeps info, warning and
    // error lines but no debug line. The system log gets all four in call order, with error sent
    // as QtCriticalMsg.
    void infoWarningAndErrorGoToBothLogsDebugOnlyToTheSystem()
    {
        QTemporaryDir dir;
        auto file = std::make_shared<RotatingLogFile>(dir.path());
        const AppLogger logger(LogCategory::catalog, file, std::make_shared<FakeClock>());
        // The string holds two rules separated by a line feed: one for debug and one for info.
        QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*.debug=true\nquillmarten.*.info=true"));

        logger.info(QStringLiteral("loaded 3 apps"));
        logger.debug(QStringLiteral("details"));
        logger.warning(QStringLiteral("mirror skipped"));
        logger.error(QStringLiteral("fetch failed"));

        file->flush();
        QCOMPARE(readFile(file->currentPath()),
                 QByteArrayLiteral("2025-03-07T14:05:09Z [INFO] [catalog] loaded 3 apps\n"
                                   "2025-03-07T14:05:09Z [WARNING] [catalog] mirror skipped\n"
                                   "2025-03-07T14:05:09Z [ERROR] [catalog] fetch failed\n"));
        QCOMPARE(systemLines.size(), 4);
        QCOMPARE(systemLines[0].type, QtInfoMsg);
        QCOMPARE(systemLines[0].category, QStringLiteral("quillmarten.catalog"));
        QCOMPARE(systemLines[0].message, QStringLiteral("loaded 3 apps"));
        QCOMPARE(systemLines[1].type, QtDebugMsg);
        QCOMPARE(systemLines[1].message, QStringLiteral("details"));
        QCOMPARE(systemLines[2].type, QtWarningMsg);
        QCOMPARE(systemLines[2].message, QStringLiteral("mirror skipped"));
        QCOMPARE(systemLines[3].type, QtCriticalMsg);
        QCOMPARE(systemLines[3].message, QStringLiteral("fetch failed"));
    }

    // The terminal a program is started from is no log to read: there only errors show, while
    // the file keeps every line. The unified log of macOS takes info lines too.
    void infoReachesTheSystemLogOnlyOnMacOS()
    {
        QTemporaryDir dir;
        auto file = std::make_shared<RotatingLogFile>(dir.path());
        // No filter rules are set here, so the system log only shows what the default rules let
        // through.
        const AppLogger logger(LogCategory::app, file, std::make_shared<FakeClock>());

        logger.info(QStringLiteral("launch v1"));
        logger.error(QStringLiteral("catalog fetch failed"));

        file->flush();
        QCOMPARE(readFile(file->currentPath()),
                 QByteArrayLiteral("2025-03-07T14:05:09Z [INFO] [app] launch v1\n"
                                   "2025-03-07T14:05:09Z [ERROR] [app] catalog fetch failed\n"));
#if defined(Q_OS_MACOS)
        QCOMPARE(systemLines.size(), 2);
        QCOMPARE(systemLines[0].type, QtInfoMsg);
#else
        // Elsewhere only the error gets through, so exactly one message is captured.
        QCOMPARE(systemLines.size(), 1);
#endif
        // On every platform the last captured message is the error, sent as QtCriticalMsg.
        QCOMPARE(systemLines.constLast().type, QtCriticalMsg);
        QCOMPARE(systemLines.constLast().message, QStringLiteral("catalog fetch failed"));
    }

    // Without filter rules, a debug call neither reaches the handler nor creates the file. The
    // file's absence after a flush shows it received no line at all.
    void debugIsOffByDefaultAndNeverWritesTheFile()
    {
        QTemporaryDir dir;
        auto file = std::make_shared<RotatingLogFile>(dir.path());
        // No clock is passed; the timestamp never matters because nothing is written.
        const AppLogger logger(LogCategory::scanner, file);
        logger.debug(QStringLiteral("noise"));
        file->flush();
        QVERIFY(systemLines.isEmpty());
        QVERIFY(!QFile::exists(file->currentPath()));
    }

    void fileLineIsWrittenWhenTheSystemLogIsOff()
    {
        QTemporaryDir dir;
        auto file = std::make_shared<RotatingLogFile>(dir.path());
        const AppLogger logger(LogCategory::inventory, file, std::make_shared<FakeClock>());
        // Turning off every program category silences the system log but not the file, so both
        // lines are still written.
        QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*=false"));

        logger.info(QStringLiteral("update check complete: 0"));
        logger.error(QStringLiteral("x"));
        QVERIFY(systemLines.isEmpty());
        file->flush();
        QCOMPARE(readFile(file->currentPath()),
                 QByteArrayLiteral("2025-03-07T14:05:09Z [INFO] [inventory] update check complete: 0\n"
                                   "2025-03-07T14:05:09Z [ERROR] [inventory] x\n"));
    }

    // Uses the process-wide shared file, whose folder comes from the XDG_STATE_HOME value set in
    // initTestCase(). The parents that were missing then must exist now.
    void sharedLoggersShareTheProgramLog()
    {
        const QString expectedDirectory = m_stateHome.filePath(QStringLiteral("missing/parents/Quillmarten"));
        // The default folder is a subfolder named after the program inside the state home set
        // above.
        QCOMPARE(RotatingLogFile::defaultDirectory(), expectedDirectory);
        // Each accessor returns one object for the process, so two calls give the same address.
        // The shared loggers checked here all use RotatingLogFile::shared().
        QCOMPARE(&AppLogger::app(), &AppLogger::app());
        QCOMPARE(AppLogger::diagnostics().category(), LogCategory::diagnostics);
        QCOMPARE(AppLogger::inventory().file(), RotatingLogFile::shared());
        QCOMPARE(AppLogger::scanner().file(), AppLogger::catalog().file());
        QVERIFY(QFileInfo(expectedDirectory).isDir());

        AppLogger::app().info(QStringLiteral("launch v0"));
        // The shared loggers use the real clock, so only the part after the timestamp is checked.
        // readAll() is called without a flush.
        QVERIFY(RotatingLogFile::shared()->readAll().endsWith(QStringLiteral(" [INFO] [app] launch v0\n")));
        QCOMPARE(RotatingLogFile::shared()->currentPath(),
                 expectedDirectory + QStringLiteral("/Quillmarten.log"));
    }
};

// Runs with only a core application object, without a GUI.
QTEST_GUILESS_MAIN(AppLoggerTest)
#include "tst_AppLogger.moc"
