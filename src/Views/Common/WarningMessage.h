#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace Quillmarten {

// A warning with one button, over `over` or, without it, over the window the user is looking at
// (a sheet in front included). `text` may come from outside in part (a path, a reason): it is
// shown as plain text, and it can be selected and copied. The message deletes itself when closed;
// the caller shows it (open(), or exec() where what follows must wait for it).
QMessageBox *warningMessage(const QString &text, QWidget *over = nullptr);

} // namespace Quillmarten
