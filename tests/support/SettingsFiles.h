#pragma once

#include "Platform/ForgivingJson.h"

#include <QByteArray>
#include <QVariantMap>

namespace Quillmarten {

// What a user's settings hold after some use, under the program's own names: the install id
// and first-launch mark, update checks turned off, one source folder, the focus, the lens and the
// main window's frame.
QVariantMap settingsInUse();
// The same with the frame of the detail windows, one of two objects among the settings.
QVariantMap settingsAfterADetailWindow();

// The bytes of the settings file the program writes for `settings`, in its order and layout.
QByteArray settingsFileAsWritten(const QVariantMap &settings);

// A hand edit of `text`: `before`, which it must hold, replaced by `after` wherever it stands.
QByteArray replaced(QByteArray text, const QByteArray &before, const QByteArray &after);
// The line `needle` first stands on in `text`, which must hold it, counted from 1.
qsizetype lineOf(const QByteArray &text, const QByteArray &needle);

// For QCOMPARE.
char *toString(const JsonMistake &mistake);

} // namespace Quillmarten
