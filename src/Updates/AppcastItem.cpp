#include "Updates/AppcastItem.h"

#include "Models/SparkleVersionComparator.h"

namespace Quillmarten {

namespace {

// An item's build version wins even when it is empty, which then rules the item out.
QString sortKey(const AppcastItem &item)
{
    return item.version.value_or(item.shortVersionString.value_or(QString()));
}

bool isSet(const std::optional<QString> &value)
{
    return value && !value->isEmpty();
}

bool isApplicable(const AppcastItem &item, const std::optional<QString> &osVersion,
                  const QString &architecture)
{
    if (item.channel || sortKey(item).isEmpty())
        return false;
    // Shared feeds list releases for other systems beside the Mac ones.
    if (isSet(item.os) && item.os->compare(u"macos", Qt::CaseInsensitive) != 0)
        return false;
    if (osVersion) {
        if (isSet(item.minimumSystemVersion) &&
            SparkleVersionComparator::compare(*osVersion, *item.minimumSystemVersion) < 0) {
            return false;
        }
        if (isSet(item.maximumSystemVersion) &&
            SparkleVersionComparator::compare(*osVersion, *item.maximumSystemVersion) > 0) {
            return false;
        }
    }
    return !isSet(item.hardwareRequirements) ||
           item.hardwareRequirements->contains(architecture, Qt::CaseInsensitive);
}

} // namespace

std::optional<AppcastItem> latestApplicableItem(const QList<AppcastItem> &items,
                                                const std::optional<QString> &osVersion,
                                                const QString &architecture)
{
    std::optional<AppcastItem> best;
    for (const AppcastItem &item : items) {
        if (!isApplicable(item, osVersion, architecture))
            continue;
        if (!best || SparkleVersionComparator::compare(sortKey(*best), sortKey(item)) < 0)
            best = item;
    }
    return best;
}

} // namespace Quillmarten
