#pragma once

#include <QString>
#include <QStringList>

namespace Quillmarten {

// Hands a new message with one attached file to the user's mail program. Sending is the user's
// business: nobody learns whether the message went out.
class MailComposer
{
public:
    virtual ~MailComposer();

    // Whether a compose window can be opened with this file attached.
    virtual bool canCompose(const QString &attachmentPath) const = 0;
    // Opens the compose window without waiting for it; false when it could not be opened.
    virtual bool compose(const QStringList &recipients, const QString &subject,
                         const QString &attachmentPath) = 0;
};

// The desktop's "xdg-email" helper, which opens the user's preferred mail program.
class XdgEmailComposer : public MailComposer
{
public:
    // `program` is the helper to run; empty when the system has none.
    explicit XdgEmailComposer(QString program = defaultProgram());

    bool canCompose(const QString &attachmentPath) const override;
    bool compose(const QStringList &recipients, const QString &subject,
                 const QString &attachmentPath) override;

    // "xdg-email" as found on the search path; empty when it is not installed.
    static QString defaultProgram();
    // The helper's arguments: every value is one argument of its own, never parsed by a shell.
    static QStringList arguments(const QStringList &recipients, const QString &subject,
                                 const QString &attachmentPath);

private:
    QString m_program;
};

} // namespace Quillmarten
