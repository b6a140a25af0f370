#include "Logging/QtMessageFilter.h"

#include "Logging/LogText.h"

#include <QByteArrayView>

#include <atomic>

namespace Quillmarten {

namespace {

// Messages may arrive from any thread; the handler reads what the main thread installed.
std::atomic<QtMessageHandler> previousHandler = nullptr;
int filters = 0;

// Qt quotes the address between these; the address itself may hold anything.
bool quotesAnAddress(const QString &message, QStringView opening)
{
    return message.size() > opening.size() && message.startsWith(opening) && message.endsWith(u'\'');
}

} // namespace

QtMessageFilter::QtMessageFilter()
{
    if (filters++ == 0)
        previousHandler = qInstallMessageHandler(&QtMessageFilter::handle);
}

QtMessageFilter::~QtMessageFilter()
{
    if (--filters > 0)
        return;
    // A handler installed on top of this one keeps its place, and this one goes on passing
    // messages down to its own predecessor.
    const QtMessageHandler current = qInstallMessageHandler(previousHandler.load());
    if (current != &QtMessageFilter::handle)
        qInstallMessageHandler(current);
}

bool QtMessageFilter::repeatsTheWindow(QtMsgType type, const QMessageLogContext &context,
                                       const QString &message)
{
    if (type != QtWarningMsg || (context.category && QByteArrayView(context.category) != "default"))
        return false;
    return quotesAnAddress(message, u"Unable to detect a web browser to launch '") ||
           quotesAnAddress(message, u"Unable to detect a launcher for '");
}

void QtMessageFilter::handle(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (repeatsTheWindow(type, context, message))
        return;
    // Qt's own messages quote outside text too (a file's name, an address): on the terminal, as
    // in the program's own lines, a message is one line and carries no secret.
    if (const QtMessageHandler previous = previousHandler.load())
        previous(type, context, logMessage(message));
}

} // namespace Quillmarten
