#pragma once

#include <QStringList>

namespace Quillmarten {

class RotatingLogFile;

// The messages of the log file's lines, in order, without their time stamps, levels and
// categories.
QStringList logMessages(const RotatingLogFile &log);

} // namespace Quillmarten
