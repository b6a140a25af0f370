/*
 * Checks extraction of the signer's common name from code signatures in three places: Mach-O
 * images built in memory (thin, 32-bit big-endian and fat), raw CMS DER, and bundles written to a
 * temporary folder. Valid rows expect the developer name. Damaged rows overwrite one 32-bit field,
 * either in the SuperBlob (big-endian) or in the LC_CODE_SIGNATURE load command (little-endian),
 * or truncate the data, and expect no name. The helpers build a signed image, patch a field, read
 * an image through a QBuffer, and map the optional result to a QVariant so that a null QVariant
 * means "no name" in the tables.
 */
#include "BundleBuilder.h"
#include "MachOBuilder.h"
#include "SignatureBuilder.h"

#include "Platform/Bundle.h"
#include "Platform/CodeSigning.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Quillmarten;

using Chain = SignatureBuilder::Chain;
using Slot = SignatureBuilder::Slot;

namespace {

const QString developerName = QStringLiteral("Developer ID Application: Example Tools Ltd (A1B2C3D4E5)");

// Builds a single-architecture image with one dylib load command and a code signature carrying
// superBlob; the CPU type is arm64 unless a row asks for another.
QByteArray signedImage(const QByteArray &superBlob, quint32 cpuType = CpuType::arm64)
{
    return MachOBuilder(cpuType)
        .dylib(QStringLiteral("/usr/lib/libSystem.B.dylib"))
        .codeSignature(superBlob)
        .build();
}

// Works on its own copy of the bytes. offset + 4 must lie inside the array, which every row's
// offset does.
QByteArray withUInt32(QByteArray bytes, qsizetype offset, quint32 value)
{
    qToBigEndian(value, bytes.data() + offset);
    return bytes;
}

// The copy gives QBuffer a mutable QByteArray to point at, since the argument is const. A buffer
// that cannot open yields nullopt, just like an image with no name.
std::optional<QString> nameOf(const QByteArray &executable)
{
    QByteArray data = executable;
    QBuffer buffer(&data);
    if (!buffer.open(QIODevice::ReadOnly))
        return std::nullopt;
    return CodeSigning::executableSigningCommonName(buffer);
}

// Turns nullopt into a null QVariant, so the "expected" column can say "no name" with QVariant().
QVariant asVariant(const std::optional<QString> &name)
{
    return name ? QVariant(*name) : QVariant();
}

} // namespace

class TestCodeSigning : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void executableNames_data();
    void executableNames();
    void cmsNames_data();
    void cmsNames();
    void bundleNames();
};

