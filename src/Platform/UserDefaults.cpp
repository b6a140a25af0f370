#include "Platform/UserDefaults.h"

#include <QIODevice>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>
#include <limits>

namespace Quillmarten {

namespace {

bool decodeJson(const QByteArray &bytes, QSettings::SettingsMap &map)
{
    if (bytes.trimmed().isEmpty())
        return true;
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isObject())
        return false;
    map = document.object().toVariantMap();
    return true;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    return decodeJson(device.readAll(), map);
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    const QByteArray bytes = QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
    return device.write(bytes) == bytes.size();
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : QObject(parent)
    , m_settings(std::in_place, jsonFormat(), QSettings::UserScope, QStringLiteral("Quillmarten"),
                 QStringLiteral("Quillmarten"))
{}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_settings(std::in_place, filePath, jsonFormat())
{}

UserDefaults::UserDefaults(QSettings::SettingsMap values, QObject *parent)
    : QObject(parent)
    , m_memory(std::move(values))
{}

std::unique_ptr<UserDefaults> UserDefaults::inMemory(const QByteArray &fileContents, QObject *parent)
{
    // A document the file reader refuses leaves the settings empty, as it does for the file.
    QSettings::SettingsMap values;
    (void)decodeJson(fileContents, values);
    return std::unique_ptr<UserDefaults>(new UserDefaults(std::move(values), parent));
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    static UserDefaults *instance = new UserDefaults;
    return *instance;
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_memory ? m_memory->value(key) : m_settings->value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    return m_memory ? m_memory->contains(key) : m_settings->contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    const QVariant v = value(key);
    if (isIntegerType(v.typeId()))
        return v.toLongLong();
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.typeId() == QMetaType::Double) {
        // JSON does not keep the difference between 3 and 3.0.
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegerType(v.typeId()) ||
        v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return v.toDouble();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant &item : v.toList()) {
        if (item.typeId() != QMetaType::QString)
            return std::nullopt;
        list.append(item.toString());
    }
    return list;
}

std::optional<QVariantMap> UserDefaults::mapValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (m_memory)
        m_memory->insert(key, value);
    else
        m_settings->setValue(key, value);
    didWrite();
}

void UserDefaults::remove(const QString &key)
{
    if (m_memory)
        m_memory->remove(key);
    else
        m_settings->remove(key);
    didWrite();
}

QString UserDefaults::fileName() const
{
    return m_settings ? m_settings->fileName() : QString();
}

void UserDefaults::didWrite()
{
    // Written through at once, so a crash loses no setting.
    if (m_settings)
        m_settings->sync();
    QMetaObject::invokeMethod(this, &UserDefaults::changed, Qt::QueuedConnection);
}

} // namespace Quillmarten
