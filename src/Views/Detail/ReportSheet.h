#pragma once

#include "Platform/CancellationToken.h"

#include <QCoroTask>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <chrono>
#include <functional>
#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace Quillmarten {

class MessageText;
class ProgressButton;
class ReportViewModel;
class Sleeper;
class StatusPicker;
class SymbolBadge;
class ToneLabel;

// The report form of a sheet: the application, the release reported on, the status and a note,
// "Cancel" and "Submit". It looks up the user's earlier report as soon as it exists. After a
// successful submission a confirmation covers the form and the sheet closes itself one second
// later. Everything it shows lives in the view model; the form only binds to it.
class ReportSheet : public QWidget
{
    Q_OBJECT

public:
    // Closes the sheet that shows the form.
    using Dismiss = std::function<void()>;

    static constexpr int sheetWidth = 420;
    static constexpr std::chrono::milliseconds closeDelay{1000};

    // `viewModel` must outlive the form. `iconPath` is the reported application's bundle;
    // `sleeper` times the close after a success.
    ReportSheet(ReportViewModel &viewModel, Dismiss dismiss, const QUrl &iconPath,
                std::shared_ptr<Sleeper> sleeper, QWidget *parent = nullptr);
    ~ReportSheet() override;

    StatusPicker *statusPicker() const { return m_picker; }
    QPlainTextEdit *noteEditor() const { return m_note; }
    ProgressButton *submitButton() const { return m_submit; }
    QPushButton *cancelButton() const { return m_cancel; }
    MessageText *errorLine() const { return m_error; }
    ToneLabel *summaryLine() const { return m_summary; }
    SymbolBadge *firstReportNote() const { return m_firstReport; }
    SymbolBadge *releasePill() const { return m_releasePill; }
    // The confirmation over the whole sheet after a success.
    QWidget *successOverlay() const { return m_overlay; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showState();
    void showStatus();
    void showNote();
    void showSlug();
    void submitStateChanged();
    QCoro::Task<void> closeAfterSuccess();

    QPointer<ReportViewModel> m_viewModel;
    Dismiss m_dismiss;
    std::shared_ptr<Sleeper> m_sleeper;
    // Set when the form goes away, so that a timed close still waiting ends at once.
    CancellationToken m_lifetime;
    QWidget *m_form;
    SymbolBadge *m_releasePill;
    SymbolBadge *m_firstReport;
    StatusPicker *m_picker;
    QPlainTextEdit *m_note;
    ToneLabel *m_summary;
    MessageText *m_error;
    QPushButton *m_cancel;
    ProgressButton *m_submit;
    QWidget *m_overlay;
    // Where the focus went when a submission disabled Submit while it had it; Submit takes it
    // back after a failure, unless the user has moved it since.
    QPointer<QWidget> m_focusTakenTo;
    bool m_submitLostFocus = false;
};

} // namespace Quillmarten
