/*
 * Builds the report sheet: a form widget holding the header, release pill, first-report note,
 * status picker, note editor, summary, error line and buttons, plus a success overlay laid over
 * it. What the user does goes to the view model's setters; the view model's change signals come
 * back to the show methods, which read the model again. showState turns the submit state into the
 * button's text, busy mark and enabled state, the error line and the overlay. submitStateChanged
 * also gives Submit back its focus after a failure and starts the timed close after a success. The
 * first display happens before loadExisting is called.
 */
#include "Views/Detail/ReportSheet.h"

#include "Platform/Sleeper.h"
#include "ViewModels/ReportViewModel.h"
#include "Views/Common/AppIconView.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/MessageText.h"
#include "Views/Detail/ProgressButton.h"
#include "Views/Detail/SheetButtons.h"
#include "Views/Detail/StatusPicker.h"
#include "Views/Detail/SymbolBadge.h"
#include "Views/Detail/ToneLabel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace Quillmarten {

namespace {

constexpr int padding = 20;
constexpr int stackSpacing = 16;
constexpr int headerSpacing = 12;
constexpr int titleSpacing = 2;
constexpr qreal iconSize = 44;
constexpr int noteSpacing = 4;
constexpr int noteHeight = 60;
constexpr qreal noteRadius = 6;
constexpr int bottomSpacing = 8;
constexpr int overlaySpacing = 8;
constexpr qreal overlaySymbolPoints = 40;
constexpr double pillOpacity = 0.1;

using Kind = ReportViewModel::SubmitState::Kind;

// The note editor's frame: a thin rounded outline in a faint tone of the text colour.
class NoteOutline : public QWidget
{
public:
    // Takes no parent; the outline gets one once its layout joins the form's layouts.
    explicit NoteOutline(QWidget *editor)
    {
        auto *layout = new QVBoxLayout(this);
        // Inside the stroke, so the text never touches it.
        layout->setContentsMargins(3, 3, 3, 3);
        layout->addWidget(editor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(Palette::withOpacity(Palette::primaryText(palette()), 0.18), 1));
        painter.setBrush(Qt::NoBrush);
        // Inset by half a pixel so that the one-pixel stroke falls on whole pixels instead of
        // being spread over two.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), noteRadius, noteRadius);
    }
};

// The confirmation that covers the form after a success.
QWidget *makeSuccessOverlay(QWidget *sheet)
{
    // A child of the sheet rather than of the form, so that disabling the form after a success
    // leaves the overlay enabled, and it can cover the whole sheet.
    auto *overlay = new QWidget(sheet);
    overlay->setAutoFillBackground(true);
    overlay->setBackgroundRole(QPalette::Window);
    auto *stack = new QVBoxLayout(overlay);
    stack->setSpacing(overlaySpacing);
    stack->addStretch(1);
    auto *symbol = new QLabel(overlay);
    // The check mark is as tall as a line of the 40-point system font, rounded up to whole pixels,
    // and drawn at the sheet's device pixel ratio so that it stays sharp.
    const qreal side =
        std::ceil(QFontMetricsF(TextStyles::systemFont(overlaySymbolPoints, QFont::Normal)).height());
    symbol->setPixmap(Symbols::pixmap(Symbol::checkmarkCircleFill, side, Palette::tint(Palette::Tint::green),
                                      sheet->devicePixelRatioF()));
    stack->addWidget(symbol, 0, Qt::AlignHCenter);
    stack->addWidget(new ToneLabel(ReportSheet::tr("Report submitted"), TextStyles::font(TextStyle::headline),
                                   TextTone::primary, overlay),
                     0, Qt::AlignHCenter);
    stack->addStretch(1);
    // Stays hidden until showState sees a success.
    overlay->hide();
    return overlay;
}

} // namespace

