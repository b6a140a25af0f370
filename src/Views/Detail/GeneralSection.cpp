/*
 * Builds the General card from an AppRow and keeps it current without needless rebuilds. Each
 * update turns the row into a Content snapshot and a list of storage lines, compares them with
 * what is shown, and rebuilds nothing, only the storage disclosure row, or the whole card. The
 * breakdown loads lazily: both ExpansionState objects drive syncStorageTask, which runs
 * loadStorageIfNeeded through a KeyedTask keyed by the row id and the breakdown's open flag. A
 * loaded breakdown stays in m_storage and reaches the screen through refresh.
 */
#include "Views/Detail/GeneralSection.h"
#include "Views/Detail/ProgressIndicator.h"

#include "Platform/WebAddress.h"
#include "Platform/Workspace.h"
#include "ViewModels/WorkspaceTexts.h"
#include "Views/Common/Accessibility.h"
#include "Views/Common/OutsideText.h"
#include "Views/Common/Palette.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailDisclosureRow.h"
#include "Views/Detail/DetailGroup.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/DetailRow.h"
#include "Views/Detail/ElidedLabel.h"
#include "Views/Detail/ExpansionState.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include <limits>

namespace Quillmarten {

namespace {

// Distances in pixels; shortestGap is the least space kept between a storage label and its value.
constexpr int actionPadding = 3;
constexpr int calculatingSpacing = 6;
constexpr int shortestGap = 8;
constexpr int storageLineSpacing = 3;
constexpr int storageIndicatorSide = 12;

// Sizes read back from a cache file can be anything; a total that would not fit stays at the
// largest count instead of wrapping.
qint64 saturatingSum(std::initializer_list<qint64> counts)
{
    qint64 total = 0;
    for (const qint64 count : counts) {
        // __builtin_add_overflow stores the wrapped sum and reports the overflow. A sum can only
        // overflow when the count has the same sign as the running total, so the count's sign
        // picks the end: {max, 1} gives max and {min, -1} gives min.
        if (__builtin_add_overflow(total, count, &total))
            return count > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    }
    return total;
}

// Exposes the whole line to assistive technology as one static text named by accessibilityLabel,
// so it is read as one phrase rather than as two separate labels.
QWidget *storageRow(const GeneralSection::StorageLine &line)
{
    auto *row = new QWidget;
    const QFont caption = TextStyles::font(TextStyle::caption);
    auto *label = new SecondaryLabel(line.label);
    label->setFont(caption);
    auto *value = plainLabel(line.value, caption);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(label);
    layout->addStretch(1);
    layout->addSpacing(shortestGap);
    layout->addWidget(value);
    Accessibility::setSingleElement(row, QAccessible::StaticText);
    row->setAccessibleName(line.accessibilityLabel);
    return row;
}

} // namespace

// The card starts open and the breakdown closed; both open states are children of the section and
// last as long as it does.
GeneralSection::GeneralSection(const AppRow &row, bool compact, LoadStorage loadStorage, RowAction onOpenApp,
                               const DetailEnvironment &environment, QWidget *parent)
    : QWidget(parent)
    , m_row(row)
    , m_compact(compact)
    , m_loadStorage(std::move(loadStorage))
    , m_onOpenApp(std::move(onOpenApp))
    , m_environment(environment)
    , m_expansion(new ExpansionState(true, this))
    , m_storageExpansion(new ExpansionState(false, this))
{
    // These are filled before the card is made, because the card's builder reads m_shown and
    // m_shownStorage rather than the row.
    m_shown = content();
    m_shownStorage = storageLines();
    m_shownFooter = footer();
    m_card = new DetailGroup(
        tr("General"), m_compact, m_shownFooter, m_expansion,
        [this](QVBoxLayout &content) { buildContent(content); }, this);
    holdCard(*this, m_card);

    // Either open flag re-runs syncStorageTask. Example: at construction the key ends in |false
    // and the run returns at once, since the breakdown is closed; opening the breakdown changes
    // the key to |true, so a new run starts and loads.
    connect(m_expansion, &ExpansionState::expandedChanged, this, &GeneralSection::syncStorageTask);
    connect(m_storageExpansion, &ExpansionState::expandedChanged, this, &GeneralSection::syncStorageTask);
    syncStorageTask();
}

GeneralSection::~GeneralSection() = default;

void GeneralSection::setInputs(const AppRow &row, LoadStorage loadStorage, RowAction onOpenApp)
{
    m_row = row;
    m_loadStorage = std::move(loadStorage);
    m_onOpenApp = std::move(onOpenApp);
    // The footer comes and goes on the card as it stands, whose header may hold the keyboard focus.
    if (std::optional<QString> now = footer(); now != m_shownFooter) {
        m_shownFooter = std::move(now);
        m_card->setFooter(m_shownFooter);
    }
    refresh();
}

void GeneralSection::refresh()
{
    // Background work patches the row many times a second; an unchanged card is left alone, so
    // that nothing flickers and a selection in it survives.
    Content now = content();
    QList<StorageLine> storage = storageLines();
    // Content and StorageLine compare with defaulted ==, so any differing text, even an action's
    // help, counts as a change.
    const bool cardChanged = now != m_shown;
    if (!cardChanged && storage == m_shownStorage)
        return;
    m_shown = std::move(now);
    m_shownStorage = std::move(storage);
    // A breakdown that arrives is made anew on its own: the rest of the card stays, and so does
    // the header the user opened it with, which may hold the keyboard focus.
    if (!cardChanged && m_storageRow)
        m_storageRow->rebuildContent();
    else
        m_card->rebuildContent();
}

QString GeneralSection::versionLine(const InstalledApp &installed)
{
    return installed.version.value_or(tr("Unknown version")) + u" \u00b7 " + label(installed.architecture);
}

QString GeneralSection::versionAccessibilityText(const InstalledApp &installed)
{
    return installed.version.value_or(tr("Unknown version")) + u", " + detailLabel(installed.architecture);
}

UpdateAvailability GeneralSection::updateState(const AppRow &row)
{
    if (!row.update)
        return UpdateAvailability::unknown();
    return row.update->availableVersion(row.installed.version);
}

// A store address wins: an available update with a store URL offers the store page; without one
// but with a sparkle update source it offers to open the application; anything else offers
// nothing.
GeneralSection::UpdateAction GeneralSection::updateAction(const AppRow &row)
{
    const UpdateAvailability state = updateState(row);
    if (state.kind != UpdateAvailability::Kind::available)
        return {};
    // row.update is set here, because updateState reports no available update without it.
    if (row.update->storeURL) {
        return {UpdateAction::Kind::storePage, *row.update->storeURL, tr("View in App Store"),
                tr("Open the App Store page to update to %1").arg(state.version)};
    }
    const std::optional<UpdateSource> source = row.info ? row.info->updateSource : std::nullopt;
    if (source && source->kind == UpdateSource::Kind::sparkle) {
        return {UpdateAction::Kind::openToUpdate, QUrl(), openToUpdateTitle(row.installed.name),
                openToUpdateHelp(row.installed.name, state.version)};
    }
    return {};
}

QString GeneralSection::storageTaskID(const AppRow &row, bool storageExpanded)
{
    // A row whose id is X gives X|false while the breakdown is closed and X|true once it opens.
    return row.id() + u'|' + (storageExpanded ? u"true" : u"false");
}

QString GeneralSection::updateStatusText() const
{
    const std::optional<UpdateSource> source = m_row.info ? m_row.info->updateSource : std::nullopt;
    return m_environment.updateStatus(updateState(m_row), source);
}

QString GeneralSection::sizeText() const
{
    const std::optional<qint64> size = m_row.info ? m_row.info->sizeBytes : std::nullopt;
    return size ? m_environment.byteCount(*size) : QStringLiteral("\u2014");
}

QList<GeneralSection::StorageLine> GeneralSection::storageLines() const
{
    if (!m_storage)
        return {};
    const std::optional<qint64> size = m_row.info ? m_row.info->sizeBytes : std::nullopt;
    // An unknown bundle size counts as zero in the total, so support 100, caches 50 and the rest 0
    // give a total of byteCount(150) while App shows a dash.
    const qint64 appBytes = m_row.info && m_row.info->sizeBytes ? *m_row.info->sizeBytes : 0;
    const auto approximate = [this](const QString &label, qint64 count) {
        const QString amount = m_environment.byteCount(count);
        return StorageLine{label, u"\u2248 " + amount, tr("%1: approximately %2").arg(label, amount)};
    };
    const StorageBreakdown &storage = *m_storage;
    const QString app = tr("App");
    return {
        StorageLine{app, size ? m_environment.byteCount(*size) : QStringLiteral("\u2014"),
                    size ? tr("%1: %2").arg(app, m_environment.byteCount(*size)) : tr("Size unknown")},
        approximate(tr("App Support"), storage.appSupportBytes),
        approximate(tr("Caches"), storage.cachesBytes),
        approximate(tr("Containers"), storage.containersBytes),
        approximate(tr("Other"), storage.otherBytes),
        approximate(tr("Total"), saturatingSum({appBytes, storage.appSupportBytes, storage.cachesBytes,
                                                storage.containersBytes, storage.otherBytes})),
    };
}

GeneralSection::Content GeneralSection::content() const
{
    return Content{versionLine(m_row.installed), versionAccessibilityText(m_row.installed),
                   updateStatusText(), updateAction(m_row), sizeText()};
}

std::optional<QString> GeneralSection::footer() const
{
    // Only Intel builds get a footer; returning none removes it from the card.
    if (m_row.installed.architecture != AppArchitecture::intel)
        return std::nullopt;
    return tr("Requires Rosetta 2 \u2014 Apple has announced Rosetta will be retired after macOS 27.");
}

// Called by the card whenever it rebuilds; it reads m_shown rather than m_row, so it builds
// exactly what refresh last compared.
void GeneralSection::buildContent(QVBoxLayout &content)
{
    content.addWidget(new DetailRow(tr("Version"), m_shown.version, m_shown.versionSpoken));
    content.addWidget(new Divider);
    content.addWidget(new DetailRow(tr("Updates"), m_shown.updates));

    const UpdateAction &action = m_shown.action;
    const QFont font = DetailGroup::contentFont(m_compact);
    QWidget *actionView = nullptr;
    if (action.kind == UpdateAction::Kind::storePage && isWebAddress(action.storeURL)) {
        auto *link = new LinkButton(action.label, Symbol::arrowUpRightSquare, font);
        // The link is the connection's context, so the slot goes with it; it holds copies of the
        // workspace pointer and the address.
        connect(link, &QAbstractButton::clicked, link,
                [workspace = &m_environment.desktop(), url = action.storeURL] { workspace->openURL(url); });
        actionView = link;
    } else if (action.kind == UpdateAction::Kind::storePage) {
        // An address that is not a web page is never opened; it is shown for what it is.
        actionView = new ElidedLabel(action.storeURL.toString());
    } else if (action.kind == UpdateAction::Kind::openToUpdate) {
        auto *button = new LinkButton(action.label, Symbol::arrowUpForwardApp, font);
        // m_onOpenApp and m_row are read at click time, so the latest inputs from setInputs are
        // used.
        connect(button, &QAbstractButton::clicked, this, [this] {
            if (m_onOpenApp)
                m_onOpenApp(m_row);
        });
        actionView = button;
    }
    if (actionView) {
        actionView->setToolTip(OutsideText::helpText(action.help));
        actionView->setContentsMargins(0, actionPadding, 0, actionPadding);
        content.addWidget(actionView, 0, Qt::AlignLeft);
    }

    content.addWidget(new Divider);
    content.addWidget(new DetailRow(tr("Size"), m_shown.size));
    content.addWidget(new Divider);
    // A new disclosure row is made on every card rebuild, but it shares m_storageExpansion, so the
    // breakdown keeps its open state; m_storageRow, a QPointer, reads null once an old row is
    // deleted.
    m_storageRow = new DetailDisclosureRow(tr("Storage breakdown"), *m_storageExpansion,
                                           [this](QVBoxLayout &storage) { buildStorage(storage); });
    content.addWidget(m_storageRow);
}

void GeneralSection::buildStorage(QVBoxLayout &content)
{
    // With no breakdown yet, the row shows a progress indicator hidden from assistive technology
    // and a text, and is read as that text alone.
    if (m_shownStorage.isEmpty()) {
        auto *calculating = new QWidget;
        auto *line = new QHBoxLayout(calculating);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(calculatingSpacing);
        auto *indicator = new ProgressIndicator(storageIndicatorSide);
        Accessibility::setHidden(indicator);
        line->addWidget(indicator, 0, Qt::AlignVCenter);
        auto *text = new SecondaryLabel(tr("Calculating\u2026"));
        text->setFont(TextStyles::font(TextStyle::caption));
        line->addWidget(text, 0, Qt::AlignVCenter);
        line->addStretch(1);
        Accessibility::setSingleElement(calculating, QAccessible::StaticText);
        calculating->setAccessibleName(text->text());
        content.addWidget(calculating);
        return;
    }
    auto *lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(storageLineSpacing);
    for (qsizetype i = 0; i < m_shownStorage.size(); ++i) {
        // The total stands apart from the amounts it adds up.
        if (i == m_shownStorage.size() - 1)
            lines->addWidget(new Divider);
        lines->addWidget(storageRow(m_shownStorage.at(i)));
    }
    content.addLayout(lines);
}

void GeneralSection::syncStorageTask()
{
    // The load belongs to the storage row, which exists only while the card is open.
    if (!m_expansion->isExpanded()) {
        m_storageTask.stop();
        return;
    }
    // The key carries the breakdown's open flag, so closing the breakdown while the card is open
    // cancels the running run and starts one that returns at once; stop, on closing the card,
    // forgets the key, so reopening starts a run again.
    m_storageTask.start(storageTaskID(m_row, m_storageExpansion->isExpanded()),
                        [self = QPointer(this), load = m_loadStorage, row = m_row](KeyedTask::Run run) {
                            return loadStorageIfNeeded(self, load, row, std::move(run));
                        });
}

QCoro::Task<void> GeneralSection::loadStorageIfNeeded(QPointer<GeneralSection> self, LoadStorage load,
                                                      AppRow row, KeyedTask::Run run)
{
    // Loads only with a live section, a loader, an open breakdown and no breakdown held yet; once
    // held, a breakdown is kept for the section's life.
    if (!self || !load || !self->m_storageExpansion->isExpanded() || self->m_storage)
        co_return;
    std::optional<StorageBreakdown> storage;
    try {
        QCoro::Task<std::optional<StorageBreakdown>> loading = load(row);
        // The section may be destroyed during the wait, so self is checked again afterwards.
        storage = co_await std::move(loading);
    } catch (...) {
        // The loader is not meant to fail; if it does, nothing is stored and the next opening
        // asks again.
        co_return;
    }
    // Also a run that was replaced keeps what it got, unless a newer run kept its result first:
    // a breakdown asked for before the row was closed still counts.
    if (!self || !storage || self->m_storage || !KeyedTask::keep(run))
        co_return;
    // Only the storage lines differ now, so refresh rebuilds just the disclosure row while it
    // still exists.
    self->m_storage = std::move(storage);
    self->refresh();
}

} // namespace Quillmarten
