#include "Models/DedupKey.h"

namespace Quillmarten {

bool DedupKey::matches(const QJsonObject &record) const
{
    const auto childEquals = [&record](const QString &name, const QString &expected) {
        const QJsonValue child = record.value(name);
        return child.isString() && child.toString() == expected;
    };
    return childEquals(QStringLiteral("platform"), platform) &&
           childEquals(QStringLiteral("platformVersion"), platformVersion) &&
           childEquals(QStringLiteral("appVersion"), appVersion) && childEquals(QStringLiteral("user"), user);
}

std::optional<QString> findExistingReportID(const QJsonObject &children, const DedupKey &key)
{
    for (auto it = children.begin(); it != children.end(); ++it) {
        // A child that is not a record has none of the four children, so it cannot match.
        if (it.value().isObject() && key.matches(it.value().toObject()))
            return it.key();
    }
    return std::nullopt;
}

} // namespace Quillmarten