void TestCodeSigning::executableNames_data()
{
    QTest::addColumn<QByteArray>("executable");
    QTest::addColumn<QVariant>("expected"); // null: no name

    const QVariant name(developerName);
    const QByteArray signedBlob = SignatureBuilder::signedSuperBlob(developerName);

    QTest::newRow("signed thin image") << signedImage(signedBlob) << name;
    QTest::newRow("signed by a leaf under a root")
        << signedImage(SignatureBuilder::signedSuperBlob(developerName, Chain::RootAndLeaf)) << name;
    QTest::newRow("non-ASCII common name")
        << signedImage(SignatureBuilder::signedSuperBlob(
               QStringLiteral("Developer ID Application: Zoë Östlund (Z9)")))
        << QVariant(QStringLiteral("Developer ID Application: Zoë Östlund (Z9)"));
    // The code directory has slot type 0. Listing the CMS slot first means the name must be found
    // whatever order the index holds the slots in.
    QTest::newRow("CMS slot listed first")
        << signedImage(SignatureBuilder::superBlob(
               {{CodeSigning::cmsSlotType, SignatureBuilder::cmsBlob(SignatureBuilder::cms(developerName))},
                {0, SignatureBuilder::codeDirectoryBlob()}}))
        << name;
    // Here the header and load commands are 32-bit and big-endian, unlike the little-endian 64-bit
    // default, and the signature must still be reached.
    QTest::newRow("32-bit big-endian image")
        << MachOBuilder(CpuType::powerPC, MachOBuilder::Width::Bits32, MachOBuilder::ByteOrder::Big)
               .codeSignature(signedBlob)
               .build()
        << name;
    // The first slice has no signature, so finding the name requires looking past an unsigned
    // slice.
    QTest::newRow("fat: only the second slice signed")
        << MachOBuilder::fat(
               {MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64).codeSignature(signedBlob)})
        << name;
    // Fat64 writes the slice table with 64-bit offsets and sizes.
    QTest::newRow("fat with a 64-bit table, both slices signed")
        << MachOBuilder::fat({MachOBuilder(CpuType::arm64).codeSignature(signedBlob),
                              MachOBuilder(CpuType::x86_64).codeSignature(signedBlob)},
                             MachOBuilder::FatWidth::Fat64)
        << name;

    QTest::newRow("unsigned") << MachOBuilder(CpuType::arm64).build() << QVariant();
    // An ad-hoc signature with no CMS slot, and one whose CMS blob is empty, both count as having
    // no signer.
    QTest::newRow("ad-hoc without a CMS slot")
        << signedImage(SignatureBuilder::adHocSuperBlob(false)) << QVariant();
    QTest::newRow("ad-hoc with an empty CMS blob")
        << signedImage(SignatureBuilder::adHocSuperBlob(true)) << QVariant();
    QTest::newRow("not a Mach-O file") << QByteArray("#!/bin/sh\n") << QVariant();

    // Cutting 40 bytes from the end breaks the signature, which sits at the image's end; cutting
    // signedBlob.size() bytes removes it entirely.
    const QByteArray image = signedImage(signedBlob);
    QTest::newRow("file cut inside the signature") << image.left(image.size() - 40) << QVariant();
    QTest::newRow("file cut before the signature")
        << image.left(image.size() - signedBlob.size()) << QVariant();

    const QByteArray der = SignatureBuilder::cms(developerName);
    // Half the DER makes the CMS structure end inside an element.
    QTest::newRow("DER cut short") << signedImage(SignatureBuilder::superBlob(
                                          {{0, SignatureBuilder::codeDirectoryBlob()},
                                           {CodeSigning::cmsSlotType,
                                            SignatureBuilder::cmsBlob(der.left(der.size() / 2))}}))
                                   << QVariant();
    // A run of 0x30 bytes (the DER SEQUENCE tag) nests tags and lengths that never lead to a
    // certificate.
    QTest::newRow("DER replaced by garbage")
        << signedImage(SignatureBuilder::superBlob(
               {{0, SignatureBuilder::codeDirectoryBlob()},
                {CodeSigning::cmsSlotType, SignatureBuilder::cmsBlob(QByteArray(der.size(), '\x30'))}}))
        << QVariant();
    // The SuperBlob header holds magic at 0, total length at 4 and slot count at 8, followed by
    // 8-byte index entries (type, offset) from offset 12; the next rows patch these fields.
    QTest::newRow("wrong SuperBlob magic")
        << signedImage(withUInt32(signedBlob, 0, 0xFADE0CC1)) << QVariant();
    // A length one byte past the blob's real size claims more than the space the load command
    // gives the signature.
    QTest::newRow("SuperBlob longer than its space")
        << signedImage(withUInt32(signedBlob, 4, quint32(signedBlob.size() + 1))) << QVariant();
    QTest::newRow("absurd slot count") << signedImage(withUInt32(signedBlob, 8, 0xFFFFFFFF)) << QVariant();
    // At 8 bytes per index entry, a count of size / 8 needs the whole blob just for the index,
    // plus the 12-byte header. For an 800-byte blob that is 100 entries ending at byte 812.
    QTest::newRow("slot count beyond the index space")
        << signedImage(withUInt32(signedBlob, 8, quint32(signedBlob.size() / 8))) << QVariant();
    // Slot 1 is the CMS slot: its offset is at 12 + 8 + 4.
    QTest::newRow("CMS offset beyond the SuperBlob")
        << signedImage(withUInt32(signedBlob, 24, quint32(signedBlob.size()))) << QVariant();
    // 0xFFFFFFFC sits 4 below 2^32, so adding even a small header length to it in 32 bits wraps
    // around to a small number.
    QTest::newRow("CMS offset wrapping around")
        << signedImage(withUInt32(signedBlob, 24, 0xFFFFFFFC)) << QVariant();
    // Reads slot 1's offset so the next rows can patch the CMS blob's own header: magic at
    // cmsOffset and length at cmsOffset + 4.
    const quint32 cmsOffset = qFromBigEndian<quint32>(signedBlob.constData() + 24);
    QTest::newRow("wrong CMS blob magic")
        << signedImage(withUInt32(signedBlob, cmsOffset, 0xFADE0B02)) << QVariant();
    // 0xFFFFFFF0 runs far beyond the SuperBlob holding the CMS blob.
    QTest::newRow("CMS blob longer than the SuperBlob")
        << signedImage(withUInt32(signedBlob, cmsOffset + 4, 0xFFFFFFF0)) << QVariant();
    // A length of 4 does not even cover the blob's magic and length fields.
    QTest::newRow("CMS blob shorter than its header")
        << signedImage(withUInt32(signedBlob, cmsOffset + 4, 4)) << QVariant();

    // A 64-bit Mach-O header is 32 bytes, with sizeofcmds at offset 20. The load commands
    // therefore end at 32 + sizeofcmds, and the last 16 bytes of that region are cmd, cmdsize,
    // dataoff and datasize.
    QByteArray farSignature = signedImage(signedBlob);
    // The LC_CODE_SIGNATURE command is the last one; its dataoff follows cmd and cmdsize.
    const quint32 commandsEnd = 32 + qFromLittleEndian<quint32>(farSignature.constData() + 20);
    // Overwrites dataoff (8 bytes before the end of the commands) so the signature appears to
    // start beyond the file.
    qToLittleEndian<quint32>(0xFFFFFFF0, farSignature.data() + commandsEnd - 8);
    QTest::newRow("signature offset beyond the file") << farSignature << QVariant();
    QByteArray hugeSignature = signedImage(signedBlob);
    // Overwrites datasize (4 bytes before the end of the commands) so the signature appears to run
    // beyond the file.
    qToLittleEndian<quint32>(0xFFFFFFF0, hugeSignature.data() + commandsEnd - 4);
    QTest::newRow("signature size beyond the file") << hugeSignature << QVariant();
}

