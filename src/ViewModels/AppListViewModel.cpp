#include "ViewModels/AppListViewModel.h"

#include "Inventory/AppLibraryStore.h"
#include "Models/MacOSVersionTable.h"
#include "Models/TextCase.h"
#include "Platform/BackgroundThreads.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/SidebarCounts.h"

#include <QGuiApplication>
#include <QHash>
#include <QPointer>
#include <QWindow>

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <numeric>

namespace Quillmarten {

namespace {

// Searches compare lower-cased texts in one normal form, so that an accented letter typed as
// one code point finds the same letter stored as two; nothing else is folded.
QString searchable(const QString &text)
{
    return lowercased(text).normalized(QString::NormalizationForm_C);
}

// Whether `text` holds `query` (not empty), code unit for code unit. Searching the short queries
// of a search field in short names, Qt's text search spends more on setting up than on searching;
// this looks for the query's first unit four units at a time and compares the rest where it is.
bool containsText(QStringView text, QStringView query)
{
    const qsizetype last = text.size() - query.size(); // the last place the query can start
    const char16_t *units = text.utf16();
    const char16_t *rest = query.utf16() + 1;
    const char16_t *restEnd = query.utf16() + query.size();
    const char16_t first = *query.utf16();
    // A loop rather than std::equal, which calls memcmp even for a unit or two.
    const auto startsAt = [&](qsizetype at) {
        if (units[at] != first)
            return false;
        const char16_t *unit = units + at + 1;
        for (const char16_t *wanted = rest; wanted != restEnd; ++wanted, ++unit) {
            if (*unit != *wanted)
                return false;
        }
        return true;
    };
    qsizetype at = 0;
    if constexpr (std::endian::native == std::endian::little) {
        constexpr quint64 ones = 0x0001000100010001;
        constexpr quint64 highs = 0x8000800080008000;
        const quint64 pattern = ones * first;
        for (; at + 3 <= last; at += 4) {
            quint64 word;
            std::memcpy(&word, units + at, sizeof word);
            const quint64 difference = word ^ pattern;
            // A set high bit for every unit equal to `first`, and perhaps for some after one.
            for (quint64 candidates = (difference - ones) & ~difference & highs; candidates != 0;
                 candidates &= candidates - 1) {
                if (startsAt(at + std::countr_zero(candidates) / 16))
                    return true;
            }
        }
    }
    for (; at <= last; ++at) {
        if (startsAt(at))
            return true;
    }
    return false;
}

// The update rank is the row's update availability, worked out once.
bool offersUpdate(const AppRowSortKeys &keys)
{
    return keys.updateRank == 0;
}

std::optional<QString> developerOf(const AppRow &row)
{
    return row.match ? row.match->catalogApp.developer : std::nullopt;
}

std::optional<QString> searchableDeveloper(const AppRow &row)
{
    const std::optional<QString> developer = developerOf(row);
    return developer ? std::optional(searchable(*developer)) : std::nullopt;
}

// Whether the facts made for `previous` still hold for `row`.
bool sameFacts(const AppRow &previous, const AppRow &row)
{
    const auto framework = [](const AppRow &of) { return of.info ? of.info->framework : std::nullopt; };
    return previous.installed == row.installed && previous.cells == row.cells &&
           previous.update == row.update && framework(previous) == framework(row) &&
           developerOf(previous) == developerOf(row);
}

} // namespace

AppListViewModel::AppListViewModel(AppLibraryStore &store, std::optional<QString> currentOSKey,
                                   UserDefaults &defaults, WindowWidth windowWidth, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_sortOrder{AppRowComparator{}}
    , m_currentOSKey(std::move(currentOSKey))
    , m_defaults(defaults)
    , m_windowWidth(std::move(windowWidth))
{
    m_focusKey = focusKeyFromSettings();
    m_lens = lensFromSettings();

    // The connections end with this object.
    connect(&m_store, &AppLibraryStore::changed, this, &AppListViewModel::changed);
    connect(&m_store, &AppLibraryStore::updatesEnabledChanged, this,
            &AppListViewModel::updatesEnabledDidChange);
    connect(&m_defaults, &UserDefaults::changed, this, &AppListViewModel::followSettings);
}

QString AppListViewModel::focusKeyFromSettings() const
{
    const QStringList releaseKeys = MacOSVersionTable::allKeys();
    const std::optional<QString> storedFocus = m_defaults.stringValue(focusKeySetting());
    if (storedFocus && releaseKeys.contains(*storedFocus))
        return *storedFocus;
    if (m_currentOSKey)
        return *m_currentOSKey;
    if (!releaseKeys.isEmpty())
        return releaseKeys.first();
    return QStringLiteral("osx");
}

TableLens AppListViewModel::lensFromSettings() const
{
    return m_defaults.stringValue(lensSetting()) == QStringLiteral("info") ? TableLens::info
                                                                           : TableLens::compatibility;
}

void AppListViewModel::followSettings()
{
    assign(m_focusKey, focusKeyFromSettings(), &AppListViewModel::focusKeyChanged);
    // A lens that changes starts from the name order, wherever it was changed.
    if (assign(m_lens, lensFromSettings(), &AppListViewModel::lensChanged))
        setSortOrder({AppRowComparator{}});
}

AppListViewModel::AppListViewModel(AppLibraryStore &store, std::optional<QString> currentOSKey,
                                   UserDefaults &defaults, QObject *parent)
    : AppListViewModel(store, std::move(currentOSKey), defaults, &AppListViewModel::focusWindowWidth, parent)
{}

AppListViewModel::~AppListViewModel() = default;

qreal AppListViewModel::focusWindowWidth()
{
    const QWindow *window = QGuiApplication::focusWindow();
    return window ? qreal(window->width()) : 0;
}

qreal AppListViewModel::inspectorWidthThreshold(qsizetype releaseColumns)
{
    // The release columns of 56 points with 16 points around each, the table's other columns and
    // the inspector.
    const qreal n = qreal(releaseColumns);
    return n * 56 + 240 + (n + 1) * 16 + 300 + 320 + 20;
}

template<typename Value, typename Signal>
bool AppListViewModel::assign(Value &field, const Value &value, Signal signal)
{
    if (field == value)
        return false;
    field = value;
    Q_EMIT(this->*signal)(field);
    Q_EMIT changed();
    return true;
}

void AppListViewModel::setSearchText(const QString &text)
{
    assign(m_searchText, text, &AppListViewModel::searchTextChanged);
}

void AppListViewModel::setSelection(const SidebarItem &selection)
{
    assign(m_selection, selection, &AppListViewModel::selectionChanged);
}

void AppListViewModel::setSortOrder(const QList<AppRowComparator> &order)
{
    assign(m_sortOrder, order, &AppListViewModel::sortOrderChanged);
}

void AppListViewModel::setFocusKey(const QString &key)
{
    if (!assign(m_focusKey, key, &AppListViewModel::focusKeyChanged))
        return;
    // A focus on the running release is not kept, so the next start follows whatever runs then.
    if (m_currentOSKey && key == *m_currentOSKey)
        m_defaults.remove(focusKeySetting());
    else
        m_defaults.setValue(focusKeySetting(), key);
}

void AppListViewModel::setShowsOnlyMatched(bool only)
{
    assign(m_showsOnlyMatched, only, &AppListViewModel::showsOnlyMatchedChanged);
}

void AppListViewModel::setShowsPreviousVersions(bool shows)
{
    assign(m_showsPreviousVersions, shows, &AppListViewModel::showsPreviousVersionsChanged);
}

void AppListViewModel::setLens(TableLens lens)
{
    if (!assign(m_lens, lens, &AppListViewModel::lensChanged))
        return;
    m_defaults.setValue(lensSetting(), rawValue(lens));
    setSortOrder({AppRowComparator{}});
}

void AppListViewModel::setInspectorPresented(bool presented)
{
    // In a window too narrow to hold the inspector beside the table, it comes and goes at once.
    const bool animates = m_windowWidth() >= inspectorWidthThreshold(versionColumnKeys().size());
    assign(m_inspectorChangeAnimates, animates, &AppListViewModel::inspectorChangeAnimatesChanged);
    assign(m_isInspectorPresented, presented, &AppListViewModel::isInspectorPresentedChanged);
}

void AppListViewModel::setSidebarPresented(bool presented)
{
    assign(m_isSidebarPresented, presented, &AppListViewModel::isSidebarPresentedChanged);
}

QStringList AppListViewModel::versionColumnKeys() const
{
    if (!m_currentOSKey)
        return MacOSVersionTable::allKeys();
    QStringList keys = MacOSVersionTable::keysThrough(*m_currentOSKey);
    if (m_showsPreviousVersions)
        keys += MacOSVersionTable::keysAfter(*m_currentOSKey);
    return keys;
}

inline std::optional<CommunityResult> AppListViewModel::cachedVerdict(qsizetype row, qsizetype release) const
{
    const qint8 stored = m_facts.verdicts[size_t(row) * m_facts.releaseCount + size_t(release)];
    return stored == 0 ? std::nullopt : std::optional(static_cast<CommunityResult>(stored - 1));
}

AppRowList AppListViewModel::filteredRows() const
{
    const RowFacts &facts = rowFacts();
    QList<qsizetype> kept = keptRows(facts);
    if (!m_sortOrder.isEmpty())
        sortRows(facts, kept);
    return AppRowList(facts.rows, std::move(kept));
}

QList<qsizetype> AppListViewModel::keptRows(const RowFacts &facts) const
{
    const QList<AppRow> &rows = facts.rows;
    const QString query = searchable(m_searchText.trimmed());
    const auto passesSearch = [&](qsizetype i) {
        if (query.isEmpty() || containsText(facts.searchNames[size_t(i)], query))
            return true;
        const std::optional<QString> &developer = facts.searchDevelopers[size_t(i)];
        return developer && containsText(*developer, query);
    };

    QList<qsizetype> kept;
    kept.reserve(rows.size());
    if (const StatusScope *scope = m_selection.statusScope()) {
        const qsizetype release = MacOSVersionTable::allKeys().indexOf(m_focusKey);
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (*scope != StatusScope::all) {
                const std::optional<CommunityResult> verdict =
                    release >= 0 ? cachedVerdict(i, release) : verdictAt(rows.at(i), m_focusKey);
                if (!scopeAdmits(*scope, verdict))
                    continue;
            }
            if (passesSearch(i) && (!m_showsOnlyMatched || rows.at(i).match))
                kept.append(i);
        }
    } else if (const LibraryFilter *filter = m_selection.libraryFilter()) {
        const QSet<QString> &slugs =
            *filter == LibraryFilter::favourites ? m_store.favouriteSlugs() : m_store.watchingSlugs();
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (passesSearch(i) && passesSlugSet(rows.at(i), slugs))
                kept.append(i);
        }
    } else {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (passesSearch(i) && offersUpdate(facts.sortKeys[size_t(i)]))
                kept.append(i);
        }
    }
    return kept;
}

