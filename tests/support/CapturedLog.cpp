#include "CapturedLog.h"

#include <QByteArrayView>

namespace Quillmarten {

namespace {

CapturedLog *current = nullptr;
QtMessageHandler passOn = nullptr;

} // namespace

CapturedLog::CapturedLog(const char *category)
    : m_category(category)
{
    current = this;
    m_previous = qInstallMessageHandler(&CapturedLog::handle);
    passOn = m_previous;
}

CapturedLog::~CapturedLog()
{
    qInstallMessageHandler(m_previous);
    current = nullptr;
    passOn = nullptr;
}

void CapturedLog::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (current && context.category &&
        QByteArrayView(context.category) == QByteArrayView(current->m_category))
        current->messages.append(message);
    else if (passOn)
        passOn(type, context, message);
}

} // namespace Quillmarten
