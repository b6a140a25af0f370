/*
 * Tests MachOReader on Mach-O bytes built in memory with MachOBuilder: thin and fat images,
 * damaged tables and commands, and input that is not Mach-O at all. The data-driven cases hand a
 * byte array straight to MachOReader::read and compare the CPU types, linked libraries or
 * code-signature location it reports. Malformed cases are built by writing single fields over a
 * well-formed image with putUInt32 at computed offsets. The last two tests go through readFile: it
 * must give the same result as read on the same bytes, and it must refuse paths that are not
 * regular files.
 */
#include "MachOBuilder.h"

#include "Platform/MachOReader.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <sys/stat.h>

using namespace Quillmarten;

using CpuTypes = QList<quint32>;
using Width = MachOBuilder::Width;
using Order = MachOBuilder::ByteOrder;

namespace {

// Appends each value as a 32-bit word in the given byte order, so a header or load command can be
// written out field by field.
QByteArray words(std::initializer_list<quint32> values, Order order)
{
    QByteArray bytes;
    for (quint32 value : values)
        MachOBuilder::putUInt32(bytes, bytes.size(), value, order);
    return bytes;
}

QByteArray bigEndianWords(std::initializer_list<quint32> values)
{
    return words(values, Order::Big);
}

// A fat table of `count` entries followed by one real arm64 image that every entry points at.
QByteArray fatWithEntries(quint32 count)
{
    const QByteArray image = MachOBuilder(CpuType::arm64).build();
    // The image starts right after the table: an 8-byte header plus 20 bytes per entry, e.g. 8 +
    // 20 × 16 = 328 for sixteen entries.
    const quint32 offset = 8 + 20 * count;
    QByteArray bytes = bigEndianWords({0xCAFEBABE, count});
    for (quint32 i = 0; i < count; ++i)
        bytes += bigEndianWords({CpuType::arm64, 0, offset, quint32(image.size()), 0});
    return bytes + image;
}

QByteArray randomBytes(qsizetype size, quint32 seed)
{
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator generator(seed);
    QByteArray bytes(size, '\0');
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

QByteArray fatArmX86(MachOBuilder::FatWidth width = MachOBuilder::FatWidth::Fat32)
{
    return MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64)}, width);
}

} // namespace

class TestMachOReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void architectures_data();
    void architectures();
    void linkedLibraries_data();
    void linkedLibraries();
    void fatImagesKeepTheirOwnCommands();
    void codeSignatureCommand_data();
    void codeSignatureCommand();
    void readsFilesLikeBytes();
    void refusesSpecialFiles();
};

