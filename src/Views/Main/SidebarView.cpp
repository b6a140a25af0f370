/*
 * Lays out the main window's sidebar from top to bottom: a focus-release picker row, a divider,
 * the tree list over SidebarListModel, another divider, and a footer with two computer lines and
 * the account button. Changes from the view model, the authentication service or the user defaults
 * restart a zero-interval single-shot timer, so all changes made in one turn of the event loop
 * lead to a single refresh. refresh pushes new content into the model, then brings the section
 * expansion, picker, footer, account button and highlighted row in line. The selection travels
 * both ways. showSelection copies the view model's selection into the list under the
 * m_showingSelection guard, and listSelectionDidChange writes the user's choice back. Labels drawn
 * in the secondary text colour are collected as they are built, so applyPalette can recolour them
 * together.
 */
#include "Views/Main/SidebarView.h"

#include "Backend/AuthService.h"
#include "Inventory/AppLibraryStore.h"
#include "Models/MacOSVersionTable.h"
#include "Models/ProgramFacts.h"
#include "Platform/SystemFacts.h"
#include "Platform/UserDefaults.h"
#include "Updates/UpdateCheckService.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/SidebarCounts.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Main/AccountButton.h"
#include "Views/Main/SidebarItemDelegate.h"
#include "Views/Main/SidebarListModel.h"

#include <QComboBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QTreeView>
#include <QVBoxLayout>

namespace Quillmarten {

namespace {

constexpr int focusRowHorizontalPadding = 10;
constexpr int focusRowVerticalPadding = 8;
constexpr int focusRowSpacing = 4;
constexpr int paddingBelowTopDivider = 10;
constexpr int footerPadding = 10;
constexpr int footerSpacing = 6;
constexpr int footerDividerPadding = 4;
// Kept as qreal for Symbols::pixmap and truncated to int for the label's fixed size.
constexpr qreal focusSymbolSide = 14;

// Joins the parts of each footer line.
const QString separator = QStringLiteral(" \u00b7 ");

QFrame *makeDivider(QWidget *parent)
{
    auto *divider = new QFrame(parent);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    return divider;
}

// Relies on the model's flags, which mark headers enabled but not selectable.
bool isSelectable(const QModelIndex &index)
{
    return index.isValid() && index.flags().testFlag(Qt::ItemIsSelectable);
}

// The sidebar's list: one row is chosen by a click or the arrow keys, and none can be unchosen.
// Section headers are passed over.
class SidebarTreeView : public QTreeView
{
public:
    using QTreeView::QTreeView;

protected:
    // A header click changes nothing. Any other row replaces the selection, and because neither
    // toggling nor deselecting is ever returned, clicking the selected row or Ctrl-clicking it
    // keeps it selected.
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex &index,
                                                         const QEvent *) const override
    {
        if (!isSelectable(index))
            return QItemSelectionModel::NoUpdate;
        return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex current = currentIndex();
        // Sideways would reach a section header; the sections never fold.
        if (action == MoveLeft || action == MoveRight)
            return current;
        // The base class moves first, then the loop steps over headers in the direction of travel.
        // Example: Up from the first compatibility row lands on the Compatibility header and
        // continues to the "All apps" row. If no selectable row is found, the cursor stays where
        // it was.
        QModelIndex next = QTreeView::moveCursor(action, modifiers);
        const bool upwards =
            action == MoveUp || action == MovePrevious || action == MovePageUp || action == MoveHome;
        while (next.isValid() && !isSelectable(next))
            next = upwards ? indexAbove(next) : indexBelow(next);
        return next.isValid() ? next : current;
    }
};

} // namespace

