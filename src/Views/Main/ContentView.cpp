#include "Views/Main/ContentView.h"
#include "Views/Detail/AppDetailWindow.h"

#include "Backend/AnalyticsService.h"
#include "Backend/AuthService.h"
#include "Backend/LibraryService.h"
#include "Backend/ReportService.h"
#include "Inventory/AppLibraryStore.h"
#include "Models/ProgramFacts.h"
#include "Platform/SystemFacts.h"
#include "Platform/Workspace.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/ByteCountFormatter.h"
#include "ViewModels/CommandRouter.h"
#include "ViewModels/LoginViewModel.h"
#include "ViewModels/ReportDisabledReason.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "ViewModels/UpdateStatusText.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/AppDetailView.h"
#include "Views/Detail/SheetPresenter.h"
#include "Views/Detail/ToneLabel.h"
#include "Views/Main/AppMatrixView.h"
#include "Views/Main/SidebarView.h"

#include <QAction>
#include <QHideEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWindow>

namespace Quillmarten {

namespace {

// Long enough to follow, short enough not to hold the user up.
constexpr int inspectorAnimationMilliseconds = 200;

QCoro::Task<std::optional<StorageBreakdown>> noStorage()
{
    co_return std::nullopt;
}

std::optional<AppRow> rowWithID(const auto &rows, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const AppRow &row : rows) {
        if (row.id() == *id)
            return row;
    }
    return std::nullopt;
}

} // namespace

ContentView::ContentView(AppLibraryStore &store, UserDefaults &defaults, ReportFlowServices services,
                         Environment environment, QWidget *parent)
    : QMainWindow(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_services(std::move(services))
    , m_environment(std::move(environment))
{
    if (!m_environment.workspace)
        m_environment.workspace = std::make_shared<DesktopWorkspace>();
    const SystemFacts &facts = m_services.systemFacts ? *m_services.systemFacts : SystemFacts::live();
    // The inspector opens with an animation only where the window can hold it beside the table.
    m_viewModel = std::make_unique<AppListViewModel>(store, runningReleaseKey(facts), defaults,
                                                     [this] { return qreal(width()); });

    m_coordinator = AppDetailWindow::makeCoordinator(m_services, store);

    buildLayout();
    buildToolbar();

    m_escapeAction = new QAction(this);
    m_escapeAction->setShortcut(QKeySequence(Qt::Key_Escape));
    m_escapeAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_escapeAction);
    connect(m_escapeAction, &QAction::triggered, this, [this] { m_viewModel->setInspectorPresented(false); });

    m_findAction = new QAction(tr("Find"), this);
    m_findAction->setShortcuts(QKeySequence::Find);
    m_findAction->setShortcutContext(Qt::WindowShortcut);
    addAction(m_findAction);
    connect(m_findAction, &QAction::triggered, this, [this] {
        m_searchField->setFocus(Qt::ShortcutFocusReason);
        m_searchField->selectAll();
    });

    connect(m_viewModel.get(), &AppListViewModel::isInspectorPresentedChanged, this,
            &ContentView::showInspector);
    connect(m_viewModel.get(), &AppListViewModel::isSidebarPresentedChanged, this, &ContentView::showSidebar);
    connect(m_viewModel.get(), &AppListViewModel::changed, this, [this] {
        showInspectorContent();
        publishCommands();
    });
    connect(m_viewModel.get(), &AppListViewModel::searchTextChanged, this, [this](const QString &text) {
        if (m_searchField->text() != text)
            m_searchField->setText(text);
    });
    if (const std::shared_ptr<AuthService> &auth = m_services.auth)
        connect(auth.get(), &AuthService::accountChanged, this, &ContentView::accountDidChange);
    connect(m_coordinator.get(), &ReportFlowCoordinator::reportsRefreshTokenChanged, this,
            &ContentView::showInspectorContent);

    presentSheets();
    showInspector();
    showInspectorContent();
    m_tableView = m_table->tableView();
    m_tableView->installEventFilter(this);
    m_searchField->installEventFilter(this);
    focusTableUnlessTaken();
}

