#pragma once

#include "Platform/MailComposer.h"

#include <QList>

namespace Quillmarten {

// Records the messages it was asked to open; the test decides whether it can.
class FakeMailComposer : public MailComposer
{
public:
    struct Message
    {
        QStringList recipients;
        QString subject;
        QString attachmentPath;

        // Lets a test compare a whole recorded message in one QCOMPARE.
        bool operator==(const Message &) const = default;
    };

    bool available = true;
    // Separate from available: composing can be offered and still fail to open.
    bool opens = true;
    // Mutable because canCompose() is a const override but still records the attachment it was
    // asked about.
    mutable QStringList askedAbout;
    QList<Message> messages;

    bool canCompose(const QString &attachmentPath) const override
    {
        askedAbout.append(attachmentPath);
        return available;
    }

    bool compose(const QStringList &recipients, const QString &subject,
                 const QString &attachmentPath) override
    {
        messages.append({recipients, subject, attachmentPath});
        return opens;
    }
};

} // namespace Quillmarten