SidebarView::SidebarView(AppListViewModel &viewModel, AuthService &auth, UserDefaults &defaults,
                         const SystemFacts &facts, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_auth(auth)
    , m_defaults(defaults)
    , m_facts(facts)
{
    // Only the list stretches (factor 1), so the focus row and the footer keep their natural
    // heights.
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(makeFocusRow());
    stack->addWidget(makeDivider(this));
    stack->addSpacing(paddingBelowTopDivider);

    m_model = new SidebarListModel(this);
    auto *list = new SidebarTreeView(this);
    m_list = list;
    m_list->setHeaderHidden(true);
    m_list->setRootIsDecorated(false);
    m_list->setIndentation(0);
    m_list->setItemsExpandable(false);
    m_list->setExpandsOnDoubleClick(false);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setMouseTracking(true);
    // The viewport paints with the window colour instead of the base colour, so the list blends
    // into the sidebar.
    m_list->viewport()->setBackgroundRole(QPalette::Window);
    m_list->setItemDelegate(new SidebarItemDelegate(m_list));
    // setModel replaces the view's selection model, so the connection below must come after it to
    // reach the one actually in use.
    m_list->setModel(m_model);
    connect(m_list->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &SidebarView::listSelectionDidChange);
    stack->addWidget(m_list, 1);

    stack->addWidget(makeDivider(this));
    stack->addWidget(makeFooter());

    // A zero-interval single-shot timer fires on the next turn of the event loop. Restarting it
    // while it is pending still gives only one timeout.
    m_refreshTimer.setSingleShot(true);
    m_refreshTimer.setInterval(0);
    connect(&m_refreshTimer, &QTimer::timeout, this, &SidebarView::refresh);
    connect(&m_viewModel, &AppListViewModel::changed, this, &SidebarView::scheduleRefresh);
    connect(&m_auth, &AuthService::accountChanged, this, &SidebarView::scheduleRefresh);
    connect(&m_defaults, &UserDefaults::changed, this, &SidebarView::scheduleRefresh);

    // Runs once every part exists, because refresh writes to the picker, footer labels, account
    // button and list. The first refresh is direct, so the sidebar is filled before it is first
    // shown.
    applyPalette();
    refresh();
}

SidebarView::SidebarView(AppListViewModel &viewModel, AuthService &auth, QWidget *parent)
    : SidebarView(viewModel, auth, UserDefaults::standard(), SystemFacts::live(), parent)
{}

SidebarView::~SidebarView() = default;

QWidget *SidebarView::makeFocusRow()
{
    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(focusRowHorizontalPadding, focusRowVerticalPadding, focusRowHorizontalPadding,
                               focusRowVerticalPadding);
    layout->setSpacing(focusRowSpacing);

    auto *symbol = new QLabel(row);
    // The name lets applyPalette find this label again with findChild.
    symbol->setObjectName(QStringLiteral("focusSymbol"));
    symbol->setFixedSize(int(focusSymbolSide), int(focusSymbolSide));
    auto *label = new QLabel(tr("Focus"), row);
    label->setTextFormat(Qt::PlainText);
    m_secondaryTexts.append(label);
    layout->addWidget(symbol, 0, Qt::AlignVCenter);
    layout->addWidget(label, 0, Qt::AlignVCenter);
    layout->addStretch(1);

    m_focusPicker = new QComboBox(row);
    m_focusPicker->setAccessibleName(tr("Focus version"));
    m_focusPicker->setToolTip(tr("Focus version drives the compatibility filters and sorting"));
    m_focusPicker->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_focusPicker->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // QComboBox emits activated only for a user's choice, so the programmatic changes made in
    // refreshFocusPicker never reach the view model.
    connect(m_focusPicker, &QComboBox::activated, this, &SidebarView::focusPickerActivated);
    layout->addWidget(m_focusPicker, 0, Qt::AlignVCenter);
    return row;
}

QWidget *SidebarView::makeFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = new QVBoxLayout(footer);
    layout->setContentsMargins(footerPadding, footerPadding, footerPadding, footerPadding);
    layout->setSpacing(footerSpacing);

    m_macLine = new ElidedLabel(QString(), footer);
    m_macLine->setFont(TextStyles::font(TextStyle::caption));
    m_systemLine = new ElidedLabel(QString(), footer);
    m_systemLine->setFont(TextStyles::font(TextStyle::caption2));
    for (ElidedLabel *line : {m_macLine, m_systemLine}) {
        line->setTextInteractionFlags(Qt::NoTextInteraction);
        m_secondaryTexts.append(line);
        layout->addWidget(line);
    }

    auto *dividerSpace = new QVBoxLayout;
    dividerSpace->setContentsMargins(0, footerDividerPadding, 0, footerDividerPadding);
    dividerSpace->addWidget(makeDivider(footer));
    layout->addLayout(dividerSpace);

    m_accountButton = new AccountButton(footer);
    // Parented to the button. accountButtonClicked pops it up only while an account is signed in.
    m_accountMenu = new QMenu(m_accountButton);
    m_accountMenu->addAction(tr("Sign Out"), this, [this] { m_auth.signOut(); });
    connect(m_accountButton, &QAbstractButton::clicked, this, &SidebarView::accountButtonClicked);
    layout->addWidget(m_accountButton);
    return footer;
}

