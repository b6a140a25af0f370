/*
 * Turns one application's compatibility data on one release into short fixed English lines. Each
 * builder falls back to the shared "No reports" text when its data is absent. verdictLine joins
 * the verdict word and the compact counts of a single aggregate.
 */
#include "Views/Common/CompatibilityTexts.h"

namespace Quillmarten {

namespace {

const QString noReports = QStringLiteral("No reports");

} // namespace

QString countsSentence(const std::optional<VersionAggregate> &aggregate)
{
    if (!aggregate)
        return noReports;
    // QString::number never groups digits and ignores the locale.
    return QString::number(aggregate->worksFine) + u" work fine, " +
           QString::number(aggregate->someProblems) + u" some problems, " +
           QString::number(aggregate->doesntWork) + u" don't work";
}

std::optional<QString> developerSentence(const std::optional<DeveloperStatus> &statement)
{
    if (!statement)
        return std::nullopt;
    // Only the exact status "supported" has its own wording; any other status is appended as it
    // stands, so "beta" gives "Developer status beta".
    QString sentence = statement->status == u"supported"
                           ? QStringLiteral("Developer supported")
                           : QStringLiteral("Developer status ") + statement->status;
    // With appVersion "2.1", a supported statement reads "Developer supported, version 2.1".
    if (statement->appVersion)
        sentence += u", version " + *statement->appVersion;
    return sentence;
}

QString compactCountsLine(const std::optional<VersionAggregate> &aggregate)
{
    if (!aggregate)
        return noReports;
    return QString::number(aggregate->worksFine) + u" \u2713 \u00b7 " +
           QString::number(aggregate->someProblems) + u" ! \u00b7 " + QString::number(aggregate->doesntWork) +
           u" \u2715";
}

QString verdictWord(std::optional<CommunityResult> result)
{
    if (!result)
        return noReports;
    switch (*result) {
    case CommunityResult::worksFine:
        return QStringLiteral("Works fine");
    case CommunityResult::someProblems:
        return QStringLiteral("Some problems");
    case CommunityResult::doesntWork:
        return QStringLiteral("Doesn't work");
    case CommunityResult::conflicting:
        return QStringLiteral("Conflicting reports");
    }
    // Reached only for a result outside the four named cases, so a text is still returned.
    return noReports;
}

QString verdictLine(const std::optional<VersionAggregate> &aggregate)
{
    // An aggregate without a result still shows its counts, as in "No reports — 2 ✓ · 0 ! · 1 ✕".
    // A missing aggregate gives "No reports — No reports".
    const std::optional<CommunityResult> result = aggregate ? aggregate->result : std::nullopt;
    return verdictWord(result) + u" \u2014 " + compactCountsLine(aggregate);
}

} // namespace Quillmarten
