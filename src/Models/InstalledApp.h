#pragma once

#include "Models/AppArchitecture.h"
#include "Models/UpdateSource.h"

#include <QDateTime>
#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// One application bundle found by a scan; never changed afterwards.
struct InstalledApp
{
    // The bundle identifier, or the bundle's path text when it has none. Two copies of one
    // application share it; rows are told apart by path instead.
    QString id;
    QString name;
    std::optional<QString> bundleId; // case kept
    std::optional<QString> version;  // CFBundleShortVersionString
    QUrl path;                       // the bundle folder
    AppArchitecture architecture = AppArchitecture::unknown;
    // How it updates itself, told from the same reading of its bundle.
    std::optional<UpdateSource> updateSource;
    // The bundle folder's modification date as the scan found it.
    std::optional<QDateTime> modificationDate;
    // Why the bundle could not be read; then nothing above came from the bundle's own files: the
    // name is its file name and the other facts are unknown.
    std::optional<QString> readFailure;

    bool operator==(const InstalledApp &) const = default;
};

// The file-system path of a bundle URL without a trailing slash. Rows, detail windows and the
// info and update maps are all keyed by it.
QString bundlePathText(const QUrl &url);

} // namespace Quillmarten
