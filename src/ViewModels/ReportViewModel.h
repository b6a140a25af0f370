#pragma once

#include "Models/CompatibilityStatus.h"
#include "Models/CreatedApp.h"
#include "Models/DedupKey.h"
#include "Models/ExistingReport.h"
#include "Models/InstalledApp.h"
#include "Models/StatusReport.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace Quillmarten {

// The status-report form: one report by the signed-in user on one installed application for the
// running macOS release. It fills itself in from the user's earlier report, and on submission
// adds the application to the catalog first when the catalog lacks it, then writes the report,
// then counts it. Every outside operation is a closure. Main thread only.
//
// A submission, once started, runs to its end even when the view model goes away meanwhile: the
// user asked for the report to be sent.
class ReportViewModel : public QObject
{
    Q_OBJECT

public:
    struct SubmitState
    {
        enum class Kind
        {
            idle,
            submitting,
            success,
            error, // carries `message`
        };

        Kind kind = Kind::idle;
        QString message;

        static SubmitState idle() { return {Kind::idle, {}}; }
        static SubmitState submitting() { return {Kind::submitting, {}}; }
        static SubmitState success() { return {Kind::success, {}}; }
        static SubmitState error(const QString &message) { return {Kind::error, message}; }

        bool operator==(const SubmitState &) const = default;
    };

    // What the report is about and by whom; fixed for the life of the form, except that a
    // submission replaces an empty slug with the one of the record it finds or creates.
    struct Subject
    {
        QString appName;
        QString appVersion; // empty when the application has none
        QString osDisplayName;
        QString osKey;
        QString slug; // empty while the application has no catalog record
        QString username;
        std::optional<InstalledApp> installed;
    };

    // The outside operations. The throwing ones pass their failures on.
    struct Operations
    {
        std::function<QCoro::Task<void>(StatusReport report, QString slug)> submitReport;
        std::function<QCoro::Task<std::optional<ExistingReport>>(QString slug, DedupKey key)> fetchExisting;
        std::function<QCoro::Task<CreatedApp>(InstalledApp app, QString username)> createApp;
        // Told of every record found or created, before the report is written.
        std::function<void(const CreatedApp &created)> onAppCreated;
        // After a successful write; never fails.
        std::function<QCoro::Task<void>()> onSubmitted;
    };

    static constexpr QStringView platform = u"osx";
    static constexpr QStringView sourceTagPrefix = u"macapp:";

private:
    Q_PROPERTY(std::optional<Quillmarten::CompatibilityStatus> selectedStatus READ selectedStatus WRITE
                   setSelectedStatus NOTIFY selectedStatusChanged)
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)
    Q_PROPERTY(
        Quillmarten::ReportViewModel::SubmitState submitState READ submitState NOTIFY submitStateChanged)
    Q_PROPERTY(bool isEditingExisting READ isEditingExisting NOTIFY isEditingExistingChanged)
    Q_PROPERTY(QString slug READ slug NOTIFY slugChanged)
    Q_PROPERTY(std::optional<QString> successText READ successText NOTIFY selectedStatusChanged)

public:
    ReportViewModel(Subject subject, Operations operations, QObject *parent = nullptr);
    ~ReportViewModel() override;

    // "Works fine" at first. Setting a different value marks the form as the user's.
    const std::optional<CompatibilityStatus> &selectedStatus() const { return m_selectedStatus; }
    void setSelectedStatus(std::optional<CompatibilityStatus> status);
    const QString &note() const { return m_note; }
    void setNote(const QString &note);
    const SubmitState &submitState() const { return m_submitState; }
    // True once an earlier report of the user has been loaded into the form.
    bool isEditingExisting() const { return m_isEditingExisting; }

    const QString &appName() const { return m_subject.appName; }
    const QString &appVersion() const { return m_subject.appVersion; }
    const QString &osDisplayName() const { return m_subject.osDisplayName; }
    const QString &osKey() const { return m_subject.osKey; }
    const QString &slug() const { return m_subject.slug; }
    const QString &username() const { return m_subject.username; }
    const std::optional<InstalledApp> &installed() const { return m_subject.installed; }

    // "<name> <version> works fine on macOS <release>." for the chosen status; none without one.
    std::optional<QString> successText() const;

    // Fills the form in from the user's earlier report on this application, release and version.
    // Once the user has changed the status or the note, or a submission has started, the earlier
    // report no longer replaces what is in the form. Never throws; a failed lookup changes
    // nothing.
    QCoro::Task<void> loadExisting();
    // Adds the application to the catalog when the slug is empty, writes the report and counts
    // it. Does nothing without a chosen status. Never throws: a failure becomes the error state.
    QCoro::Task<void> submit();

Q_SIGNALS:
    void selectedStatusChanged(const std::optional<Quillmarten::CompatibilityStatus> &selectedStatus);
    void noteChanged(const QString &note);
    void submitStateChanged(const Quillmarten::ReportViewModel::SubmitState &submitState);
    void isEditingExistingChanged(bool isEditingExisting);
    void slugChanged(const QString &slug);

private:
    bool acceptsPrefill() const;
    void assignStatus(std::optional<CompatibilityStatus> status);
    void assignNote(const QString &note);
    void setSubmitState(SubmitState state);

    std::optional<CompatibilityStatus> m_selectedStatus = CompatibilityStatus::worksFine;
    QString m_note;
    SubmitState m_submitState;
    bool m_isEditingExisting = false;
    Subject m_subject;
    Operations m_operations;
    // The user has changed the status or the note, or a submission has started.
    bool m_formTouched = false;
};

} // namespace Quillmarten
