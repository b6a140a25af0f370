/*
 * Shows one application's details in a window of its own. The window holds a stack of three pages
 * (scanning, missing, and a lazily built detail pane), a toolbar, and a sheet presenter tied to
 * its own report-flow coordinator. Each connected store signal, an account change or a new
 * reports-refresh token runs refresh(). refresh() takes one DetailWindowStatus for m_path and
 * updates the titles, the page on show, the toolbar and the published report command from it.
 * Toolbar actions act on m_shownRow, which showToolBar sets on each refresh. Layout requests from
 * the pane's content widget let the window's minimum width follow the cards.
 */
#include "Views/Detail/AppDetailWindow.h"

#include "Backend/AuthService.h"
#include "Backend/LibraryService.h"
#include "Backend/ReportService.h"
#include "Inventory/AppInfoService.h"
#include "Inventory/AppLibraryStore.h"
#include "Models/Constants.h"
#include "Models/MacOSVersionTable.h"
#include "Models/ProgramFacts.h"
#include "Platform/Sleeper.h"
#include "Platform/SystemFacts.h"
#include "Platform/Workspace.h"
#include "ViewModels/ByteCountFormatter.h"
#include "ViewModels/CommandRouter.h"
#include "ViewModels/ReportDisabledReason.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "ViewModels/UpdateStatusText.h"
#include "ViewModels/WorkspaceTexts.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ProgressIndicator.h"
#include "Views/Detail/SheetPresenter.h"
#include "Views/Detail/ToneLabel.h"

#include <QAction>
#include <QEvent>
#include <QLayout>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <cmath>

