/*
 * Shows the app list as a stack of four pages (no folders, scanning, no results, the table) under
 * a banner for unreadable folders, and builds the toolbar items handed out through toolbarActions.
 * render is the one path from state to screen: it runs on every change of the view model or the
 * defaults, picks the page from the store's folders, load phase and filtered rows, fills the model
 * of the current lens, and then brings column widths, the sort indicator and the selection in
 * line. The selection is kept as a row id in m_selectedID rather than a row number, so it survives
 * refills and lens switches. m_updatingTable marks selection changes the code makes itself, so
 * they are not reported as choices of the user.
 */
#include "Views/Main/AppMatrixView.h"
#include "Views/Detail/ProgressIndicator.h"
#include "Views/Detail/ToneLabel.h"

#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/UserDefaults.h"
#include "Platform/Workspace.h"
#include "Updates/UpdateCheckService.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CatalogPage.h"
#include "ViewModels/ReportDisabledReason.h"
#include "ViewModels/UnreadableItemsText.h"
#include "ViewModels/WorkspaceTexts.h"
#include "Views/Common/Accessibility.h"
#include "Views/Common/AppIconCache.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Main/AppTableDelegate.h"
#include "Views/Main/AppTableModel.h"
#include "Views/Main/CompatibilityTableModel.h"
#include "Views/Main/InfoTableModel.h"

#include <QAction>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <algorithm>
#include <functional>

namespace Quillmarten {

namespace {

// Spacing and sides in pixels for the placeholder pages, the banners and the two progress
// indicators; the banner opacity is a fraction of the tint.
constexpr int noFoldersSpacing = 12;
constexpr int emptySpacing = 8;
constexpr int bannerPadding = 6;
constexpr double bannerOpacity = 0.15;
constexpr int scanningIndicatorSide = 32;
constexpr int refreshIndicatorSide = 16;

// A symbol image in the secondary style, as large as a line of `font`. Decorative.
class SymbolImage : public QWidget
{
public:
    SymbolImage(Symbol symbol, const QFont &font, QWidget *parent = nullptr)
        : QWidget(parent)
        , m_symbol(symbol)
    {
        // The side follows the font's pixel size, so a symbol beside large-title text is drawn
        // larger than one beside a caption.
        const int side = QFontInfo(font).pixelSize();
        setFixedSize(side, side);
        // Hidden from accessibility because the text next to it already says what it means.
        Accessibility::setHidden(this);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        Symbols::paint(painter, QRectF(rect()), m_symbol, Palette::secondaryText(palette()));
    }

private:
    Symbol m_symbol;
};

// The catalog-error banner's faint yellow background.
class Banner : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The yellow tint at 15% opacity, filling the whole banner.
        painter.fillRect(rect(), Palette::withOpacity(Palette::tint(Palette::Tint::yellow), bannerOpacity));
    }
};

// The lens picker and the refresh button are widgets of their own inside the toolbar; their
// icons take the toolbar's icon size, as those of the plain actions beside them do.
class ToolbarIconSize : public QObject
{
public:
    ToolbarIconSize(QWidget *item, QList<QToolButton *> buttons)
        : QObject(item)
        , m_buttons(std::move(buttons))
    {
        // The filter watches the item itself, so the ParentChange sent when the toolbar takes it
        // in reaches this object.
        item->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only a change of parent matters: that is when the item lands in a toolbar or moves to
        // another.
        if (event->type() != QEvent::ParentChange)
            return false;
        auto *bar = qobject_cast<QToolBar *>(static_cast<QWidget *>(watched)->parentWidget());
        if (!bar)
            return false;
        // Drops the link to any earlier toolbar before linking the new one, so only the current
        // bar's icon size is applied.
        disconnect(m_connection);
        apply(bar->iconSize());
        m_connection = connect(bar, &QToolBar::iconSizeChanged, this, &ToolbarIconSize::apply);
        // Returns false in every case so the item still gets the event.
        return false;
    }

private:
    void apply(const QSize &size)
    {
        for (QToolButton *button : std::as_const(m_buttons))
            button->setIconSize(size);
    }

    QList<QToolButton *> m_buttons;
    QMetaObject::Connection m_connection;
};

// A banner of caption text behind a warning sign, stretched to the full width. `text` is its label.
QWidget *warningBanner(const QString &name, const QString &textName, QLabel *&text)
{
    auto *banner = new Banner;
    banner->setObjectName(name);
    auto *row = new QHBoxLayout(banner);
    row->setContentsMargins(bannerPadding, bannerPadding, bannerPadding, bannerPadding);
    const QFont caption = TextStyles::font(TextStyle::caption);
    // Top-aligned so the sign stays beside the first line when the text wraps onto several.
    row->addWidget(new SymbolImage(Symbol::exclamationmarkTriangleFill, caption), 0, Qt::AlignTop);
    // Handed back through the reference parameter so the caller can set the text later from
    // render.
    text = new ToneLabel(QString(), caption, TextTone::secondary);
    text->setObjectName(textName);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    return banner;
}

