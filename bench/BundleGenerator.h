/*
 * Builds the bundle fixtures from three pieces: infoFor makes the Info.plist dictionary of bundle
 * i, image makes a Mach-O builder for one CPU type, and generatedBundle puts them together under
 * "App i.app". The two executables that generatedBundle chooses between are built on its first
 * call and shared by every later bundle. infoFor takes the executable name as a parameter, so its
 * CFBundleExecutable agrees with the file that generatedBundle writes only when the caller passes
 * generatedExecutable(i).
 */
#pragma once

// Bundles shaped like ordinary applications, for benchmarks built with the tests' fixture builders.

#include "BundleBuilder.h"
#include "MachOBuilder.h"

#include <QString>
#include <QVariantMap>

namespace Quillmarten {

// Keys and shapes of an ordinary application's Info.plist, a few kilobytes each.
inline QVariantMap infoFor(int i, const QString &executable)
{
    // The same entry is listed twice under CFBundleDocumentTypes, which makes the dictionary
    // bigger without adding another shape.
    QVariantMap documentType{
        {QStringLiteral("CFBundleTypeName"), QStringLiteral("Document %1").arg(i)},
        {QStringLiteral("CFBundleTypeRole"), QStringLiteral("Editor")},
        {QStringLiteral("LSItemContentTypes"),
         QVariantList{QStringLiteral("public.plain-text"), QStringLiteral("com.example.doc%1").arg(i)}},
        {QStringLiteral("LSHandlerRank"), QStringLiteral("Alternate")},
    };
    // The numbers follow i, so every bundle's values differ: for i = 20 the short version is
    // "6.7.20" and CFBundleVersion is "1020".
    return {
        {QStringLiteral("CFBundleDevelopmentRegion"), QStringLiteral("en")},
        {QStringLiteral("CFBundleDisplayName"), QStringLiteral("Application %1").arg(i)},
        {QStringLiteral("CFBundleName"), QStringLiteral("App%1").arg(i)},
        {QStringLiteral("CFBundleExecutable"), executable},
        {QStringLiteral("CFBundleIconFile"), QStringLiteral("AppIcon")},
        {QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app%1").arg(i)},
        {QStringLiteral("CFBundleInfoDictionaryVersion"), QStringLiteral("6.0")},
        {QStringLiteral("CFBundlePackageType"), QStringLiteral("APPL")},
        {QStringLiteral("CFBundleShortVersionString"),
         QStringLiteral("%1.%2.%3").arg(i % 7).arg(i % 13).arg(i)},
        {QStringLiteral("CFBundleVersion"), QString::number(1000 + i)},
        {QStringLiteral("CFBundleSupportedPlatforms"), QVariantList{QStringLiteral("MacOSX")}},
        {QStringLiteral("CFBundleDocumentTypes"), QVariantList{documentType, documentType}},
        {QStringLiteral("LSMinimumSystemVersion"), QStringLiteral("11.0")},
        {QStringLiteral("LSApplicationCategoryType"), QStringLiteral("public.app-category.productivity")},
        {QStringLiteral("NSHumanReadableCopyright"),
         QStringLiteral("Copyright © 2024 Example. All rights reserved.")},
        {QStringLiteral("NSMainNibFile"), QStringLiteral("MainMenu")},
        {QStringLiteral("NSPrincipalClass"), QStringLiteral("NSApplication")},
        {QStringLiteral("NSHighResolutionCapable"), true},
        {QStringLiteral("NSSupportsAutomaticGraphicsSwitching"), true},
        {QStringLiteral("SUFeedURL"), QStringLiteral("https://updates.example.com/app%1/appcast.xml").arg(i)},
        {QStringLiteral("SUPublicEDKey"), QStringLiteral("m0q9PXEXAMPLEKEYm0q9PXEXAMPLEKEYm0q9PXEXAMPLE=")},
        {QStringLiteral("NSAppTransportSecurity"),
         QVariantMap{{QStringLiteral("NSAllowsArbitraryLoads"), false}}},
        {QStringLiteral("DTSDKName"), QStringLiteral("macosx14.2")},
        {QStringLiteral("DTXcode"), QStringLiteral("1520")},
        {QStringLiteral("BuildMachineOSBuild"), QStringLiteral("23C71")},
    };
}

// An image of one architecture that references four system libraries by path, the way an ordinary
// application links against them.
inline MachOBuilder image(quint32 cpuType)
{
    MachOBuilder builder(cpuType);
    for (const char *name : {"/usr/lib/libSystem.B.dylib", "/usr/lib/libobjc.A.dylib",
                             "/System/Library/Frameworks/AppKit.framework/Versions/C/AppKit",
                             "/System/Library/Frameworks/Foundation.framework/Versions/C/Foundation"})
        builder.dylib(QString::fromLatin1(name));
    // One more load command with a 64-byte filler payload, so that the image has more than the
    // dylib references.
    builder.loadCommand(0x19, QByteArray(64, 's'));
    return builder;
}

// The name of the executable of the i-th generated bundle.
inline QString generatedExecutable(int i)
{
    return QStringLiteral("App%1").arg(i);
}

// The i-th generated bundle with these Info.plist keys: its Info.plist is XML or binary by turns,
// its executable a two-architecture image or, every third, a thin one padded to a larger size.
inline BundleBuilder generatedBundle(int i, const QVariantMap &info)
{
    // A function-local static, so the fat image of both architectures is built only once, on the
    // first call, and every later bundle reuses those bytes.
    static const QByteArray fat = MachOBuilder::fat({image(CpuType::arm64), image(CpuType::x86_64)});
    // The arm64 image followed by 64 KiB of zeros, so the thin executables are larger than the
    // bare image.
    static const QByteArray thin = image(CpuType::arm64).build() + QByteArray(64 * 1024, '\0');
    BundleBuilder builder(QStringLiteral("App %1.app").arg(i));
    for (auto it = info.cbegin(); it != info.cend(); ++it)
        builder.info(it.key(), it.value());
    // Even i gives an XML plist and odd i a binary one; for example, i = 3 gives a binary plist
    // and, because 3 % 3 == 0, the thin executable.
    builder.plistFormat(i % 2 == 0 ? BundleBuilder::PlistFormat::Xml : BundleBuilder::PlistFormat::Binary);
    builder.executable(generatedExecutable(i), i % 3 == 0 ? thin : fat);
    return builder;
}

} // namespace Quillmarten
