#include "Platform/CacheFile.h"

#include "Platform/WholeFile.h"

#include <QFile>

namespace Quillmarten::CacheFile {

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

std::optional<QString> write(const QString &path, const QByteArray &bytes)
{
    return WholeFile::replace(path, bytes);
}

} // namespace Quillmarten::CacheFile