void TestMachOReader::architectures_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("isMachO");
    QTest::addColumn<CpuTypes>("expected");

    // Each row gives the bytes, whether read must return a file, and the CPU types it must list in
    // table order.
    QTest::newRow("thin 64-bit arm64")
        << MachOBuilder(CpuType::arm64).build() << true << CpuTypes{CpuType::arm64};
    QTest::newRow("thin 64-bit x86_64 big-endian")
        << MachOBuilder(CpuType::x86_64, Width::Bits64, Order::Big).build() << true
        << CpuTypes{CpuType::x86_64};
    QTest::newRow("thin 32-bit Intel")
        << MachOBuilder(CpuType::x86, Width::Bits32).build() << true << CpuTypes{CpuType::x86};
    QTest::newRow("thin 32-bit PowerPC big-endian")
        << MachOBuilder(CpuType::powerPC, Width::Bits32, Order::Big).build() << true
        << CpuTypes{CpuType::powerPC};
    QTest::newRow("fat arm64 and x86_64") << fatArmX86() << true << CpuTypes{CpuType::arm64, CpuType::x86_64};
    QTest::newRow("fat with a 64-bit table")
        << fatArmX86(MachOBuilder::FatWidth::Fat64) << true << CpuTypes{CpuType::arm64, CpuType::x86_64};
    // Sixteen entries are accepted and seventeen are refused, so the reader's entry limit lies
    // between them.
    QTest::newRow("fat with sixteen entries") << fatWithEntries(16) << true << CpuTypes(16, CpuType::arm64);
    QTest::newRow("fat with seventeen entries") << fatWithEntries(17) << false << CpuTypes{};
    QTest::newRow("fat with no entries") << bigEndianWords({0xCAFEBABE, 0}) << false << CpuTypes{};
    // The count claims far more entries than the three words that follow could hold, so the header
    // is refused as a whole rather than read as a fat table.
    QTest::newRow("absurd entry count")
        << bigEndianWords({0xCAFEBABE, 0xFFFFFFFF, 7, 3, 0}) << false << CpuTypes{};
    // Version 52.0 (Java 8): the bytes after the magic read as 52 entries.
    QTest::newRow("Java class file") << bigEndianWords({0xCAFEBABE, 0x00000034, 0x0A001D00}) +
                                            QByteArray(200, 'j')
                                     << false << CpuTypes{};

    QByteArray pastEnd = MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64),
                                            MachOBuilder(CpuType::x86, Width::Bits32)});
    // In a 32-bit fat table the second entry starts at 8 + 20 and its offset field is 8 bytes into
    // it. Pointing that offset 16 bytes before the end makes the x86_64 slice overrun the file.
    // Only that entry is dropped; the file still counts as Mach-O.
    MachOBuilder::putUInt32(pastEnd, 8 + 20 + 8, quint32(pastEnd.size() - 16), Order::Big);
    QTest::newRow("fat entry reaching past the end")
        << pastEnd << true << CpuTypes{CpuType::arm64, CpuType::x86};

    QByteArray offsetZero = fatArmX86();
    // 8 + 8 is the first entry's offset field; with offset zero the arm64 entry would point at the
    // fat header itself and is dropped, leaving only x86_64.
    MachOBuilder::putUInt32(offsetZero, 8 + 8, 0, Order::Big);
    QTest::newRow("fat entry at offset zero") << offsetZero << true << CpuTypes{CpuType::x86_64};

    QByteArray hugeSlice = fatArmX86(MachOBuilder::FatWidth::Fat64);
    // In a 64-bit table each entry is 32 bytes, and its 64-bit size starts 16 bytes in. Setting
    // both halves of the second entry's size to all ones makes offset plus size wrap past 2^64.
    // That entry must be rejected, not accepted because of the wrapped sum.
    MachOBuilder::putUInt32(hugeSlice, 8 + 32 + 16, 0xFFFFFFFF, Order::Big);
    MachOBuilder::putUInt32(hugeSlice, 8 + 32 + 20, 0xFFFFFFFF, Order::Big);
    QTest::newRow("64-bit fat entry whose size wraps around")
        << hugeSlice << true << CpuTypes{CpuType::arm64};

    // 38 bytes end inside the second 20-byte entry. The file is still recognised as fat, but no
    // CPU types are listed, so a table that does not fit whole yields no entries at all.
    QTest::newRow("fat table cut inside the second entry")
        << fatArmX86().left(8 + 20 + 10) << true << CpuTypes{};
    QByteArray cutAfterFirst = fatArmX86();
    // The cut table is padded with 4096 zero bytes, so what remains of the second entry reads as
    // zeros.
    cutAfterFirst = cutAfterFirst.left(8 + 20 + 10) + QByteArray(4096, '\0');
    MachOBuilder::putUInt32(cutAfterFirst, 8 + 8, 8 + 20 + 10, Order::Big);
    // The first entry is moved to the padding (offset 38, size 64). Its arm64 type is still listed
    // although every byte of that slice is zero, so the CPU type must come from the table entry.
    MachOBuilder::putUInt32(cutAfterFirst, 8 + 12, 64, Order::Big);
    QTest::newRow("second entry cut off and zeroed") << cutAfterFirst << true << CpuTypes{CpuType::arm64};

    QTest::newRow("empty") << QByteArray() << false << CpuTypes{};
    QTest::newRow("three bytes") << QByteArray("\xCF\xFA\xED", 3) << false << CpuTypes{};
    // Twenty bytes stop short of the full 64-bit header, so even a correct magic is not enough.
    QTest::newRow("thin header cut short")
        << MachOBuilder(CpuType::arm64).build().left(20) << false << CpuTypes{};
    QTest::newRow("random bytes") << randomBytes(4096, 7) << false << CpuTypes{};
    QTest::newRow("ELF file") << QByteArray("\x7F"
                                            "ELF\x02\x01\x01") +
                                     QByteArray(64, '\0')
                              << false << CpuTypes{};
}

