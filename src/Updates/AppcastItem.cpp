/*
 * Decides which feed items this machine can run and which of them is newest, and which version
 * text to show for an item. latestApplicableItem filters the items with isApplicable and keeps the
 * one with the highest rankingVersion by the version comparator. shownVersion prefers the short
 * version only when it passes isShowableVersion, and otherwise falls back to rankingVersion.
 */
#include "Updates/AppcastItem.h"

#include "Models/SparkleVersionComparator.h"

namespace Quillmarten {

namespace {

// Longer than any version a person reads at a glance.
constexpr qsizetype maxShownVersionLength = 64;

// Rejects text that is blank, longer than the limit, or that holds any control, format,
// private-use, unassigned or line- or paragraph-separator code point, or an angle bracket. For
// example "2.1 beta" passes, while "<b>2.1</b>" fails.
bool isShowableVersion(const QString &text)
{
    if (text.trimmed().isEmpty() || text.size() > maxShownVersionLength)
        return false;
    // Walks whole code points, so a character outside the basic plane is categorised as one
    // character rather than as two surrogate halves.
    for (const char32_t character : text.toUcs4()) {
        switch (QChar::category(character)) {
        case QChar::Other_Control:
        case QChar::Other_Format: // the bidirectional controls among them
        case QChar::Other_PrivateUse:
        case QChar::Other_NotAssigned:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return false;
        default:
            break;
        }
        if (character == U'<' || character == U'>')
            return false;
    }
    return true;
}

// A value that is present but empty counts as unset, so an empty os or requirement field excludes
// nothing.
bool isSet(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

} // namespace

bool isApplicable(const AppcastItem &item, const std::optional<QString> &osVersion,
                  const QString &architecture)
{
    // Any channel value rules the item out, even an empty one, because it is tested for presence
    // rather than with isSet.
    if (item.channel || item.rankingVersion().isEmpty())
        return false;
    // Shared feeds list releases for other systems beside the Mac ones.
    if (isSet(item.os) && item.os->compare(u"macos", Qt::CaseInsensitive) != 0)
        return false;
    if (osVersion) {
        // An OS version equal to a bound still qualifies: only a version strictly below the
        // minimum or strictly above the maximum excludes the item.
        if (isSet(item.minimumSystemVersion) &&
            SparkleVersionComparator::compare(*osVersion, *item.minimumSystemVersion) < 0) {
            return false;
        }
        if (isSet(item.maximumSystemVersion) &&
            SparkleVersionComparator::compare(*osVersion, *item.maximumSystemVersion) > 0) {
            return false;
        }
    }
    // Matched as a case-insensitive substring, so a list such as "arm64,x86_64" admits either
    // entry.
    return !isSet(item.hardwareRequirements) ||
           item.hardwareRequirements->contains(architecture, Qt::CaseInsensitive);
}

QString AppcastItem::rankingVersion() const
{
    // The build version wins even when it is empty, which then rules the item out.
    return version.value_or(shortVersionString.value_or(QString()));
}

QString AppcastItem::shownVersion() const
{
    if (shortVersionString && isShowableVersion(*shortVersionString))
        return *shortVersionString;
    return rankingVersion();
}

std::optional<AppcastItem> latestApplicableItem(const QList<AppcastItem> &items,
                                                const std::optional<QString> &osVersion,
                                                const QString &architecture)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        if (!isApplicable(item, osVersion, architecture))
            continue;
        // The item replaces the current best only when the comparison is strictly lower, so a
        // later item with an equal version never displaces an earlier one.
        if (!best || SparkleVersionComparator::compare(best->rankingVersion(), item.rankingVersion()) < 0)
            best = item;
    }
    return best;
}

} // namespace Quillmarten
