#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <span>

namespace Quillmarten {

struct MacOSRelease
{
    QString key{};
    QString name{};
    qint64 major = 0;
    QString version{};
    QString family{};

    friend bool operator==(const MacOSRelease &, const MacOSRelease &) = default;
};

// The macOS releases the program knows, newest first. The order is the column order of the table
// and decides every lookup below. Keys compare exactly, case-sensitively.
class MacOSVersionTable
{
public:
    static std::span<const MacOSRelease> releases();

    // All keys, newest ("macos27") first.
    static QStringList allKeys();
    // From the newest through `key` inclusive; all keys when no release has `key`.
    static QStringList keysThrough(const QString &key);
    // The releases older than `key`; empty when no release has `key` or it is the oldest.
    static QStringList keysAfter(const QString &key);
    // The first release with that major number (10 gives "catalina").
    static std::optional<QString> keyForMajor(qint64 major);
    // The marketing name, or `key` unchanged when no release has it.
    static QString displayName(const QString &key);
    // Family, a space and version ("macOS 10.15", "OS X 10.11"), or `key` unchanged.
    static QString familyVersionLabel(const QString &key);
};

} // namespace Quillmarten
