/*
 * Splits the log's text into non-empty lines and keeps what follows each line's second "] ": "[t]
 * [lvl] msg" gives "msg".
 */
#include "LogMessages.h"

#include "Logging/RotatingLogFile.h"

namespace Quillmarten {

QStringList logMessages(const RotatingLogFile &log)
{
    QStringList messages;
    const QStringList lines = log.readAll().split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines)
        messages.append(line.section(QStringLiteral("] "), 2));
    return messages;
}

} // namespace Quillmarten
