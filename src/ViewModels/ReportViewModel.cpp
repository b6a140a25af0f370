/*
 * Implements the report form. User edits go through the public setters, which mark the form
 * touched; prefill goes through the assign helpers, which do not. loadExisting applies the earlier
 * report only while the form is still untouched. submit copies the operations and subject into its
 * frame, creates a catalog record when the slug is empty, writes the report, then counts it. A
 * QPointer guards every write back to the form after an await.
 */
#include "ViewModels/ReportViewModel.h"

#include "Backend/AppCreationError.h"
#include "Models/ProgramFacts.h"
#include "ViewModels/FailureMessage.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Quillmarten {

namespace {

// doesntWork falls out of the switch to the final return, and so does any value outside the three
// cases.
QString statusPhrase(CompatibilityStatus status)
{
    switch (status) {
    case CompatibilityStatus::worksFine:
        return QStringLiteral("works fine");
    case CompatibilityStatus::someProblems:
        return QStringLiteral("has some problems");
    case CompatibilityStatus::doesntWork:
        break;
    }
    return QStringLiteral("doesn't work");
}

} // namespace

ReportViewModel::ReportViewModel(Subject subject, Operations operations, QObject *parent)
    : QObject(parent)
    , m_subject(std::move(subject))
    , m_operations(std::move(operations))
{}

ReportViewModel::~ReportViewModel() = default;

void ReportViewModel::setSelectedStatus(std::optional<CompatibilityStatus> status)
{
    // Choosing the value already shown does not mark the form, so an early tap on the default
    // status does not block prefill.
    if (status == m_selectedStatus)
        return;
    m_formTouched = true;
    assignStatus(status);
}

void ReportViewModel::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_formTouched = true;
    assignNote(note);
}

std::optional<QString> ReportViewModel::successText() const
{
    if (!m_selectedStatus)
        return std::nullopt;
    // Example: name "Foo", version "2.1", worksFine and release "X" give "Foo 2.1 works fine on
    // macOS X.".
    return m_subject.appName + u' ' + m_subject.appVersion + u' ' + statusPhrase(*m_selectedStatus) +
           u" on macOS " + m_subject.osDisplayName + u'.';
}

QCoro::Task<void> ReportViewModel::loadExisting()
{
    // An empty slug means no catalog record, so there can be no earlier report; no request is
    // made.
    if (m_subject.slug.isEmpty())
        co_return;
    // The lookup is for this platform, release, version and user, so a report on another version
    // is not loaded.
    const DedupKey key{platform.toString(), m_subject.osKey, m_subject.appVersion, m_subject.username};
    // A copy of the closure, so the call does not read a member after the form may have gone.
    const auto fetchExisting = m_operations.fetchExisting;
    QPointer<ReportViewModel> self(this);
    std::optional<ExistingReport> existing;
    try {
        QCoro::Task<std::optional<ExistingReport>> fetching = fetchExisting(m_subject.slug, key);
        existing = co_await std::move(fetching);
    } catch (...) {
        // Without the earlier report the form simply starts fresh.
        co_return;
    }
    // Stops if the form was destroyed, no earlier report exists, or the user changed something
    // while the lookup ran.
    if (!self || !existing || !acceptsPrefill())
        co_return;
    assignStatus(existing->status);
    assignNote(existing->note.value_or(QString()));
    // The flag is announced only on its first change to true.
    if (!m_isEditingExisting) {
        m_isEditingExisting = true;
        Q_EMIT isEditingExistingChanged(true);
    }
}

bool ReportViewModel::acceptsPrefill() const
{
    // A lookup that answers late must not overwrite what the user has chosen or typed since.
    return !m_formTouched;
}

QCoro::Task<void> ReportViewModel::submit()
{
    if (!m_selectedStatus)
        co_return;
    const CompatibilityStatus status = *m_selectedStatus;
    // A prefill answer that arrives late will now leave the form alone.
    m_formTouched = true;
    setSubmitState(SubmitState::submitting());

    // Everything the submission needs lives in this frame, so it can finish without the form.
    QPointer<ReportViewModel> self(this);
    // Copies, so the rest of the submission reads no member of a form that may be gone.
    const Operations operations = m_operations;
    const Subject subject = m_subject;
    QString slug = subject.slug;
    QString note = m_note;
    std::exception_ptr failure;
    try {
        if (slug.isEmpty()) {
            // Without the installed record there is nothing to create an entry from; the thrown
            // error becomes the error state.
            if (!subject.installed)
                throw AppCreationError(AppCreationError::Kind::missingBundleId);
            QCoro::Task<CreatedApp> creating = operations.createApp(*subject.installed, subject.username);
            const CreatedApp created = co_await std::move(creating);
            slug = created.slug;
            // A live form takes the new slug, and its note is read again in case the user edited
            // it while the record was created.
            if (self) {
                self->m_subject.slug = slug;
                Q_EMIT self->slugChanged(slug);
                note = self->m_note;
            }
            // Runs even after the form has gone, so the library still learns of the record.
            if (operations.onAppCreated)
                operations.onAppCreated(created);
        }
        StatusReport report;
        report.platform = platform.toString();
        report.platformVersion = subject.osKey;
        report.appVersion = subject.appVersion;
        report.status = status;
        // An empty note is left out of the report rather than sent as empty text.
        if (!note.isEmpty())
            report.note = note;
        report.user = subject.username;
        // Example: short version "1.4" gives the tag "macapp:1.4".
        report.via = sourceTagPrefix + appShortVersion();
        QCoro::Task<void> writing = operations.submitReport(std::move(report), slug);
        co_await std::move(writing);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // failureMessage turns the caught exception into text; a form that has gone shows nothing.
        if (self)
            self->setSubmitState(SubmitState::error(failureMessage(failure)));
        co_return;
    }
    // The sheet may close on success; the count does not hold it up.
    if (self)
        self->setSubmitState(SubmitState::success());
    if (operations.onSubmitted) {
        QCoro::Task<void> counting = operations.onSubmitted();
        co_await std::move(counting);
    }
}

void ReportViewModel::assignStatus(std::optional<CompatibilityStatus> status)
{
    // Equal values emit nothing, so a prefill matching the form raises no signal.
    if (status == m_selectedStatus)
        return;
    m_selectedStatus = status;
    Q_EMIT selectedStatusChanged(m_selectedStatus);
}

void ReportViewModel::assignNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    Q_EMIT noteChanged(m_note);
}

void ReportViewModel::setSubmitState(SubmitState state)
{
    if (m_submitState == state)
        return;
    m_submitState = std::move(state);
    Q_EMIT submitStateChanged(m_submitState);
}

} // namespace Quillmarten