void TestMachOReader::architectures()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, isMachO);
    QFETCH(CpuTypes, expected);

    // Both part selections must agree on whether the input is Mach-O and on its CPU types; reading
    // load commands must not change what the architecture pass reports.
    for (MachOParts parts : {MachOParts::Architectures, MachOParts::LoadCommands}) {
        const auto file = MachOReader::read(bytes, parts);
        QCOMPARE(file.has_value(), isMachO);
        QCOMPARE(file ? file->cpuTypes : CpuTypes{}, expected);
    }
}

void TestMachOReader::linkedLibraries_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("expected");

    const QString system = QStringLiteral("/usr/lib/libSystem.B.dylib");
    const QString appKit = QStringLiteral("/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit");
    const QString swiftUI = QStringLiteral("/System/Library/Frameworks/SwiftUI.framework/Versions/A/SwiftUI");

    QTest::newRow("load and weak load")
        << MachOBuilder(CpuType::arm64).dylib(system).dylib(swiftUI, LoadCommand::loadWeakDylib).build()
        << QStringList{system, swiftUI};
    // Only plain and weak loads count as linked libraries; the other dylib command kinds named in
    // this row are left out.
    QTest::newRow("re-exported, lazy and upward libraries are not listed")
        << MachOBuilder(CpuType::arm64)
               .dylib(QStringLiteral("/usr/lib/libReexport.dylib"), 0x8000001F)
               .dylib(QStringLiteral("/usr/lib/libLazy.dylib"), 0x20)
               .dylib(QStringLiteral("/usr/lib/libUpward.dylib"), 0x80000023)
               .dylib(appKit)
               .build()
        << QStringList{appKit};
    QTest::newRow("other commands between dylibs") << MachOBuilder(CpuType::x86_64)
                                                          .dylib(system)
                                                          .loadCommand(0x19, QByteArray(64, 's'))
                                                          .dylib(appKit)
                                                          .build()
                                                   << QStringList{system, appKit};
    QTest::newRow("32-bit big-endian image")
        << MachOBuilder(CpuType::powerPC, Width::Bits32, Order::Big).dylib(system).build()
        << QStringList{system};
    // The first command's name lies outside its own command. That command is skipped, but the walk
    // goes on to the next one.
    QTest::newRow("name offset at the command's end is skipped, walk goes on")
        << MachOBuilder(CpuType::arm64).dylibBytes("/usr/lib/libA.dylib", 200).dylib(appKit).build()
        << QStringList{appKit};
    QTest::newRow("name running to the end of the command without NUL")
        << MachOBuilder(CpuType::arm64)
               .rawLoadCommand(words({LoadCommand::loadDylib, 32, 12}, Order::Little) +
                               "/usr/lib/libZ.dylib!")
               .build()
        << QStringList{QStringLiteral("/usr/lib/libZ.dylib!")};
    QTest::newRow("name that is not UTF-8 is skipped")
        << MachOBuilder(CpuType::arm64).dylibBytes("/usr/lib/lib\xFF\xFE.dylib").dylib(system).build()
        << QStringList{system};
    QTest::newRow("empty name is skipped")
        << MachOBuilder(CpuType::arm64).dylibBytes("").dylib(system).build() << QStringList{system};
    QTest::newRow("non-ASCII name")
        << MachOBuilder(CpuType::arm64).dylib(QStringLiteral("@rpath/Ünïcode.framework/Ünïcode")).build()
        << QStringList{QStringLiteral("@rpath/Ünïcode.framework/Ünïcode")};

    // A command size of 4 cannot even cover its own type and size words. The walk stops there:
    // system, read before it, stays listed and appKit after it is lost.
    QTest::newRow("command size below 8 ends the walk")
        << MachOBuilder(CpuType::arm64)
               .dylib(system)
               .rawLoadCommand(words({0x19, 4, 0, 0}, Order::Little))
               .dylib(appKit)
               .build()
        << QStringList{system};
    // This size runs far past the command area, so the walk ends at this command and its library
    // is not listed.
    QTest::newRow("command size beyond the commands ends the walk")
        << MachOBuilder(CpuType::arm64)
               .dylib(system)
               .rawLoadCommand(words({LoadCommand::loadDylib, 0xFFFFFFF0, 24}, Order::Little) +
                               "/usr/lib/libHuge.dylib" + QByteArray(10, '\0'))
               .build()
        << QStringList{system};
    // When the commands run out before the announced count, the walk ends quietly and keeps what
    // it found.
    QTest::newRow("more commands announced than present")
        << MachOBuilder(CpuType::arm64).dylib(system).commandCount(50).build() << QStringList{system};
    // Only the announced count is walked, so the second dylib is ignored.
    QTest::newRow("fewer commands announced than present")
        << MachOBuilder(CpuType::arm64).dylib(system).dylib(appKit).commandCount(1).build()
        << QStringList{system};
    // A count of 4097 is over the reader's limit. The file still parses, as linkedLibraries
    // checks, but no libraries are read at all.
    QTest::newRow("command count beyond the limit")
        << MachOBuilder(CpuType::arm64).dylib(system).commandCount(4097).build() << QStringList{};
    const QByteArray oneCommand = MachOBuilder(CpuType::arm64).dylib(system).build();
    // Byte 20 of a 64-bit little-endian header holds the total size of the command area. Reading
    // it from a one-dylib image gives exactly the room one such command needs.
    const quint32 oneCommandBytes = qFromLittleEndian<quint32>(oneCommand.constData() + 20);
    QTest::newRow("command area smaller than announced commands")
        << MachOBuilder(CpuType::arm64).dylib(system).dylib(appKit).commandBytes(oneCommandBytes).build()
        << QStringList{system};
    // An oversized command area is clamped to the file rather than rejecting the image, so the one
    // real dylib is still found.
    QTest::newRow("command area larger than the file")
        << MachOBuilder(CpuType::arm64).dylib(system).commandBytes(0xFFFFFFFF).build() << QStringList{system};
}

