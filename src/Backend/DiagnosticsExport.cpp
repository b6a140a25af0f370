/*
 * Builds the diagnostics report and carries it to the user. exportDiagnostics takes the facts and
 * a timestamped file name on the main thread. On the background pool, writeReport reads the crash
 * reports and the log, joins them with diagnosticsReport, strips the secrets and writes the UTF-8
 * bytes through writePrivateFile. When that file exists, the mail composer is tried; without the
 * file, or when mail declines, saveDiagnostics asks for a place and writes there on the pool. Each
 * failure is logged and passed through tell to the optional failed callback.
 */
#include "Backend/DiagnosticsExport.h"

#include "Backend/DeviceSnapshot.h"
#include "Logging/RotatingLogFile.h"
#include "Models/ProgramFacts.h"
#include "Models/UTCDateFormatter.h"
#include "Platform/BackendConfig.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/Clock.h"
#include "Platform/MailComposer.h"
#include "Platform/SaveDialog.h"
#include "Platform/StandardFolders.h"
#include "Platform/SystemFacts.h"
#include "Platform/WholeFile.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <optional>

namespace Quillmarten {

namespace {

// These two become maxReports and maxBytesPerReport of the crash-report reader in live().
constexpr qint64 reportsInExport = 3;
constexpr qint64 charactersPerReport = 200'000;
// Attempt 0 uses fileName as given and the other 15 use random suffixes; after 16 taken names the
// write gives up.
constexpr int nameAttempts = 16;
// redactSecrets leaves a secret of 7 characters or fewer in the text.
constexpr qsizetype shortestSecret = 8;

// QFileInfo::exists() follows links, so a dangling link reads as absent; isSymLink catches it, and
// either case counts as taken.
bool nameIsTaken(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

// The temporary folder is shared with other users: the file is created new (never opened through
// a name someone else made, a link included) and readable by its owner only. A name already in
// use gets a random suffix that nobody can claim in advance. Without a file, `failure` says why.
std::optional<QString> writePrivateFile(const QString &folder, const QString &fileName,
                                        const QByteArray &bytes, QString &failure)
{
    // completeBaseName keeps every dot but the last, so "a.b.txt" gives base "a.b" and suffix
    // "txt".
    const QString base = QFileInfo(fileName).completeBaseName();
    const QString suffix = QFileInfo(fileName).suffix();
    // Set beforehand, so that running out of attempts still leaves a reason.
    failure = QStringLiteral("every name was taken");
    for (int attempt = 0; attempt < nameAttempts; ++attempt) {
        // Later attempts add a random 32-bit number in hex: "report.txt" may become
        // "report-1f3a9c.txt".
        const QString name =
            attempt == 0
                ? fileName
                : base + u'-' + QString::number(QRandomGenerator::system()->generate(), 16) + u'.' + suffix;
        const QString path = QDir(folder).filePath(name);
        QFile file(path);
        // NewOnly makes open fail when the name exists, and the owner-only permissions apply to
        // the file it creates.
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)) {
            // Only a name clash moves on to another name; any other open failure ends the write
            // with the file's reason.
            if (nameIsTaken(path))
                continue;
            failure = file.errorString();
            return std::nullopt;
        }
        // WholeFile::write gives a reason on failure and none on success.
        std::optional<QString> written = WholeFile::write(file, bytes);
        file.close();
        // close() flushes and can fail by itself; that error turns a write that seemed whole into
        // a failure.
        if (!written && file.error() != QFileDevice::NoError)
            written = file.errorString();
        if (written) {
            // Nobody should find half a report.
            file.remove();
            failure = *written;
            return std::nullopt;
        }
        return path;
    }
    // Reached only after every attempt met a taken name, with the preset reason still in failure.
    return std::nullopt;
}

// The report as written to the temporary folder.
struct WrittenReport
{
    QByteArray bytes;
    // Where it was written; none when it could not be, with the reason in `failure`.
    std::optional<QString> path;
    QString failure;
};

// Reads the log and the crash reports, and writes the report to the temporary folder.
WrittenReport writeReport(const DiagnosticsFacts &facts, const QDateTime &generated,
                          const std::shared_ptr<RotatingLogFile> &log, const CrashReportReader &crashReports,
                          const QStringList &secrets, const QString &temporaryFolder, const QString &fileName)
{
    // Runs on the background pool. Redaction covers the whole text, so secrets in the crash
    // reports and in the log are removed alike; without a log the section reads "(empty)".
    const QString text = redactSecrets(
        diagnosticsReport(facts, generated, crashReports.recentReports(), log ? log->readAll() : QString()),
        secrets);
    WrittenReport report;
    // The bytes are kept even when the write fails, so the caller can still offer them in the save
    // dialog.
    report.bytes = text.toUtf8();
    report.path = writePrivateFile(temporaryFolder, fileName, report.bytes, report.failure);
    return report;
}

} // namespace

