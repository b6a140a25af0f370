#pragma once

#include "localbackend/HttpReply.h"

#include <QHash>
#include <QString>

namespace Quillmarten::LocalBackend {

// The storage bucket: objects arrive through the browser-form POST with a signed policy and
// are served back publicly under their key.
class Bucket
{
public:
    explicit Bucket(QString name)
        : m_name(std::move(name))
    {}

    const QString &name() const { return m_name; }

    // Form fields whose values must match exactly, as the signed policy would demand.
    void setExpectedFields(const QHash<QString, QString> &fields) { m_expectedFields = fields; }

    // Handles one form POST. `publicBase` is the address objects are served from (ends in "/").
    HttpReply upload(const QByteArray &contentType, const QByteArray &body, const QString &publicBase);
    HttpReply object(const QString &key) const;

    // The raw body and content type of the last form POST, accepted or not.
    const QByteArray &lastUploadBody() const { return m_lastUploadBody; }
    const QByteArray &lastUploadContentType() const { return m_lastUploadContentType; }
    bool hasLastUpload() const { return m_hasLastUpload; }
    void forgetLastUpload();

private:
    struct StoredObject
    {
        QByteArray data;
        QByteArray contentType;
    };

    QString m_name;
    QHash<QString, QString> m_expectedFields;
    QHash<QString, StoredObject> m_objects;
    QByteArray m_lastUploadBody;
    QByteArray m_lastUploadContentType;
    bool m_hasLastUpload = false;
};

} // namespace Quillmarten::LocalBackend
