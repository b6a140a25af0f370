#include "Models/StatusReport.h"

#include <cmath>
#include <limits>

namespace Quillmarten {

namespace {

// Truncates toward zero. The clock never gives a value without a 64-bit whole-second form, but
// converting one would be undefined behaviour, so such values are pinned instead.
qint64 wholeSeconds(double seconds)
{
    if (std::isnan(seconds))
        return 0;
    // 2^63 is exactly representable, so this bound is exact.
    constexpr double limit = 9223372036854775808.0;
    if (seconds >= limit)
        return std::numeric_limits<qint64>::max();
    if (seconds < -limit)
        return std::numeric_limits<qint64>::min();
    return static_cast<qint64>(std::trunc(seconds));
}

} // namespace

QJsonObject StatusReport::databaseValue(double createdAt) const
{
    return QJsonObject{
        {QStringLiteral("platform"), platform},
        {QStringLiteral("platformVersion"), platformVersion},
        {QStringLiteral("appVersion"), appVersion},
        {QStringLiteral("status"), rawValue(status)},
        {QStringLiteral("note"), note ? QJsonValue(*note) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("user"), user},
        {QStringLiteral("via"), via},
        {QStringLiteral(".priority"), wholeSeconds(createdAt)},
    };
}

} // namespace Quillmarten
