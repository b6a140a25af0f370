#pragma once

#include <QMessageLogContext>
#include <QString>

namespace Quillmarten {

// Keeps off the terminal the warnings of Qt that only repeat what the program's window says:
// when the desktop has no web browser or launcher for an address, Qt prints "Unable to detect a
// web browser to launch '…'" or "Unable to detect a launcher for '…'", and the window in front
// already tells the user, address and all. Every other message goes on to the handler that was
// installed before, on one line and without the secrets in use (see logMessage()). While at
// least one filter lives; main thread only.
class QtMessageFilter
{
public:
    QtMessageFilter();
    ~QtMessageFilter();
    QtMessageFilter(const QtMessageFilter &) = delete;
    QtMessageFilter &operator=(const QtMessageFilter &) = delete;

    // Whether the message is one of those two warnings, word for word.
    static bool repeatsTheWindow(QtMsgType type, const QMessageLogContext &context, const QString &message);

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);
};

} // namespace Quillmarten
