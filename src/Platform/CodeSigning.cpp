/*
 * Finds the common name of the certificate that signed a bundle's main executable or a given
 * Mach-O file. The executable is opened only as a regular file and parsed down to its load
 * commands. For each image, the code signature's super blob is walked to the first slot of type
 * cmsSlotType, and the DER inside its CMS wrapper blob is decoded with OpenSSL. The first image
 * that yields a name wins. Any failed bound, read or decode gives none for that image.
 */
#include "Platform/CodeSigning.h"

#include "Platform/Bundle.h"
#include "Platform/MachOReader.h"
#include "Platform/RandomAccessReader.h"
#include "Platform/RegularFile.h"

#include <QtEndian>

#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/objects.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <memory>

namespace Quillmarten::CodeSigning {

namespace {

struct CmsDeleter
{
    void operator()(CMS_ContentInfo *cms) const { CMS_ContentInfo_free(cms); }
};

// CMS_get1_certs gives the caller both the stack and a reference to each certificate, so both are
// released here.
struct CertStackDeleter
{
    void operator()(STACK_OF(X509) * certs) const { sk_X509_pop_free(certs, X509_free); }
};

// Parsing failures leave entries in the thread's OpenSSL error queue; they mean nothing to
// later callers on the same thread.
struct ErrorQueueGuard
{
    ~ErrorQueueGuard() { ERR_clear_error(); }
};

// Sizes of big-endian fields: a super blob header is magic, length and slot count; a slot entry is
// type and offset; a blob header is magic and length.
constexpr quint64 superBlobHeaderSize = 12;
constexpr quint64 slotEntrySize = 8;
constexpr quint64 blobHeaderSize = 8;

std::optional<QString> lastCommonName(X509 *certificate)
{
    X509_NAME *subject = X509_get_subject_name(certificate);
    if (!subject)
        return std::nullopt;
    // A subject may carry several common names; the last is the most specific one.
    int index = -1;
    // Each search starts after the last hit until none is left, so entries at positions 2 and 5
    // leave index at 5.
    for (int next = X509_NAME_get_index_by_NID(subject, NID_commonName, -1); next >= 0;
         next = X509_NAME_get_index_by_NID(subject, NID_commonName, next))
        index = next;
    if (index < 0)
        return std::nullopt;
    ASN1_STRING *data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(subject, index));
    if (!data)
        return std::nullopt;
    // ASN1_STRING_to_UTF8 allocates the buffer; it is freed once copied into the QString.
    unsigned char *utf8 = nullptr;
    const int length = ASN1_STRING_to_UTF8(&utf8, data);
    if (length < 0)
        return std::nullopt;
    QString name = QString::fromUtf8(reinterpret_cast<const char *>(utf8), length);
    OPENSSL_free(utf8);
    return name;
}

// Only the first signer info is matched. The returned certificate belongs to `certificates` and
// lives only as long as that stack.
X509 *signerCertificate(CMS_ContentInfo *cms, STACK_OF(X509) * certificates)
{
    const int count = sk_X509_num(certificates);
    if (STACK_OF(CMS_SignerInfo) *signers = CMS_get0_SignerInfos(cms);
        signers && sk_CMS_SignerInfo_num(signers) > 0) {
        CMS_SignerInfo *signer = sk_CMS_SignerInfo_value(signers, 0);
        for (int i = 0; i < count; ++i) {
            X509 *candidate = sk_X509_value(certificates, i);
            if (CMS_SignerInfo_cert_cmp(signer, candidate) == 0)
                return candidate;
        }
    }
    // No signer identifier matched: take the end of the chain, the certificate that issued
    // none of the others.
    for (int i = 0; i < count; ++i) {
        X509 *candidate = sk_X509_value(certificates, i);
        bool issuesAnother = false;
        // X509_check_issued takes the issuer first; with A issuing B and B issuing C, only C
        // issues none and is returned. Skipping j == i keeps a self-signed certificate from
        // counting as issuing another.
        for (int j = 0; j < count && !issuesAnother; ++j)
            issuesAnother =
                j != i && X509_check_issued(candidate, sk_X509_value(certificates, j)) == X509_V_OK;
        if (!issuesAnother)
            return candidate;
    }
    // Reached for an empty stack, or when every certificate issues another one.
    return nullptr;
}

std::optional<QString> imageSignerName(RandomAccessReader &reader, const MachOImage &image)
{
    if (!image.codeSignature)
        return std::nullopt;
    const MachOCodeSignature &signature = *image.codeSignature;
    // Subtracting only after dataOffset is known to be within the image keeps the sum from
    // wrapping: size 1000, offset 900 and dataSize 200 fail because 200 > 100.
    if (signature.dataOffset > image.size || signature.dataSize > image.size - signature.dataOffset)
        return std::nullopt;
    // image.offset places the image inside the file, so base is an absolute file position.
    const quint64 base = image.offset + signature.dataOffset;
    const quint64 limit = signature.dataSize;

    const auto header = reader.read(base, superBlobHeaderSize);
    if (limit < superBlobHeaderSize || !header ||
        qFromBigEndian<quint32>(header->constData()) != superBlobMagic)
        return std::nullopt;
    const quint64 length = qFromBigEndian<quint32>(header->constData() + 4);
    const quint64 slots = qFromBigEndian<quint32>(header->constData() + 8);
    // Slots are capped before the multiplication so it cannot overflow. The index must fit after
    // the header: length 100 leaves 88 bytes, room for at most 11 slots.
    if (length < superBlobHeaderSize || length > limit || slots > maxSuperBlobSlots ||
        slots * slotEntrySize > length - superBlobHeaderSize)
        return std::nullopt;
    const auto index = reader.read(base + superBlobHeaderSize, slots * slotEntrySize);
    if (!index)
        return std::nullopt;

    // Only the first CMS slot counts; a bad one gives none rather than trying later slots.
    for (quint64 slot = 0; slot < slots; ++slot) {
        const char *entry = index->constData() + slot * slotEntrySize;
        if (qFromBigEndian<quint32>(entry) != cmsSlotType)
            continue;
        const quint64 offset = qFromBigEndian<quint32>(entry + 4);
        // Slot offsets are relative to the super blob and must leave room for a blob header within
        // `length`.
        if (offset > length || length - offset < blobHeaderSize)
            return std::nullopt;
        const auto blobHeader = reader.read(base + offset, blobHeaderSize);
        if (!blobHeader || qFromBigEndian<quint32>(blobHeader->constData()) != cmsWrapperMagic)
            return std::nullopt;
        const quint64 blobLength = qFromBigEndian<quint32>(blobHeader->constData() + 4);
        // The blob length includes its own header and must end inside the super blob.
        if (blobLength < blobHeaderSize || blobLength > length - offset)
            return std::nullopt;
        // An ad-hoc signature keeps the slot with an empty blob.
        const quint64 derLength = blobLength - blobHeaderSize;
        if (derLength == 0 || derLength > maxCmsBytes)
            return std::nullopt;
        const auto der = reader.read(base + offset + blobHeaderSize, derLength);
        if (!der)
            return std::nullopt;
        return cmsSignerCommonName(*der);
    }
    return std::nullopt;
}

} // namespace

