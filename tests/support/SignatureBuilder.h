#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Quillmarten {

// Builds embedded code signatures for tests: certificates made on the spot (EC P-256, no
// fixed keys), CMS SignedData over a stand-in code directory, and the big-endian SuperBlob
// that holds them.
class SignatureBuilder
{
public:
    enum class Chain
    {
        SelfSigned,  // the signer's certificate alone
        RootAndLeaf, // a root certificate that issued the signer's certificate, both included
    };

    struct Slot
    {
        quint32 type = 0;
        QByteArray blob; // a whole blob, magic and length included
    };

    // DER of detached CMS SignedData over `content`, signed by a certificate whose subject's
    // common name is `commonName` (the root, when there is one, is named `rootName`).
    static QByteArray cms(const QString &commonName, Chain chain = Chain::SelfSigned,
                          const QString &rootName = QStringLiteral("Test Root Authority"),
                          const QByteArray &content = QByteArrayLiteral("code directory"));
    // DER of SignedData that carries a root->leaf chain but no signer at all.
    static QByteArray certificatesOnlyCms(const QString &leafName, const QString &rootName);

    // The CMS wrapper blob (magic 0xfade0b01, length, DER).
    static QByteArray cmsBlob(const QByteArray &der);
    // A stand-in code-directory blob (magic 0xfade0c02).
    static QByteArray codeDirectoryBlob();
    // A SuperBlob (magic 0xfade0cc0) with the slots in the given order.
    static QByteArray superBlob(const QList<Slot> &slots);

    // A code directory and a CMS blob signed as in cms().
    static QByteArray signedSuperBlob(const QString &commonName, Chain chain = Chain::SelfSigned);
    // An ad-hoc signature: a code directory and, when `emptyCmsSlot`, an empty CMS blob.
    static QByteArray adHocSuperBlob(bool emptyCmsSlot);
};

} // namespace Quillmarten