// Each image is read through nameOf and compared as a QVariant, so "no name" rows compare null
// against null.
void TestCodeSigning::executableNames()
{
    QFETCH(QByteArray, executable);
    QFETCH(QVariant, expected);
    QCOMPARE(asVariant(nameOf(executable)), expected);
}

// The CMS reader is tested on DER alone, without any Mach-O around it.
void TestCodeSigning::cmsNames_data()
{
    QTest::addColumn<QByteArray>("der");
    QTest::addColumn<QVariant>("expected");

    QTest::newRow("self-signed signer") << SignatureBuilder::cms(developerName) << QVariant(developerName);
    // With a leaf under a root, the leaf's name must be returned, not the root's.
    QTest::newRow("leaf under a root, not the root")
        << SignatureBuilder::cms(developerName, Chain::RootAndLeaf, QStringLiteral("Example Root CA"))
        << QVariant(developerName);
    // With no signer info, the name comes from the certificate at the end of the chain rather than
    // the root.
    QTest::newRow("certificates without a signer: the end of the chain")
        << SignatureBuilder::certificatesOnlyCms(developerName, QStringLiteral("Example Root CA"))
        << QVariant(developerName);
    // Empty input, text and other DER structures give no name rather than a failure.
    QTest::newRow("empty") << QByteArray() << QVariant();
    QTest::newRow("not DER") << QByteArray("certainly not DER") << QVariant();
    QTest::newRow("DER of something else") << QByteArray::fromHex("300602010102010a") << QVariant();
}

void TestCodeSigning::cmsNames()
{
    QFETCH(QByteArray, der);
    QFETCH(QVariant, expected);
    QCOMPARE(asVariant(CodeSigning::cmsSignerCommonName(der)), expected);
}

// The signed bundle's executable is fat with only its first slice signed. signingCommonName is
// called with the bundle path and with an opened Bundle, and both must give the name; an unsigned
// executable, a bundle without an executable and a missing path all give nullopt.
void TestCodeSigning::bundleNames()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString signedBundle =
        BundleBuilder(QStringLiteral("Signed.app"))
            .executable(QStringLiteral("Signed"),
                        MachOBuilder::fat({MachOBuilder(CpuType::arm64)
                                               .codeSignature(SignatureBuilder::signedSuperBlob(
                                                   developerName, Chain::RootAndLeaf)),
                                           MachOBuilder(CpuType::x86_64)}))
            .build(dir.path());
    const QString unsignedBundle =
        BundleBuilder(QStringLiteral("Unsigned.app"))
            .executable(QStringLiteral("Unsigned"), MachOBuilder(CpuType::arm64).build())
            .build(dir.path());
    const QString noExecutable = BundleBuilder(QStringLiteral("Empty.app")).build(dir.path());

    QCOMPARE(CodeSigning::signingCommonName(signedBundle), std::optional<QString>(developerName));
    // Bundle::open is dereferenced directly, so the freshly built bundle is expected to open.
    QCOMPARE(CodeSigning::signingCommonName(*Bundle::open(signedBundle)),
             std::optional<QString>(developerName));
    QCOMPARE(CodeSigning::signingCommonName(unsignedBundle), std::nullopt);
    QCOMPARE(CodeSigning::signingCommonName(noExecutable), std::nullopt);
    QCOMPARE(CodeSigning::signingCommonName(dir.filePath(QStringLiteral("Missing.app"))), std::nullopt);
}

QTEST_GUILESS_MAIN(TestCodeSigning)
#include "tst_CodeSigning.moc"
