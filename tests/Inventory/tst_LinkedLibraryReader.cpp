/*
 * Checks that LinkedLibraryReader::linkedLibraries gives the last path component of each library a
 * Mach-O image links, from raw bytes and from a file URL. MachOBuilder builds thin images and fat
 * wrappers, while fatTable and threeSlices write fat tables by hand so their entries can point
 * anywhere. namesFromBytes_data pairs each input with the expected set of names, and
 * namesFromBytes compares the two. An empty set is the expected answer for every input the reader
 * must refuse, such as truncated, 32-bit, big-endian or over-limit images. namesFromFiles covers a
 * real file, a FIFO, a missing path and a directory.
 */
#include "MachOBuilder.h"

#include "Inventory/LinkedLibraryReader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace Quillmarten;

using Names = QSet<QString>;
using Width = MachOBuilder::Width;
using Order = MachOBuilder::ByteOrder;

namespace {

const QString appKit = QStringLiteral("/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit");
const QString swiftUI = QStringLiteral("/System/Library/Frameworks/SwiftUI.framework/Versions/A/SwiftUI");
const QString libSystem = QStringLiteral("/usr/lib/libSystem.B.dylib");

// Appends each value as four big-endian bytes at the current end, so the array grows by four per
// value, in the word layout that fat headers and entries use.
QByteArray bigEndianWords(std::initializer_list<quint32> values)
{
    QByteArray bytes;
    for (quint32 value : values)
        MachOBuilder::putUInt32(bytes, bytes.size(), value, Order::Big);
    return bytes;
}

// A fat table whose entries are given as (offset, size) pairs, followed by `body`; offsets count
// from the start of the file.
QByteArray fatTable(const QList<QPair<quint32, quint32>> &entries, const QByteArray &body)
{
    // The header is two words, the magic and the entry count, so the first entry starts at byte 8
    // and each entry of five words takes 20 bytes; the body therefore begins at 8 + 20 *
    // entries.size().
    QByteArray bytes = bigEndianWords({0xCAFEBABE, quint32(entries.size())});
    // Every entry claims arm64 with a zero second word, so the slices differ only in where they
    // point.
    for (const auto &[offset, size] : entries)
        bytes += bigEndianWords({CpuType::arm64, 0, offset, size, 12});
    return bytes + body;
}

// Three arm64 images, each linking one library of its own, behind a table of three entries; the
// entry `broken` gets `offset` and `size` instead of its real place.
QByteArray threeSlices(int broken, quint32 offset, quint32 size)
{
    const QList<QByteArray> images{
        MachOBuilder(CpuType::arm64).dylib(QStringLiteral("/lib/One.dylib")).build(),
        MachOBuilder(CpuType::arm64).dylib(QStringLiteral("/lib/Two.dylib")).build(),
        MachOBuilder(CpuType::arm64).dylib(QStringLiteral("/lib/Three.dylib")).build()};
    QList<QPair<quint32, quint32>> entries;
    QByteArray body;
    // An 8-byte header plus three 20-byte entries puts the first image at byte 68, which is why
    // the offset-0 and size-0 rows below use 68 and 64.
    const quint32 start = 8 + 20 * 3;
    for (const QByteArray &image : images) {
        entries.append({start + quint32(body.size()), quint32(image.size())});
        body += image;
    }
    // Overwritten only after all real offsets are computed, so the other two entries still point
    // at their own images and their names must still come back.
    entries[broken] = {offset, size};
    return fatTable(entries, body);
}

// `count` entries that all point at one image linking AppKit.
QByteArray fatWithEntries(quint32 count)
{
    const QByteArray image = MachOBuilder(CpuType::arm64).dylib(appKit).build();
    // Every entry gets the same (offset, size), with the offset being where the image lands right
    // after the table; e.g. count 16 gives 8 + 320 = 328.
    return fatTable(QList<QPair<quint32, quint32>>(count, {8 + 20 * count, quint32(image.size())}), image);
}

// A thin arm64 image with `count` dylib commands named /lib/L0.dylib, /lib/L1.dylib and so on,
// used to probe the limit on the number of load commands.
MachOBuilder withDylibs(int count)
{
    MachOBuilder builder(CpuType::arm64);
    for (int i = 0; i < count; ++i)
        builder.dylib(QStringLiteral("/lib/L%1.dylib").arg(i));
    return builder;
}

} // namespace

class LinkedLibraryReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void namesFromBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<Names>("expected");

        // Reused below: cut to 0 to 3 bytes it is shorter than the first four-byte word, so those
        // rows expect no names.
        const QByteArray thin = MachOBuilder(CpuType::arm64).dylib(libSystem).dylib(appKit).build();
        QTest::newRow("thin 64-bit image, last path components")
            << thin << Names{QStringLiteral("libSystem.B.dylib"), QStringLiteral("AppKit")};
        QTest::newRow("weak link")
            << MachOBuilder(CpuType::x86_64).dylib(swiftUI, LoadCommand::loadWeakDylib).build()
            << Names{QStringLiteral("SwiftUI")};
        QTest::newRow("trailing slashes ignored")
            << MachOBuilder(CpuType::arm64).dylib(QStringLiteral("@rpath/QtCore.framework//")).build()
            << Names{QStringLiteral("QtCore.framework")};
        QTest::newRow("bare name") << MachOBuilder(CpuType::arm64).dylib(QStringLiteral("libz.dylib")).build()
                                   << Names{QStringLiteral("libz.dylib")};
        for (int size = 0; size <= 3; ++size)
            QTest::addRow("%d bytes", size) << thin.left(size) << Names{};
        // Only 64-bit little-endian images are read: this row and the big-endian one both link
        // AppKit yet expect an empty set.
        QTest::newRow("32-bit image")
            << MachOBuilder(CpuType::x86, Width::Bits32).dylib(appKit).build() << Names{};
        QTest::newRow("big-endian 64-bit image")
            << MachOBuilder(CpuType::x86_64, Width::Bits64, Order::Big).dylib(appKit).build() << Names{};
        QTest::newRow("fat: union of the slices")
            << MachOBuilder::fat({MachOBuilder(CpuType::arm64).dylib(swiftUI).dylib(libSystem),
                                  MachOBuilder(CpuType::x86_64).dylib(appKit).dylib(libSystem)})
            << Names{QStringLiteral("SwiftUI"), QStringLiteral("AppKit"),
                     QStringLiteral("libSystem.B.dylib")};
        // Slices the reader cannot read are dropped while the readable ones still contribute their
        // names.
        QTest::newRow("fat: a 32-bit slice adds nothing")
            << MachOBuilder::fat({MachOBuilder(CpuType::x86, Width::Bits32).dylib(swiftUI),
                                  MachOBuilder(CpuType::x86_64).dylib(appKit)})
            << Names{QStringLiteral("AppKit")};
        // A fat file with the 64-bit table form is not read at all, so even its single arm64 slice
        // gives nothing.
        QTest::newRow("fat with a 64-bit table")
            << MachOBuilder::fat({MachOBuilder(CpuType::arm64).dylib(appKit)}, MachOBuilder::FatWidth::Fat64)
            << Names{};
        // 16 entries is the most accepted; at 17 the whole file gives nothing, not just the
        // entries past 16.
        QTest::newRow("fat with 1 entry") << fatWithEntries(1) << Names{QStringLiteral("AppKit")};
        QTest::newRow("fat with 16 entries") << fatWithEntries(16) << Names{QStringLiteral("AppKit")};
        QTest::newRow("fat with 17 entries") << fatWithEntries(17) << Names{};
        QTest::newRow("fat with 0 entries") << bigEndianWords({0xCAFEBABE, 0}) << Names{};
        // Starts with the same first word as a fat table, but its second word read as a count is
        // 0x34 (52), above the 16 entries accepted, so it is refused as a fat file.
        QTest::newRow("Java class file")
            << bigEndianWords({0xCAFEBABE, 0x00000034, 0x0A001D00}) + QByteArray(300, 'j') << Names{};
        const Names oneAndThree{QStringLiteral("One.dylib"), QStringLiteral("Three.dylib")};
        // Each of these rows breaks only entry 1; the reader must skip that slice alone and still
        // read slices 0 and 2.
        QTest::newRow("second slice past the end") << threeSlices(1, 4096, 4096) << oneAndThree;
        QTest::newRow("second slice longer than the file") << threeSlices(1, 8 + 60, 10'000) << oneAndThree;
        // 0xFFFFF000 + 0x2000 wraps to 0x1000 in 32 bits, well inside the file.
        QTest::newRow("offset + size beyond 32 bits") << threeSlices(1, 0xFFFFF000, 0x2000) << oneAndThree;
        // Offset 0 points back at the fat header itself instead of at a Mach-O image.
        QTest::newRow("slice at offset 0") << threeSlices(1, 0, 64) << oneAndThree;
        QTest::newRow("slice of size 0") << threeSlices(1, 68, 0) << oneAndThree;
        // A header that claims zero commands gives nothing even though a dylib command follows it.
        QTest::newRow("0 commands") << MachOBuilder(CpuType::arm64).dylib(appKit).commandCount(0).build()
                                    << Names{};
        Names all;
        for (int i = 0; i < 4096; ++i)
            all.insert(QStringLiteral("L%1.dylib").arg(i));
        // With 4,096 load commands every name comes back; one more and the image is refused
        // entirely.
        QTest::newRow("4,096 commands") << withDylibs(4096).build() << all;
        QTest::newRow("4,097 commands") << withDylibs(4097).build() << Names{};
        // A command whose size is 4 stops the walk: the name found before it stays and the AppKit
        // command after it is never reached.
        QTest::newRow("command size 4 ends the walk, earlier names stay")
            << MachOBuilder(CpuType::arm64)
                   .dylib(libSystem)
                   .rawLoadCommand(QByteArray("\x19\0\0\0\x04\0\0\0", 8))
                   .dylib(appKit)
                   .build()
            << Names{QStringLiteral("libSystem.B.dylib")};
        // Per the row name, the name offset equals the command size, so the name lies outside its
        // command; only that command is skipped and the next one is still read.
        QTest::newRow("name offset at the command size is skipped, walk goes on")
            << MachOBuilder(CpuType::arm64).dylibBytes("/lib/Skipped.dylib", 48).dylib(appKit).build()
            << Names{QStringLiteral("AppKit")};
    }

    void namesFromBytes()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(Names, expected);
        // Results are compared as sets, so order and names shared by several slices do not matter.
        QCOMPARE(LinkedLibraryReader::linkedLibraries(bytes), expected);
    }

    void namesFromFiles()
    {
        // The directory and every file made inside it are removed when dir goes out of scope.
        QTemporaryDir dir;
        const QByteArray bytes = MachOBuilder::fat(
            {MachOBuilder(CpuType::arm64).dylib(swiftUI), MachOBuilder(CpuType::x86_64).dylib(appKit)});
        const QString path = dir.filePath(QStringLiteral("Tool"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        file.close();
        // The URL form reads the file's bytes itself; the fat file's two slices give both names.
        QCOMPARE(linkedLibraries(QUrl::fromLocalFile(path)),
                 (Names{QStringLiteral("SwiftUI"), QStringLiteral("AppKit")}));

        // A FIFO would block a reader until some writer came along.
        const QString fifo = dir.filePath(QStringLiteral("Pipe"));
        // mkfifo must succeed, otherwise the check below would only test a missing file.
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(linkedLibraries(QUrl::fromLocalFile(fifo)), Names{});
        // A missing path and a directory both give an empty set rather than an error.
        QCOMPARE(linkedLibraries(QUrl::fromLocalFile(dir.filePath(QStringLiteral("missing")))), Names{});
        QCOMPARE(linkedLibraries(QUrl::fromLocalFile(dir.path())), Names{});
    }
};

QTEST_GUILESS_MAIN(LinkedLibraryReaderTest)
#include "tst_LinkedLibraryReader.moc"