QWidget *centredPage(QVBoxLayout *stack)
{
    auto *page = new QWidget;
    auto *outer = new QVBoxLayout(page);
    // Equal stretches above and below centre the stack vertically on the page.
    outer->addStretch();
    outer->addLayout(stack);
    outer->addStretch();
    return page;
}

// Release names are longer than their narrow columns allow; they are cut with an ellipsis at
// their end, measured against their own section rather than the whole header.
class AppMatrixHeader : public QHeaderView
{
public:
    using QHeaderView::QHeaderView;

protected:
    void initStyleOptionForIndex(QStyleOptionHeader *option, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(option, logicalIndex);
        // The text room is the section width minus the style's margin on both sides, and minus the
        // arrow when this section carries the sort mark; with margins of 4 and a mark of 12, an 80
        // px sorted column elides to 56 px.
        int margin = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, option, this);
        if (isSortIndicatorShown() && sortIndicatorSection() == logicalIndex)
            margin += style()->pixelMetric(QStyle::PM_HeaderMarkSize, option, this);
        option->text =
            option->fontMetrics.elidedText(option->text, Qt::ElideRight, sectionSize(logicalIndex) - margin);
    }

    // The columns keep their widths, so they may end before the table does; the header goes on
    // to the edge as one empty section, as the rows' stripes do below it.
    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        // Where the last section ends in viewport coordinates: the header's full length less its
        // horizontal scroll.
        const int end = length() - offset();
        const int width = viewport()->width();
        if (end >= width)
            return;
        QPainter painter(viewport());
        QStyleOptionHeader option;
        initStyleOption(&option);
        option.rect = QRect(end, 0, width - end, viewport()->height());
        // A section number one past the last, drawn at position End, so the style paints a plain
        // final section with no column behind it.
        option.section = count();
        option.position = QStyleOptionHeader::End;
        style()->drawControl(QStyle::CE_HeaderSection, &option, &painter, this);
    }
};

// The table itself, a list of rows. A right click opens the row menu without moving the
// selection; the menu key opens it for the selected row, and Return runs the primary action on it.
// The keys move from row to row: Tab leaves the table for the window's next control, and sideways
// the rows scroll rather than moving the current cell, so that the App column stays in view.
class AppMatrixTable : public QTableView
{
public:
    using RowsRequest = std::function<void(const QStringList &ids)>;
    using MenuRequest = std::function<void(const QStringList &ids, const QPoint &globalPos)>;

    AppMatrixTable(MenuRequest request, RowsRequest primaryAction, QWidget *parent = nullptr)
        : QTableView(parent)
        , m_request(std::move(request))
        , m_primaryAction(std::move(primaryAction))
    {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QTableView::paintEvent(event);
        // Painted after the cells so the fills lie only beside them, in the strip past the last
        // column.
        paintRowEnds();
        // The focus marks the row the keys move from, or the whole list before there is one.
        QPainter painter(viewport());
        if (const QModelIndex current = currentIndex(); current.isValid())
            KeyboardFocus::paintIndicator(painter, *this, rowMarkArea(current.row()));
        else
            KeyboardFocus::paintOutline(painter, *this, viewport()->rect());
    }

    // Rows reach across the whole width, stripes and selection included, also beyond the last
    // column.
    void paintRowEnds()
    {
        const int right = horizontalHeader()->length() - horizontalHeader()->offset();
        const int width = viewport()->width();
        if (right >= width || !model() || model()->rowCount() == 0)
            return;
        // rowAt gives -1 where there is no row; when the rows end above the viewport's bottom, the
        // last row stands in.
        const int first = std::max(0, rowAt(0));
        int last = rowAt(viewport()->height() - 1);
        if (last < 0)
            last = model()->rowCount() - 1;
        // The emphasised selection colour is used only while the table has focus in the active
        // window.
        const bool emphasised = hasFocus() && isActiveWindow();
        QPainter painter(viewport());
        for (int row = first; row <= last; ++row) {
            const QRect band(right, rowViewportPosition(row), width - right, rowHeight(row));
            const bool selected = selectionModel() && selectionModel()->isRowSelected(row, {});
            // Row parity picks the stripe, continuing the alternating colours of the cells to the
            // left.
            painter.fillRect(band, selected ? Palette::selection(palette(), emphasised)
                                            : Palette::rowBackground(palette(), row % 2 == 0));
        }
    }

    // The focus mark lies over the viewport rather than in the cells, and the view repaints only
    // the cells it changes or scrolls in: whatever of the mark it would leave behind, or carry
    // along, is painted again.
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override
    {
        QTableView::currentChanged(current, previous);
        // Going from no current row to one, or back, swaps the whole-list outline for a row mark,
        // so the entire viewport repaints.
        if (current.isValid() != previous.isValid()) {
            // The outline of the whole list comes or goes.
            viewport()->update();
            return;
        }
        updateRowMark(previous);
        updateRowMark(current);
    }