ContentView::~ContentView()
{
    if (m_environment.router && windowHandle())
        m_environment.router->withdraw(windowHandle());
    // The sheets close through the coordinator, and the columns read the view model until they
    // are gone: both go before the two objects they use.
    if (m_inspectorAnimation)
        m_inspectorAnimation->stop();
    delete m_sheets;
    delete takeCentralWidget();
}

void ContentView::buildLayout()
{
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setChildrenCollapsible(false);

    m_sidebarColumn = makeSidebar();
    m_sidebarColumn->setMinimumWidth(sidebarMinimumWidth);
    m_sidebarColumn->setMaximumWidth(sidebarMaximumWidth);

    m_tableColumn = makeTable();
    m_tableColumn->setMinimumSize(tableMinimumWidth, tableMinimumHeight);

    m_inspectorColumn = new QWidget;
    m_inspectorColumn->setMinimumWidth(inspectorMinimumWidth);
    m_inspectorColumn->setMaximumWidth(inspectorMaximumWidth);
    auto *inspectorLayout = new QVBoxLayout(m_inspectorColumn);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    m_inspectorPages = new QStackedWidget;
    m_placeholder = makePlaceholder();
    m_inspectorPages->addWidget(m_placeholder);
    inspectorLayout->addWidget(m_inspectorPages);

    m_splitter->addWidget(m_sidebarColumn);
    m_splitter->addWidget(m_tableColumn);
    m_splitter->addWidget(m_inspectorColumn);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setStretchFactor(2, 0);
    m_splitter->setSizes({sidebarIdealWidth, minimumWindowWidth - sidebarIdealWidth, inspectorIdealWidth});
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        if (m_inspectorColumn->isVisible() && !m_inspectorAnimation)
            m_inspectorWidth = m_inspectorColumn->width();
    });
    setCentralWidget(m_splitter);
    m_splitter->installEventFilter(this);
}

QWidget *ContentView::makeSidebar()
{
    const SystemFacts &facts = m_services.systemFacts ? *m_services.systemFacts : SystemFacts::live();
    m_sidebar = new SidebarView(*m_viewModel, *m_services.auth, m_defaults, facts);
    return m_sidebar;
}

