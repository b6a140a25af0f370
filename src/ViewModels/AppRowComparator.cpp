/*
 * Turns app rows into the values the table sorts by, and compares them. AppRowSortKeyMaker opens
 * one name collator and works out each row's name collation key, framework rank and update rank.
 * AppRowComparator::value then picks its field's value from a row and those keys, with an empty
 * Value where the row has none. compareNumericText orders texts by the numbers in their digit
 * runs.
 */
#include "ViewModels/AppRowComparator.h"

#include "Models/NameCollation.h"
#include "ViewModels/SidebarCounts.h"

namespace Quillmarten {

namespace {

int compareNumbers(qint64 left, qint64 right)
{
    return left < right ? -1 : (left > right ? 1 : 0);
}

// Ranks run from the worst verdict to the best, so an ascending sort puts the broken ones first.
int verdictRank(CommunityResult verdict)
{
    switch (verdict) {
    case CommunityResult::doesntWork:
        return 0;
    case CommunityResult::someProblems:
        return 1;
    case CommunityResult::conflicting:
        return 2;
    case CommunityResult::worksFine:
        break;
    }
    return 3;
}

int architectureRank(AppArchitecture architecture)
{
    switch (architecture) {
    case AppArchitecture::intel:
        return 0;
    case AppArchitecture::universal:
        return 1;
    case AppArchitecture::appleSilicon:
        return 2;
    case AppArchitecture::unknown:
        break;
    }
    return 3;
}

// Rank 0 must stay "available": the list view model counts and filters update offers by it.
int updateRank(UpdateAvailability::Kind kind)
{
    switch (kind) {
    case UpdateAvailability::Kind::available:
        return 0;
    case UpdateAvailability::Kind::upToDate:
        return 1;
    case UpdateAvailability::Kind::unknown:
        break;
    }
    return 2;
}

AppRowComparator::Value number(std::optional<qint64> value)
{
    return value ? AppRowComparator::Value{true, *value, nullptr} : AppRowComparator::Value{};
}

// A digit's value, or -1 for any other code unit.
int digitValue(QChar unit)
{
    return unit.isDigit() ? unit.digitValue() : -1;
}

} // namespace

AppRowSortKeyMaker::AppRowSortKeyMaker()
    : m_collator(nameCollator())
{
    // Each framework's rank is the number of display names that collate before its own, so equal
    // names share one rank.
    for (size_t i = 0; i < allAppFrameworks.size(); ++i) {
        const QString name = displayName(allAppFrameworks[i]);
        int rank = 0;
        for (AppFramework other : allAppFrameworks) {
            if (m_collator.compare(displayName(other), name) < 0)
                ++rank;
        }
        m_frameworkRanks[i] = rank;
    }
}

AppRowSortKeys AppRowSortKeyMaker::keys(const AppRow &row) const
{
    return keys(row, m_collator.sortKey(row.installed.name));
}

// Taking an existing name key spares a collation when only a row's facts changed. A row with no
// known framework keeps no framework rank.
AppRowSortKeys AppRowSortKeyMaker::keys(const AppRow &row, const QCollatorSortKey &name) const
{
    AppRowSortKeys keys{name, std::nullopt, updateRank(updateAvailability(row).kind)};
    if (row.info && row.info->framework)
        keys.frameworkRank = m_frameworkRanks[size_t(*row.info->framework)];
    return keys;
}

int AppRowComparator::compare(const AppRow &left, const AppRow &right) const
{
    // Opens a collator for every call. Sorting a whole list goes through keys made once per row
    // instead.
    const AppRowSortKeyMaker maker;
    const AppRowSortKeys leftKeys = maker.keys(left);
    const AppRowSortKeys rightKeys = maker.keys(right);
    return compare(value(left, leftKeys), value(right, rightKeys),
                   [&] { return leftKeys.name.compare(rightKeys.name); });
}

AppRowComparator::Value AppRowComparator::value(const AppRow &row, const AppRowSortKeys &keys) const
{
    switch (field.kind) {
    case Field::Kind::version:
        return verdictValue(verdictAt(row, field.releaseKey));
    case Field::Kind::name:
        // Names give no value. Rows are ordered only by the name comparison that compare is
        // handed.
        return {};
    case Field::Kind::installedVersion:
        // The Value only points into the row, so it is valid only while that row lives.
        return row.installed.version ? Value{true, 0, &*row.installed.version} : Value{};
    case Field::Kind::size:
        return number(row.info ? row.info->sizeBytes : std::nullopt);
    case Field::Kind::architecture:
        return number(architectureRank(row.installed.architecture));
    case Field::Kind::framework:
        return number(keys.frameworkRank);
    case Field::Kind::update:
        break;
    }
    return number(keys.updateRank);
}

AppRowComparator::Value AppRowComparator::verdictValue(const std::optional<CommunityResult> &verdict)
{
    return verdict ? number(verdictRank(*verdict)) : Value{};
}

size_t qHash(const AppRowComparator &comparator, size_t seed) noexcept
{
    return qHashMulti(seed, int(comparator.field.kind), comparator.field.releaseKey, int(comparator.order));
}

int compareNumericText(QStringView left, QStringView right)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < left.size() && j < right.size()) {
        // Any unit that is not a digit is compared by code unit and must match exactly for the
        // walk to go on.
        if (digitValue(left[i]) < 0 || digitValue(right[j]) < 0) {
            if (left[i] != right[j])
                return left[i] < right[j] ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        // Two digit runs: the one with more significant digits is larger; of two equally long,
        // the first differing digit decides.
        while (i < left.size() && digitValue(left[i]) == 0)
            ++i;
        while (j < right.size() && digitValue(right[j]) == 0)
            ++j;
        qsizetype leftEnd = i;
        while (leftEnd < left.size() && digitValue(left[leftEnd]) >= 0)
            ++leftEnd;
        qsizetype rightEnd = j;
        while (rightEnd < right.size() && digitValue(right[rightEnd]) >= 0)
            ++rightEnd;
        // After leading zeros are dropped, the run with more digits is larger. For "1.10" against
        // "1.9", the runs "10" and "9" are compared by length, 2 against 1, so the result is 1.
        // "007" and "7" come out equal.
        if (leftEnd - i != rightEnd - j)
            return leftEnd - i < rightEnd - j ? -1 : 1;
        for (; i < leftEnd; ++i, ++j) {
            const int difference = digitValue(left[i]) - digitValue(right[j]);
            if (difference != 0)
                return difference < 0 ? -1 : 1;
        }
    }
    // Once either text runs out, the one with units left is larger. For "1.2.1" against "1.2", the
    // counts left are 2 against 0, so the result is 1.
    return compareNumbers(left.size() - i, right.size() - j);
}

} // namespace Quillmarten