    void scrollContentsBy(int dx, int dy) override
    {
        QTableView::scrollContentsBy(dx, dy);
        // The outline stays with the viewport; a row's mark spans the viewport's width, so it
        // moves up and down with its row but not sideways.
        if (!currentIndex().isValid())
            viewport()->update();
        else if (dx != 0)
            updateRowMark(currentIndex());
    }

    // The focus alone chooses no row: the first key then chooses the first one, as in a list.
    void focusInEvent(QFocusEvent *event) override
    {
        const bool hadCurrent = currentIndex().isValid();
        QTableView::focusInEvent(event);
        // If gaining focus made a current index appear while nothing is selected, it is cleared
        // again; NoUpdate leaves the selection as it is, so no row is chosen until a key is
        // pressed.
        if (!hadCurrent && currentIndex().isValid() && selectionModel() && !selectionModel()->hasSelection())
            selectionModel()->setCurrentIndex({}, QItemSelectionModel::NoUpdate);
    }

    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override
    {
        switch (action) {
        case MoveLeft:
        case MoveRight:
            // Left and right scroll one step and keep the current index, so the current column
            // never moves away from the App column.
            horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                    : QAbstractSlider::SliderSingleStepAdd);
            return currentIndex();
        case MoveHome:
        case MoveEnd: {
            // With no rows there is nothing to move to, and the invalid index leaves the current
            // one unchanged.
            if (!model() || model()->rowCount() == 0)
                return {};
            const int row = action == MoveHome ? 0 : model()->rowCount() - 1;
            // Home and End jump to the first or last row, keeping the current column, or column 0
            // when there is no current cell.
            return model()->index(row, currentIndex().isValid() ? currentIndex().column() : 0);
        }
        default:
            return QTableView::moveCursor(action, modifiers);
        }
    }

    void keyPressEvent(QKeyEvent *event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // The keypad's Enter carries KeypadModifier, so that modifier is masked out; any other
        // modifier leaves the key to the base class.
        if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            // Consumed only when a row is selected; otherwise Return goes on to the default
            // handling.
            if (const QStringList ids = selectedIDs(); !ids.isEmpty()) {
                m_primaryAction(ids);
                event->accept();
                return;
            }
        }
        QTableView::keyPressEvent(event);
    }

    void mousePressEvent(QMouseEvent *event) override
    {
        // Dropping the right press keeps the selection where it is; the context-menu event still
        // follows separately.
        if (event->button() == Qt::RightButton)
            return;
        QTableView::mousePressEvent(event);
    }

    void contextMenuEvent(QContextMenuEvent *event) override
    {
        const auto *model = qobject_cast<const AppTableModel *>(this->model());
        if (!model)
            return;
        QStringList ids;
        QPoint at = event->globalPos();
        // A mouse menu targets the row under the pointer, even if unselected, and may target none
        // below the last row; a keyboard menu targets the selected row and opens at the centre of
        // its first cell.
        if (event->reason() == QContextMenuEvent::Mouse) {
            const QModelIndex index = indexAt(viewport()->mapFromGlobal(event->globalPos()));
            if (index.isValid())
                ids.append(model->rowID(index.row()));
        } else if (const QModelIndexList selected = selectionModel()->selectedRows(); !selected.isEmpty()) {
            ids = selectedIDs();
            at = viewport()->mapToGlobal(visualRect(selected.first()).center());
        }
        // Made even with an empty list; openRowMenu then finds no row and opens nothing.
        m_request(ids, at);
        event->accept();
    }

private:
    QRect rowMarkArea(int row) const
    {
        // The mark spans the full viewport width, also past the last column, matching the painted
        // row ends.
        return QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row));
    }

    void updateRowMark(const QModelIndex &index)
    {
        if (index.isValid())
            viewport()->update(rowMarkArea(index.row()));
    }

    QStringList selectedIDs() const
    {
        const auto *model = qobject_cast<const AppTableModel *>(this->model());
        const QModelIndexList selected =
            selectionModel() ? selectionModel()->selectedRows() : QModelIndexList();
        if (!model || selected.isEmpty())
            return {};
        // At most one id, since the table allows a single selection.
        return {model->rowID(selected.first().row())};
    }

    MenuRequest m_request;
    RowsRequest m_primaryAction;
};

} // namespace

// Uses the shared icon cache; the other constructor accepts one supplied by the caller.
AppMatrixView::AppMatrixView(AppListViewModel &viewModel, Workspace &workspace, UserDefaults &defaults,
                             Actions actions, QWidget *parent)
    : AppMatrixView(viewModel, workspace, defaults, std::move(actions), AppIconCache::shared(), parent)
{}

