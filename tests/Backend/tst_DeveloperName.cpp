/*
 * Checks how a developer name is drawn from a code-signing certificate's common name, in two ways.
 * One is calling cleanCertificateName on the raw string. The other builds a signed Mach-O
 * executable, wraps it in a bundle on disk and asks signingDeveloperName about the bundle's URL.
 * Every signedBundles row must give the same answer both ways. The other tests cover unsigned,
 * ad-hoc, truncated, fat and missing executables and bundles. All bundles are written into one
 * temporary folder owned by the test object.
 */
#include "BundleBuilder.h"
#include "MachOBuilder.h"
#include "SignatureBuilder.h"

#include "Backend/DeveloperName.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;

namespace {

// Maps an empty optional to a null QVariant, so the rows can use QVariant() for no name and one
// column can hold both outcomes.
QVariant asVariant(const std::optional<QString> &name)
{
    return name ? QVariant(*name) : QVariant();
}

// Builds a single-slice arm64 executable whose signature superblob carries a certificate with the
// given common name, so the whole read path from the file is exercised.
QByteArray signedExecutable(const QString &commonName)
{
    return MachOBuilder(CpuType::arm64).codeSignature(SignatureBuilder::signedSuperBlob(commonName)).build();
}

} // namespace

class TestDeveloperName : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Each bundleWith call bumps this first, so bundle names run App1, App2 and so on, and no two
    // calls on this object write the same bundle.
    int m_bundleCount = 0;

    // Writes the executable into a fresh bundle under the temporary folder and returns it as a
    // local-file URL, the form signingDeveloperName takes.
    QUrl bundleWith(const QByteArray &executable)
    {
        const QString name = QStringLiteral("App%1").arg(++m_bundleCount);
        const QString path =
            BundleBuilder(name + QStringLiteral(".app")).executable(name, executable).build(m_dir.path());
        return QUrl::fromLocalFile(path);
    }

