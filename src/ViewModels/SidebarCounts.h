#pragma once

#include "Models/AppRow.h"
#include "Models/CommunityResult.h"
#include "Models/UpdateAvailability.h"
#include "ViewModels/SidebarItem.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <array>
#include <optional>

namespace Quillmarten {

// The tests that decide which rows belong to a sidebar selection, shared by the sidebar's counts
// and the list's filters, and the counts the sidebar shows beside its rows.

// The community verdict of the row's cell at `releaseKey`; none without a cell there, without
// community counts in it, or with counts that carry no verdict. Developer statements play no part.
std::optional<CommunityResult> verdictAt(const AppRow &row, const QString &releaseKey);
// A conflicting verdict belongs to `all` only; no verdict belongs to `unknown`.
bool scopeAdmits(StatusScope scope, const std::optional<CommunityResult> &verdict);
bool passesScope(const AppRow &row, StatusScope scope, const QString &releaseKey);

// Whatever the match's confidence, as long as its slug is not empty and is in `slugs`.
bool passesSlugSet(const AppRow &row, const QSet<QString> &slugs);

// The row's update result judged against its installed version now; unknown without a result.
UpdateAvailability updateAvailability(const AppRow &row);
bool hasAvailableUpdate(const AppRow &row);

// Counts verdicts one row at a time and tells how many rows each scope admits.
class VerdictTally
{
public:
    void add(const std::optional<CommunityResult> &verdict)
    {
        ++m_counts[verdict ? size_t(*verdict) + 1 : 0];
    }
    // One entry for every scope, zero included.
    QMap<StatusScope, int> scopeCounts() const;

private:
    // No verdict first, then one per verdict.
    std::array<int, size_t(CommunityResult::conflicting) + 2> m_counts{};
};

// One entry for every scope, zero included. Neither the search text nor the selection applies;
// `onlyMatched` leaves out the rows without a catalog match.
QMap<StatusScope, int> statusScopeCounts(const QList<AppRow> &rows, const QString &focusKey,
                                         bool onlyMatched = false);
int slugMatchCount(const QList<AppRow> &rows, const QSet<QString> &slugs);
int updatesAvailableCount(const QList<AppRow> &rows);

} // namespace Quillmarten
