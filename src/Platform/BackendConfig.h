#pragma once

#include "Platform/Error.h"

#include <QString>
#include <QStringList>
#include <QUrl>

namespace Quillmarten {

// The deployment file is missing, unreadable or does not hold every setting. The message names
// the file and the offending key, never a value (the file carries secrets).
class BackendConfigError : public Error
{
public:
    BackendConfigError(QString code, QString message, QString path);

    const QString &path() const noexcept { return m_path; }

private:
    QString m_path;
};

// The deployment settings: where the hosted services live and the signed icon-upload form.
// Read once at start-up from share/quillmarten/backend.json beside the program. The API key and
// the upload signature are secrets: nothing here formats them into a message.
struct BackendConfig
{
    // The signed browser-form upload; its values are checked by the uploader, not here, so that
    // an unusable or missing policy only leaves new catalog records without an icon instead of
    // stopping the program.
    struct UploadPolicy
    {
        QString bucketEndpoint;
        QString policy;
        QString xAmzAlgorithm;
        QString xAmzCredential;
        QString xAmzDate;
        QString xAmzSignature;
        QString xAmzMetaUUID;
        // The settings the file lacks, by name ("uploadPolicy.xAmzSignature"); all seven when it
        // has no "uploadPolicy". Their texts above are empty. Defaulted, so the seven texts alone
        // still make a policy.
        QStringList missing = {};

        bool operator==(const UploadPolicy &) const = default;
    };

    QUrl databaseURL;
    QString apiKey;
    QUrl authSignInURL;
    QUrl authTokenURL;
    UploadPolicy uploadPolicy;
    QUrl iconBaseURL; // ends in "/": an icon's address is this followed by its key
    QUrl appStoreLookupURL;
    QUrl websiteURL;
    QString supportEmail;
    QUrl updateFeedURL;

    bool operator==(const BackendConfig &) const = default;

    // Throws BackendConfigError naming `path` when the file cannot be read or is malformed. A
    // missing upload policy is no error: see UploadPolicy::missing.
    static BackendConfig load(const QString &path);
    // `path` only names the source in error messages.
    static BackendConfig parse(const QByteArray &json, const QString &path);

    // <program dir>/../share/quillmarten/backend.json, the same in the build tree and installed.
    static QString defaultPath();

    // The process-wide settings: loaded from defaultPath() on first use (throwing like load())
    // unless installShared() ran before.
    static const BackendConfig &shared();
    // Returns false and changes nothing when the shared settings already exist.
    static bool installShared(BackendConfig config);
};

} // namespace Quillmarten
