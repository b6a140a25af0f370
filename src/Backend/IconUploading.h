#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

namespace Quillmarten {

// Stores an application's icon where the catalog's readers can fetch it.
class IconUploading
{
public:
    virtual ~IconUploading() = default;

    // Stores `png` under `key` and returns the object's public address. Throws S3UploadError
    // or the transport's NetworkError.
    virtual QCoro::Task<QString> upload(QByteArray png, QString key) = 0;
};

} // namespace Quillmarten
