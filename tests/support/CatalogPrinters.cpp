/*
 * Turns catalog records into one-line text for QTest failure messages. describe() and text() call
 * each other, so maps, keyed lists and optionals nest to any depth, and absent values print as
 * "-". The toString() overloads wrap these results in the strings QTest prints when a comparison
 * fails.
 */
#include "CatalogPrinters.h"

#include <QStringList>
#include <QTest>

namespace Quillmarten {

namespace {

QString describe(const QString &value)
{
    return value;
}

// Declared ahead so the describe() templates below can call them, which lets map and list values
// be maps or lists themselves.
template<typename Value> QString text(const QMap<QString, Value> &map);
template<typename Value> QString text(const KeyedList<Value> &list);

template<typename Value> QString describe(const QMap<QString, Value> &map)
{
    return text(map);
}

template<typename Value> QString describe(const KeyedList<Value> &list)
{
    return text(list);
}

QString text(const std::optional<QString> &value)
{
    // Present strings are quoted, so an empty string shows as "" and stays apart from an absent
    // one.
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("-");
}

QString text(const std::optional<CompactText> &value)
{
    return text(value ? std::optional(value->toString()) : std::nullopt);
}

QString text(const std::optional<qint64> &value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

QString text(const std::optional<QStringList> &value)
{
    return value ? QLatin1Char('[') + value->join(QLatin1Char(',')) + QLatin1Char(']') : QStringLiteral("-");
}

QString text(const std::optional<CommunityResult> &result)
{
    if (!result)
        return QStringLiteral("-");
    // conflicting leaves the switch and shares the final return with any value outside the named
    // ones.
    switch (*result) {
    case CommunityResult::worksFine:
        return QStringLiteral("worksFine");
    case CommunityResult::someProblems:
        return QStringLiteral("someProblems");
    case CommunityResult::doesntWork:
        return QStringLiteral("doesntWork");
    case CommunityResult::conflicting:
        break;
    }
    return QStringLiteral("conflicting");
}

template<typename Value> QString text(const QMap<QString, Value> &map)
{
    QStringList parts;
    for (auto it = map.cbegin(); it != map.cend(); ++it)
        parts.append(it.key() + QLatin1Char(':') + describe(it.value()));
    return QLatin1Char('{') + parts.join(QLatin1Char(',')) + QLatin1Char('}');
}

template<typename Value> QString text(const KeyedList<Value> &list)
{
    QStringList parts;
    // Entries print in the list's own order, unlike maps.
    for (const auto &[key, value] : list)
        parts.append(key + QLatin1Char(':') + describe(value));
    return QLatin1Char('[') + parts.join(QLatin1Char(',')) + QLatin1Char(']');
}

template<typename Value> QString text(const QHash<QString, Value> &hash)
{
    // Copied into a QMap so hash entries print in key order and the same contents give the same
    // text on every run.
    QMap<QString, Value> sorted;
    for (auto it = hash.cbegin(); it != hash.cend(); ++it)
        sorted.insert(it.key(), it.value());
    return text(sorted);
}

template<typename Value> QString text(const std::optional<Value> &value)
{
    return value ? text(*value) : QStringLiteral("-");
}

char *print(const QString &value)
{
    // QTest::toString returns a buffer made with new[], which QTest deletes after printing it.
    return QTest::toString(value);
}

} // namespace

QString describe(const RawStatusEntry &entry)
{
    // Each field goes through the text() overload for its type, so absent fields print as "-".
    return QStringLiteral("(wf=%1 sp=%2 dw=%3 result=%4 total=%5 updatedAt=%6)")
        .arg(text(entry.worksFine), text(entry.someProblems), text(entry.doesntWork), text(entry.result),
             text(entry.total), text(entry.updatedAt));
}

QString describe(const DeveloperStatus &statement)
{
    // status is a plain string and is quoted by hand here; the other fields are optional and print
    // "-" when absent.
    return QStringLiteral(
               "(status=\"%1\" appVersion=%2 reference=%3 macosBinary=%4 updatedBy=%5 updatedAt=%6)")
        .arg(statement.status, text(statement.appVersion), text(statement.reference),
             text(statement.macosBinary), text(statement.updatedBy), text(statement.updatedAt));
}

QString describe(const CatalogApp &app)
{
    return QStringLiteral("CatalogApp(slug=\"%1\" name=%2 developer=%3 platforms=%4 bundleIdOsx=%5 arch=%6 "
                          "statuses=%7 developerStatus=%8)")
        .arg(app.slug, text(app.name), text(app.developer), text(app.platforms), text(app.bundleIdOsx),
             text(app.macosArchitecture), text(app.statuses), text(app.developerStatus));
}

QString describe(const VersionAggregate &aggregate)
{
    // The four counts are plain numbers here, so only result and updatedAt can print as "-".
    return QStringLiteral("(wf=%1 sp=%2 dw=%3 total=%4 result=%5 updatedAt=%6)")
        .arg(QString::number(aggregate.worksFine), QString::number(aggregate.someProblems),
             QString::number(aggregate.doesntWork), QString::number(aggregate.total), text(aggregate.result),
             text(aggregate.updatedAt));
}

QString describe(const VersionCell &cell)
{
    // Either side of a cell may be missing, and a missing side prints as "-".
    return QStringLiteral("(community=%1 developer=%2)")
        .arg(cell.community ? describe(*cell.community) : QStringLiteral("-"),
             cell.developer ? describe(*cell.developer) : QStringLiteral("-"));
}

char *toString(const RawStatusEntry &entry)
{
    return print(describe(entry));
}

char *toString(const DeveloperStatus &statement)
{
    return print(describe(statement));
}

char *toString(const CatalogApp &app)
{
    return print(describe(app));
}

char *toString(const std::optional<CatalogApp> &app)
{
    // An absent record prints as "no record" rather than "-" so it reads apart from an empty
    // field.
    return print(app ? describe(*app) : QStringLiteral("no record"));
}

char *toString(const CatalogApps &apps)
{
    return print(text(apps));
}

char *toString(const CatalogIndex &index)
{
    // The three members print one after the other, each through the text() overload for its type.
    return print(QStringLiteral("apps=%1 byBundleId=%2 byName=%3")
                     .arg(text(index.apps), text(index.byBundleId), text(index.byName)));
}

char *toString(const std::optional<CommunityResult> &result)
{
    return print(text(result));
}

char *toString(const VersionAggregate &aggregate)
{
    return print(describe(aggregate));
}

char *toString(const std::optional<VersionAggregate> &aggregate)
{
    return print(aggregate ? describe(*aggregate) : QStringLiteral("no aggregate"));
}

char *toString(const VersionCells &cells)
{
    return print(text(cells));
}

} // namespace Quillmarten