AppMatrixView::AppMatrixView(AppListViewModel &viewModel, Workspace &workspace, UserDefaults &defaults,
                             Actions actions, AppIconCache &icons, QWidget *parent)
    : QWidget(parent)
    , m_viewModel(viewModel)
    , m_workspace(workspace)
    , m_defaults(defaults)
    , m_actions(std::move(actions))
    , m_icons(icons)
{
    setMinimumSize(480, 360);
    m_compatibilityModel = new CompatibilityTableModel(this);
    m_infoModel = new InfoTableModel(this);

    m_pages = new QStackedWidget;
    m_noFoldersPage = buildNoFoldersView();
    m_scanningPage = buildScanningView();
    m_emptyPage = buildEmptyView();
    m_tablePage = buildTableView();
    m_noFoldersPage->setObjectName(QStringLiteral("noFoldersView"));
    m_scanningPage->setObjectName(QStringLiteral("scanningView"));
    m_emptyPage->setObjectName(QStringLiteral("emptyStateView"));
    m_tablePage->setObjectName(QStringLiteral("tableView"));
    // The four pages in the stack; render switches between them by widget rather than by index.
    for (QWidget *page : {m_noFoldersPage, m_scanningPage, m_emptyPage, m_tablePage})
        m_pages->addWidget(page);
    // Above every page that shows what the scan found: an unreadable folder may be why there is
    // nothing to show.
    m_unreadableBanner =
        warningBanner(QStringLiteral("unreadableBanner"), QStringLiteral("unreadableText"), m_unreadableText);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The unreadable banner sits above the page stack, so it can show over the table and the
    // no-results page alike.
    layout->addWidget(m_unreadableBanner);
    layout->addWidget(m_pages, 1);
    buildToolbar();

    // Both sources lead to a full render; the defaults decide, among other things, whether the
    // info lens checks app updates.
    connect(&m_viewModel, &AppListViewModel::changed, this, &AppMatrixView::render);
    connect(&m_defaults, &UserDefaults::changed, this, &AppMatrixView::render);
    // Only the icon cell of the row with that bundle path repaints; rowOf gives -1 when the row is
    // not in the current model, and nothing is done.
    connect(&m_icons, &AppIconCache::iconReady, this, [this](const QString &bundlePath) {
        const AppTableModel *model = tableModel();
        if (const int row = model->rowOf(bundlePath); row >= 0)
            m_table->update(model->index(row, 0));
    });
    // An initial render so the first page shown matches the store's current state.
    render();
}

AppMatrixView::~AppMatrixView() = default;

QWidget *AppMatrixView::buildNoFoldersView()
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(noFoldersSpacing);
    const QFont largeTitle = TextStyles::font(TextStyle::largeTitle);
    stack->addWidget(new SymbolImage(Symbol::folderBadgePlus, largeTitle), 0, Qt::AlignHCenter);
    stack->addWidget(
        new ToneLabel(tr("No source folders"), TextStyles::font(TextStyle::headline), TextTone::primary), 0,
        Qt::AlignHCenter);
    stack->addWidget(new ToneLabel(tr("Add a folder to scan for installed apps."),
                                   TextStyles::font(TextStyle::body), TextTone::secondary),
                     0, Qt::AlignHCenter);
    auto *add = new QPushButton(tr("Add Directory\u2026"));
    add->setObjectName(QStringLiteral("addDirectoryButton"));
    // The button only asks for folders; the store's change then leads back to render, which leaves
    // this page.
    connect(add, &QPushButton::clicked, this, &AppMatrixView::addFolders);
    stack->addWidget(add, 0, Qt::AlignHCenter);
    return centredPage(stack);
}

QWidget *AppMatrixView::buildScanningView()
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(emptySpacing);
    const QString text = tr("Scanning your apps\u2026");
    auto *indicator = new ProgressIndicator(scanningIndicatorSide);
    // The label's text doubles as the indicator's accessible name, so both say the same.
    indicator->setAccessibleName(text);
    stack->addWidget(indicator, 0, Qt::AlignHCenter);
    stack->addWidget(new ToneLabel(text, TextStyles::font(TextStyle::body), TextTone::primary), 0,
                     Qt::AlignHCenter);
    return centredPage(stack);
}

QWidget *AppMatrixView::buildEmptyView()
{
    auto *stack = new QVBoxLayout;
    stack->setSpacing(emptySpacing);
    stack->addWidget(new SymbolImage(Symbol::magnifyingglass, TextStyles::font(TextStyle::largeTitle)), 0,
                     Qt::AlignHCenter);
    // Left empty here; render sets which of the two no-results messages shows.
    m_emptyText = new ToneLabel(QString(), TextStyles::font(TextStyle::body), TextTone::secondary);
    m_emptyText->setObjectName(QStringLiteral("emptyStateText"));
    stack->addWidget(m_emptyText, 0, Qt::AlignHCenter);
    return centredPage(stack);
}

