#pragma once

#include <QByteArray>
#include <QString>

namespace Quillmarten {

// The whole file; empty when it is missing or unreadable.
QByteArray readFile(const QString &path);
// Replaces the file's content; false when it could not be written whole.
bool writeFile(const QString &path, const QByteArray &bytes);
// Points the four XDG base folders (configuration, data, cache, state) at new subfolders of
// `root`, as a local run does; false when one could not be made.
bool useXdgFoldersUnder(const QString &root);

} // namespace Quillmarten
