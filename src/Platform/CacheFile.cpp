#include "Platform/CacheFile.h"

#include <QFile>
#include <QSaveFile>

namespace Quillmarten::CacheFile {

QByteArray read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void write(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(bytes);
    file.commit();
}

} // namespace Quillmarten::CacheFile
