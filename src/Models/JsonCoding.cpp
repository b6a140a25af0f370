#include "Models/JsonCoding.h"

#include <cmath>
#include <limits>

namespace Quillmarten::JsonCoding {

namespace {

// 2001-01-01 00:00:00 UTC in milliseconds since 1970.
constexpr qint64 referenceDateMSecs = 978307200000;
// About 31,000 years either way: far beyond any real date, and small enough that the
// millisecond count stays exact in a double, so a date reads back as it was written.
constexpr double maxDateSeconds = 1e12;

JsonDecodingError expected(const char *kind, const QString &key)
{
    return JsonDecodingError::typeMismatch(
        QStringLiteral("Expected %1 for key \"%2\".").arg(QLatin1StringView(kind), key));
}

} // namespace

QJsonObject object(const QJsonValue &value, const QString &key)
{
    if (!value.isObject())
        throw expected("an object", key);
    return value.toObject();
}

QString string(const QJsonValue &value, const QString &key)
{
    if (!value.isString())
        throw expected("a string", key);
    return value.toString();
}

qint64 integer(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        throw expected("an integer", key);
    // toInteger() falls back to its argument when the number is not an exact 64-bit integer;
    // two different fallbacks tell that case apart from a stored value equal to either.
    const qint64 low = value.toInteger(std::numeric_limits<qint64>::min());
    const qint64 high = value.toInteger(std::numeric_limits<qint64>::max());
    if (low != high)
        throw JsonDecodingError::dataCorrupted(
            QStringLiteral("Number for key \"%1\" does not fit a 64-bit integer.").arg(key));
    return low;
}

QDateTime date(const QJsonValue &value, const QString &key)
{
    if (!value.isDouble())
        throw expected("a number", key);
    const double seconds = value.toDouble();
    if (!std::isfinite(seconds) || std::fabs(seconds) > maxDateSeconds)
        throw JsonDecodingError::dataCorrupted(
            QStringLiteral("Date for key \"%1\" is out of range.").arg(key));
    const auto msecs = static_cast<qint64>(std::llround(seconds * 1000.0));
    return QDateTime::fromMSecsSinceEpoch(referenceDateMSecs + msecs, Qt::UTC);
}

QUrl url(const QJsonValue &value, const QString &key)
{
    const QString text = string(value, key);
    QUrl result(text, QUrl::TolerantMode);
    if (text.isEmpty() || !result.isValid())
        throw JsonDecodingError::dataCorrupted(QStringLiteral("Invalid URL string for key \"%1\".").arg(key));
    return result;
}

QJsonValue encodeDate(const QDateTime &date)
{
    // An invalid date has no instant; it is written as the reference date rather than an
    // arbitrary number.
    if (!date.isValid())
        return 0.0;
    return static_cast<double>(date.toMSecsSinceEpoch() - referenceDateMSecs) / 1000.0;
}

QJsonValue encodeUrl(const QUrl &url)
{
    return url.toString(QUrl::FullyEncoded);
}

} // namespace Quillmarten::JsonCoding
