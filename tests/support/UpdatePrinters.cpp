/*
 * Turns update-checking values into text for QTest failure reports. describe builds a
 * brace-enclosed list of name='value' fields and leaves out unset ones. Each toString overload
 * prints that text, or "none" for an empty optional, through QTest::toString, which returns a heap
 * copy that QTest frees after printing.
 */
#include "UpdatePrinters.h"

#include <QStringList>
#include <QTest>

#include <algorithm>

namespace Quillmarten {

namespace {

QString field(const char *name, const std::optional<QString> &value)
{
    // An unset value gives an empty string, which joined then removes. version "2.1" gives
    // version='2.1'.
    return value ? QString::fromLatin1(name) + u"='" + *value + u'\'' : QString();
}

QString joined(QStringList parts)
{
    // Removing the empty parts keeps unset fields from leaving stray commas; with every field
    // unset the result is {}.
    parts.removeAll(QString());
    return u'{' + parts.join(QStringLiteral(", ")) + u'}';
}

char *print(const QString &text)
{
    return QTest::toString(text);
}

} // namespace

QString describe(const AppcastItem &item)
{
    return joined({field("version", item.version), field("short", item.shortVersionString),
                   field("channel", item.channel), field("min", item.minimumSystemVersion),
                   field("max", item.maximumSystemVersion), field("hardware", item.hardwareRequirements),
                   field("link", item.link), field("os", item.os)});
}

QString describe(const UpdateInfo &info)
{
    // checkedAt is always printed, since it is not optional. The store URL appears only when it is
    // set.
    return joined({field("latest", info.latestVersion), field("latestBuild", info.latestBuild),
                   field("installed", info.installedVersion), field("installedBuild", info.installedBuild),
                   QStringLiteral("checkedAt=") + info.checkedAt.toString(Qt::ISODateWithMs),
                   info.storeURL ? QStringLiteral("store=") + info.storeURL->toString() : QString()});
}

char *toString(const AppcastItem &item)
{
    return print(describe(item));
}

char *toString(const QList<AppcastItem> &items)
{
    QStringList parts;
    for (const AppcastItem &item : items)
        parts.append(describe(item));
    // Items keep their input order inside square brackets; an empty list prints [].
    return print(u'[' + parts.join(QStringLiteral(", ")) + u']');
}

char *toString(const std::optional<AppcastItem> &item)
{
    return print(item ? describe(*item) : QStringLiteral("none"));
}

char *toString(const std::optional<ITunesLookupResult> &result)
{
    if (!result)
        return print(QStringLiteral("none"));
    return print(
        joined({field("version", result->version),
                result->storeURL ? QStringLiteral("store=") + result->storeURL->toString() : QString()}));
}

char *toString(const UpdateInfo &info)
{
    return print(describe(info));
}

char *toString(const std::optional<UpdateInfo> &info)
{
    return print(info ? describe(*info) : QStringLiteral("none"));
}

char *toString(const QHash<QString, UpdateInfo> &infos)
{
    QStringList keys = infos.keys();
    // The keys are sorted because QHash iteration order is unspecified, so equal hashes print
    // identically and failure output can be compared.
    std::sort(keys.begin(), keys.end());
    QStringList parts;
    for (const QString &key : keys)
        parts.append(key + u": " + describe(infos.value(key)));
    return print(u'[' + parts.join(QStringLiteral(", ")) + u']');
}

char *toString(const std::optional<UpdateSource> &source)
{
    if (!source)
        return print(QStringLiteral("none"));
    // Every kind other than macAppStore is printed as sparkle with its feed URL.
    if (source->kind == UpdateSource::Kind::macAppStore)
        return print(QStringLiteral("macAppStore"));
    return print(QStringLiteral("sparkle(") + source->feedURL.toString() + u')');
}

} // namespace Quillmarten
