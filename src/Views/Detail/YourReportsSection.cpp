/*
 * Shows the signed-in user's own reports on the row's catalog app in a card, one entry per report
 * with its release, a status dot and label, the app version and an optional note. Inputs flow into
 * syncLoad, which either hides the section while signed out or starts a load keyed by user, slug
 * and refresh counter. The load hands its list to showReports, which rebuilds the card through
 * buildContent. Loads run as coroutines holding only a guarded pointer to the section, so a load
 * that outlives the section or is replaced by a newer key changes nothing.
 */
#include "Views/Detail/YourReportsSection.h"

#include "Models/MacOSVersionTable.h"
#include "Views/Common/Accessibility.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/ExpansionState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace Quillmarten {

namespace {

constexpr int entrySpacing = 2;
constexpr int entryPadding = 3;
constexpr int lineSpacing = 8;
constexpr int dotSide = 8;

std::optional<QString> slugOf(const AppRow &row)
{
    if (!row.match)
        return std::nullopt;
    return row.match->catalogApp.slug;
}

// Red for doesntWork and for any value outside the enum.
QColor statusColour(CompatibilityStatus status)
{
    switch (status) {
    case CompatibilityStatus::worksFine:
        return Palette::tint(Palette::Tint::green);
    case CompatibilityStatus::someProblems:
        return Palette::tint(Palette::Tint::orange);
    case CompatibilityStatus::doesntWork:
        break;
    }
    return Palette::tint(Palette::Tint::red);
}

class StatusDot : public QWidget
{
public:
    explicit StatusDot(const QColor &colour)
        : m_colour(colour)
    {
        // Filling the whole rect with an ellipse makes a circle 8 pixels across.
        setFixedSize(dotSide, dotSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_colour);
        painter.drawEllipse(QRectF(rect()));
    }

private:
    QColor m_colour;
};

QWidget *reportEntry(const UserReport &report)
{
    const QFont caption = TextStyles::font(TextStyle::caption);
    auto *entry = new QWidget;
    auto *stack = new QVBoxLayout(entry);
    stack->setSpacing(entrySpacing);
    stack->setContentsMargins(0, entryPadding, 0, entryPadding);

    auto *line = new QHBoxLayout;
    line->setSpacing(lineSpacing);
    line->setContentsMargins(0, 0, 0, 0);
    auto *release = new QLabel(MacOSVersionTable::displayName(report.platformVersionKey));
    release->setTextFormat(Qt::PlainText);
    line->addWidget(release, 0, Qt::AlignVCenter);
    line->addWidget(new StatusDot(statusColour(report.status)), 0, Qt::AlignVCenter);
    line->addWidget(plainLabel(YourReportsSection::statusLabel(report.status), caption), 0, Qt::AlignVCenter);
    // The stretch pushes the app version to the trailing edge of the line.
    line->addStretch(1);
    auto *version = new SecondaryLabel(OutsideText::shown(report.appVersion));
    version->setFont(caption);
    line->addWidget(version, 0, Qt::AlignVCenter);
    stack->addLayout(line);

    // An absent note and an empty one both leave out the note line.
    if (report.note && !report.note->isEmpty()) {
        auto *note = new SecondaryLabel(OutsideText::shownMultiline(*report.note));
        note->setFont(caption);
        note->setWordWrap(true);
        stack->addWidget(note);
    }

    // Read as one element, named by the sentence from accessibilityText, instead of its labels one
    // by one.
    Accessibility::setSingleElement(entry, QAccessible::StaticText);
    entry->setAccessibleName(OutsideText::shown(YourReportsSection::accessibilityText(report)));
    return entry;
}

} // namespace

YourReportsSection::YourReportsSection(Inputs inputs, bool compact, QWidget *parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
    , m_expansion(new ExpansionState(true, this))
{
    m_card = new DetailGroup(
        tr("Your Reports"), compact, std::nullopt, m_expansion,
        [this](QVBoxLayout &content) { buildContent(content); }, this);
    holdCard(*this, m_card);
    syncLoad();
}

YourReportsSection::~YourReportsSection() = default;

void YourReportsSection::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    syncLoad();
}

