#include "Platform/MailComposer.h"

#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace Quillmarten {

MailComposer::~MailComposer() = default;

XdgEmailComposer::XdgEmailComposer(QString program)
    : m_program(std::move(program))
{}

bool XdgEmailComposer::canCompose(const QString &attachmentPath) const
{
    if (m_program.isEmpty() || !QFileInfo(m_program).isExecutable())
        return false;
    const QFileInfo attachment(attachmentPath);
    return attachment.isAbsolute() && attachment.isFile() && attachment.isReadable();
}

bool XdgEmailComposer::compose(const QStringList &recipients, const QString &subject,
                               const QString &attachmentPath)
{
    if (!canCompose(attachmentPath))
        return false;
    // Detached: the helper may stay until the mail program has taken the message.
    return QProcess::startDetached(m_program, arguments(recipients, subject, attachmentPath));
}

QString XdgEmailComposer::defaultProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-email"));
}

QStringList XdgEmailComposer::arguments(const QStringList &recipients, const QString &subject,
                                        const QString &attachmentPath)
{
    // Qt passes arguments to the helper as UTF-8, which "--utf8" tells it to expect. The
    // attachment is an absolute path, so it can never be taken for an option.
    QStringList arguments{QStringLiteral("--utf8"), QStringLiteral("--subject"), subject,
                          QStringLiteral("--attach"), attachmentPath};
    arguments += recipients;
    return arguments;
}

} // namespace Quillmarten