DiagnosticsFacts DiagnosticsFacts::current(const SystemFacts &facts)
{
    // Aggregate order: appVersion, osVersion, model, architecture, otherSystem.
    return {appShortVersion(), osVersionString(facts), hardwareModel(facts), deviceArchitecture(facts),
            otherSystemDescription(facts)};
}

QString diagnosticsReport(const DiagnosticsFacts &facts, const QDateTime &generated,
                          const QList<CrashReport> &crashReports, const QString &log)
{
    // Off macOS the version is another system's, which the line names.
    const QString system = facts.otherSystem ? QString(u"\nSystem: " + *facts.otherSystem)
                                             : QString(u"\nmacOS: " + facts.osVersion);
    QString text = u"Quillmarten diagnostics\nGenerated: " + internetDateTimeString(generated) +
                   u"\nApp version: " + facts.appVersion + system + u"\nModel: " + facts.model +
                   u"\nArchitecture: " + facts.architecture + u"\n\n## Recent crash reports (" +
                   QString::number(crashReports.size()) + u")\n";
    // Each report follows the count line; with none, the count is 0 and "None." follows.
    for (const CrashReport &report : crashReports)
        text += u"\n----- " + report.name + u" -----\n" + report.contents + u'\n';
    if (crashReports.isEmpty())
        text += u"None.\n";
    text += u"\n## Log\n";
    // The log is appended as it is, with no line break added after it.
    text += log.isEmpty() ? QStringLiteral("(empty)\n") : log;
    return text;
}

QString diagnosticsTimestamp(const QDateTime &moment, const QTimeZone &zone, const QLocale &locale)
{
    // The moment is moved into the zone first, then formatted with the locale, so 14:05:09 local
    // time ends the name in "140509".
    return locale.toString(moment.toTimeZone(zone), u"yyyy-MM-dd-HHmmss");
}

QString diagnosticsFileName(const QString &timestamp)
{
    return u"Quillmarten-Diagnostics-" + timestamp + u".txt";
}

QString diagnosticsMailSubject(const QString &appVersion)
{
    return u"Quillmarten diagnostics (v" + appVersion + u')';
}

QStringList diagnosticsSecrets(const BackendConfig &config)
{
    const BackendConfig::UploadPolicy &upload = config.uploadPolicy;
    // Empty or short entries are harmless here, because redactSecrets skips them.
    return {config.apiKey, upload.policy, upload.xAmzCredential, upload.xAmzSignature};
}

QString redactSecrets(QString text, const QStringList &secrets)
{
    for (const QString &secret : secrets) {
        // The replacement is case-sensitive, and each secret is replaced in turn across the text
        // left by the ones before it.
        if (secret.size() >= shortestSecret)
            text.replace(secret, QStringLiteral("[redacted]"));
    }
    return text;
}

