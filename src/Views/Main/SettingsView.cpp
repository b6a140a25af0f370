/*
 * Builds the settings window's two cards inside a scroll area and keeps them in step with the
 * source-folder store and the user defaults. User actions write straight to those sources: the add
 * button and each row's remove request go to the store, the checkbox to the defaults. The store's
 * directoriesChanged and the defaults' changed signals then call showFolders and
 * showUpdatesSetting, which redraw from the sources, so the widgets reflect changes from anywhere.
 * showFolders keeps row widgets by folder URL and deletes only those no longer listed. When the
 * view is a window, Tab follows KeyboardFocus's tab stops before Qt's own order.
 */
#include "Views/Main/SettingsView.h"

#include "Inventory/SourceDirectoryStore.h"
#include "Platform/UserDefaults.h"
#include "Updates/UpdateCheckService.h"
#include "Views/Common/KeyboardFocus.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Main/SourceFolderRow.h"

#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace Quillmarten {

namespace {

// The fixed size set at the end of the constructor.
constexpr QSize windowSize(460, 360);
constexpr int outerMargin = 20;
constexpr int sectionSpacing = 20;
constexpr int rowSpacing = 8;

// Plain text, so translated strings are never read as rich text, and wrapped to the card's width.
QLabel *secondaryLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

// Only WindowText is replaced, from the window's palette; applyPalette calls this again when that
// palette changes.
void paintSecondary(QLabel *label, const QPalette &palette)
{
    QPalette secondary = label->palette();
    secondary.setColor(QPalette::WindowText, Palette::secondaryText(palette));
    label->setPalette(secondary);
}

// Hands a widget made once to a card, which then keeps it for good: these cards never close.
DetailContentBuilder holding(QWidget *content)
{
    return [content](QVBoxLayout &stack) { stack.addWidget(content); };
}

} // namespace

SettingsView::SettingsView(SourceDirectoryStore &store, UserDefaults &defaults, FolderChooser chooseFolders,
                           QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_defaults(defaults)
    , m_chooseFolders(std::move(chooseFolders))
{
    auto *form = new QWidget;
    auto *sections = new QVBoxLayout(form);
    sections->setContentsMargins(outerMargin, outerMargin, outerMargin, outerMargin);
    sections->setSpacing(sectionSpacing);
    sections->addWidget(new DetailGroup(tr("Folders scanned for installed apps"), false, std::nullopt,
                                        nullptr, holding(makeFoldersContent()), form));
    sections->addWidget(new DetailGroup(tr("App updates"), false, std::nullopt, nullptr,
                                        holding(makeUpdatesContent()), form));
    // The stretch keeps both cards at the top when they are shorter than the window.
    sections->addStretch(1);

    // Twenty folders are more than the window holds.
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The form takes the viewport's width, and with no horizontal scrolling the wrapped labels fit
    // it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(form);
    // Only a frame around the controls, which take the focus themselves: no stop of its own.
    scroll->setFocusPolicy(Qt::NoFocus);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    setFixedSize(windowSize);

    // Connected before the first show, so a change arriving afterwards is not missed.
    connect(&m_store, &SourceDirectoryStore::directoriesChanged, this, &SettingsView::showFolders);
    connect(&m_defaults, &UserDefaults::changed, this, &SettingsView::showUpdatesSetting);
    // The content builders above must have run: showFolders, showUpdatesSetting and applyPalette
    // dereference the pointers they set.
    showFolders();
    showUpdatesSetting();
    applyPalette();
}

QWidget *SettingsView::makeFoldersContent()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(rowSpacing);

    // Its visibility is set by showFolders according to whether the store lists any folder.
    m_emptyHint = secondaryLabel(tr("No folders yet. Add one to scan for installed apps."));
    stack->addWidget(m_emptyHint);
    // A layout of its own holds only the folder rows, so they can be taken out and put back
    // without moving the hint or the add button.
    m_rowStack = new QVBoxLayout;
    m_rowStack->setContentsMargins(0, 0, 0, 0);
    m_rowStack->setSpacing(rowSpacing);
    stack->addLayout(m_rowStack);

    m_addButton = new QPushButton(Symbols::icon(Symbol::plus), tr("Add Folder\u2026"));
    connect(m_addButton, &QPushButton::clicked, this, &SettingsView::addChosenFolders);
    auto *addRow = new QHBoxLayout;
    addRow->setContentsMargins(0, 0, 0, 0);
    addRow->addWidget(m_addButton);
    addRow->addStretch(1);
    stack->addLayout(addRow);
    return content;
}

