#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <optional>

namespace Quillmarten {

// The top-level dictionary of a bundle's Info.plist with typed look-ups. A key that is missing
// or holds a value of another type is absent for every typed accessor; no conversion between
// types takes place (the text "1" is not an integer, the integer 1 is not a boolean).
class InfoDictionary
{
public:
    InfoDictionary() = default;
    explicit InfoDictionary(QVariantMap values);

    // The dictionary of Info.plist bytes (XML or binary); none when they do not decode or the
    // root is not a dictionary.
    static std::optional<InfoDictionary> fromBytes(const QByteArray &bytes);

    bool isEmpty() const { return m_values.isEmpty(); }
    // True for a key with any value, whatever its type.
    bool contains(const QString &key) const { return m_values.contains(key); }
    QVariant value(const QString &key) const { return m_values.value(key); }
    const QVariantMap &values() const { return m_values; }

    std::optional<QString> string(const QString &key) const;
    std::optional<bool> boolean(const QString &key) const;
    std::optional<qint64> integer(const QString &key) const;
    std::optional<QVariantList> array(const QString &key) const;
    std::optional<QVariantMap> dictionary(const QString &key) const;

    bool operator==(const InfoDictionary &) const = default;

private:
    QVariantMap m_values;
};

} // namespace Quillmarten