std::optional<QString> signingCommonName(const Bundle &bundle)
{
    const auto path = bundle.executablePath();
    if (!path)
        return std::nullopt;
    const auto file = RegularFile::open(*path);
    if (!file)
        return std::nullopt;
    return executableSigningCommonName(*file);
}

std::optional<QString> signingCommonName(const QString &bundlePath)
{
    const auto bundle = Bundle::open(bundlePath);
    if (!bundle)
        return std::nullopt;
    return signingCommonName(*bundle);
}

std::optional<QString> executableSigningCommonName(QIODevice &executable)
{
    // Only the load commands are parsed; the signature bytes are read on demand per image.
    const auto file = MachOReader::read(executable, MachOParts::LoadCommands);
    if (!file)
        return std::nullopt;
    RandomAccessReader reader(executable);
    for (const MachOImage &image : file->images) {
        if (auto name = imageSignerName(reader, image))
            return name;
    }
    return std::nullopt;
}

std::optional<QString> cmsSignerCommonName(const QByteArray &der)
{
    // Declared before any return, so the queue is cleared on every path, including failures inside
    // lastCommonName.
    const ErrorQueueGuard clearErrors;
    if (der.isEmpty())
        return std::nullopt;
    const auto *cursor = reinterpret_cast<const unsigned char *>(der.constData());
    const std::unique_ptr<CMS_ContentInfo, CmsDeleter> cms(d2i_CMS_ContentInfo(nullptr, &cursor, der.size()));
    // Only CMS SignedData is accepted; other content types carry no signer.
    if (!cms || OBJ_obj2nid(CMS_get0_type(cms.get())) != NID_pkcs7_signed)
        return std::nullopt;
    // A null stack means the structure carries no certificates.
    const std::unique_ptr<STACK_OF(X509), CertStackDeleter> certificates(CMS_get1_certs(cms.get()));
    if (!certificates)
        return std::nullopt;
    X509 *signer = signerCertificate(cms.get(), certificates.get());
    if (!signer)
        return std::nullopt;
    return lastCommonName(signer);
}

} // namespace Quillmarten::CodeSigning