QWidget *AppMatrixView::buildTableView()
{
    auto *page = new QWidget;
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_banner =
        warningBanner(QStringLiteral("catalogErrorBanner"), QStringLiteral("catalogErrorText"), m_bannerText);
    column->addWidget(m_banner);

    // The table only reports ids and a position; the menus and the primary action are built by
    // this view.
    m_table = new AppMatrixTable(
        [this](const QStringList &ids, const QPoint &globalPos) { openRowMenu(ids, globalPos); },
        [this](const QStringList &ids) { runPrimaryAction(ids); });
    m_delegate = new AppTableDelegate(m_icons, m_table);
    m_table->setItemDelegate(m_delegate);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Tab goes on to the window's next control, as from any list.
    m_table->setTabKeyNavigation(false);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setShowGrid(false);
    m_table->setWordWrap(false);
    m_table->setSortingEnabled(false);
    m_table->setFrameShape(QFrame::NoFrame);
    m_table->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_table->verticalHeader()->hide();
    // Fixed row heights taken from the delegate, which draws each row at that height.
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_table->verticalHeader()->setDefaultSectionSize(AppTableDelegate::rowHeight);
    // The eliding header has to be installed before the header settings below, which apply to the
    // object in place.
    m_table->setHorizontalHeader(new AppMatrixHeader(Qt::Horizontal, m_table));
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionsClickable(true);
    // The table's own sorting is off; a click goes to headerClicked, which sorts through the view
    // model, and the indicator is set by syncSortIndicator.
    header->setSortIndicatorShown(true);
    header->setHighlightSections(false);
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    // A near-zero style minimum leaves each column's own minimum, applied in clampColumnWidth, as
    // the limit that counts.
    header->setMinimumSectionSize(1);
    connect(header, &QHeaderView::sectionClicked, this, &AppMatrixView::headerClicked);
    // Every resize, by the user or by code, passes through the clamp.
    connect(header, &QHeaderView::sectionResized, this,
            [this](int section, int, int width) { clampColumnWidth(section, width); });
    connect(m_table, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &index) { runPrimaryAction({tableModel()->rowID(index.row())}); });
    column->addWidget(m_table, 1);
    return page;
}

void AppMatrixView::buildToolbar()
{
    auto *picker = new QWidget;
    picker->setObjectName(QStringLiteral("lensPicker"));
    auto *segments = new QHBoxLayout(picker);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    // The lens's integer value is the button id, which idClicked hands back and renderToolbar
    // looks up.
    m_lensButtons = new QButtonGroup(picker);
    m_lensButtons->setExclusive(true);
    QList<QToolButton *> segmentButtons;
    const auto segment = [&](TableLens lens, Symbol symbol, const QString &text,
                             const QString &accessibleName) {
        auto *button = new QToolButton;
        segmentButtons.append(button);
        // Object names are built from the lens's raw value, one per segment.
        button->setObjectName(rawValue(lens) + QStringLiteral("LensButton"));
        button->setCheckable(true);
        button->setIcon(Symbols::icon(symbol));
        button->setText(text);
        button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        button->setAccessibleName(accessibleName);
        // Like every toolbar button, off the Tab path; the View menu's keys choose the lens.
        button->setFocusPolicy(Qt::NoFocus);
        segments->addWidget(button);
        m_lensButtons->addButton(button, int(lens));
    };
    segment(TableLens::compatibility, Symbol::checkmarkSeal, tr("Compatibility"), tr("Compatibility view"));
    segment(TableLens::info, Symbol::tablecells, tr("Info"), tr("Info view"));
    // Owned by the picker; it applies the toolbar's icon size once the picker is placed in a
    // toolbar.
    new ToolbarIconSize(picker, segmentButtons);
    const QString lensHelp = tr("Switch between compatibility status and app info columns");
    picker->setToolTip(lensHelp);
    picker->setAccessibleName(tr("View"));
    connect(m_lensButtons, &QButtonGroup::idClicked, this,
            [this](int lens) { m_viewModel.setLens(TableLens(lens)); });
    m_lensAction = new QWidgetAction(this);
    m_lensAction->setText(tr("View"));
    m_lensAction->setToolTip(lensHelp);
    m_lensAction->setDefaultWidget(picker);

    m_olderVersionsAction =
        new QAction(Symbols::icon(Symbol::clockArrowCirclepath), tr("Older versions"), this);
    m_olderVersionsAction->setCheckable(true);
    // Without a running release the switch would change nothing; its help says why it is off.
    const bool olderVersions = m_viewModel.canShowPreviousVersions();
    m_olderVersionsAction->setEnabled(olderVersions);
    m_olderVersionsAction->setToolTip(
        olderVersions ? tr("Show macOS versions older than the current release")
                      : tr("All macOS versions are shown, because this computer runs none of them"));
    connect(m_olderVersionsAction, &QAction::triggered, this,
            [this](bool checked) { m_viewModel.setShowsPreviousVersions(checked); });

    m_refreshAction = new QAction(Symbols::icon(Symbol::arrowClockwise), tr("Refresh"), this);
    const QString refreshHelp = tr("Rescan your apps and refresh the Quillmarten catalog");
    m_refreshAction->setToolTip(refreshHelp);
    // The store's refresh reports its own failures; nothing here waits for it.
    connect(m_refreshAction, &QAction::triggered, this, [this] { m_viewModel.store().refresh(); });
    auto *refreshButton = new QToolButton;
    refreshButton->setObjectName(QStringLiteral("refreshButton"));
    refreshButton->setDefaultAction(m_refreshAction);
    refreshButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refreshButton->setAutoRaise(true);
    refreshButton->setFocusPolicy(Qt::NoFocus);
    // The busy page of the refresh stack: a spinner in place of the button while the store
    // refreshes.
    auto *busy = new QWidget;
    auto *busyRow = new QHBoxLayout(busy);
    busyRow->setContentsMargins(0, 0, 0, 0);
    auto *indicator = new ProgressIndicator(refreshIndicatorSide);
    indicator->setAccessibleName(tr("Refresh"));
    indicator->setToolTip(refreshHelp);
    busyRow->addWidget(indicator, 0, Qt::AlignCenter);
    m_refreshStack = new QStackedWidget;
    // Maximum size policy keeps the stack from growing past its pages in the toolbar.
    m_refreshStack->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Maximum);
    m_refreshStack->addWidget(refreshButton);
    m_refreshStack->addWidget(busy);
    new ToolbarIconSize(m_refreshStack, {refreshButton});
    m_refreshItem = new QWidgetAction(this);
    m_refreshItem->setText(tr("Refresh"));
    m_refreshItem->setToolTip(refreshHelp);
    m_refreshItem->setDefaultWidget(m_refreshStack);

    m_inspectorAction = new QAction(Symbols::icon(Symbol::sidebarRight), tr("Inspector"), this);
    m_inspectorAction->setCheckable(true);
    m_inspectorAction->setToolTip(tr("Show the inspector"));
    connect(m_inspectorAction, &QAction::triggered, this,
            [this](bool checked) { m_viewModel.setInspectorPresented(checked); });
}