QWidget *SettingsView::makeUpdatesContent()
{
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(rowSpacing);

    m_updatesToggle = new QCheckBox(tr("Check for app updates"));
    // Writes the setting at once; the defaults' changed signal then reaches showUpdatesSetting,
    // which blocks the toggle's signals so the value is not written back.
    connect(m_updatesToggle, &QCheckBox::toggled, this, [this](bool on) {
        m_defaults.setValue(UpdateCheckService::Dependencies::updatesSettingKey(), on);
    });
    stack->addWidget(m_updatesToggle);

    m_updatesNote = secondaryLabel(tr(
        "Looks up newer versions from the Mac App Store and each app's Sparkle update feed. Turning this off "
        "stops all update-lookup network traffic and hides the Update column."));
    m_updatesNote->setFont(TextStyles::font(TextStyle::caption));
    stack->addWidget(m_updatesNote);
    return content;
}

void SettingsView::addChosenFolders()
{
    // The chooser runs its own event loop; the store outlives this window, which may not.
    SourceDirectoryStore &store = m_store;
    const QList<QUrl> chosen = m_chooseFolders();
    store.add(chosen);
}

void SettingsView::showFolders()
{
    const QList<QUrl> &folders = m_store.directories();
    m_emptyHint->setVisible(folders.isEmpty());

    // Rows are kept by folder, so a change elsewhere in the list leaves keyboard focus where it is.
    QList<SourceFolderRow *> unused = m_rows;
    QList<SourceFolderRow *> rows;
    rows.reserve(folders.size());
    for (const QUrl &folder : folders) {
        // Each kept row leaves `unused`, so a folder listed twice gets a second, new row instead
        // of sharing one.
        const auto kept = std::find_if(unused.begin(), unused.end(),
                                       [&](SourceFolderRow *row) { return row->folder() == folder; });
        if (kept != unused.end()) {
            rows.append(*kept);
            unused.erase(kept);
            continue;
        }
        auto *row = new SourceFolderRow(folder);
        // Removal goes to the store; the row itself disappears when the store reports the change.
        connect(row, &SourceFolderRow::removeRequested, this,
                [this](const QUrl &removed) { m_store.remove(removed); });
        rows.append(row);
    }
    // Every old row leaves the layout, and the kept ones are added again in the store's order
    // below.
    for (SourceFolderRow *row : std::as_const(m_rows))
        m_rowStack->removeWidget(row);
    for (SourceFolderRow *row : std::as_const(unused)) {
        row->hide();
        // Its own button may be the one being pressed.
        row->deleteLater();
    }
    for (SourceFolderRow *row : std::as_const(rows)) {
        m_rowStack->addWidget(row);
        // At once, not when the layout would get to it: the list reads as the store says.
        row->show();
    }
    m_rows = rows;

    // Full at or above the store's maximum; the button is then disabled and its tooltip names the
    // limit.
    const bool full = folders.size() >= SourceDirectoryStore::maxDirectories;
    m_addButton->setEnabled(!full);
    m_addButton->setToolTip(
        full ? tr("Maximum of %1 folders reached").arg(SourceDirectoryStore::maxDirectories)
             : tr("Add a folder to scan for apps"));
}

void SettingsView::showUpdatesSetting()
{
    // Shown, not written back: the value came from the defaults.
    const QSignalBlocker quiet(m_updatesToggle);
    // Reads the setting through UpdateCheckService so the default applies when nothing is stored.
    m_updatesToggle->setChecked(UpdateCheckService::Dependencies::updatesEnabled(m_defaults));
}

void SettingsView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Secondary text is derived from the palette, so it is recomputed on each palette change.
    if (event->type() == QEvent::PaletteChange)
        applyPalette();
}

bool SettingsView::focusNextPrevChild(bool next)
{
    // In reading order: the folder rows are made after the controls below them.
    if (isWindow() && KeyboardFocus::moveFocus(*this, KeyboardFocus::tabStops(*this), next))
        return true;
    // Outside a window, or when moveFocus does not move, Qt's usual order applies.
    return QWidget::focusNextPrevChild(next);
}

void SettingsView::applyPalette()
{
    paintSecondary(m_emptyHint, palette());
    paintSecondary(m_updatesNote, palette());
}

} // namespace Quillmarten
