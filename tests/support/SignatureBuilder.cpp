/*
 * Makes throwaway EC certificates with OpenSSL, signs content into detached CMS SignedData, and
 * frames results as big-endian blobs in a SuperBlob with a slot index. Each OpenSSL object is held
 * by a unique_ptr with its matching free call, and a failing step throws std::runtime_error
 * through require. signedSuperBlob and adHocSuperBlob compose the lower builders: cms gives DER,
 * cmsBlob wraps it and superBlob indexes the slots.
 */
#include "SignatureBuilder.h"

#include "Platform/CodeSigning.h"

#include <QtEndian>

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

namespace Quillmarten {

namespace {

// These deleters let unique_ptr free each OpenSSL type with its own free function when it leaves
// scope, also when require throws midway.
struct KeyDeleter
{
    void operator()(EVP_PKEY *key) const { EVP_PKEY_free(key); }
};
struct CertDeleter
{
    void operator()(X509 *cert) const { X509_free(cert); }
};
struct CmsDeleter
{
    void operator()(CMS_ContentInfo *cms) const { CMS_ContentInfo_free(cms); }
};
struct BioDeleter
{
    void operator()(BIO *bio) const { BIO_free(bio); }
};
// sk_X509_free frees only the stack, not the certificates in it, which stay owned by their Cert
// holders.
struct StackDeleter
{
    void operator()(STACK_OF(X509) * certs) const { sk_X509_free(certs); }
};

using Key = std::unique_ptr<EVP_PKEY, KeyDeleter>;
using Cert = std::unique_ptr<X509, CertDeleter>;

// Turns a failed OpenSSL step into an exception naming it; the callers' unique_ptrs release what
// was made so far.
void require(bool ok, const char *what)
{
    if (!ok)
        throw std::runtime_error(what);
}

Key newKey()
{
    // A new key on each call, so no two certificates share one.
    Key key(EVP_EC_gen("P-256"));
    require(key != nullptr, "EC key generation failed");
    return key;
}

void addExtension(X509 *cert, X509 *issuer, int nid, const char *value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The issuer gives the context for extensions that refer to the issuing certificate; for a
    // self-signed one it is the certificate itself.
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    require(extension != nullptr, "extension failed");
    // X509_add_ext stores a copy, so the local extension is freed right after.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

// A certificate for `key` named `commonName`, issued by `issuer` (itself when none).
Cert newCertificate(const QString &commonName, EVP_PKEY *key, X509 *issuer, EVP_PKEY *issuerKey,
                    bool isAuthority)
{
    // One counter for the whole process, so serials go 1, 2, 3 in creation order and no two
    // certificates of a run share one.
    static long serial = 1;
    Cert cert(X509_new());
    require(cert != nullptr, "X509_new failed");
    // The version field counts from zero: 2 means X.509 v3, the version that carries extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
    // Validity runs from one hour before now to 365 days after.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 3600L * 24 * 365);
    X509_set_pubkey(cert.get(), key);
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "O", MBSTRING_UTF8,
                               reinterpret_cast<const unsigned char *>("Test Fixtures"), -1, -1, 0);
    const QByteArray cn = commonName.toUtf8();
    // A UTF8String set as it is: signing certificates carry common names beyond the 64
    // characters that OpenSSL's string table would allow.
    require(X509_NAME_add_entry_by_txt(name, "CN", V_ASN1_UTF8STRING,
                                       reinterpret_cast<const unsigned char *>(cn.constData()),
                                       int(cn.size()), -1, 0) == 1,
            "common name failed");
    // With no issuer the certificate names itself as issuer and, below, is signed with its own
    // key.
    X509 *signer = issuer ? issuer : cert.get();
    X509_set_issuer_name(cert.get(), X509_get_subject_name(signer));
    addExtension(cert.get(), signer, NID_basic_constraints, isAuthority ? "critical,CA:TRUE" : "CA:FALSE");
    addExtension(cert.get(), signer, NID_key_usage,
                 isAuthority ? "critical,keyCertSign" : "critical,digitalSignature");
    require(X509_sign(cert.get(), issuerKey ? issuerKey : key, EVP_sha256()) > 0,
            "certificate signing failed");
    return cert;
}

QByteArray toDer(CMS_ContentInfo *cms)
{
    // With der null, i2d allocates the buffer itself, which goes back through OPENSSL_free once
    // copied into the QByteArray.
    unsigned char *der = nullptr;
    const int length = i2d_CMS_ContentInfo(cms, &der);
    require(length > 0, "CMS encoding failed");
    QByteArray bytes(reinterpret_cast<const char *>(der), length);
    OPENSSL_free(der);
    return bytes;
}

QByteArray blob(quint32 magic, const QByteArray &payload)
{
    // Eight header bytes: big-endian magic, then the total length including the header; a 10-byte
    // payload gives a length of 18.
    QByteArray bytes(8, '\0');
    qToBigEndian(magic, bytes.data());
    qToBigEndian(quint32(8 + payload.size()), bytes.data() + 4);
    return bytes + payload;
}

} // namespace

QByteArray SignatureBuilder::cms(const QString &commonName, Chain chain, const QString &rootName,
                                 const QByteArray &content)
{
    // The leaf key is always made; the root and its key only for RootAndLeaf, otherwise both stay
    // null and the leaf signs itself.
    const Key leafKey = newKey();
    Key rootKey;
    Cert root;
    if (chain == Chain::RootAndLeaf) {
        rootKey = newKey();
        root = newCertificate(rootName, rootKey.get(), nullptr, nullptr, true);
    }
    const Cert leaf = newCertificate(commonName, leafKey.get(), root.get(), rootKey.get(), false);

    // Extra certificates to embed, empty for a self-signed chain; the stack borrows the root
    // pointer, which root still owns.
    const std::unique_ptr<STACK_OF(X509), StackDeleter> extra(sk_X509_new_null());
    if (root)
        sk_X509_push(extra.get(), root.get());
    // A read-only memory BIO over content's bytes, which live as long as the call.
    const std::unique_ptr<BIO, BioDeleter> data(BIO_new_mem_buf(content.constData(), int(content.size())));
    // CMS_DETACHED keeps the content out of the encoding, leaving signature and certificates;
    // CMS_BINARY stops line-ending translation of the content.
    const std::unique_ptr<CMS_ContentInfo, CmsDeleter> signedData(
        CMS_sign(leaf.get(), leafKey.get(), extra.get(), data.get(), CMS_DETACHED | CMS_BINARY));
    require(signedData != nullptr, "CMS_sign failed");
    return toDer(signedData.get());
}

QByteArray SignatureBuilder::certificatesOnlyCms(const QString &leafName, const QString &rootName)
{
    const Key rootKey = newKey();
    const Key leafKey = newKey();
    const Cert root = newCertificate(rootName, rootKey.get(), nullptr, nullptr, true);
    const Cert leaf = newCertificate(leafName, leafKey.get(), root.get(), rootKey.get(), false);
    const std::unique_ptr<STACK_OF(X509), StackDeleter> certs(sk_X509_new_null());
    // The root goes in first: the leaf has to be found through the chain, not by position.
    sk_X509_push(certs.get(), root.get());
    sk_X509_push(certs.get(), leaf.get());
    const std::unique_ptr<CMS_ContentInfo, CmsDeleter> signedData(
        CMS_sign(nullptr, nullptr, certs.get(), nullptr, CMS_DETACHED | CMS_PARTIAL));
    require(signedData != nullptr, "certificates-only CMS failed");
    return toDer(signedData.get());
}

QByteArray SignatureBuilder::cmsBlob(const QByteArray &der)
{
    return blob(CodeSigning::cmsWrapperMagic, der);
}

QByteArray SignatureBuilder::codeDirectoryBlob()
{
    // A 32-byte payload, so the blob is 40 bytes long.
    return blob(0xFADE0C02, QByteArray(32, '\x5a'));
}

QByteArray SignatureBuilder::superBlob(const QList<Slot> &slots)
{
    // A 12-byte header (magic, total length, slot count) plus 8 bytes per index entry; with two
    // slots the first blob starts at offset 28.
    const qsizetype headerSize = 12 + 8 * slots.size();
    QByteArray index;
    QByteArray blobs;
    for (const Slot &slot : slots) {
        char entry[8];
        qToBigEndian(slot.type, entry);
        // Each entry holds the slot type, then the blob's offset from the SuperBlob's start:
        // header size plus the blobs before it. Blobs of 40 and 50 bytes after a 28-byte header
        // sit at 28 and 68.
        qToBigEndian(quint32(headerSize + blobs.size()), entry + 4);
        index.append(entry, 8);
        blobs += slot.blob;
    }
    QByteArray header(12, '\0');
    qToBigEndian(CodeSigning::superBlobMagic, header.data());
    // The total length is header plus every blob: 28 + 40 + 50 = 118 in that example.
    qToBigEndian(quint32(headerSize + blobs.size()), header.data() + 4);
    qToBigEndian(quint32(slots.size()), header.data() + 8);
    return header + index + blobs;
}

QByteArray SignatureBuilder::signedSuperBlob(const QString &commonName, Chain chain)
{
    // The code directory goes first in slot type 0, then the CMS wrapper in the CMS slot.
    return superBlob({{0, codeDirectoryBlob()}, {CodeSigning::cmsSlotType, cmsBlob(cms(commonName, chain))}});
}

QByteArray SignatureBuilder::adHocSuperBlob(bool emptyCmsSlot)
{
    // cmsBlob of empty DER is the bare 8-byte header, whose length field reads 8.
    if (emptyCmsSlot)
        return superBlob({{0, codeDirectoryBlob()}, {CodeSigning::cmsSlotType, cmsBlob({})}});
    return superBlob({{0, codeDirectoryBlob()}});
}

} // namespace Quillmarten
