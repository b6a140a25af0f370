#pragma once

#include "Models/AppRow.h"
#include "Models/LoadPhase.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// What a detail window shows for its bundle path: the application's row, a wait for the scan
// that may still bring it, or word that it is no longer installed.
struct DetailWindowStatus
{
    enum class Kind
    {
        found,
        scanning,
        missing,
    };

    Kind kind = Kind::scanning;
    // Set exactly for `found`.
    std::optional<AppRow> row;

    static DetailWindowStatus found(AppRow row) { return {Kind::found, std::move(row)}; }
    static DetailWindowStatus scanning() { return {Kind::scanning, std::nullopt}; }
    static DetailWindowStatus missing() { return {Kind::missing, std::nullopt}; }

    // A row found, or else the store's phase: the application counts as gone only once a load
    // has finished and no rescan or catalog refresh is still running, which might bring it back.
    static DetailWindowStatus of(std::optional<AppRow> row, const LoadPhase &phase, bool isRefreshing);

    bool operator==(const DetailWindowStatus &) const = default;
};

// The first row whose bundle path is `path`, compared as text.
std::optional<AppRow> detailWindowRow(const QList<AppRow> &rows, const QString &path);

// A detail window's title: the row's name, or else the bundle's file name without its extension.
QString detailWindowTitle(const std::optional<AppRow> &row, const QString &path);

} // namespace Quillmarten