ReportSheet::ReportSheet(ReportViewModel &viewModel, Dismiss dismiss, const QUrl &iconPath,
                         std::shared_ptr<Sleeper> sleeper, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(&viewModel)
    , m_dismiss(std::move(dismiss))
    , m_sleeper(std::move(sleeper))
    , m_form(new QWidget(this))
{
    setFixedWidth(sheetWidth);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_form);
    auto *stack = new QVBoxLayout(m_form);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(stackSpacing);

    auto *header = new QHBoxLayout;
    header->setSpacing(headerSpacing);
    header->addWidget(new AppIconView(iconPath, iconSize, m_form), 0, Qt::AlignVCenter);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(titleSpacing);
    auto *name = new ToneLabel(OutsideText::shown(viewModel.appName()),
                               TextStyles::font(TextStyle::title3, QFont::Bold), TextTone::primary);
    name->setWordWrap(true);
    titles->addWidget(name);
    titles->addWidget(new ToneLabel(tr("Version %1").arg(OutsideText::shown(viewModel.appVersion())),
                                    TextStyles::font(TextStyle::caption), TextTone::secondary));
    header->addLayout(titles, 1);
    stack->addLayout(header);

    // The pill's fill is worked out from a palette: its secondary text colour at a tenth of full
    // opacity.
    m_releasePill = new SymbolBadge(
        Symbol::desktopcomputer, tr("Reporting for: macOS %1 (this Mac)").arg(viewModel.osDisplayName()),
        TextStyles::font(TextStyle::subheadline), SymbolBadge::Shape::capsule, QMargins(10, 5, 10, 5),
        [](const QPalette &palette) {
            return Palette::withOpacity(Palette::secondaryText(palette), pillOpacity);
        },
        m_form);
    stack->addWidget(m_releasePill, 0, Qt::AlignLeft);

    m_firstReport = new SymbolBadge(
        Symbol::sparkles,
        tr("You’re the first to report %1 — submitting adds it to the Quillmarten catalog.")
            .arg(OutsideText::shown(viewModel.appName())),
        TextStyles::font(TextStyle::caption), SymbolBadge::Shape::roundedCard, QMargins(8, 6, 8, 6),
        [](const QPalette &palette) { return Palette::withOpacity(Palette::accent(palette), pillOpacity); },
        m_form);
    stack->addWidget(m_firstReport);

    stack->addWidget(
        new ToneLabel(tr("Does it work for you?"), TextStyles::font(TextStyle::headline), TextTone::primary));

    m_picker = new StatusPicker(m_form);
    stack->addWidget(m_picker);

    auto *noteStack = new QVBoxLayout;
    noteStack->setSpacing(noteSpacing);
    auto *noteCaption =
        new ToneLabel(tr("Note (optional)"), TextStyles::font(TextStyle::caption), TextTone::secondary);
    noteStack->addWidget(noteCaption);
    m_note = new QPlainTextEdit;
    m_note->setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of typing a tab into the note.
    m_note->setTabChangesFocus(true);
    // The editor has no buddy label, so the caption's text serves as its name.
    m_note->setAccessibleName(noteCaption->text());
    auto *outline = new NoteOutline(m_note);
    outline->setFixedHeight(noteHeight);
    noteStack->addWidget(outline);
    stack->addLayout(noteStack);

    QFont summaryFont = TextStyles::font(TextStyle::callout);
    summaryFont.setItalic(true);
    m_summary = new ToneLabel(QString(), summaryFont, TextTone::secondary, m_form);
    m_summary->setWordWrap(true);
    stack->addWidget(m_summary);

    auto *bottom = new QVBoxLayout;
    bottom->setSpacing(bottomSpacing);
    m_error = new MessageText(TextStyles::font(TextStyle::caption), TextTone::failure, m_form);
    bottom->addWidget(m_error);
    auto *buttons = new SheetButtons(
        tr("Submit"),
        [this] {
            // The submission runs on by itself; closing the sheet does not stop it.
            if (m_viewModel)
                m_viewModel->submit();
        },
        m_dismiss, m_form);
    m_cancel = buttons->cancelButton();
    m_submit = buttons->actionButton();
    bottom->addWidget(buttons);
    stack->addLayout(bottom);

    // Made after the form, and sized by resizeEvent, because no layout manages it.
    m_overlay = makeSuccessOverlay(this);

    // With the view model as context, these lambdas are disconnected once it is destroyed, so they
    // can use m_viewModel without checking it.
    connect(m_picker, &StatusPicker::picked, &viewModel,
            [this](CompatibilityStatus status) { m_viewModel->setSelectedStatus(status); });
    connect(m_note, &QPlainTextEdit::textChanged, &viewModel,
            [this] { m_viewModel->setNote(m_note->toPlainText()); });
    connect(&viewModel, &ReportViewModel::selectedStatusChanged, this, &ReportSheet::showStatus);
    connect(&viewModel, &ReportViewModel::noteChanged, this, &ReportSheet::showNote);
    connect(&viewModel, &ReportViewModel::slugChanged, this, &ReportSheet::showSlug);
    connect(&viewModel, &ReportViewModel::isEditingExistingChanged, this, &ReportSheet::showState);
    connect(&viewModel, &ReportViewModel::submitStateChanged, this, &ReportSheet::submitStateChanged);

    // Shows the model's current values at once, since its signals only report later changes.
    showStatus();
    showNote();
    showSlug();
    showState();
    // The earlier report may replace what the form starts with.
    viewModel.loadExisting();
}

