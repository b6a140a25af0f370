#include "Models/UTCDateFormatter.h"

#include <QLocale>

namespace Quillmarten {

UTCDateFormatter::UTCDateFormatter(QString format)
    : m_format(std::move(format))
{}

QString UTCDateFormatter::string(const QDateTime &moment) const
{
    // The C locale gives ASCII digits and the Gregorian calendar; the default locale might not.
    return QLocale::c().toString(moment.toUTC(), m_format);
}

UTCDateFormatter makeUTCFormatter(const QString &format)
{
    return UTCDateFormatter(format);
}

const UTCDateFormatter &dayFormatter()
{
    static const UTCDateFormatter formatter = makeUTCFormatter(QStringLiteral("yyyy-MM-dd"));
    return formatter;
}

const UTCDateFormatter &monthFormatter()
{
    static const UTCDateFormatter formatter = makeUTCFormatter(QStringLiteral("yyyy-MM"));
    return formatter;
}

QString internetDateTimeString(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODate);
}

} // namespace Quillmarten
