#pragma once

#include <QByteArray>
#include <QString>

namespace Quillmarten {

// The whole file; empty when it is missing or unreadable.
QByteArray readFile(const QString &path);
// Replaces the file's content; false when it could not be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);

} // namespace Quillmarten