ReportSheet::~ReportSheet()
{
    m_lifetime.cancel();
}

void ReportSheet::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Kept the size of the whole sheet by hand, because the overlay is outside the layout.
    m_overlay->setGeometry(rect());
}

void ReportSheet::showStatus()
{
    if (!m_viewModel)
        return;
    const std::optional<CompatibilityStatus> status = m_viewModel->selectedStatus();
    m_picker->setSelection(status);
    // Set to an empty text and hidden when the model has no success text.
    const std::optional<QString> summary = m_viewModel->successText();
    m_summary->setText(OutsideText::shown(summary.value_or(QString())));
    m_summary->setVisible(summary.has_value());
    // Submit's enabled state depends on the selected status, so it is worked out again.
    showState();
}

void ReportSheet::showNote()
{
    // Comparing first breaks the loop: setPlainText emits textChanged, which calls setNote again.
    // It also keeps the cursor in place while the user types, since the echo arrives equal.
    if (m_viewModel && m_note->toPlainText() != m_viewModel->note())
        m_note->setPlainText(m_viewModel->note());
}

void ReportSheet::showSlug()
{
    // An empty slug means the application is not in the catalog yet, so the first-report note is
    // shown.
    if (m_viewModel)
        m_firstReport->setVisible(m_viewModel->slug().isEmpty());
}

void ReportSheet::showState()
{
    if (!m_viewModel)
        return;
    const ReportViewModel::SubmitState &state = m_viewModel->submitState();
    const bool submitting = state.kind == Kind::submitting;
    m_submit->setText(m_viewModel->isEditingExisting() ? tr("Update") : tr("Submit"));
    m_submit->setBusy(submitting);
    // Disabling a focused widget moves the focus elsewhere. Where the focus went is recorded only
    // when Submit had it just before this call and lost it through it.
    const bool hadFocus = m_submit->hasFocus();
    m_submit->setEnabled(m_viewModel->selectedStatus().has_value() && !submitting);
    if (hadFocus && !m_submit->hasFocus()) {
        m_submitLostFocus = true;
        m_focusTakenTo = QApplication::focusWidget();
    }
    m_error->setText(state.message);
    // The message is always copied, but the line is shown only for an error.
    m_error->setVisible(state.kind == Kind::error);
    const bool succeeded = state.kind == Kind::success;
    m_overlay->setVisible(succeeded);
    // Raised so that it stays above the form whatever order the children were made in.
    if (succeeded)
        m_overlay->raise();
    // Covered means out of reach too: Return must not send the report a second time.
    m_form->setEnabled(!succeeded);
}

void ReportSheet::submitStateChanged()
{
    showState();
    // Once a submission ends, with any result, the record is cleared, so that a later failure
    // never restores focus from an earlier one.
    if (m_viewModel && m_viewModel->submitState().kind != Kind::submitting) {
        // A failed submission is sent again with Submit: it gets back the focus the submission
        // took from it, so that Space or Return tries again.
        if (m_viewModel->submitState().kind == Kind::error && m_submitLostFocus &&
            QApplication::focusWidget() == m_focusTakenTo && m_submit->isEnabled())
            m_submit->setFocus(Qt::OtherFocusReason);
        m_submitLostFocus = false;
        m_focusTakenTo.clear();
    }
    // A sheet closed while its submission ran has nothing left to close.
    if (m_viewModel && m_viewModel->submitState().kind == Kind::success && isVisible())
        closeAfterSuccess();
}

QCoro::Task<void> ReportSheet::closeAfterSuccess()
{
    // Everything needed after the wait is copied before it, because the sheet may be destroyed
    // while the coroutine sleeps. The shared sleeper and the token copy stay alive on their own,
    // and the guarded pointer turns null.
    QPointer<ReportSheet> self(this);
    const std::shared_ptr<Sleeper> sleeper = m_sleeper;
    const CancellationToken lifetime = m_lifetime;
    const std::chrono::milliseconds delay = closeDelay;
    co_await sleeper->sleep(delay, lifetime);
    // Dismisses only if the sheet still exists when the sleep ends.
    if (self && self->m_dismiss)
        self->m_dismiss();
}

} // namespace Quillmarten
