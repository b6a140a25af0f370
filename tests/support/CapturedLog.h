#pragma once

#include <QList>
#include <QMessageLogContext>
#include <QStringList>

namespace Quillmarten {

// The system log's messages of one category ("quillmarten.auth") while it lives; other messages
// go on as before. One at a time.
class CapturedLog
{
public:
    explicit CapturedLog(const char *category);
    ~CapturedLog();
    CapturedLog(const CapturedLog &) = delete;
    CapturedLog &operator=(const CapturedLog &) = delete;

    QStringList messages;
    // The level of each of `messages`, in the same order.
    QList<QtMsgType> types;

private:
    static void handle(QtMsgType type, const QMessageLogContext &context, const QString &message);

    const char *m_category;
    QtMessageHandler m_previous;
};

} // namespace Quillmarten