namespace Quillmarten {

namespace {

constexpr int stateSpacing = 8;
constexpr qreal scanningIndicatorSide = 32;
constexpr int stateMargin = 20;
// The title block's floor width; with its Expanding policy the block takes the toolbar's spare
// width, so long titles are elided.
constexpr int titleBlockMinimumWidth = 80;

// Coroutine parameters live in its frame: the shared_ptr keeps the report service alive until the
// awaited call finishes.
QCoro::Task<QList<UserReport>> userReportsThrough(std::shared_ptr<ReportService> service, QString slug,
                                                  QString user)
{
    co_return co_await service->userReports(std::move(slug), std::move(user));
}

// The store arrives as a QPointer, so a store destroyed before the call gives no breakdown instead
// of a dangling reference; it is checked only before the walk starts.
QCoro::Task<std::optional<StorageBreakdown>> storageThrough(QPointer<AppLibraryStore> store, AppRow row)
{
    if (!store)
        co_return std::nullopt;
    // A copy of the installed application, so it can be moved into storage() while the row stays
    // intact.
    InstalledApp app = row.installed;
    QCoro::Task<std::optional<StorageBreakdown>> walk = store->appInfoService().storage(std::move(app));
    co_return co_await std::move(walk);
}

// The stack of a state without a row: its pieces centred in the whole window.
QVBoxLayout *centredStack(QWidget *page)
{
    auto *stack = new QVBoxLayout(page);
    stack->setContentsMargins(stateMargin, stateMargin, stateMargin, stateMargin);
    stack->setSpacing(stateSpacing);
    // Callers add their pieces and then a second stretch of the same factor; the two stretches
    // share the spare height, which centres the pieces vertically.
    stack->addStretch(1);
    return stack;
}

} // namespace

AppDetailWindow::AppDetailWindow(QString path, AppLibraryStore &store, ReportFlowServices services,
                                 Environment environment, QWidget *parent)
    : QMainWindow(parent)
    , m_path(std::move(path))
    , m_store(&store)
    , m_services(std::move(services))
    , m_environment(std::move(environment))
{
    // Every environment piece except the router gets a default here, so later code uses the
    // workspace, sleeper and both formatters without null checks; publishReportCommand checks the
    // router instead.
    if (!m_environment.workspace)
        m_environment.workspace = std::make_shared<DesktopWorkspace>();
    if (!m_environment.sleeper)
        m_environment.sleeper = Sleeper::system();
    if (!m_environment.byteCountText)
        m_environment.byteCountText = [](qint64 bytes) { return byteCountFormatter().string(bytes); };
    if (!m_environment.updateStatusText)
        m_environment.updateStatusText = &updateStatusText;
    // Read once; it stays empty when the release table lacks the running release, which later
    // disables reporting and changes the pane's focus key.
    m_osKey = runningReleaseKey(machine());

    // The coordinator must exist before the presenter, which subscribes to its sheets on the next
    // lines.
    m_coordinator = makeCoordinator(m_services, store);
    SheetPresenter::Environment sheets;
    // The closure holds its own copy of the services, not this window's member.
    sheets.makeLoginForm = [services = m_services](std::function<void()> onSuccess) {
        return services.makeLoginViewModel(std::move(onSuccess));
    };
    sheets.workspace = m_environment.workspace;
    sheets.website = Constants::websiteURL();
    sheets.sleeper = m_environment.sleeper;
    // Parented to this window, so its sheets open here; the destructor deletes it explicitly.
    m_presenter = new SheetPresenter(this, std::move(sheets));
    m_presenter->presentSheetsOf(m_coordinator.get());

    m_pages = new QStackedWidget(this);
    // The floor until fitMinimumSize widens it to what the pane's cards need.
    m_pages->setMinimumSize(minimumContentSize);

    m_scanning = new QWidget(m_pages);
    QVBoxLayout *scanning = centredStack(m_scanning);
    scanning->addWidget(new ProgressIndicator(scanningIndicatorSide, m_scanning), 0, Qt::AlignHCenter);
    auto *scanningText = new ToneLabel(tr("Scanning your apps…"), TextStyles::font(TextStyle::body),
                                       TextTone::secondary, m_scanning);
    scanningText->setAlignment(Qt::AlignCenter);
    scanning->addWidget(scanningText);
    scanning->addStretch(1);
    m_pages->addWidget(m_scanning);

    // Its text is set in showContent and its symbol in updateIcons.
    m_missing = new QWidget(m_pages);
    QVBoxLayout *missing = centredStack(m_missing);
    m_missingSymbol = new QLabel(m_missing);
    missing->addWidget(m_missingSymbol, 0, Qt::AlignHCenter);
    m_missingText =
        new ToneLabel(QString(), TextStyles::font(TextStyle::body), TextTone::secondary, m_missing);
    m_missingText->setAlignment(Qt::AlignCenter);
    m_missingText->setWordWrap(true);
    missing->addWidget(m_missingText);
    missing->addStretch(1);
    m_pages->addWidget(m_missing);
    setCentralWidget(m_pages);

    buildToolBar();
    // By now the actions and the missing-state symbol exist; updateIcons returns early while
    // m_moreButton is still null.
    updateIcons();

    // The window draws anew whenever something it reads changes.
    const auto redraw = [this] { refresh(); };
    connect(&store, &AppLibraryStore::phaseChanged, this, redraw);
    connect(&store, &AppLibraryStore::rowsChanged, this, redraw);
    connect(&store, &AppLibraryStore::isRefreshingChanged, this, redraw);
    connect(&store, &AppLibraryStore::favouriteSlugsChanged, this, redraw);
    connect(&store, &AppLibraryStore::watchingSlugsChanged, this, redraw);
    // Without an auth service there is no account to follow.
    if (m_services.auth)
        connect(m_services.auth.get(), &AuthService::accountChanged, this, redraw);
    // A new token reaches the pane through paneInputs, and its reports card reloads on it.
    connect(m_coordinator.get(), &ReportFlowCoordinator::reportsRefreshTokenChanged, this, redraw);
    // Chooses the first page before the window is ever shown.
    refresh();
}

// Children are deleted by QWidget's destructor, which runs after m_coordinator is destroyed, so
// without the explicit delete the sheets would close against a dead coordinator.
AppDetailWindow::~AppDetailWindow()
{
    // The sheets still up close while the coordinator they write back to is alive.
    delete m_presenter;
}

std::unique_ptr<ReportFlowCoordinator> AppDetailWindow::makeCoordinator(const ReportFlowServices &services,
                                                                        AppLibraryStore &store)
{
    // The toggles hold a QPointer, so a toggle that arrives after the store is destroyed does
    // nothing.
    QPointer<AppLibraryStore> library(&store);
    // The toggles run on by themselves: a failed write is undone by the favourites service.
    return std::make_unique<ReportFlowCoordinator>(
        [auth = services.auth]() -> std::optional<UserAccount> {
            return auth ? auth->account() : std::nullopt;
        },
        [library](const QString &slug) {
            if (library)
                library->library().toggleFavourite(slug);
        },
        [library](const QString &slug) {
            if (library)
                library->library().toggleWatching(slug);
        },
        [services](const AppRow &row) { return services.makeReportViewModel(row); });
}

std::optional<AppRow> AppDetailWindow::row() const
{
    // Without a store there is no row; otherwise the row is looked up among the store's rows by
    // this window's path.
    return m_store ? detailWindowRow(m_store->rows(), m_path) : std::nullopt;
}

DetailWindowStatus AppDetailWindow::status() const
{
    // With the store gone the window stays in the scanning state.
    if (!m_store)
        return DetailWindowStatus::scanning();
    return DetailWindowStatus::of(row(), m_store->phase(), m_store->isRefreshing());
}

QString AppDetailWindow::title() const
{
    return detailWindowTitle(row(), m_path);
}

QString AppDetailWindow::subtitle() const
{
    const std::optional<AppRow> found = row();
    // Empty both when there is no row and when the row has no bundle identifier.
    return found ? found->installed.bundleId.value_or(QString()) : QString();
}

QAction *AppDetailWindow::webPageAction() const
{
    // showToolBar sets this action's visibility from webPageURL, so null here means the row has no
    // web page.
    return m_webPage->isVisible() ? m_webPage : nullptr;
}

const SystemFacts &AppDetailWindow::machine() const
{
    // The services' facts when supplied, otherwise the live machine's.
    return m_services.systemFacts ? *m_services.systemFacts : SystemFacts::live();
}

void AppDetailWindow::buildToolBar()
{
    m_toolBar = addToolBar(tr("Toolbar"));
    m_toolBar->setObjectName(QStringLiteral("detailToolBar"));
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    // Fixed, unmovable and without a hide toggle or context menu, so the user cannot hide the
    // window's only controls.
    m_toolBar->toggleViewAction()->setEnabled(false);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    auto *titleBlock = new QWidget(m_toolBar);
    titleBlock->setMinimumWidth(titleBlockMinimumWidth);
    titleBlock->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto *lines = new QVBoxLayout(titleBlock);
    lines->setContentsMargins(4, 0, 8, 0);
    lines->setSpacing(0);
    m_titleLine = new ElidedLabel(QString(), titleBlock);
    m_titleLine->setFont(TextStyles::font(TextStyle::headline));
    m_subtitleLine = new ElidedLabel(QString(), titleBlock);
    m_subtitleLine->setFont(TextStyles::font(TextStyle::subheadline));
    lines->addWidget(m_titleLine);
    lines->addWidget(m_subtitleLine);
    m_toolBar->addWidget(titleBlock);

    m_report = m_toolBar->addAction(tr("Report a Status…"), this, &AppDetailWindow::requestReport);
    // The favourite and watch texts stay empty until showToolBar sets them from the store's state.
    m_favourite = m_toolBar->addAction(QString(), this, &AppDetailWindow::requestFavourite);
    m_watch = m_toolBar->addAction(QString(), this, &AppDetailWindow::requestWatch);
    // No menu holds the favourite and watch toggles: the keys reach them here, and Space presses
    // them. The report button has the menu's command and stays off the Tab path, as toolbar
    // buttons are.
    for (QAction *toggle : {m_favourite, m_watch})
        m_toolBar->widgetForAction(toggle)->setFocusPolicy(Qt::TabFocus);

    auto *more = new QMenu(this);
    m_showInFinder = more->addAction(showInFileManagerTitle(), this, &AppDetailWindow::showInFinder);
    m_webPage = more->addAction(tr("View on Quillmarten"), this, &AppDetailWindow::openWebPage);
    m_moreButton = new QToolButton(m_toolBar);
    m_moreButton->setText(tr("More"));
    m_moreButton->setToolTip(tr("More actions"));
    m_moreButton->setAccessibleName(tr("More"));
    m_moreButton->setMenu(more);
    m_moreButton->setPopupMode(QToolButton::InstantPopup);
    m_moreButton->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The action that wraps the button; showToolBar hides it to hide the button.
    m_more = m_toolBar->addWidget(m_moreButton);
}

void AppDetailWindow::refresh()
{
    const DetailWindowStatus status = this->status();
    // Without a row the title is derived from the path alone.
    const QString title = OutsideText::shown(detailWindowTitle(status.row, m_path));
    // Names are shown as they are, never as markup or through a translation.
    setWindowTitle(title);
    m_titleLine->setFullText(title);
    const QString subtitle = status.row ? status.row->installed.bundleId.value_or(QString()) : QString();
    m_subtitleLine->setFullText(subtitle);
    // Hiding the empty subtitle leaves the title line alone in the block.
    m_subtitleLine->setVisible(!subtitle.isEmpty());
    // All three read the same status snapshot, so the page, the toolbar and the menu command never
    // disagree about the row.
    showContent(status);
    showToolBar(status);
    publishReportCommand(status);
}

void AppDetailWindow::showContent(const DetailWindowStatus &status)
{
    switch (status.kind) {
    case DetailWindowStatus::Kind::found:
        // The pane is made on the first found row and then kept; later rows go through setInputs,
        // which leaves unchanged cards alone, so the event filter is installed only once.
        if (!m_detailView) {
            DetailEnvironment environment{m_environment.byteCountText, m_environment.updateStatusText,
                                          m_environment.workspace.get(), &machine()};
            m_detailView = new AppDetailView(paneInputs(*status.row), std::move(environment), m_pages);
            m_pages->addWidget(m_detailView);
            m_detailView->widget()->installEventFilter(this);
        } else {
            m_detailView->setInputs(paneInputs(*status.row));
        }
        m_pages->setCurrentWidget(m_detailView);
        // Repeated on each found row, as new inputs can change the cards' widths.
        fitMinimumSize();
        break;
    case DetailWindowStatus::Kind::scanning:
        // The pane, if any, stays in the stack with its cards' state while another page shows.
        m_pages->setCurrentWidget(m_scanning);
        break;
    case DetailWindowStatus::Kind::missing:
        m_missingText->setText(
            tr("%1 is no longer installed").arg(OutsideText::shown(detailWindowTitle(std::nullopt, m_path))));
        m_pages->setCurrentWidget(m_missing);
        break;
    }
}

AppDetailView::Inputs AppDetailWindow::paneInputs(const AppRow &row)
{
    AppDetailView::Inputs inputs;
    inputs.row = row;
    // The running release's key, else the first key in the table; QList::value gives an empty
    // string if the table is empty.
    inputs.focusKey = m_osKey.value_or(MacOSVersionTable::allKeys().value(0));
    inputs.account = m_services.auth ? m_services.auth->account() : std::nullopt;
    inputs.loadUserReports = [service = m_services.reportService](QString slug, QString user) {
        return userReportsThrough(service, std::move(slug), std::move(user));
    };
    inputs.loadStorage = [store = m_store](AppRow row) { return storageThrough(store, std::move(row)); };
    inputs.reportsRefreshToken = m_coordinator->reportsRefreshToken();
    inputs.onReport = [coordinator = m_coordinator.get()](const AppRow &row) {
        coordinator->requestReport(row);
    };
    const std::optional<QString> slug = reportableSlug(row);
    // False without a reportable slug or once the store is gone; the watch flag follows the same
    // rule.
    inputs.isFavourite = slug && m_store && m_store->favouriteSlugs().contains(*slug);
    inputs.isWatching = slug && m_store && m_store->watchingSlugs().contains(*slug);
    inputs.onToggleFavourite = [coordinator = m_coordinator.get()](const AppRow &row) {
        coordinator->requestFavourite(row);
    };
    inputs.onToggleWatch = [coordinator = m_coordinator.get()](const AppRow &row) {
        coordinator->requestWatch(row);
    };
    // The workspace is never null here, as the constructor filled in a default.
    inputs.onOpenApp = AppDetailView::openApplication(*m_environment.workspace);
    inputs.context = AppDetailContext::window;
    return inputs;
}

void AppDetailWindow::showToolBar(const DetailWindowStatus &status)
{
    // Cleared to none when no row is found, so the toolbar's slots then do nothing.
    m_shownRow = status.row;
    const bool found = status.row.has_value();
    m_report->setVisible(found);
    m_more->setVisible(found);
    // Report and More need any row; favourite and watch also need a reportable slug.
    const std::optional<QString> slug = found ? reportableSlug(*status.row) : std::nullopt;
    m_favourite->setVisible(slug.has_value());
    m_watch->setVisible(slug.has_value());
    // Enabled state, tooltips, web page and icons keep their last values while their actions are
    // hidden.
    if (!found)
        return;

    const std::optional<QString> reason =
        reportDisabledReason(*status.row, m_osKey, machine().runningMacOSMajorVersion().has_value());
    m_report->setEnabled(!reason);
    // A disabled report button explains why in its tooltip; an enabled one gets the standard text.
    m_report->setToolTip(reason.value_or(tr("Submit a compatibility report for this app")));

    if (slug) {
        m_isFavourite = m_store && m_store->favouriteSlugs().contains(*slug);
        m_favourite->setText(m_isFavourite ? tr("Favourited") : tr("Favourite"));
        m_favourite->setToolTip(m_isFavourite ? tr("Remove from favourites") : tr("Add to favourites"));
        m_isWatching = m_store && m_store->watchingSlugs().contains(*slug);
        m_watch->setText(m_isWatching ? tr("Watching") : tr("Watch"));
        m_watch->setToolTip(m_isWatching ? tr("Stop watching for updates") : tr("Watch for updates"));
    }
    m_webPage->setVisible(AppDetailView::webPageURL(*status.row).has_value());
    // Redrawn here because the heart and eye glyphs follow m_isFavourite and m_isWatching.
    updateIcons();
}

void AppDetailWindow::publishReportCommand(const DetailWindowStatus &status)
{
    // The window's values are published on its native window, which exists once it was shown.
    if (!m_environment.router || !windowHandle())
        return;
    ReportCommand command;
    if (status.row) {
        // Enabled exactly when no reason against reporting is found.
        command.isEnabled = !reportDisabledReason(*status.row, m_osKey);
        // The QPointer drops a command invoked after the window is gone; the captured row is the
        // one shown when the command was published.
        command.perform = [window = QPointer<AppDetailWindow>(this), row = *status.row] {
            if (window)
                window->m_coordinator->requestReport(row);
        };
    } else {
        // Without a row the command does nothing, and isEnabled keeps ReportCommand's own default.
        command.perform = [] {};
    }
    // Keyed by the native window, so each detail window publishes its own command.
    m_environment.router->setReportCommand(windowHandle(), std::move(command));
}

void AppDetailWindow::requestReport()
{
    // Each toolbar slot acts only while a row is shown.
    if (m_shownRow)
        m_coordinator->requestReport(*m_shownRow);
}

void AppDetailWindow::requestFavourite()
{
    if (m_shownRow)
        m_coordinator->requestFavourite(*m_shownRow);
}

void AppDetailWindow::requestWatch()
{
    if (m_shownRow)
        m_coordinator->requestWatch(*m_shownRow);
}

void AppDetailWindow::showInFinder()
{
    if (m_shownRow)
        m_environment.workspace->revealFile(m_shownRow->id());
}

void AppDetailWindow::openWebPage()
{
    if (!m_shownRow)
        return;
    // The address is worked out again at click time from the row shown then.
    if (const std::optional<QUrl> page = AppDetailView::webPageURL(*m_shownRow))
        m_environment.workspace->openURL(*page);
}

void AppDetailWindow::updateIcons()
{
    // A palette or style change can arrive before buildToolBar has made the actions.
    if (!m_moreButton)
        return;
    // Glyphs take the palette's colours, so they are drawn again when it changes.
    m_report->setIcon(Symbols::icon(Symbol::squareAndPencil));
    m_favourite->setIcon(Symbols::icon(m_isFavourite ? Symbol::heartFill : Symbol::heart));
    m_watch->setIcon(Symbols::icon(m_isWatching ? Symbol::eyeFill : Symbol::eye));
    m_moreButton->setIcon(Symbols::icon(Symbol::ellipsisCircle));

    const QColor secondary = Palette::secondaryText(palette());
    QPalette quiet = m_subtitleLine->palette();
    quiet.setColor(QPalette::WindowText, secondary);
    m_subtitleLine->setPalette(quiet);
    // The missing symbol is as tall as a large-title line, rounded up, and drawn at the device
    // pixel ratio so it stays sharp.
    const qreal side = std::ceil(QFontMetricsF(TextStyles::font(TextStyle::largeTitle)).height());
    m_missingSymbol->setPixmap(
        Symbols::pixmap(Symbol::questionmarkAppDashed, side, secondary, devicePixelRatioF()));
}

void AppDetailWindow::fitMinimumSize()
{
    // The pane does not scroll sideways: the window is never narrower than its cards need.
    QSize least = minimumContentSize;
    if (m_detailView) {
        // Frame on both sides plus a vertical scroll bar: if the cards need 420 with a 1-pixel
        // frame and a 15-pixel bar, the least width is 420 + 2 + 15 = 437, above the 360 floor.
        const int chrome =
            2 * m_detailView->frameWidth() + m_detailView->verticalScrollBar()->sizeHint().width();
        least.setWidth(qMax(least.width(), m_detailView->widget()->minimumSizeHint().width() + chrome));
    }
    // The filter calls this on every layout request; an unchanged minimum skips the layout work.
    if (least == m_pages->minimumSize())
        return;
    m_pages->setMinimumSize(least);
    // Activating the window's layout makes its own minimum size follow at once.
    if (QLayout *windowLayout = layout())
        windowLayout->activate();
}

bool AppDetailWindow::eventFilter(QObject *watched, QEvent *event)
{
    // A layout request from the pane's content widget means the cards' sizes may have changed; the
    // event is still passed on.
    if (m_detailView && watched == m_detailView->widget() && event->type() == QEvent::LayoutRequest)
        fitMinimumSize();
    return QMainWindow::eventFilter(watched, event);
}

// Tab stops are collected anew on each press, so cards rebuilt since the last press are included;
// Qt's own order is the fallback when moveFocus declines.
bool AppDetailWindow::focusNextPrevChild(bool next)
{
    // In reading order: the cards come and go, and are made anew, as the row changes.
    return KeyboardFocus::moveFocus(*this, KeyboardFocus::tabStops(*this), next) ||
           QMainWindow::focusNextPrevChild(next);
}

void AppDetailWindow::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // Earlier refreshes returned early for lack of a native window; it exists now, so the command
    // is published here.
    publishReportCommand(status());
    // A window shown before anything loaded the library starts the first load; it is not
    // retried after a failure.
    if (m_store && m_store->phase().kind == LoadPhase::Kind::idle)
        m_store->load();
}

void AppDetailWindow::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // Glyphs and the subtitle's colour come from the palette, so both change with it.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        updateIcons();
}

} // namespace Quillmarten
