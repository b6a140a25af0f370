#pragma once

#include "Models/JsonDecodingError.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>
#include <type_traits>

// The JSON forms of the values kept in the program's cache files. Decoders throw
// JsonDecodingError; `key` only names the value in the error text.
namespace Quillmarten::JsonCoding {

QJsonObject object(const QJsonValue &value, const QString &key);
QString string(const QJsonValue &value, const QString &key);
// A JSON number with an integral value that fits 64 bits; 1.5 or 1e300 are refused.
qint64 integer(const QJsonValue &value, const QString &key);
// Seconds since 2001-01-01 00:00:00 UTC, with their fraction.
QDateTime date(const QJsonValue &value, const QString &key);
QUrl url(const QJsonValue &value, const QString &key);

QJsonValue encodeDate(const QDateTime &date);
QJsonValue encodeUrl(const QUrl &url);

template<typename Decode> auto decodeWith(Decode &&decode, const QJsonValue &value, const QString &key)
{
    if constexpr (std::is_invocable_v<Decode, const QJsonValue &, const QString &>)
        return std::invoke(decode, value, key);
    else
        return std::invoke(decode, value);
}

// A missing member and a null member both give no value.
template<typename Decode>
auto optionalMember(const QJsonObject &object, const QString &key, Decode &&decode)
    -> std::optional<decltype(decodeWith(decode, QJsonValue(), key))>
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return decodeWith(decode, value, key);
}

template<typename Decode> auto requiredMember(const QJsonObject &object, const QString &key, Decode &&decode)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw JsonDecodingError::keyNotFound(key);
    if (value.isNull())
        throw JsonDecodingError::valueNotFound(key);
    return decodeWith(decode, value, key);
}

// An absent optional leaves the key out; it is never written as null.
template<typename T, typename Encode>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value, Encode &&encode)
{
    if (value)
        object.insert(key, QJsonValue(std::invoke(encode, *value)));
}

// For values that are JSON as they are (texts, integers).
template<typename T>
void insertOptional(QJsonObject &object, const QString &key, const std::optional<T> &value)
{
    if (value)
        object.insert(key, QJsonValue(*value));
}

// A cache file is one object keyed by bundle path. One member that fails to decode makes the
// whole file unusable, and an unusable file is an empty cache.
template<typename T, typename Decode> QHash<QString, T> decodeFile(const QByteArray &data, Decode &&decode)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return {};
    const QJsonObject root = document.object();
    QHash<QString, T> entries;
    entries.reserve(root.size());
    try {
        for (auto it = root.begin(); it != root.end(); ++it)
            entries.insert(it.key(), std::invoke(decode, it.value()));
    } catch (const JsonDecodingError &) {
        return {};
    }
    return entries;
}

template<typename T, typename Encode> QByteArray encodeFile(const QHash<QString, T> &entries, Encode &&encode)
{
    QJsonObject root;
    for (auto it = entries.begin(); it != entries.end(); ++it)
        root.insert(it.key(), QJsonValue(std::invoke(encode, it.value())));
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

} // namespace Quillmarten::JsonCoding