void AppListViewModel::sortRows(const RowFacts &facts, QList<qsizetype> &kept) const
{
    const QStringList releaseKeys = MacOSVersionTable::allKeys();
    const size_t count = size_t(kept.size());
    const auto valuesOf = [&](const AppRowComparator &comparator, auto store) {
        const qsizetype release = comparator.field.kind == AppRowComparator::Field::Kind::version
                                      ? releaseKeys.indexOf(comparator.field.releaseKey)
                                      : -1;
        for (size_t p = 0; p < count; ++p) {
            const qsizetype i = kept[qsizetype(p)];
            store(p, release >= 0 ? AppRowComparator::verdictValue(cachedVerdict(i, release))
                                  : comparator.value(facts.rows.at(i), facts.sortKeys[size_t(i)]));
        }
    };

    // Each key's value of each kept row, by position in `kept`.
    std::vector<AppRowComparator::Value> values(size_t(m_sortOrder.size()) * count);
    for (qsizetype c = 0; c < m_sortOrder.size(); ++c) {
        valuesOf(m_sortOrder.at(c), [&](size_t p, const AppRowComparator::Value &value) {
            values[size_t(c) * count + p] = value;
        });
    }
    // When the first key's values are ranks, each row's value and name rank make one integer, and
    // the sort moves and compares nothing larger than it mostly.
    const AppRowComparator &first = m_sortOrder.first();
    const bool packed = first.hasRankValues();
    struct Item
    {
        quint64 key;
        quint32 nameRank;
        quint32 position;
    };
    std::vector<Item> items(count);
    for (size_t p = 0; p < count; ++p) {
        const quint32 nameRank = facts.nameRanks[size_t(kept[qsizetype(p)])];
        items[p] = {packed ? AppRowComparator::rankKey(values[p], nameRank) : 0, nameRank, quint32(p)};
    }

    const bool descending = first.order == Qt::DescendingOrder;
    std::stable_sort(items.begin(), items.end(), [&](const Item &left, const Item &right) {
        const auto names = [&] {
            return left.nameRank < right.nameRank ? -1 : (left.nameRank > right.nameRank ? 1 : 0);
        };
        // Equal keys stand for equal values and equal names, which the first key calls equal.
        if (packed && left.key != right.key)
            return descending ? right.key < left.key : left.key < right.key;
        for (qsizetype c = packed ? 1 : 0; c < m_sortOrder.size(); ++c) {
            const AppRowComparator::Value *column = values.data() + size_t(c) * count;
            if (const int result =
                    m_sortOrder.at(c).compare(column[left.position], column[right.position], names))
                return result < 0;
        }
        return false;
    });
    QList<qsizetype> sorted;
    sorted.reserve(kept.size());
    for (const Item &item : items)
        sorted.append(kept[item.position]);
    kept = std::move(sorted);
}

