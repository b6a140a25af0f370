/*
 * Installs a global message handler for the object's lifetime that keeps messages of one category
 * and passes the rest to the handler it replaced; the destructor puts that handler back.
 */
#include "CapturedLog.h"

#include <QByteArrayView>

namespace Quillmarten {

namespace {

// The handler is a plain function, so the live instance is reached through this pointer.
CapturedLog *current = nullptr;

} // namespace

CapturedLog::CapturedLog(const char *category)
    : m_category(category)
{
    current = this;
    m_previous = qInstallMessageHandler(&CapturedLog::handle);
}

CapturedLog::~CapturedLog()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
}

void CapturedLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && context.category &&
        QByteArrayView(context.category) == QByteArrayView(current->m_category)) {
        current->messages.append(message);
        current->types.append(type);
    } else if (current && current->m_previous)
        current->m_previous(type, context, message);
}

} // namespace Quillmarten