QList<QAction *> AppMatrixView::toolbarActions() const
{
    // The order in which the host adds the items to its toolbar.
    return {m_lensAction, m_olderVersionsAction, m_refreshItem, m_inspectorAction};
}

AppTableModel *AppMatrixView::tableModel() const
{
    // Both models stay alive; the lens only decides which one the table shows and the code reads
    // from.
    if (m_viewModel.lens() == TableLens::info)
        return m_infoModel;
    return m_compatibilityModel;
}

bool AppMatrixView::checkAppUpdates() const
{
    return UpdateCheckService::Dependencies::updatesEnabled(m_defaults);
}

void AppMatrixView::render()
{
    const AppLibraryStore &store = m_viewModel.store();
    setWindowTitle(m_viewModel.lens() == TableLens::info ? tr("App Info") : tr("Compatibility"));
    renderToolbar();

    ContentState state = ContentState::table;
    // Without source folders the table is not filled at all.
    if (store.sourceDirectories().isEmpty()) {
        state = ContentState::noFolders;
    } else {
        // Read once: the same rows decide the state and fill the table.
        const AppRowList rows = m_viewModel.filteredRows();
        const LoadPhase::Kind phase = store.phase().kind;
        // A first load shows the scanning page; a reload while rows already exist keeps the table
        // showing the old rows.
        if (phase == LoadPhase::Kind::idle || (phase == LoadPhase::Kind::loading && store.rows().isEmpty())) {
            state = ContentState::scanning;
        } else if (rows.isEmpty()) {
            state = ContentState::empty;
            // No rows at all reads as nothing found; rows hidden by the filters get the other
            // message.
            m_emptyText->setText(store.rows().isEmpty() ? tr("No apps found")
                                                        : tr("No apps match your filters"));
        }
        // The table is filled even behind the scanning and no-results pages, so it is current as
        // soon as it shows.
        renderTable(rows);
    }

    const std::optional<QString> &error = store.lastError();
    // The catalog banner is part of the table page, so it shows only there.
    m_banner->setVisible(state == ContentState::table && error.has_value());
    if (error)
        m_bannerText->setText(tr("Catalog unavailable \u2014 %1").arg(OutsideText::shown(*error)));
    QStringList unreadable = unreadableItemLines(store.unreadable());
    // The unreadable banner shows over the table and the no-results page, where an unreadable
    // folder may explain what is missing.
    m_unreadableBanner->setVisible((state == ContentState::table || state == ContentState::empty) &&
                                   !unreadable.isEmpty());
    // Each line passes through OutsideText::shown before display, as the catalog error does.
    for (QString &line : unreadable)
        line = OutsideText::shown(line);
    m_unreadableText->setText(unreadable.join(u'\n'));

    m_state = state;
    switch (state) {
    case ContentState::noFolders:
        m_pages->setCurrentWidget(m_noFoldersPage);
        break;
    case ContentState::scanning:
        m_pages->setCurrentWidget(m_scanningPage);
        break;
    case ContentState::empty:
        m_pages->setCurrentWidget(m_emptyPage);
        break;
    case ContentState::table:
        m_pages->setCurrentWidget(m_tablePage);
        break;
    }
}

