#include "Views/Detail/AppDetailView.h"

#include "Models/Constants.h"
#include "Models/ProgramFacts.h"
#include "Platform/SystemFacts.h"
#include "Platform/Workspace.h"
#include "ViewModels/CatalogPage.h"
#include "ViewModels/ReportDisabledReason.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Common/VerdictChipModel.h"
#include "Views/Detail/CollapsibleBody.h"
#include "Views/Detail/CompatibilitySection.h"
#include "Views/Detail/DetailHeaderView.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/DetailsSection.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace Quillmarten {

namespace {

constexpr int narrowest = 280;
constexpr int idealWidth = 320;

int stackSpacing(AppDetailContext context)
{
    return context == AppDetailContext::inspector ? 12 : 16;
}

int edgePadding(AppDetailContext context)
{
    return context == AppDetailContext::inspector ? 12 : 20;
}

// A card of another application goes at once from the screen; it is deleted once the event
// that replaced it has been handled, which may have come from inside it.
template<typename Card> void retire(QPointer<Card> &card)
{
    if (!card)
        return;
    // Hidden with the keyboard focus inside, it would send the focus to the window's first control;
    // the pane hands it on itself.
    if (QWidget *focused = card->window()->focusWidget(); focused && card->isAncestorOf(focused))
        focused->clearFocus();
    card->hide();
    card->setParent(nullptr);
    card->deleteLater();
    card.clear();
}

} // namespace

AppDetailView::AppDetailView(Inputs inputs, DetailEnvironment environment, QWidget *parent)
    : QScrollArea(parent)
    , m_inputs(std::move(inputs))
    , m_environment(std::move(environment))
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The pane is no control of its own: its controls take the focus, and it scrolls to the one
    // that has it.
    setFocusPolicy(Qt::NoFocus);
    KeyboardFocus::keepFocusInView(*this);
    setMinimumWidth(narrowest);
    build();
}

AppDetailView::AppDetailView(Inputs inputs, QWidget *parent)
    : AppDetailView(std::move(inputs), DetailEnvironment(), parent)
{}

AppDetailView::~AppDetailView() = default;

void AppDetailView::setInputs(Inputs inputs)
{
    // New inputs arrive while the user works in the pane: a card that goes, or is made afresh for
    // another application, hands the keyboard focus on instead of taking it along.
    const KeyboardFocus::KeptFocus kept(*this);
    const bool contextChanged = inputs.context != m_inputs.context;
    const bool otherApplication = inputs.row.id() != m_inputs.row.id();
    m_inputs = std::move(inputs);
    if (contextChanged) {
        build();
        return;
    }
    syncCards(otherApplication);
}

void AppDetailView::setRow(const AppRow &row)
{
    Inputs inputs = m_inputs;
    inputs.row = row;
    setInputs(std::move(inputs));
}

std::optional<QUrl> AppDetailView::webPageURL(const AppRow &row)
{
    if (!row.match)
        return std::nullopt;
    return catalogPageURL(Constants::websiteURL(), row.match->catalogApp.slug);
}

AppDetailView::RowAction AppDetailView::openApplication(Workspace &workspace)
{
    // Nothing waits for the launch; where the bundle cannot be launched, the desktop opens its folder.
    return [&workspace](const AppRow &row) { workspace.openApplication(row.id()); };
}

QSize AppDetailView::sizeHint() const
{
    return QSize(idealWidth, QScrollArea::sizeHint().height());
}