QWidget *ContentView::makeTable()
{
    AppMatrixView::Actions actions;
    const QPointer<ReportFlowCoordinator> coordinator(m_coordinator.get());
    actions.onReport = [coordinator](const AppRow &row) {
        if (coordinator)
            coordinator->requestReport(row);
    };
    actions.openWindow = m_environment.openDetailWindow;
    actions.chooseFolders = m_environment.chooseFolders;
    actions.websiteURL = m_environment.website;
    m_table = new AppMatrixView(*m_viewModel, *m_environment.workspace, m_defaults, std::move(actions));

    connect(m_table, &AppMatrixView::selectedIDChanged, this, &ContentView::setSelectedID);
    connect(this, &ContentView::selectedIDChanged, m_table, &AppMatrixView::setSelectedID);
    setWindowTitle(m_table->windowTitle());
    connect(m_table, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    return m_table;
}

QWidget *ContentView::makePlaceholder()
{
    auto *placeholder = new QWidget;
    auto *layout = new QVBoxLayout(placeholder);
    layout->setSpacing(8);
    layout->addStretch(1);

    const QColor secondary = Palette::secondaryText(palette());
    const QFont symbolFont = TextStyles::font(TextStyle::largeTitle);
    const qreal side = QFontMetricsF(symbolFont).height();
    auto *symbol = new QLabel;
    symbol->setPixmap(Symbols::pixmap(Symbol::sidebarRight, side, secondary, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol);

    auto *text = new ToneLabel(tr("Select an app"), TextStyles::font(TextStyle::body), TextTone::secondary);
    text->setObjectName(QStringLiteral("inspectorPlaceholderText"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);

    layout->addStretch(1);
    return placeholder;
}

void ContentView::buildToolbar()
{
    m_toolbar = addToolBar(tr("Toolbar"));
    m_toolbar->setObjectName(QStringLiteral("mainToolbar"));
    m_toolbar->setMovable(false);
    m_toolbar->toggleViewAction()->setEnabled(false);

    m_searchField = new QLineEdit;
    m_searchField->setPlaceholderText(tr("Search apps"));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setMinimumWidth(180);
    m_searchField->setMaximumWidth(260);
    m_searchField->setText(m_viewModel->searchText());
    connect(m_searchField, &QLineEdit::textChanged, m_viewModel.get(), &AppListViewModel::setSearchText);

    // The table's lens picker leads; its other items and the search field sit at the trailing
    // end, where a split view's toolbar puts them, with the inspector toggle last.
    const QList<QAction *> tableActions = m_table->toolbarActions();
    auto *spacer = new QWidget;
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (qsizetype i = 0; i < tableActions.size(); ++i) {
        if (i == 1)
            m_toolbar->addWidget(spacer);
        if (i == tableActions.size() - 1)
            m_toolbar->addWidget(m_searchField);
        m_toolbar->addAction(tableActions.at(i));
    }
    if (tableActions.size() < 2) {
        m_toolbar->addWidget(spacer);
        m_toolbar->addWidget(m_searchField);
    }
}

QList<QWidget *> ContentView::tabStops() const
{
    // Column by column: the search field, the sidebar, the table, the inspector, then anything
    // else; within a column in reading order, whatever order the inspector made its cards in as
    // rows came and went.
    QList<QWidget *> columns[5];
    for (QWidget *widget : KeyboardFocus::tabStops(*this)) {
        int column = 4;
        if (widget == m_searchField)
            column = 0;
        else if (m_sidebarColumn->isAncestorOf(widget))
            column = 1;
        else if (m_tableColumn->isAncestorOf(widget))
            column = 2;
        else if (m_inspectorColumn->isAncestorOf(widget))
            column = 3;
        columns[column].append(widget);
    }
    QList<QWidget *> stops;
    for (const QList<QWidget *> &column : columns)
        stops.append(column);
    return stops;
}

bool ContentView::focusNextPrevChild(bool next)
{
    // From nowhere (the window itself, a page that went away) Tab starts at either end.
    return KeyboardFocus::moveFocus(*this, tabStops(), next) || QMainWindow::focusNextPrevChild(next);
}

void ContentView::focusTableUnlessTaken()
{
    // A list window starts with the keys in its list. Until the table shows, the window holds the
    // focus itself, so that no other control takes it unasked; the table takes it when it shows,
    // unless the user has put the focus on a control meanwhile.
    QWidget *focused = focusWidget();
    if (focused && focused != this && focused->isVisibleTo(this) && focused->focusPolicy() != Qt::NoFocus)
        return;
    if (m_tableView->isVisibleTo(this))
        m_tableView->setFocus(Qt::OtherFocusReason);
    else
        setFocus(Qt::OtherFocusReason);
}

bool ContentView::clearsSearchOnEscape(QEvent *event)
{
    // Escape empties the search field first; in an empty field it goes on to the window.
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Escape || key->modifiers() != Qt::NoModifier || m_searchField->text().isEmpty())
        return false;
    if (event->type() == QEvent::KeyPress)
        m_searchField->clear();
    event->accept();
    return true;
}

void ContentView::presentSheets()
{
    SheetPresenter::Environment environment;
    environment.makeLoginForm = [services = m_services](std::function<void()> onSuccess) {
        return services.makeLoginViewModel(std::move(onSuccess));
    };
    environment.workspace = m_environment.workspace;
    environment.website = m_environment.website;
    environment.sleeper = m_environment.sleeper;
    m_sheets = new SheetPresenter(this, std::move(environment));

    // The account menu's and the sidebar's sign-in comes first, then this window's report flow.
    if (const std::shared_ptr<AuthService> auth = m_services.auth) {
        AuthService *service = auth.get();
        m_sheets->presentSignInSheet(service, &AuthService::showLoginSheet, &AuthService::setShowLoginSheet,
                                     &AuthService::showLoginSheetChanged,
                                     [service] { service->setShowLoginSheet(false); });
    }
    m_sheets->presentSheetsOf(m_coordinator.get());
}

void ContentView::setSelectedID(const std::optional<QString> &id)
{
    if (m_selectedID == id)
        return;
    m_selectedID = id;
    Q_EMIT selectedIDChanged(m_selectedID);
    showInspectorContent();
    publishCommands();
}

std::optional<AppRow> ContentView::inspectorRow() const
{
    return rowWithID(m_store.rows(), m_selectedID);
}

std::optional<AppRow> ContentView::commandRow() const
{
    // Without a selection there is nothing to look for among the rows shown.
    if (!m_selectedID)
        return std::nullopt;
    return rowWithID(m_viewModel->filteredRows(), m_selectedID);
}

ReportCommand ContentView::reportCommand(const std::optional<AppRow> &row) const
{
    ReportCommand command;
    command.isEnabled = row && !reportDisabledReason(*row, m_viewModel->currentOSKey());
    const QPointer<ReportFlowCoordinator> coordinator(m_coordinator.get());
    command.perform = [coordinator, row] {
        if (coordinator && row)
            coordinator->requestReport(*row);
    };
    return command;
}

OpenDetailCommand ContentView::openDetailCommand(const std::optional<AppRow> &row) const
{
    OpenDetailCommand command;
    command.isEnabled = row.has_value();
    command.perform = [open = m_environment.openDetailWindow, row] {
        if (open && row)
            open(row->id());
    };
    return command;
}

void ContentView::publishCommands()
{
    CommandRouter *router = m_environment.router;
    QWindow *window = windowHandle();
    if (!router || !window)
        return;
    router->setListViewModel(window, m_viewModel.get());
    const std::optional<AppRow> row = commandRow();
    router->setReportCommand(window, reportCommand(row));
    router->setOpenDetailCommand(window, openDetailCommand(row));
}

void ContentView::accountDidChange()
{
    // The account arrives before the sign-in call returns. A sheet whose own sign-in brought it
    // closes on that success, which also counts the sign-in; closing it first would cancel both.
    const std::optional<UserAccount> account = m_services.auth->account();
    if (account && !isSigningInThroughSheet())
        m_services.auth->setShowLoginSheet(false);
    // Nothing waits for the hand-over; the view model outlives it safely.
    m_viewModel->accountDidChange(account);
    showInspectorContent();
    publishCommands();
}

bool ContentView::isSigningInThroughSheet() const
{
    // The service's sheet comes before this window's own, so while its flag is up the form shown
    // is the service's.
    const LoginViewModel *form = m_sheets ? m_sheets->loginForm() : nullptr;
    return form && m_services.auth->showLoginSheet() &&
           form->submitState().kind == LoginViewModel::SubmitState::Kind::submitting;
}

void ContentView::showInspector()
{
    const bool presented = m_viewModel->isInspectorPresented();
    if (m_inspectorAnimation) {
        m_inspectorAnimation->stop();
        delete m_inspectorAnimation;
    }
    m_escapeAction->setEnabled(presented);
    // The window holds the three columns at their narrowest while the inspector is shown, rather
    // than cutting into one of them; it grows when it is narrower.
    if (presented)
        fitMinimumSize();

    const bool animates = m_viewModel->inspectorChangeAnimates() && isVisible();
    if (!animates || presented == m_inspectorColumn->isVisible()) {
        m_inspectorColumn->setMinimumWidth(inspectorMinimumWidth);
        m_inspectorColumn->setVisible(presented);
        if (presented)
            setInspectorWidth(m_inspectorWidth);
        else
            fitMinimumSize();
        return;
    }

    // The column narrows or widens in the table's room; its minimum would stop it below 280.
    const int start = presented ? 0 : m_inspectorColumn->width();
    const int end = presented ? m_inspectorWidth : 0;
    m_inspectorColumn->setMinimumWidth(0);
    m_inspectorColumn->setVisible(true);
    m_inspectorAnimation = new QVariantAnimation(this);
    m_inspectorAnimation->setDuration(inspectorAnimationMilliseconds);
    m_inspectorAnimation->setEasingCurve(QEasingCurve::InOutCubic);
    m_inspectorAnimation->setStartValue(start);
    m_inspectorAnimation->setEndValue(end);
    connect(m_inspectorAnimation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { setInspectorWidth(value.toInt()); });
    connect(m_inspectorAnimation, &QVariantAnimation::finished, this, [this, presented] {
        m_inspectorColumn->setMinimumWidth(inspectorMinimumWidth);
        m_inspectorColumn->setVisible(presented);
        if (!presented)
            fitMinimumSize();
        m_inspectorAnimation->deleteLater();
    });
    m_inspectorAnimation->start();
}

void ContentView::showSidebar()
{
    const bool presented = m_viewModel->isSidebarPresented();
    if (presented == m_sidebarColumn->isVisible())
        return;
    QList<int> sizes = m_splitter->sizes();
    // The table gives the room and takes it back; the sidebar comes back at the width it had.
    if (presented) {
        sizes[0] = m_sidebarWidth;
        sizes[1] = qMax(0, sizes.at(1) - m_sidebarWidth - m_splitter->handleWidth());
    } else {
        m_sidebarWidth = sizes.at(0);
        sizes[1] += sizes.at(0) + m_splitter->handleWidth();
    }
    m_sidebarColumn->setVisible(presented);
    m_splitter->setSizes(sizes);
    fitMinimumSize();
}

void ContentView::setInspectorWidth(int width)
{
    // The inspector takes its width from the table, whatever the window's width is now.
    QList<int> sizes = m_splitter->sizes();
    const int room = sizes.at(1) + sizes.at(2);
    sizes[2] = width;
    sizes[1] = qMax(0, room - width);
    m_splitter->setSizes(sizes);
}

void ContentView::fitMinimumSize()
{
    // At least the window's own minimum, and never less than its columns need side by side, so
    // that no column is cut at the smallest size: the sidebar's footer, the table's scroll bar.
    const bool inspector = m_viewModel->isInspectorPresented();
    const bool sidebar = m_viewModel->isSidebarPresented();
    QSize least;
    int columns = 0;
    for (QWidget *column : {m_sidebarColumn, m_tableColumn, m_inspectorColumn}) {
        if ((column == m_sidebarColumn && !sidebar) || (column == m_inspectorColumn && !inspector))
            continue;
        const QSize needed = column->minimumSizeHint().expandedTo(column->minimumSize());
        least.rwidth() += needed.width();
        least.setHeight(qMax(least.height(), needed.height()));
        ++columns;
    }
    least.rwidth() += qMax(0, columns - 1) * m_splitter->handleWidth();
    const QSize minimum = least.expandedTo(QSize(minimumWindowWidth, minimumWindowHeight));
    if (minimum == m_splitter->minimumSize())
        return;
    m_splitter->setMinimumSize(minimum);
    // The window grows at once rather than on its next layout, so that nothing is cut meanwhile.
    if (QLayout *windowLayout = layout())
        windowLayout->activate();
}

bool ContentView::eventFilter(QObject *watched, QEvent *event)
{
    // A column whose content needs more room asks its splitter to lay it out again.
    if (watched == m_splitter && event->type() == QEvent::LayoutRequest)
        fitMinimumSize();
    else if (event->type() == QEvent::Show && watched == m_tableView)
        focusTableUnlessTaken();
    else if (watched == m_searchField && clearsSearchOnEscape(event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void ContentView::showInspectorContent()
{
    const std::optional<AppRow> row = inspectorRow();
    if (!row) {
        m_inspectorPages->setCurrentWidget(m_placeholder);
        return;
    }
    AppDetailView::Inputs inputs = detailInputs(*row);
    if (m_detailView) {
        m_detailView->setInputs(std::move(inputs));
    } else {
        DetailEnvironment environment;
        environment.byteCountText = [](qint64 bytes) { return byteCountFormatter().string(bytes); };
        environment.updateStatusText = &Quillmarten::updateStatusText;
        environment.workspace = m_environment.workspace.get();
        environment.systemFacts = m_services.systemFacts.get();
        m_detailView = new AppDetailView(std::move(inputs), std::move(environment));
        m_inspectorPages->addWidget(m_detailView);
    }
    m_inspectorPages->setCurrentWidget(m_detailView);
}

AppDetailView::Inputs ContentView::detailInputs(const AppRow &row) const
{
    AppDetailView::Inputs inputs;
    inputs.row = row;
    inputs.focusKey = m_viewModel->focusKey();
    inputs.account = m_services.auth ? m_services.auth->account() : std::nullopt;
    if (const std::shared_ptr<ReportService> reports = m_services.reportService) {
        // Its errors reach the pane as they are; the pane says that the reports did not load.
        inputs.loadUserReports = [reports](QString slug, QString username) {
            return reports->userReports(std::move(slug), std::move(username));
        };
    }
    const QPointer<AppLibraryStore> store(&m_store);
    inputs.loadStorage = [store](AppRow forRow) -> QCoro::Task<std::optional<StorageBreakdown>> {
        if (!store)
            return noStorage();
        return store->appInfoService().storage(forRow.installed);
    };
    inputs.reportsRefreshToken = m_coordinator->reportsRefreshToken();
    const QPointer<ReportFlowCoordinator> coordinator(m_coordinator.get());
    inputs.onReport = [coordinator](const AppRow &target) {
        if (coordinator)
            coordinator->requestReport(target);
    };
    const std::optional<QString> slug = reportableSlug(row);
    inputs.isFavourite = slug && m_store.favouriteSlugs().contains(*slug);
    inputs.isWatching = slug && m_store.watchingSlugs().contains(*slug);
    inputs.onToggleFavourite = [coordinator](const AppRow &target) {
        if (coordinator)
            coordinator->requestFavourite(target);
    };
    inputs.onToggleWatch = [coordinator](const AppRow &target) {
        if (coordinator)
            coordinator->requestWatch(target);
    };
    // An application that cannot be opened shows nothing and changes nothing.
    inputs.onOpenApp = [workspace = m_environment.workspace](const AppRow &target) {
        if (workspace)
            workspace->openApplication(target.id());
    };
    inputs.context = AppDetailContext::inspector;
    return inputs;
}

void ContentView::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return;
    ++m_showing;
    publishCommands();
    m_launchTask = runLaunch(QPointer<ContentView>(this), m_showing);
}

void ContentView::hideEvent(QHideEvent *event)
{
    QMainWindow::hideEvent(event);
    if (!event->spontaneous())
        ++m_showing;
}

QCoro::Task<void> ContentView::runLaunch(QPointer<ContentView> window, quint64 showing)
{
    const std::shared_ptr<AnalyticsService> analytics = window->m_services.analytics;
    AppLibraryStore &store = window->m_store;

    // The launch is counted first, but the library does not wait for the database's answer: an
    // unreachable database would hold the first scan back for the whole request timeout.
    std::optional<QCoro::Task<void>> launchRecord;
    if (analytics)
        launchRecord.emplace(analytics->recordLaunch());
    // A load another window started is not waited for.
    std::optional<QCoro::Task<void>> load;
    if (store.phase() == LoadPhase::idle())
        load.emplace(store.load());

    if (launchRecord)
        co_await *launchRecord;
    if (!window || !window->isShowing(showing))
        co_return;
    if (load)
        co_await *load;
    if (!window || !window->isShowing(showing))
        co_return;

    const std::optional<UserAccount> account =
        window->m_services.auth ? window->m_services.auth->account() : std::nullopt;
    co_await window->m_viewModel->accountDidChange(account);
}

} // namespace Quillmarten
