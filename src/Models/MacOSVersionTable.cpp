/*
 * Keeps the known macOS releases in one static table, newest first, and answers every lookup by
 * scanning it in that order. A key is found by an exact linear comparison in indexOf, whose row
 * index then cuts the key list: keysThrough takes the rows up to and including it, and keysAfter
 * takes the rows past it. Lookups by key that miss return the key itself, or an empty or full
 * list.
 */
#include "Models/MacOSVersionTable.h"

#include <array>

namespace Quillmarten {

namespace {

const std::array<MacOSRelease, 17> &table()
{
    // Built once on first use and kept until exit; keysThrough, keysAfter and keyForMajor all
    // depend on this row order, so a newer release must go at the top.
    static const std::array<MacOSRelease, 17> rows{{
        {QStringLiteral("macos27"), QStringLiteral("Golden Gate"), 27, QStringLiteral("27"),
         QStringLiteral("macOS")},
        {QStringLiteral("macos26"), QStringLiteral("Tahoe"), 26, QStringLiteral("26"),
         QStringLiteral("macOS")},
        {QStringLiteral("macos15"), QStringLiteral("Sequoia"), 15, QStringLiteral("15"),
         QStringLiteral("macOS")},
        {QStringLiteral("macos14"), QStringLiteral("Sonoma"), 14, QStringLiteral("14"),
         QStringLiteral("macOS")},
        {QStringLiteral("ventura"), QStringLiteral("Ventura"), 13, QStringLiteral("13"),
         QStringLiteral("macOS")},
        {QStringLiteral("monterey"), QStringLiteral("Monterey"), 12, QStringLiteral("12"),
         QStringLiteral("macOS")},
        {QStringLiteral("big-sur"), QStringLiteral("Big Sur"), 11, QStringLiteral("11"),
         QStringLiteral("macOS")},
        {QStringLiteral("catalina"), QStringLiteral("Catalina"), 10, QStringLiteral("10.15"),
         QStringLiteral("macOS")},
        {QStringLiteral("mojave"), QStringLiteral("Mojave"), 10, QStringLiteral("10.14"),
         QStringLiteral("macOS")},
        {QStringLiteral("high-sierra"), QStringLiteral("High Sierra"), 10, QStringLiteral("10.13"),
         QStringLiteral("macOS")},
        {QStringLiteral("sierra"), QStringLiteral("Sierra"), 10, QStringLiteral("10.12"),
         QStringLiteral("macOS")},
        {QStringLiteral("el-capitan"), QStringLiteral("El Capitan"), 10, QStringLiteral("10.11"),
         QStringLiteral("OS X")},
        {QStringLiteral("yosemite"), QStringLiteral("Yosemite"), 10, QStringLiteral("10.10"),
         QStringLiteral("OS X")},
        {QStringLiteral("mavericks"), QStringLiteral("Mavericks"), 10, QStringLiteral("10.9"),
         QStringLiteral("OS X")},
        {QStringLiteral("mountain-lion"), QStringLiteral("Mountain Lion"), 10, QStringLiteral("10.8"),
         QStringLiteral("OS X")},
        {QStringLiteral("lion"), QStringLiteral("Lion"), 10, QStringLiteral("10.7"), QStringLiteral("OS X")},
        {QStringLiteral("snow-leopard"), QStringLiteral("Snow Leopard"), 10, QStringLiteral("10.6"),
         QStringLiteral("OS X")},
    }};
    return rows;
}

// The row index of `key`, or -1.
qsizetype indexOf(const QString &key)
{
    const auto &rows = table();
    // A plain scan, case-sensitive; if two rows shared a key, the first one would be the one
    // found.
    for (qsizetype i = 0; i < qsizetype(rows.size()); ++i) {
        if (rows[size_t(i)].key == key)
            return i;
    }
    return -1;
}

const MacOSRelease *find(const QString &key)
{
    const qsizetype i = indexOf(key);
    return i < 0 ? nullptr : &table()[size_t(i)];
}

QStringList keysOfRows(qsizetype from, qsizetype to)
{
    QStringList keys;
    // Every caller passes from no greater than to, so the reserved size is never negative.
    keys.reserve(to - from);
    for (qsizetype i = from; i < to; ++i)
        keys.append(table()[size_t(i)].key);
    return keys;
}

} // namespace

std::span<const MacOSRelease> MacOSVersionTable::releases()
{
    return table();
}

QStringList MacOSVersionTable::allKeys()
{
    return keysOfRows(0, qsizetype(table().size()));
}

QStringList MacOSVersionTable::keysThrough(const QString &key)
{
    const qsizetype i = indexOf(key);
    // For "monterey" at row 5 this gives the six keys from "macos27" through "monterey".
    return i < 0 ? allKeys() : keysOfRows(0, i + 1);
}

QStringList MacOSVersionTable::keysAfter(const QString &key)
{
    const qsizetype i = indexOf(key);
    // For "catalina" at row 7 this gives rows 8 to 16, "mojave" through "snow-leopard"; for
    // "snow-leopard" the range is empty.
    return i < 0 ? QStringList() : keysOfRows(i + 1, qsizetype(table().size()));
}

std::optional<QString> MacOSVersionTable::keyForMajor(qint64 major)
{
    // Ten rows share major 10, so the newest of them, "catalina", wins; a major such as 9 matches
    // no row.
    for (const MacOSRelease &release : table()) {
        if (release.major == major)
            return release.key;
    }
    return std::nullopt;
}

QString MacOSVersionTable::displayName(const QString &key)
{
    const MacOSRelease *release = find(key);
    return release ? release->name : key;
}

QString MacOSVersionTable::familyVersionLabel(const QString &key)
{
    const MacOSRelease *release = find(key);
    // Gives "OS X 10.11" for "el-capitan"; the version text is used rather than the major number
    // because the 10.x rows share one major.
    return release ? release->family + QLatin1Char(' ') + release->version : key;
}

} // namespace Quillmarten