QString YourReportsSection::reloadID(const Inputs &inputs)
{
    // Without an account or a match, those parts are empty strings; a key such as user|slug|3
    // changes when any of its three parts does.
    const QString username = inputs.account ? inputs.account->username : QString();
    return username + u'|' + slugOf(inputs.row).value_or(QString()) + u'|' +
           QString::number(inputs.reportsRefreshToken);
}

QString YourReportsSection::statusLabel(CompatibilityStatus status)
{
    switch (status) {
    case CompatibilityStatus::worksFine:
        return tr("Works Fine");
    case CompatibilityStatus::someProblems:
        return tr("Some Problems");
    case CompatibilityStatus::doesntWork:
        break;
    }
    return tr("Doesn't Work");
}

QString YourReportsSection::accessibilityText(const UserReport &report)
{
    QString text = tr("%1: %2, version %3")
                       .arg(MacOSVersionTable::displayName(report.platformVersionKey),
                            statusLabel(report.status), report.appVersion);
    if (report.note && !report.note->isEmpty())
        text += tr(", note: %1").arg(*report.note);
    return text;
}

void YourReportsSection::syncLoad()
{
    // Signed out, the card and its load are gone; the list it held stays for a later sign-in,
    // which loads anew.
    if (!m_inputs.account) {
        m_hiddenSignedOut = true;
        hide();
        m_load.stop();
        return;
    }
    // exchange clears the flag and returns its old value, so only a hide done here is undone, and
    // only once.
    if (std::exchange(m_hiddenSignedOut, false))
        QWidget::show();
    // The task captures a guarded pointer and its own copy of the inputs, so neither a later
    // setInputs nor the section's deletion changes what it loads.
    m_load.start(reloadID(m_inputs), [self = QPointer(this), inputs = m_inputs](KeyedTask::Run run) {
        return loadReports(self, inputs, std::move(run));
    });
}

// Parameters are taken by value so they live in the coroutine frame across the co_await.
QCoro::Task<void> YourReportsSection::loadReports(QPointer<YourReportsSection> self, Inputs inputs,
                                                  KeyedTask::Run run)
{
    const std::optional<QString> slug = slugOf(inputs.row);
    // Having nothing to ask for counts as an empty load, not a failed one, so the card says the
    // app has not been reported.
    if (!inputs.account || !slug || slug->isEmpty() || !inputs.loadUserReports) {
        if (self && run.isCurrent())
            self->showReports({}, false);
        co_return;
    }
    QList<UserReport> reports;
    bool failed = false;
    try {
        // The task is made inside the try, so a throw while starting the load is caught as well as
        // one while awaiting it.
        QCoro::Task<QList<UserReport>> loading = inputs.loadUserReports(*slug, inputs.account->username);
        reports = co_await std::move(loading);
    } catch (...) {
        // Shown as such in the card; no retry: the next change of user, slug or counter loads again.
        failed = true;
    }
    // A load that a newer one replaced belongs to another user, slug or counter: it is dropped,
    // whenever it ends.
    if (self && run.isCurrent())
        self->showReports(std::move(reports), failed);
}

void YourReportsSection::showReports(QList<UserReport> reports, bool failed)
{
    // An unchanged result, such as a refresh that finds the same list, leaves the card as it is.
    if (reports == m_reports && failed == m_loadFailed)
        return;
    m_reports = std::move(reports);
    m_loadFailed = failed;
    m_card->rebuildContent();
}

void YourReportsSection::buildContent(QVBoxLayout &content)
{
    if (m_reports.isEmpty()) {
        content.addWidget(cardNote(m_loadFailed ? tr("Your reports couldn't be loaded.")
                                                : tr("You haven't reported this app yet.")));
        return;
    }
    for (const UserReport &report : std::as_const(m_reports)) {
        content.addWidget(reportEntry(report));
        // A divider follows each entry whose id differs from the last entry's, which leaves none
        // below the final one.
        if (report.id != m_reports.constLast().id)
            content.addWidget(new Divider);
    }
}

} // namespace Quillmarten
