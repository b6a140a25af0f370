/*
 * Picks what a detail window shows from the current rows and the load state. It also titles the
 * window, with or without a row.
 */
#include "ViewModels/DetailWindowStatus.h"

#include <QFileInfo>

namespace Quillmarten {

DetailWindowStatus DetailWindowStatus::of(std::optional<AppRow> row, const LoadPhase &phase,
                                          bool isRefreshing)
{
    if (row)
        return found(std::move(*row));
    if (phase.kind == LoadPhase::Kind::loaded && !isRefreshing)
        return missing();
    return scanning();
}

std::optional<AppRow> detailWindowRow(const QList<AppRow> &rows, const QString &path)
{
    for (const AppRow &row : rows) {
        if (row.id() == path)
            return row;
    }
    return std::nullopt;
}

QString detailWindowTitle(const std::optional<AppRow> &row, const QString &path)
{
    if (row)
        return row->installed.name;
    // Without a row, the title is the text bundlePathText gives for the path's file URL, minus its
    // last suffix.
    return QFileInfo(bundlePathText(QUrl::fromLocalFile(path))).completeBaseName();
}

} // namespace Quillmarten