QMap<StatusScope, int> AppListViewModel::statusCounts() const
{
    // The sidebar counts again with every change, a key typed into the search field included.
    const qsizetype release = MacOSVersionTable::allKeys().indexOf(m_focusKey);
    if (release < 0)
        return statusScopeCounts(m_store.rows(), m_focusKey, m_showsOnlyMatched);
    const RowFacts &facts = rowFacts();
    VerdictTally tally;
    for (qsizetype i = 0; i < facts.rows.size(); ++i) {
        if (!m_showsOnlyMatched || facts.rows.at(i).match)
            tally.add(cachedVerdict(i, release));
    }
    return tally.scopeCounts();
}

int AppListViewModel::updatesAvailableCount() const
{
    const RowFacts &facts = rowFacts();
    return int(std::count_if(facts.sortKeys.cbegin(), facts.sortKeys.cend(), offersUpdate));
}

int AppListViewModel::favouritesCount() const
{
    return slugMatchCount(m_store.rows(), m_store.favouriteSlugs());
}

int AppListViewModel::watchingCount() const
{
    return slugMatchCount(m_store.rows(), m_store.watchingSlugs());
}

QCoro::Task<void> AppListViewModel::accountDidChange(std::optional<UserAccount> account)
{
    QPointer<AppListViewModel> self(this);
    const bool signedOut = !account;
    co_await m_store.library().setAccount(std::move(account));
    // The selection of this moment is judged, not the one at the call.
    if (self && signedOut && m_selection.libraryFilter())
        setSelection(SidebarItem::scope(StatusScope::all));
}

