#pragma once

#include "Platform/MachOFile.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <optional>

namespace Quillmarten {

class Bundle;

// Reads who signed an executable: the embedded code signature (the SuperBlob that the
// LC_CODE_SIGNATURE command points at) carries a CMS SignedData blob whose certificates name
// the signer. Nothing is verified; like the platform's signing-information query, this only
// reports what the signature claims.
namespace CodeSigning {

// Slot type and magic numbers of the embedded signature (all fields big-endian).
inline constexpr quint32 superBlobMagic = 0xFADE0CC0;
inline constexpr quint32 cmsWrapperMagic = 0xFADE0B01;
inline constexpr quint32 cmsSlotType = 0x10000;
// A signature index with more slots than this, or a CMS blob larger than this, is corrupt.
inline constexpr quint32 maxSuperBlobSlots = 1024;
inline constexpr quint32 maxCmsBytes = 16 * 1024 * 1024;

// The common name of the leaf certificate that signed the bundle's main executable; none for
// a bundle without a readable executable, an unsigned or ad-hoc-signed executable, or a
// signature that cannot be read. For a fat executable the first slice that names a signer
// decides.
std::optional<QString> signingCommonName(const Bundle &bundle);
std::optional<QString> signingCommonName(const QString &bundlePath);

// The same for the bytes of one executable file (a QFile or a QBuffer).
std::optional<QString> executableSigningCommonName(QIODevice &executable);

// The common name of the signer's certificate of DER-encoded CMS SignedData: the certificate
// that matches the first signer's identifier, or, when none matches, the one certificate of
// the set that issued none of the others. None when there is no such certificate or it has
// no common name.
std::optional<QString> cmsSignerCommonName(const QByteArray &der);

} // namespace CodeSigning

} // namespace Quillmarten