private Q_SLOTS:
    // Every bundle is built under m_dir, so an invalid temporary folder stops the run before any
    // test relies on it.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void signedBundles_data()
    {
        QTest::addColumn<QString>("commonName");
        QTest::addColumn<QVariant>("expected"); // null: no developer name

        // Shared expectation for the rows whose prefix and team part both strip down to the same
        // bare name.
        const QVariant exampleTools(QStringLiteral("Example Tools Ltd"));
        QTest::newRow("Developer ID")
            << QStringLiteral("Developer ID Application: Example Tools Ltd (A1B2C3D4E5)") << exampleTools;
        QTest::newRow("distribution")
            << QStringLiteral("Apple Distribution: Example Tools Ltd (A1B2C3D4E5)") << exampleTools;
        QTest::newRow("third-party store")
            << QStringLiteral("3rd Party Mac Developer Application: Example Tools Ltd (A1B2C3D4E5)")
            << exampleTools;
        // The team part is cut at the last space-and-parenthesis, so parentheses inside the name
        // survive.
        QTest::newRow("only the last parenthesis is the team")
            << QStringLiteral("Mac Developer: Example (Studio) Tools (A1B2C3D4E5)")
            << QVariant(QStringLiteral("Example (Studio) Tools"));
        QTest::newRow("prefix not in the list stays")
            << QStringLiteral("Apple Development: Example Studio (XYZ)")
            << QVariant(QStringLiteral("Apple Development: Example Studio"));
        // Prefixes are stripped in list order: the Developer ID prefix goes first, then the Mac
        // Developer prefix now at the front, leaving only the name.
        QTest::newRow("prefixes in list order all go")
            << QStringLiteral("Developer ID Application: Mac Developer: Example (X)")
            << QVariant(QStringLiteral("Example"));
        // The Developer ID prefix comes earlier in the list than Mac Developer, so it is not at
        // the front when checked, and it is not checked again once Mac Developer is stripped.
        QTest::newRow("a prefix before an earlier one leaves that one")
            << QStringLiteral("Mac Developer: Developer ID Application: Example (X)")
            << QVariant(QStringLiteral("Developer ID Application: Example"));
        QTest::newRow("prefixes are case-sensitive")
            << QStringLiteral("developer id application: Example (X)")
            << QVariant(QStringLiteral("developer id application: Example"));
        // The cut needs only a space followed by an opening parenthesis, so an unclosed team part
        // still goes.
        QTest::newRow("no closing parenthesis needed")
            << QStringLiteral("Example Tools (A1B2") << QVariant(QStringLiteral("Example Tools"));
        QTest::newRow("no team") << QStringLiteral("Example Tools Ltd") << exampleTools;
        QTest::newRow("parenthesis without a space before it stays")
            << QStringLiteral("Example(Tools)") << QVariant(QStringLiteral("Example(Tools)"));
        QTest::newRow("spaces, tabs and no-break spaces trimmed")
            << QStringLiteral("Developer ID Application: \t\u00a0Example Tools Ltd\t (A1)") << exampleTools;
        QTest::newRow("line breaks kept") << QStringLiteral("\nExample Tools Ltd\n (A1)")
                                          << QVariant(QStringLiteral("\nExample Tools Ltd\n"));
        // When stripping leaves only whitespace, the result is no name rather than an empty
        // string.
        QTest::newRow("nothing between prefix and team")
            << QStringLiteral("Developer ID Application:  (A1B2C3D4E5)") << QVariant();
        QTest::newRow("only the team") << QStringLiteral(" (A1B2C3D4E5)") << QVariant();
        QTest::newRow("platform application signing")
            << QStringLiteral("Apple Mac OS Application Signing") << QVariant();
        QTest::newRow("platform software signing") << QStringLiteral("Software Signing") << QVariant();
        QTest::newRow("platform mobile signing")
            << QStringLiteral("Apple iPhone OS Application Signing") << QVariant();
        // The platform-name check runs after the team part is cut, so a team suffix does not hide
        // a platform signer.
        QTest::newRow("platform name once the team is cut")
            << QStringLiteral("Software Signing (ABC)") << QVariant();
        QTest::newRow("platform names compare exactly")
            << QStringLiteral("software signing") << QVariant(QStringLiteral("software signing"));
        QTest::newRow("non-ASCII") << QStringLiteral("Developer ID Application: Zoë Östlund (Z9)")
                                   << QVariant(QStringLiteral("Zoë Östlund"));
    }

    // The names come out of real signatures, so the whole road from the executable is covered.
    void signedBundles()
    {
        QFETCH(QString, commonName);
        QFETCH(QVariant, expected);
        // The bare cleaning function and the bundle path, which first reads the signature out of
        // the executable, must agree.
        QCOMPARE(asVariant(cleanCertificateName(commonName)), expected);
        QCOMPARE(asVariant(signingDeveloperName(bundleWith(signedExecutable(commonName)))), expected);
    }

    void unnamedBundles_data()
    {
        QTest::addColumn<QByteArray>("executable"); // empty: the bundle has no executable

        const QByteArray blob = SignatureBuilder::signedSuperBlob(
            QStringLiteral("Developer ID Application: Example Tools Ltd (A1)"));
        // Each row must yield no name: no signature, an ad-hoc signature, a fat file with no
        // signed slice, a shortened signed image, or a bundle without an executable.
        QTest::newRow("unsigned") << MachOBuilder(CpuType::arm64).build();
        QTest::newRow("ad-hoc")
            << MachOBuilder(CpuType::arm64).codeSignature(SignatureBuilder::adHocSuperBlob(true)).build();
        QTest::newRow("fat, every slice unsigned")
            << MachOBuilder::fat({MachOBuilder(CpuType::arm64), MachOBuilder(CpuType::x86_64)});
        const QByteArray image = MachOBuilder(CpuType::arm64).codeSignature(blob).build();
        QTest::newRow("signature cut short") << image.left(image.size() - 100);
        QTest::newRow("no executable") << QByteArray();
    }

    void unnamedBundles()
    {
        QFETCH(QByteArray, executable);
        // An empty row stands for a bundle built with no executable at all, so bundleWith is
        // bypassed.
        const QUrl url =
            executable.isEmpty()
                ? QUrl::fromLocalFile(BundleBuilder(QStringLiteral("Empty.app")).build(m_dir.path()))
                : bundleWith(executable);
        QCOMPARE(signingDeveloperName(url), std::nullopt);
    }

    void fatBundleNamesItsSigner()
    {
        // The signed slice comes after an unsigned x86_64 slice and carries a root-and-leaf chain,
        // so the lookup must go past the first slice and still name the signer out of two
        // certificates.
        const QByteArray executable = MachOBuilder::fat(
            {MachOBuilder(CpuType::x86_64),
             MachOBuilder(CpuType::arm64)
                 .codeSignature(SignatureBuilder::signedSuperBlob(
                     QStringLiteral("Developer ID Application: Example Tools Ltd (A1B2C3D4E5)"),
                     SignatureBuilder::Chain::RootAndLeaf))});
        QCOMPARE(signingDeveloperName(bundleWith(executable)),
                 std::optional<QString>(QStringLiteral("Example Tools Ltd")));
    }

    void missingBundle()
    {
        // A bundle path that does not exist gives no name instead of an error.
        QCOMPARE(signingDeveloperName(QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("Missing.app")))),
                 std::nullopt);
    }
};

QTEST_GUILESS_MAIN(TestDeveloperName)
#include "tst_DeveloperName.moc"