void AppMatrixView::renderToolbar()
{
    if (QAbstractButton *current = m_lensButtons->button(int(m_viewModel.lens())))
        current->setChecked(true);
    m_olderVersionsAction->setChecked(m_viewModel.showsPreviousVersions());
    m_inspectorAction->setChecked(m_viewModel.isInspectorPresented());
    const bool refreshing = m_viewModel.store().isRefreshing();
    m_refreshAction->setEnabled(!refreshing);
    // Page 1 of the stack is the spinner, page 0 the button; the action is disabled as well, so
    // keys cannot start a second refresh.
    m_refreshStack->setCurrentIndex(refreshing ? 1 : 0);
}

void AppMatrixView::renderTable(const AppRowList &rows)
{
    AppTableModel *model = tableModel();
    // Refilling the model may clear or move the selection; the flag keeps those changes from being
    // reported as the user's.
    m_updatingTable = true;
    if (m_viewModel.lens() == TableLens::info)
        m_infoModel->show(rows, m_viewModel.focusKey(), checkAppUpdates());
    else
        m_compatibilityModel->show(rows, m_viewModel.versionColumnKeys(), m_viewModel.focusKey());
    // The model is swapped only on a lens change; otherwise the same model is refilled in place.
    if (m_table->model() != model)
        showModel(model);
    m_updatingTable = false;
    // These run after the table shows the current model, since all three read from it.
    sizeNewColumns();
    syncSortIndicator();
    syncSelection();
}

void AppMatrixView::showModel(AppTableModel *model)
{
    QItemSelectionModel *previous = m_table->selectionModel();
    m_table->setModel(model);
    // The view makes a selection model per model and leaves the old one to its owner.
    delete previous;
    // Each model gets a fresh selection model, so the connection has to be made again after every
    // swap.
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &AppMatrixView::tableSelectionChanged);
    // Cleared so every column of the newly shown model starts at its ideal width.
    m_sizedColumns.clear();
}

void AppMatrixView::sizeNewColumns()
{
    const AppTableModel *model = tableModel();
    QSet<QString> present;
    for (int section = 0; section < model->columnCount(); ++section) {
        const AppTableColumn &column = model->column(section);
        const QString identity = column.identity();
        present.insert(identity);
        if (!m_sizedColumns.contains(identity)) {
            // A column is sized only the first time its identity appears; later refills keep the
            // width the user gave it.
            m_table->horizontalHeader()->resizeSection(section, column.widths.ideal);
            m_sizedColumns.insert(identity);
        }
    }
    // A column that goes and comes back starts at its ideal width again.
    m_sizedColumns.intersect(present);
}

void AppMatrixView::clampColumnWidth(int section, int width)
{
    const AppTableModel *model = tableModel();
    // Resizes that arrive while the table still shows the other lens's model are ignored, since
    // the section numbers would not match.
    if (m_table->model() != model || section < 0 || section >= model->columnCount())
        return;
    const AppTableColumn::Widths &widths = model->column(section).widths;
    // With limits 40 to 200, a drag to 30 becomes 40; resizeSection then reports 40 again, which
    // passes unchanged.
    const int clamped = std::clamp(width, widths.minimum, widths.maximum);
    if (clamped != width)
        m_table->horizontalHeader()->resizeSection(section, clamped);
}

void AppMatrixView::syncSortIndicator()
{
    const AppTableModel *model = tableModel();
    const QList<AppRowComparator> &order = m_viewModel.sortOrder();
    int section = -1;
    Qt::SortOrder direction = Qt::AscendingOrder;
    // Only the first sort key is shown; if its field has no column in this lens, the section stays
    // -1 and no column carries the mark.
    if (!order.isEmpty()) {
        for (int i = 0; i < model->columnCount(); ++i) {
            if (model->column(i).comparator.field == order.first().field) {
                section = i;
                direction = order.first().order;
                break;
            }
        }
    }
    QHeaderView *header = m_table->horizontalHeader();
    // Set only when it differs, so a render with the same order does not touch the header.
    if (header->sortIndicatorSection() != section || header->sortIndicatorOrder() != direction)
        header->setSortIndicator(section, direction);
}

