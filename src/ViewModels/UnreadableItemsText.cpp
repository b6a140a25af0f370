/*
 * Turns the items a scan couldn't read into display lines. Each item gets one line up to a limit,
 * and one more line then counts the rest.
 */
#include "ViewModels/UnreadableItemsText.h"

#include <QCoreApplication>

namespace Quillmarten {

namespace {

QString lineOf(const UnreadableItem &item)
{
    switch (item.kind) {
    case UnreadableItem::Kind::folder:
        return QCoreApplication::translate("AppMatrixView", "Couldn't read the folder %1 \u2014 %2")
            .arg(item.path, item.reason);
    case UnreadableItem::Kind::app:
        return QCoreApplication::translate("AppMatrixView", "Couldn't read the app %1 \u2014 %2")
            .arg(item.path, item.reason);
    }
    // Reached only for a kind outside the switch, which gives an empty line.
    return QString();
}

} // namespace

QStringList unreadableItemLines(const QList<UnreadableItem> &items)
{
    // A line for the last item instead of "1 more", which would say less in the same space.
    const qsizetype shown =
        items.size() > maxShownUnreadableItems + 1 ? maxShownUnreadableItems : items.size();
    QStringList lines;
    for (qsizetype i = 0; i < shown; ++i)
        lines.append(lineOf(items.at(i)));
    if (shown < items.size())
        lines.append(
            QCoreApplication::translate("AppMatrixView", "%1 more couldn't be read; the log names them.")
                .arg(items.size() - shown));
    return lines;
}

} // namespace Quillmarten
