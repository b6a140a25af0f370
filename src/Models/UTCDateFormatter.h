#pragma once

#include <QDateTime>
#include <QString>

namespace Quillmarten {

// Formats moments in UTC with fixed ASCII digits and the Gregorian calendar, whatever the process's
// locale and time zone. The pattern letters are those of QDateTime (yyyy, MM, dd, HH, mm, ss;
// literal text in single quotes).
class UTCDateFormatter
{
public:
    explicit UTCDateFormatter(QString format);

    QString format() const { return m_format; }
    QString string(const QDateTime &moment) const;

private:
    QString m_format;
};

UTCDateFormatter makeUTCFormatter(const QString &format);

// "yyyy-MM-dd", shared for the life of the process.
const UTCDateFormatter &dayFormatter();
// "yyyy-MM", shared for the life of the process.
const UTCDateFormatter &monthFormatter();

// ISO 8601 internet date-time in UTC with whole seconds: 2025-03-07T14:05:09Z.
QString internetDateTimeString(const QDateTime &moment);

} // namespace Quillmarten