// Labels that already have the secondary colour are skipped, so they are not given a new palette
// for nothing. The focus symbol is redrawn in that colour at the widget's current pixel ratio.
void SidebarView::applyPalette()
{
    const QColor secondary = Palette::secondaryText(palette());
    for (QWidget *text : std::as_const(m_secondaryTexts)) {
        QPalette colours = text->palette();
        if (colours.color(QPalette::WindowText) == secondary)
            continue;
        colours.setColor(QPalette::WindowText, secondary);
        text->setPalette(colours);
    }
    if (auto *symbol = findChild<QLabel *>(QStringLiteral("focusSymbol")))
        symbol->setPixmap(Symbols::pixmap(Symbol::scope, focusSymbolSide, secondary, devicePixelRatioF()));
}

void SidebarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The screen decides the symbol's pixel density; this computer's facts may have changed.
    applyPalette();
    refreshFooter();
}

void SidebarView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

// A missing or empty computer name is replaced by a generic name. That name is "This Mac" when the
// facts report a running macOS major version, and "This Computer" otherwise.
QString SidebarView::macLine(const SystemFacts &facts)
{
    const std::optional<QString> name = facts.computerName();
    if (name && !name->isEmpty())
        return hardwareModel(facts) + separator + *name;
    return hardwareModel(facts) + separator +
           (facts.runningMacOSMajorVersion() ? tr("This Mac") : tr("This Computer"));
}

QString SidebarView::systemLine(const SystemFacts &facts)
{
    // Anywhere else "macOS" would be false: the system is named as it names itself.
    if (const std::optional<QString> other = otherSystemDescription(facts))
        return *other;
    // Gives "macOS", the version string, the separator, then the release's display name. Without a
    // release key the second part is "macOS" again.
    const QString macOS = tr("macOS");
    const std::optional<QString> key = runningReleaseKey(facts);
    return macOS + u' ' + osVersionString(facts) + separator +
           (key ? MacOSVersionTable::displayName(*key) : macOS);
}

void SidebarView::scheduleRefresh()
{
    m_refreshTimer.start();
}

// Stopping the timer makes a direct call, as in the constructor, also cancel a pending one. The
// model is updated first so that openSections can see newly inserted headers and showSelection can
// find a row in a section that has just appeared.
void SidebarView::refresh()
{
    m_refreshTimer.stop();
    m_model->setContent(currentContent());
    openSections();
    refreshFocusPicker();
    refreshFooter();
    refreshAccount();
    showSelection();
}

// The library section is shown only while an account is signed in. The inventory section follows
// the update-check setting in the user defaults.
SidebarContent SidebarView::currentContent() const
{
    SidebarContent content;
    content.showsLibrary = m_auth.account().has_value();
    content.showsInventory = UpdateCheckService::Dependencies::updatesEnabled(m_defaults);
    content.statusCounts = m_viewModel.statusCounts();
    content.favouritesCount = m_viewModel.favouritesCount();
    content.watchingCount = m_viewModel.watchingCount();
    content.updatesAvailableCount = m_viewModel.updatesAvailableCount();
    return content;
}