void AppDetailView::build()
{
    // A new context changes the spacing, the density and which controls exist: everything is
    // built anew, and the cards start afresh.
    retire(m_general);
    retire(m_compatibility);
    retire(m_yourReports);
    retire(m_details);
    m_laidOut.clear();
    if (QWidget *old = takeWidget())
        old->deleteLater();

    const Context context = m_inputs.context;
    m_content = new QWidget;
    m_stack = new QVBoxLayout(m_content);
    m_stack->setSpacing(stackSpacing(context));
    const int padding = edgePadding(context);
    m_stack->setContentsMargins(padding, padding, padding, padding);

    m_header = new DetailHeaderView({m_inputs.row, VerdictChipModel(m_inputs.row, m_inputs.focusKey), context,
                                     m_inputs.isFavourite, m_inputs.isWatching, m_inputs.onToggleFavourite,
                                     m_inputs.onToggleWatch},
                                    m_content);

    m_reportButton = nullptr;
    if (context == Context::inspector) {
        m_reportButton = new QPushButton(tr("Report a Status"), m_content);
        m_reportButton->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        m_reportButton->setAutoDefault(false);
        // The prominent look: the accent colour filled, the label in white.
        QPalette prominent = m_reportButton->palette();
        for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
            prominent.setColor(group, QPalette::Button, Palette::accent(palette()));
            prominent.setColor(group, QPalette::ButtonText, Palette::tint(Palette::Tint::white));
        }
        m_reportButton->setPalette(prominent);
        m_reportButton->setIcon(Symbols::icon(Symbol::squareAndPencil, Palette::tint(Palette::Tint::white)));
        connect(m_reportButton, &QPushButton::clicked, this, [this] {
            if (m_inputs.onReport)
                m_inputs.onReport(m_inputs.row);
        });
    }

    m_webLink = new LinkButton(tr("View on Quillmarten"), Symbol::safari, TextStyles::font(TextStyle::body),
                               m_content);
    connect(m_webLink, &QAbstractButton::clicked, this, [this] {
        if (m_webPage)
            m_environment.desktop().openURL(*m_webPage);
    });

    setWidget(m_content);
    syncCards(true);
}

void AppDetailView::syncCards(bool freshCards)
{
    const AppRow &row = m_inputs.row;
    const Context context = m_inputs.context;
    const bool compact = isCompact(context);

    m_header->setInputs({row, VerdictChipModel(row, m_inputs.focusKey), context, m_inputs.isFavourite,
                         m_inputs.isWatching, m_inputs.onToggleFavourite, m_inputs.onToggleWatch});
    syncReportButton();

    if (freshCards) {
        retire(m_general);
        retire(m_compatibility);
        retire(m_yourReports);
        retire(m_details);
    }

    if (m_general)
        m_general->setInputs(row, m_inputs.loadStorage, m_inputs.onOpenApp);
    else
        m_general = new GeneralSection(row, compact, m_inputs.loadStorage, m_inputs.onOpenApp, m_environment,
                                       m_content);

    const YourReportsSection::Inputs reports{row, m_inputs.account, m_inputs.loadUserReports,
                                             m_inputs.reportsRefreshToken};
    if (!row.match) {
        retire(m_compatibility);
        retire(m_yourReports);
    } else if (m_compatibility) {
        m_compatibility->setInputs(row, m_inputs.focusKey);
        m_yourReports->setInputs(reports);
    } else {
        m_compatibility = new CompatibilitySection(row, m_inputs.focusKey, compact, m_environment, m_content);
        m_yourReports = new YourReportsSection(reports, compact, m_content);
    }

    if (m_details)
        m_details->setRow(row);
    else
        m_details = new DetailsSection(row, context, m_content);

    syncWebLink();
    relayout();
}

void AppDetailView::syncReportButton()
{
    if (!m_reportButton)
        return;
    // Asked afresh each time: the running release is read now, not remembered.
    const SystemFacts &machine = m_environment.machine();
    const std::optional<QString> reason = reportDisabledReason(
        m_inputs.row, runningReleaseKey(machine), machine.runningMacOSMajorVersion().has_value());
    m_reportButton->setEnabled(!reason);
    m_reportButton->setToolTip(reason.value_or(tr("Submit a compatibility report for this app")));
}

void AppDetailView::syncWebLink()
{
    m_webPage = webPageURL(m_inputs.row);
    m_webLink->setVisible(m_webPage.has_value());
    m_webLink->setToolTip(m_webPage ? OutsideText::helpText(m_webPage->toString()) : QString());
}

void AppDetailView::relayout()
{
    QList<QWidget *> order{m_header};
    if (m_reportButton)
        order.append(m_reportButton);
    order.append(m_general);
    if (m_compatibility)
        order.append({m_compatibility, m_yourReports});
    order.append({m_details, m_webLink});
    if (order == m_laidOut)
        return;

    while (QLayoutItem *item = m_stack->takeAt(0))
        delete item;
    for (QWidget *widget : std::as_const(order)) {
        m_stack->addWidget(widget, 0, widget == m_webLink ? Qt::AlignLeft : Qt::Alignment());
        showUnlessHidden(*widget);
    }
    // The column hugs the top; the scroll area gives it the rest of the height.
    m_stack->addStretch(1);
    m_laidOut = order;
}

} // namespace Quillmarten
