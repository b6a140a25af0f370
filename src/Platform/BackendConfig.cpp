/*
 * Reads the deployment JSON into a BackendConfig. Every unreadable file, non-object document or
 * wrongly typed setting throws a BackendConfigError whose message names the file and the key,
 * never the value. load() reads the file and hands its bytes to parse(). shared() keeps one
 * instance behind a mutex, loaded from defaultPath() on first use unless installShared() stored
 * one first.
 */
#include "Platform/BackendConfig.h"

#include "Platform/WebAddress.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <memory>
#include <mutex>
#include <utility>

namespace Quillmarten {

BackendConfigError::BackendConfigError(QString code, QString message, QString path)
    : Error(std::move(code), std::move(message))
    , m_path(std::move(path))
{}

namespace {

// Every check below relies on this never returning, and every malformed case shares the code
// "backendConfig.malformed".
[[noreturn]] void malformed(const QString &path, const QString &reason)
{
    throw BackendConfigError(QStringLiteral("backendConfig.malformed"),
                             QStringLiteral("The settings file %1 is malformed: %2").arg(path, reason), path);
}

// A missing key and an explicit null count alike; only the upload policy's keys use this.
bool isAbsent(const QJsonValue &value)
{
    return value.isUndefined() || value.isNull();
}

// Only a JSON string passes: a number or boolean under the key is malformed, while an empty string
// still passes here.
QString requireText(const QJsonObject &object, const QString &key, const QString &path)
{
    const QJsonValue value = object.value(key);
    if (!value.isString())
        malformed(path, QStringLiteral("\"%1\" must be a text.").arg(key));
    return value.toString();
}

QString requireNonEmptyText(const QJsonObject &object, const QString &key, const QString &path)
{
    QString text = requireText(object, key, path);
    // A text of spaces alone fails too, yet the untrimmed text is what is returned.
    if (text.trimmed().isEmpty())
        malformed(path, QStringLiteral("\"%1\" must not be empty.").arg(key));
    return text;
}

QUrl requireServiceURL(const QJsonObject &object, const QString &key, const QString &path)
{
    const auto url = webAddress(requireText(object, key, path));
    // An address webAddress() does not accept is reported by key alone.
    if (!url)
        malformed(path, QStringLiteral("\"%1\" must be an http or https address.").arg(key));
    return *url;
}

// Guards `sharedConfig` for both shared() and installShared(); once set, the instance is never
// replaced.
std::mutex sharedMutex;
std::unique_ptr<const BackendConfig> sharedConfig;

} // namespace

BackendConfig BackendConfig::load(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw BackendConfigError(
            QStringLiteral("backendConfig.missing"),
            QStringLiteral("The settings file %1 is missing or cannot be read.").arg(path), path);
    }
    return parse(file.readAll(), path);
}

BackendConfig BackendConfig::parse(const QByteArray &json, const QString &path)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        malformed(path, QStringLiteral("it is not valid JSON (%1).").arg(parseError.errorString()));
    if (!document.isObject())
        malformed(path, QStringLiteral("it must hold one JSON object."));
    const QJsonObject root = document.object();

    // The upload policy is provisioned apart from the rest and may be absent: start-up goes on,
    // and only the icon upload needs it.
    const QJsonValue policyValue = root.value(QStringLiteral("uploadPolicy"));
    if (!isAbsent(policyValue) && !policyValue.isObject())
        malformed(path, QStringLiteral("\"uploadPolicy\" must be an object."));
    // On an absent policy this is an empty object, so each of the seven keys below reads as absent
    // and lands in `missing`.
    const QJsonObject policy = policyValue.toObject();

    BackendConfig config;
    config.databaseURL = requireServiceURL(root, QStringLiteral("databaseURL"), path);
    config.apiKey = requireNonEmptyText(root, QStringLiteral("apiKey"), path);
    config.authSignInURL = requireServiceURL(root, QStringLiteral("authSignInURL"), path);
    config.authTokenURL = requireServiceURL(root, QStringLiteral("authTokenURL"), path);
    UploadPolicy &upload = config.uploadPolicy;
    // Pairs each JSON key with the field it fills, so one loop treats all seven alike.
    const std::pair<const char *, QString *> policyTexts[] = {
        {"bucketEndpoint", &upload.bucketEndpoint},
        {"policy", &upload.policy},
        {"xAmzAlgorithm", &upload.xAmzAlgorithm},
        {"xAmzCredential", &upload.xAmzCredential},
        {"xAmzDate", &upload.xAmzDate},
        {"xAmzSignature", &upload.xAmzSignature},
        {"xAmzMetaUUID", &upload.xAmzMetaUUID},
    };
    for (const auto &[name, text] : policyTexts) {
        const QString key = QString::fromLatin1(name);
        // Only absent or null counts as missing; a present key that is not a string still throws
        // through requireText().
        if (isAbsent(policy.value(key)))
            upload.missing.append(QStringLiteral("uploadPolicy.") + key);
        else
            *text = requireText(policy, key, path);
    }
    // Keys are checked in this order, so a file with several faults reports the first one met.
    config.iconBaseURL = requireServiceURL(root, QStringLiteral("iconBaseURL"), path);
    // An icon's address is this text followed by its key; without the "/" every stored address
    // would be broken.
    if (!config.iconBaseURL.toString(QUrl::FullyEncoded).endsWith(u'/'))
        malformed(path, QStringLiteral("\"iconBaseURL\" must end in \"/\"."));
    config.appStoreLookupURL = requireServiceURL(root, QStringLiteral("appStoreLookupURL"), path);
    config.websiteURL = requireServiceURL(root, QStringLiteral("websiteURL"), path);
    config.supportEmail = requireNonEmptyText(root, QStringLiteral("supportEmail"), path);
    config.updateFeedURL = requireServiceURL(root, QStringLiteral("updateFeedURL"), path);
    return config;
}

QString BackendConfig::defaultPath()
{
    // cleanPath() folds the "..": a program in /opt/q/bin reads
    // /opt/q/share/quillmarten/backend.json.
    return QDir::cleanPath(QCoreApplication::applicationDirPath() +
                           QStringLiteral("/../share/quillmarten/backend.json"));
}

const BackendConfig &BackendConfig::shared()
{
    const std::lock_guard lock(sharedMutex);
    // If load() throws, nothing is stored, and the next call reads the file again.
    if (!sharedConfig)
        sharedConfig = std::make_unique<const BackendConfig>(load(defaultPath()));
    return *sharedConfig;
}

bool BackendConfig::installShared(BackendConfig config)
{
    const std::lock_guard lock(sharedMutex);
    // Also refuses after shared() has loaded the file.
    if (sharedConfig)
        return false;
    sharedConfig = std::make_unique<const BackendConfig>(std::move(config));
    return true;
}

} // namespace Quillmarten