DiagnosticsExporter::Dependencies DiagnosticsExporter::live(const BackendConfig &config,
                                                            std::shared_ptr<SaveDialog> saveDialog)
{
    Dependencies dependencies;
    dependencies.facts = &SystemFacts::live();
    dependencies.clock = Clock::system();
    dependencies.log = RotatingLogFile::shared();
    // Aggregate order: directory, maxReports, maxBytesPerReport.
    dependencies.crashReports = {CrashReportReader::defaultDirectory(), reportsInExport, charactersPerReport};
    dependencies.temporaryFolder = StandardFolders::temporary();
    dependencies.supportEmail = config.supportEmail;
    dependencies.secrets = diagnosticsSecrets(config);
    // The live composer is always the xdg-email one.
    dependencies.mail = std::make_shared<XdgEmailComposer>();
    dependencies.saveDialog = std::move(saveDialog);
    return dependencies;
}

// m_logger reads m_dependencies after it is moved in; this holds because members are built in
// declaration order, and m_dependencies comes first.
DiagnosticsExporter::DiagnosticsExporter(Dependencies dependencies)
    : m_dependencies(std::move(dependencies))
    , m_logger(LogCategory::diagnostics, m_dependencies.log, m_dependencies.clock)
{}

QCoro::Task<void> DiagnosticsExporter::exportDiagnostics()
{
    // Facts, time and file name are taken on the main thread and passed by value to the pool.
    const DiagnosticsFacts facts = DiagnosticsFacts::current(*m_dependencies.facts);
    const QDateTime generated = m_dependencies.clock->now();
    // The clock is read a second time, so the name's moment can differ slightly from the Generated
    // line.
    const QString fileName = diagnosticsFileName(diagnosticsTimestamp(m_dependencies.clock->now()));
    QFuture<WrittenReport> writing = runAtLowPriority(
        backgroundPool(), &writeReport, facts, generated, m_dependencies.log, m_dependencies.crashReports,
        m_dependencies.secrets, m_dependencies.temporaryFolder, fileName);
    // The main thread keeps running while the coroutine waits here for writeReport.
    const WrittenReport report = co_await writing;
    if (!report.path) {
        m_logger.error(u"failed to write diagnostics temp file: " + report.failure);
        // The path told is the one for the plain name, even when suffixed names were tried.
        tell({DiagnosticsFailure::Stage::temporaryFile,
              QDir(m_dependencies.temporaryFolder).filePath(fileName), report.failure});
        // The mail program needs the file; the user can still keep the report elsewhere.
        co_await saveDiagnostics(report.bytes, fileName);
        co_return;
    }

    MailComposer *mail = m_dependencies.mail.get();
    // compose runs only if canCompose accepts the path; without a composer, or with false from
    // either call, the flow falls through to the save dialog.
    if (mail && mail->canCompose(*report.path) &&
        mail->compose({m_dependencies.supportEmail}, diagnosticsMailSubject(appShortVersion()), *report.path))
        co_return;
    co_await saveDiagnostics(report.bytes, fileName);
}

QCoro::Task<void> DiagnosticsExporter::saveDiagnostics(QByteArray data, QString suggestedName)
{
    // With no save dialog nothing is offered and no failure is told.
    if (!m_dependencies.saveDialog)
        co_return;
    const std::optional<QString> chosen = m_dependencies.saveDialog->chooseSaveLocation(suggestedName);
    // A cancelled or empty choice ends quietly.
    if (!chosen || chosen->isEmpty())
        co_return;
    // The user's earlier file of that name stays whole unless the new one was written whole.
    QFuture<std::optional<QString>> saving = runAtLowPriority(
        backgroundPool(),
        [](const QString &path, const QByteArray &bytes) {
            return WholeFile::replace(path, bytes, WholeFile::Owner::person);
        },
        *chosen, data);
    // replace gives a reason on failure; none means the file was written.
    if (const std::optional<QString> failure = co_await saving) {
        m_logger.warning(WholeFile::failureLine(*chosen, *failure));
        tell({DiagnosticsFailure::Stage::savedFile, *chosen, *failure});
    }
}

void DiagnosticsExporter::tell(const DiagnosticsFailure &failure) const
{
    // With no callback set, failures are only logged.
    if (m_dependencies.failed)
        m_dependencies.failed(failure);
}

} // namespace Quillmarten
