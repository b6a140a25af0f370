#pragma once

#include "Backend/CrashReportReader.h"
#include "Logging/AppLogger.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

class Clock;
class MailComposer;
struct BackendConfig;
class RotatingLogFile;
class SaveDialog;
class SystemFacts;

// The machine facts at the head of a diagnostics report.
struct DiagnosticsFacts
{
    QString appVersion;
    QString osVersion;
    QString model;
    QString architecture;
    // Off macOS, the system's name with its version, written as "System: ..." in place of the
    // "macOS: ..." line; none on macOS.
    std::optional<QString> otherSystem = {};

    bool operator==(const DiagnosticsFacts &) const = default;

    static DiagnosticsFacts current(const SystemFacts &facts);
};

// The plain-text report: the facts, "## Recent crash reports (N)" with each report between
// "----- name -----" lines (or "None."), then "## Log" and the whole log (or "(empty)").
// `generated` is written in UTC.
QString diagnosticsReport(const DiagnosticsFacts &facts, const QDateTime &generated,
                          const QList<CrashReport> &crashReports, const QString &log);

// "yyyy-MM-dd-HHmmss" in the user's time zone and locale, so the file name matches the clock the
// user sees.
QString diagnosticsTimestamp(const QDateTime &moment, const QTimeZone &zone = QTimeZone::systemTimeZone(),
                             const QLocale &locale = QLocale::system());
QString diagnosticsFileName(const QString &timestamp);
QString diagnosticsMailSubject(const QString &appVersion);

// The deployment secrets a report must never carry: the API key and the signed upload form.
QStringList diagnosticsSecrets(const BackendConfig &config);
// Every occurrence of each secret replaced by "[redacted]". Secrets shorter than eight characters
// are left alone: no real key is that short, and replacing them would garble ordinary text.
QString redactSecrets(QString text, const QStringList &secrets);

// A report the export could not write, for the user to be told of.
struct DiagnosticsFailure
{
    enum class Stage
    {
        // The copy in the temporary folder, which the mail program would attach.
        temporaryFile,
        // The file the user chose in the save dialog.
        savedFile,
    };
    Stage stage = Stage::temporaryFile;
    QString path;
    QString reason;

    bool operator==(const DiagnosticsFailure &) const = default;
};

// The Help menu's diagnostics export: writes the report to the temporary folder and hands it to
// the mail program addressed to support, or, without one or without the temporary copy, lets the
// user save it. Lives on the main thread, which asks and tells (the save dialog is modal); the
// reads of the log and the crash reports and every write wait for the disk on the background pool.
// The exporter must outlive the tasks it starts.
class DiagnosticsExporter
{
public:
    struct Dependencies
    {
        const SystemFacts *facts = nullptr;
        std::shared_ptr<const Clock> clock;
        // The log whose text goes into the report; failures are logged to it as well.
        std::shared_ptr<RotatingLogFile> log;
        CrashReportReader crashReports;
        QString temporaryFolder;
        QString supportEmail;
        // Removed from the report wherever the log or a crash report holds one.
        QStringList secrets;
        std::shared_ptr<MailComposer> mail;
        std::shared_ptr<SaveDialog> saveDialog;
        // Tells the user of a report that could not be written; the export goes on when it
        // returns (to the save dialog, after a failed temporary copy).
        std::function<void(const DiagnosticsFailure &failure)> failed;
    };

    // The live system: its facts, clock, log, crash-report folder (3 reports of at most 200,000
    // characters), temporary folder and "xdg-email"; the support address and the secrets to keep
    // out of the report come from `config`.
    static Dependencies live(const BackendConfig &config, std::shared_ptr<SaveDialog> saveDialog);

    explicit DiagnosticsExporter(Dependencies dependencies);

    // Never fails toward the caller: a report that cannot be written to the temporary folder is
    // logged with the reason, told, and offered in the save dialog; the temporary file is kept
    // after the hand-off. Ends once the report is handed over, saved or given up.
    QCoro::Task<void> exportDiagnostics();
    // Asks for a place and writes `data` there, replacing a file whole; cancelling does nothing,
    // and a failed write leaves an earlier file as it was and is logged and told. A link the
    // person chose is followed only to a file (see WholeFile::Owner::person).
    QCoro::Task<void> saveDiagnostics(QByteArray data, QString suggestedName);

private:
    void tell(const DiagnosticsFailure &failure) const;

    Dependencies m_dependencies;
    AppLogger m_logger;
};

} // namespace Quillmarten
