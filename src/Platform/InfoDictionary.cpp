/*
 * Parses property-list bytes into their top-level map and answers typed look-ups on it: fromBytes
 * keeps only a root that is a map, and each accessor goes through typed, which hands back a value
 * only when the stored variant's meta type is exactly the one asked for.
 */
#include "Platform/InfoDictionary.h"

#include "Platform/PropertyList.h"

namespace Quillmarten {

namespace {

template<typename T> std::optional<T> typed(const QVariantMap &values, const QString &key)
{
    const auto it = values.constFind(key);
    // An exact meta-type match, not a conversion: a variant holding an int rather than a qint64
    // gives none from integer().
    if (it == values.constEnd() || it->metaType() != QMetaType::fromType<T>())
        return std::nullopt;
    return it->template value<T>();
}

} // namespace

InfoDictionary::InfoDictionary(QVariantMap values)
    : m_values(std::move(values))
{}

std::optional<InfoDictionary> InfoDictionary::fromBytes(const QByteArray &bytes)
{
    const auto root = PropertyList::parse(bytes);
    if (!root || root->metaType() != QMetaType::fromType<QVariantMap>())
        return std::nullopt;
    return InfoDictionary(root->toMap());
}

std::optional<QString> InfoDictionary::string(const QString &key) const
{
    return typed<QString>(m_values, key);
}

std::optional<bool> InfoDictionary::boolean(const QString &key) const
{
    return typed<bool>(m_values, key);
}

std::optional<qint64> InfoDictionary::integer(const QString &key) const
{
    return typed<qint64>(m_values, key);
}

std::optional<QVariantList> InfoDictionary::array(const QString &key) const
{
    return typed<QVariantList>(m_values, key);
}

std::optional<QVariantMap> InfoDictionary::dictionary(const QString &key) const
{
    return typed<QVariantMap>(m_values, key);
}

} // namespace Quillmarten