void AppListViewModel::updatesEnabledDidChange(bool enabled)
{
    if (!enabled && m_selection.inventoryFilter())
        setSelection(SidebarItem::scope(StatusScope::all));
}

const AppListViewModel::RowFacts &AppListViewModel::rowFacts() const
{
    const QList<AppRow> &rows = m_store.rows();
    if (m_facts.rows.isSharedWith(rows))
        return m_facts;

    const QStringList releaseKeys = MacOSVersionTable::allKeys();
    QHash<QString, qsizetype> releaseIndex;
    for (qsizetype k = 0; k < releaseKeys.size(); ++k)
        releaseIndex.insert(releaseKeys.at(k), k);
    const size_t releaseCount = size_t(releaseKeys.size());

    RowFacts next;
    next.rows = rows;
    next.releaseCount = releaseCount;
    next.verdicts.assign(size_t(rows.size()) * releaseCount, 0);

    // The rows' facts in ranges, each worked out on its own (the first start's rows all need new
    // ones, and the collation keys of a few thousand names take longer than a frame), then put
    // together in order.
    struct RangeFacts
    {
        std::vector<AppRowSortKeys> sortKeys;
        std::vector<QString> searchNames;
        std::vector<std::optional<QString>> searchDevelopers;
        bool sameNames = true;
    };
    const qsizetype chunk = 256;
    std::vector<RangeFacts> ranges(size_t((rows.size() + chunk - 1) / chunk));
    const auto makeRange = [&](qsizetype begin, qsizetype end) {
        RangeFacts &range = ranges[size_t(begin / chunk)];
        range.sortKeys.reserve(size_t(end - begin));
        range.searchNames.reserve(size_t(end - begin));
        range.searchDevelopers.reserve(size_t(end - begin));
        // Opening a collator costs more than a row's keys; a patch of a few rows reuses the rest.
        std::optional<AppRowSortKeyMaker> maker;
        for (qsizetype i = begin; i < end; ++i) {
            const AppRow &row = rows.at(i);
            const size_t n = size_t(i);
            const AppRow *before = i < m_facts.rows.size() ? &m_facts.rows.at(i) : nullptr;
            // The ranks hold while every row keeps its place and its name.
            range.sameNames = range.sameNames && before && row.installed.name == before->installed.name;
            if (before && (AppRow::sameRevision(*before, row) || sameFacts(*before, row))) {
                range.sortKeys.push_back(m_facts.sortKeys[n]);
                range.searchNames.push_back(m_facts.searchNames[n]);
                range.searchDevelopers.push_back(m_facts.searchDevelopers[n]);
                std::copy_n(m_facts.verdicts.begin() + std::ptrdiff_t(n * releaseCount), releaseCount,
                            next.verdicts.begin() + std::ptrdiff_t(n * releaseCount));
                continue;
            }
            if (!maker)
                maker.emplace();
            // The facts and update results patched into a row leave its texts as they were, and
            // the keys made of them hold.
            if (before && before->installed.name == row.installed.name) {
                range.sortKeys.push_back(maker->keys(row, m_facts.sortKeys[n].name));
                range.searchNames.push_back(m_facts.searchNames[n]);
            } else {
                range.sortKeys.push_back(maker->keys(row));
                range.searchNames.push_back(searchable(row.installed.name));
            }
            range.searchDevelopers.push_back(before && developerOf(*before) == developerOf(row)
                                                 ? m_facts.searchDevelopers[n]
                                                 : searchableDeveloper(row));
            for (auto cell = row.cells.cbegin(); cell != row.cells.cend(); ++cell) {
                const qsizetype release = releaseIndex.value(cell.key(), -1);
                if (release >= 0 && cell->community && cell->community->result)
                    next.verdicts[n * releaseCount + size_t(release)] =
                        qint8(int(*cell->community->result) + 1);
            }
        }
    };
    forEachRange(backgroundPool(), backgroundThreadCount(), rows.size(), chunk, makeRange);

    next.sortKeys.reserve(size_t(rows.size()));
    next.searchNames.reserve(size_t(rows.size()));
    next.searchDevelopers.reserve(size_t(rows.size()));
    bool sameNames = rows.size() == m_facts.rows.size();
    for (RangeFacts &range : ranges) {
        std::move(range.sortKeys.begin(), range.sortKeys.end(), std::back_inserter(next.sortKeys));
        std::move(range.searchNames.begin(), range.searchNames.end(), std::back_inserter(next.searchNames));
        std::move(range.searchDevelopers.begin(), range.searchDevelopers.end(),
                  std::back_inserter(next.searchDevelopers));
        sameNames = sameNames && range.sameNames;
    }
    if (sameNames) {
        next.nameRanks = std::move(m_facts.nameRanks);
    } else {
        std::vector<qsizetype> byName(size_t(rows.size()));
        std::iota(byName.begin(), byName.end(), qsizetype(0));
        std::stable_sort(byName.begin(), byName.end(), [&](qsizetype a, qsizetype b) {
            return next.sortKeys[size_t(a)].name.compare(next.sortKeys[size_t(b)].name) < 0;
        });
        next.nameRanks.assign(byName.size(), 0);
        quint32 rank = 0;
        for (size_t k = 0; k < byName.size(); ++k) {
            if (k > 0 &&
                next.sortKeys[size_t(byName[k - 1])].name.compare(next.sortKeys[size_t(byName[k])].name) < 0)
                ++rank;
            next.nameRanks[size_t(byName[k])] = rank;
        }
    }
    m_facts = std::move(next);
    return m_facts;
}

} // namespace Quillmarten