void TestMachOReader::linkedLibraries()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, expected);

    const auto file = MachOReader::read(bytes);
    QVERIFY(file.has_value());
    // Every row here is a thin image, so exactly one image is expected.
    QCOMPARE(file->images.size(), 1);
    QCOMPARE(file->images.first().linkedLibraries, expected);
}

void TestMachOReader::fatImagesKeepTheirOwnCommands()
{
    const QString system = QStringLiteral("/usr/lib/libSystem.B.dylib");
    const QString qtCore = QStringLiteral("@rpath/QtCore.framework/Versions/A/QtCore");
    // Each slice must report only its own commands, in both 32-bit and 64-bit fat tables.
    // Libraries from one slice must not leak into the other.
    for (auto width : {MachOBuilder::FatWidth::Fat32, MachOBuilder::FatWidth::Fat64}) {
        const QByteArray bytes =
            MachOBuilder::fat({MachOBuilder(CpuType::arm64).dylib(system),
                               MachOBuilder(CpuType::x86_64).dylib(system).dylib(qtCore)},
                              width);
        const auto file = MachOReader::read(bytes);
        QVERIFY(file.has_value());
        QCOMPARE(file->container,
                 width == MachOBuilder::FatWidth::Fat32 ? MachOContainer::Fat32 : MachOContainer::Fat64);
        QCOMPARE(file->images.size(), 2);
        QCOMPARE(file->images[0].cpuType, CpuType::arm64);
        QCOMPARE(file->images[0].linkedLibraries, QStringList{system});
        QCOMPARE(file->images[1].cpuType, CpuType::x86_64);
        QCOMPARE(file->images[1].linkedLibraries, (QStringList{system, qtCore}));
        // The second slice's reported offset must lie on a 4096-byte boundary.
        QCOMPARE(file->images[1].offset % 4096, quint64(0));
    }
}

