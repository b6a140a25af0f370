/*
 * Decides which rows belong to each status scope and counts rows for the sidebar. verdictAt reads
 * the community verdict at one release key, and scopeAdmits says which scopes a verdict belongs
 * to. VerdictTally counts verdicts once per row and then asks scopeAdmits for each scope, so the
 * counts and the list's filter use the same test.
 */
#include "ViewModels/SidebarCounts.h"

#include <algorithm>

namespace Quillmarten {

std::optional<CommunityResult> verdictAt(const AppRow &row, const QString &releaseKey)
{
    const auto cell = row.cells.constFind(releaseKey);
    // A missing cell, or a cell without community data, gives no verdict.
    if (cell == row.cells.constEnd() || !cell->community)
        return std::nullopt;
    return cell->community->result;
}

bool scopeAdmits(StatusScope scope, const std::optional<CommunityResult> &verdict)
{
    switch (scope) {
    case StatusScope::all:
        return true;
    case StatusScope::worksFine:
        return verdict == CommunityResult::worksFine;
    case StatusScope::someProblems:
        return verdict == CommunityResult::someProblems;
    case StatusScope::doesntWork:
        return verdict == CommunityResult::doesntWork;
    case StatusScope::unknown:
        break;
    }
    // Reached only for unknown, which admits rows with no verdict. A conflicting verdict matches
    // no specific case, so only all admits it.
    return !verdict;
}

bool passesScope(const AppRow &row, StatusScope scope, const QString &releaseKey)
{
    // all is checked first, so no cell lookup is made for it.
    return scope == StatusScope::all || scopeAdmits(scope, verdictAt(row, releaseKey));
}

bool passesSlugSet(const AppRow &row, const QSet<QString> &slugs)
{
    // An empty slug never matches, even if slugs holds an empty string.
    return row.match && !row.match->catalogApp.slug.isEmpty() && !slugs.isEmpty() &&
           slugs.contains(row.match->catalogApp.slug);
}

UpdateAvailability updateAvailability(const AppRow &row)
{
    // A row without update info is reported as unknown.
    return row.update ? row.update->availableVersion(row.installed.version) : UpdateAvailability::unknown();
}

bool hasAvailableUpdate(const AppRow &row)
{
    return updateAvailability(row).kind == UpdateAvailability::Kind::available;
}

QMap<StatusScope, int> VerdictTally::scopeCounts() const
{
    QMap<StatusScope, int> counts;
    for (StatusScope scope : allStatusScopes) {
        int count = 0;
        // Index 0 holds the rows with no verdict, and index k the verdict whose value is k - 1,
        // mirroring add. This needs CommunityResult's values to run from zero up to conflicting
        // without gaps.
        for (size_t k = 0; k < m_counts.size(); ++k) {
            const std::optional<CommunityResult> verdict =
                k == 0 ? std::nullopt : std::optional(static_cast<CommunityResult>(k - 1));
            if (scopeAdmits(scope, verdict))
                count += m_counts[k];
        }
        counts.insert(scope, count);
    }
    return counts;
}

QMap<StatusScope, int> statusScopeCounts(const QList<AppRow> &rows, const QString &focusKey, bool onlyMatched)
{
    VerdictTally tally;
    for (const AppRow &row : rows) {
        // With onlyMatched, rows that have no catalog match are not counted.
        if (!onlyMatched || row.match)
            tally.add(verdictAt(row, focusKey));
    }
    return tally.scopeCounts();
}

int slugMatchCount(const QList<AppRow> &rows, const QSet<QString> &slugs)
{
    return int(std::count_if(rows.cbegin(), rows.cend(),
                             [&](const AppRow &row) { return passesSlugSet(row, slugs); }));
}

int updatesAvailableCount(const QList<AppRow> &rows)
{
    return int(std::count_if(rows.cbegin(), rows.cend(), hasAvailableUpdate));
}

} // namespace Quillmarten
