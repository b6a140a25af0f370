#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// The version facts of one release in an appcast feed and the address of its web page; everything
// else about the release (title, notes, download, signature) is not read.
struct AppcastItem
{
    std::optional<QString> version;            // the machine-readable build version
    std::optional<QString> shortVersionString; // the version shown to users
    std::optional<QString> channel;            // a release channel other than the default one
    std::optional<QString> minimumSystemVersion;
    std::optional<QString> maximumSystemVersion;
    std::optional<QString> hardwareRequirements; // e.g. "arm64" or "arm64,x86_64"
    std::optional<QString> link;                 // the release's web page, as written in the feed
    std::optional<QString> os;                   // the system the release is for; none means macOS

    // What ranks the item among the others and against an installed version: the build version,
    // even when it is empty, else the short version, else the empty text.
    QString rankingVersion() const;
    // The version to show the user: the short version when it is a plain, short line of text,
    // otherwise the ranking version. A feed may put anything in the short version (markup,
    // controls that reorder the text, whole paragraphs), while the ranking version is what the
    // feed itself goes by.
    QString shownVersion() const;

    bool operator==(const AppcastItem &) const = default;
};

// Whether this machine can run the item. Items on a named channel, without a version, for another
// system than macOS, outside the system range or for other processors cannot. Without a running
// macOS version (`osVersion` absent) the system range excludes nothing.
bool isApplicable(const AppcastItem &item, const std::optional<QString> &osVersion,
                  const QString &architecture);

// The newest item this machine can run (isApplicable()), the earliest in the feed among equals.
std::optional<AppcastItem> latestApplicableItem(const QList<AppcastItem> &items,
                                                const std::optional<QString> &osVersion,
                                                const QString &architecture);

} // namespace Quillmarten