void TestMachOReader::codeSignatureCommand_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("imageIndex");
    QTest::addColumn<bool>("present");
    QTest::addColumn<quint32>("blobSize");

    const QByteArray blob(100, 'b');
    QTest::newRow("thin 64-bit") << MachOBuilder(CpuType::arm64)
                                        .dylib(QStringLiteral("/usr/lib/libc.dylib"))
                                        .codeSignature(blob)
                                        .build()
                                 << qsizetype(0) << true << quint32(100);
    QTest::newRow("thin 32-bit big-endian")
        << MachOBuilder(CpuType::powerPC, Width::Bits32, Order::Big).codeSignature(blob).build()
        << qsizetype(0) << true << quint32(100);
    QTest::newRow("unsigned") << MachOBuilder(CpuType::arm64).build() << qsizetype(0) << false << quint32(0);
    QTest::newRow("second slice of a fat file")
        << MachOBuilder::fat(
               {MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64).codeSignature(blob)})
        << qsizetype(1) << true << quint32(100);
    // A code-signature command with no payload cannot hold a data offset and size, so it is
    // treated as absent rather than read past its end.
    QTest::newRow("command too short to hold the location")
        << MachOBuilder(CpuType::arm64).loadCommand(LoadCommand::codeSignature, {}).build() << qsizetype(0)
        << false << quint32(0);
}

void TestMachOReader::codeSignatureCommand()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, imageIndex);
    QFETCH(bool, present);
    QFETCH(quint32, blobSize);

    const auto file = MachOReader::read(bytes);
    QVERIFY(file.has_value());
    QVERIFY(imageIndex < file->images.size());
    const MachOImage &image = file->images.at(imageIndex);
    QCOMPARE(image.codeSignature.has_value(), present);
    if (present) {
        QCOMPARE(image.codeSignature->dataSize, blobSize);
        // The offset counts from the image, not from the file.
        const quint64 start = image.offset + image.codeSignature->dataOffset;
        // The blob is located from the image's start plus dataOffset. For the fat row that is the
        // second slice, so reading it from the file start would miss the 'b' bytes.
        QCOMPARE(bytes.mid(qsizetype(start), blobSize), QByteArray(qsizetype(blobSize), 'b'));
    }
}

void TestMachOReader::readsFilesLikeBytes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray bytes =
        MachOBuilder::fat({MachOBuilder(CpuType::arm64).dylib(QStringLiteral("/usr/lib/libSystem.B.dylib")),
                           MachOBuilder(CpuType::x86_64).codeSignature(QByteArray(64, 's'))});
    const QString path = dir.filePath(QStringLiteral("Tool"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    // readFile must give exactly what read gives on the same bytes, and nothing for a missing
    // path.
    QCOMPARE(MachOReader::readFile(path), MachOReader::read(bytes));
    QVERIFY(!MachOReader::readFile(dir.filePath(QStringLiteral("missing"))).has_value());
}

void TestMachOReader::refusesSpecialFiles()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Opening a FIFO for reading blocks until a writer appears; the reader must not try.
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QVERIFY(!MachOReader::readFile(fifo).has_value());
    // A directory and /dev/zero, a character device that never ends, must be refused like the
    // FIFO.
    QVERIFY(!MachOReader::readFile(dir.path()).has_value());
    QVERIFY(!MachOReader::readFile(QStringLiteral("/dev/zero")).has_value());
}

QTEST_GUILESS_MAIN(TestMachOReader)
#include "tst_MachOReader.moc"
