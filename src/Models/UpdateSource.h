#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QUrl>

namespace Quillmarten {

// How an application updates itself. An application with neither kind has no update source.
struct UpdateSource
{
    enum class Kind
    {
        sparkle,     // the bundle names an appcast feed
        macAppStore, // the bundle carries a Mac App Store receipt
    };

    Kind kind = Kind::macAppStore;
    QUrl feedURL; // set only for sparkle

    static UpdateSource sparkle(const QUrl &feedURL);
    static UpdateSource macAppStore();

    bool operator==(const UpdateSource &) const = default;

    // {"sparkle":{"feedURL":"…"}} or {"macAppStore":{}}.
    QJsonObject encode() const;
    static UpdateSource decode(const QJsonValue &value);
};

} // namespace Quillmarten