void AppMatrixView::syncSelection()
{
    QItemSelectionModel *selection = m_table->selectionModel();
    if (!selection)
        return;
    const AppTableModel *model = tableModel();
    // The wanted row is looked up by id in the current model; -1 when nothing is selected or the
    // row is filtered out.
    const int wanted = m_selectedID ? model->rowOf(*m_selectedID) : -1;
    const QModelIndexList selected = selection->selectedRows();
    const int shown = selected.isEmpty() ? -1 : selected.first().row();
    // Nothing is done when the table already shows the wanted row.
    if (wanted == shown)
        return;
    m_updatingTable = true;
    // A wanted id that is no longer shown clears the table's selection but keeps m_selectedID, so
    // the row is selected again if it returns.
    if (wanted < 0)
        selection->clearSelection();
    else
        selection->setCurrentIndex(model->index(wanted, 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    m_updatingTable = false;
}

void AppMatrixView::tableSelectionChanged()
{
    // Selection changes made by the code itself are not passed on.
    if (m_updatingTable)
        return;
    const QModelIndexList selected = m_table->selectionModel()->selectedRows();
    std::optional<QString> id;
    if (!selected.isEmpty())
        id = tableModel()->rowID(selected.first().row());
    // Reports only real changes of id, not moves of the same row to another position.
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged(m_selectedID);
}

void AppMatrixView::setSelectedID(const std::optional<QString> &id)
{
    if (id == m_selectedID)
        return;
    m_selectedID = id;
    // The table follows before the signal goes out, so listeners see it already matching.
    syncSelection();
    Q_EMIT selectedIDChanged(m_selectedID);
}

void AppMatrixView::headerClicked(int section)
{
    const AppTableModel *model = tableModel();
    if (section < 0 || section >= model->columnCount())
        return;
    AppRowComparator comparator = model->column(section).comparator;
    const QList<AppRowComparator> &order = m_viewModel.sortOrder();
    // A second click on the sorted column turns its order around.
    if (!order.isEmpty() && order.first().field == comparator.field)
        comparator.order =
            order.first().order == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    // The new order replaces the old one entirely; only one sort key is kept.
    m_viewModel.setSortOrder({comparator});
    syncSortIndicator();
}

void AppMatrixView::addFolders()
{
    const QList<QUrl> folders = m_actions.chooseFolders();
    // An empty list, as from a cancelled choice, adds nothing.
    if (!folders.isEmpty())
        m_viewModel.store().sourceStore().add(folders);
}

std::optional<AppRow> AppMatrixView::row(const QStringList &ids) const
{
    if (ids.isEmpty())
        return std::nullopt;
    const AppTableModel *model = tableModel();
    // Only the first id counts, looked up in the model of the current lens; a row that has gone
    // gives nullopt.
    const int found = model->rowOf(ids.first());
    if (found < 0)
        return std::nullopt;
    return model->row(found);
}

bool AppMatrixView::openRowMenu(const QStringList &ids, const QPoint &globalPos)
{
    const std::optional<AppRow> target = row(ids);
    if (!target)
        return false;
    // A menu still open from an earlier request closes first, so there is one at a time;
    // WA_DeleteOnClose then deletes it.
    if (m_rowMenu)
        m_rowMenu->close();

    const QString id = target->id();
    // The row as it stands when an item is chosen: patches may have arrived meanwhile.
    const auto current = [this, id, opened = *target] { return row({id}).value_or(opened); };
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("View Details"), this, [this, current] { showDetails(current()); });
    menu->addAction(tr("Open in New Window"), this, [this, current] { openDetailWindow(current()); });
    QAction *report = menu->addAction(tr("Report a Status\u2026"), this, [this, current] {
        if (m_actions.onReport)
            m_actions.onReport(current());
    });
    // Reporting is enabled only when no reason to disable it is found for the row and the running
    // release.
    report->setEnabled(!reportDisabledReason(*target, m_viewModel.currentOSKey()));
    menu->addSeparator();
    // The row's id is what the workspace is asked to reveal.
    menu->addAction(showInFileManagerTitle(), this, [this, id] { m_workspace.revealFile(id); });
    // The website item appears only when the row has a reportable slug and a catalog page URL can
    // be built from it.
    if (const std::optional<QString> slug = reportableSlug(*target)) {
        if (const std::optional<QUrl> page = catalogPageURL(m_actions.websiteURL, *slug)) {
            menu->addAction(tr("View on Quillmarten"), this,
                            [this, url = *page] { m_workspace.openURL(url); });
        }
    }
    m_rowMenu = menu;
    // popup does not wait; the menu's items run later, through the captured lambdas.
    menu->popup(globalPos);
    return true;
}

void AppMatrixView::showDetails(const AppRow &row)
{
    setSelectedID(row.id());
    // Details show in the inspector for the row just selected.
    m_viewModel.setInspectorPresented(true);
}

void AppMatrixView::runPrimaryAction(const QStringList &ids)
{
    if (const std::optional<AppRow> target = row(ids))
        openDetailWindow(*target);
}

void AppMatrixView::openDetailWindow(const AppRow &row)
{
    const QString id = row.id();
    // The row is selected before the window opens, so the list and the window agree; without an
    // openWindow handler only the selection changes.
    setSelectedID(id);
    if (m_actions.openWindow)
        m_actions.openWindow(id);
}

} // namespace Quillmarten