// Headers inserted by the model start collapsed, and the view's own folding is switched off, so
// each section with rows is expanded here. The "All apps" row has no children and is skipped.
void SidebarView::openSections()
{
    // Sections never fold; one that comes back opens with its rows.
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex section = m_model->index(row, 0);
        if (m_model->rowCount(section) > 0 && !m_list->isExpanded(section))
            m_list->expand(section);
    }
}

void SidebarView::refreshFocusPicker()
{
    const QStringList keys = m_viewModel.versionColumnKeys();
    // The blocker keeps clear, addItem and setCurrentIndex from emitting the picker's signals
    // while it is refilled.
    const QSignalBlocker blocker(m_focusPicker);
    // The items are rebuilt only when the offered keys change, which leaves the picker alone
    // during refreshes caused by count updates.
    if (keys != m_pickerKeys) {
        m_focusPicker->clear();
        for (const QString &key : keys)
            m_focusPicker->addItem(MacOSVersionTable::displayName(key), key);
        m_pickerKeys = keys;
    }
    const QString &focusKey = m_viewModel.focusKey();
    const int position = int(keys.indexOf(focusKey));
    // A release that is not offered (an older one while older ones are hidden) is named, but
    // not chosen.
    m_focusPicker->setPlaceholderText(position < 0 ? MacOSVersionTable::displayName(focusKey) : QString());
    // A position of -1 leaves no item current, so the combo box shows the placeholder naming the
    // focus release.
    if (m_focusPicker->currentIndex() != position)
        m_focusPicker->setCurrentIndex(position);
}

void SidebarView::refreshFooter()
{
    m_macLine->setFullText(macLine(m_facts));
    m_systemLine->setFullText(systemLine(m_facts));
}

void SidebarView::refreshAccount()
{
    if (const std::optional<UserAccount> &account = m_auth.account()) {
        m_accountButton->setText(u'@' + OutsideText::shown(account->username));
        m_accountButton->setSymbol(Symbol::personCropCircleFill);
        m_accountButton->setShowsMenuIndicator(true);
    } else {
        m_accountButton->setText(tr("Sign In"));
        m_accountButton->setSymbol(Symbol::personCropCircle);
        m_accountButton->setShowsMenuIndicator(false);
        // Hides a menu that may still be open from before the sign-out.
        m_accountMenu->hide();
    }
}

void SidebarView::showSelection()
{
    const QModelIndex wanted = m_model->indexOf(m_viewModel.selection());
    QItemSelectionModel *selection = m_list->selectionModel();
    const QModelIndexList selected = selection->selectedRows();
    // Skipped when exactly the wanted row is already selected, so count-only refreshes do not
    // touch the selection.
    if (selected.size() == 1 && selected.constFirst() == wanted)
        return;
    // While the flag is set, listSelectionDidChange ignores the selection signals this step emits.
    // An invalid index, meaning the row's section is hidden, clears the selection.
    m_showingSelection = true;
    if (wanted.isValid())
        selection->setCurrentIndex(wanted, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selection->clearSelection();
    m_showingSelection = false;
}

void SidebarView::listSelectionDidChange()
{
    if (m_showingSelection)
        return;
    const QModelIndexList selected = m_list->selectionModel()->selectedRows();
    // Only a single selected row is written back. Clearing the selection, or any other count,
    // changes nothing in the view model.
    if (selected.size() != 1)
        return;
    if (const std::optional<SidebarItem> item = m_model->itemAt(selected.constFirst()))
        m_viewModel.setSelection(*item);
}

void SidebarView::focusPickerActivated(int index)
{
    const QString key = m_focusPicker->itemData(index).toString();
    // An item whose data holds no key is ignored.
    if (!key.isEmpty())
        m_viewModel.setFocusKey(key);
}

void SidebarView::accountButtonClicked()
{
    if (!m_auth.account()) {
        m_auth.setShowLoginSheet(true);
        return;
    }
    // Opens the menu just below the button, its top-left corner at the button's bottom-left corner
    // in screen coordinates.
    m_accountMenu->popup(m_accountButton->mapToGlobal(QPoint(0, m_accountButton->height())));
}

} // namespace Quillmarten
