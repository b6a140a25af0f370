/*
 * Data-driven Qt tests that build throwaway application bundles with BundleBuilder inside a
 * QTemporaryDir. They check what UpdateSourceRule::detect reports for each bundle and what
 * UpdateCheckService::Dependencies::bundleBuild reads from it. Each _data slot fills a row table,
 * and its partner slot fetches one row, builds the bundle, then compares the result with an
 * expected std::optional. The rows show that a usable SUFeedURL outranks a receipt. They also show
 * that empty, non-text, malformed or non-web feed values fall through to the receipt check, and
 * that an unreadable or missing Info.plist still leaves the receipt decisive.
 */
#include "BundleBuilder.h"
#include "UpdatePrinters.h"
#include "Updates/UpdateCheckService.h"
#include "Updates/UpdateSourceRule.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

using Source = std::optional<UpdateSource>;
using Format = BundleBuilder::PlistFormat;

// QTest::addColumn and QFETCH carry row values through QVariant, so these column types must be
// registered metatypes.
Q_DECLARE_METATYPE(Quillmarten::BundleBuilder::PlistFormat)
Q_DECLARE_METATYPE(std::optional<QString>)

class UpdateSourceRuleTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void detectsHowTheApplicationUpdates_data()
    {
        QTest::addColumn<QVariant>("feed"); // invalid: no "SUFeedURL"
        QTest::addColumn<Format>("format");
        QTest::addColumn<bool>("receipt");
        QTest::addColumn<Source>("expected");

        // The query string is kept so the comparison shows detect returns the feed URL whole, not
        // just its scheme, host and path.
        const QUrl appcast(u"https://example.org/appcast.xml?channel=1"_s);
        const Source feed = UpdateSource::sparkle(appcast);
        const Source store = UpdateSource::macAppStore();
        // The feed is stored in the plist as URL text, the form detect is expected to parse.
        const QVariant text(appcast.toString());

        QTest::newRow("feed, XML") << text << Format::Xml << false << feed;
        QTest::newRow("feed, binary") << text << Format::Binary << false << feed;
        // Both a feed and a receipt are present here, and only the Sparkle source is expected.
        QTest::newRow("feed wins over receipt") << text << Format::Binary << true << feed;
        QTest::newRow("plain http feed") << QVariant(u"http://example.org/feed"_s) << Format::Xml << false
                                         << Source(UpdateSource::sparkle(QUrl(u"http://example.org/feed"_s)));
        QTest::newRow("receipt alone") << QVariant() << Format::Xml << true << store;
        QTest::newRow("neither") << QVariant() << Format::Binary << false << Source();

        // An empty string counts as no feed at all, so the receipt alone decides.
        QTest::newRow("empty feed, receipt") << QVariant(u""_s) << Format::Xml << true << store;
        QTest::newRow("empty feed") << QVariant(u""_s) << Format::Xml << false << Source();
        // A non-string SUFeedURL is ignored rather than converted to text.
        QTest::newRow("number, receipt") << QVariant(42) << Format::Binary << true << store;
        QTest::newRow("number") << QVariant(42) << Format::Binary << false << Source();
        QTest::newRow("array, receipt") << QVariant(QVariantList{text}) << Format::Xml << true << store;
        // The space inside the host makes the URL invalid, so detection falls back to the receipt.
        QTest::newRow("not a URL, receipt")
            << QVariant(u"https://exa mple.org/feed"_s) << Format::Xml << true << store;
        // Leading whitespace is not trimmed, so this value is rejected and, without a receipt,
        // yields no source.
        QTest::newRow("surrounded by spaces")
            << QVariant(u" https://example.org/feed"_s) << Format::Xml << false << Source();
        // Only web addresses are feeds; anything else goes on to the receipt test.
        QTest::newRow("file address, receipt")
            << QVariant(u"file:///etc/passwd"_s) << Format::Xml << true << store;
        QTest::newRow("file address")
            << QVariant(u"file:///etc/passwd"_s) << Format::Xml << false << Source();
        QTest::newRow("relative address") << QVariant(u"appcast.xml"_s) << Format::Xml << false << Source();
        QTest::newRow("other scheme, receipt")
            << QVariant(u"ftp://example.org/appcast.xml"_s) << Format::Xml << true << store;
    }

    void detectsHowTheApplicationUpdates()
    {
        QFETCH(QVariant, feed);
        QFETCH(Format, format);
        QFETCH(bool, receipt);
        QFETCH(Source, expected);

        QTemporaryDir folder;
        BundleBuilder builder(u"Editor.app"_s);
        builder.plistFormat(format).info(u"CFBundleIdentifier"_s, u"com.example.editor"_s);
        // An invalid QVariant means the key is left out entirely, which differs from the
        // empty-string rows.
        if (feed.isValid())
            builder.info(u"SUFeedURL"_s, feed);
        if (receipt)
            builder.receipt();
        const QString path = builder.build(folder.path());
        QVERIFY(!path.isEmpty());

        QCOMPARE(UpdateSourceRule::detect(QUrl::fromLocalFile(path)), expected);
        // A trailing slash names the same bundle.
        QCOMPARE(UpdateSourceRule::detect(QUrl::fromLocalFile(path + u'/')), expected);
    }

    void unusualBundles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<Source>("expected");

        const Source feed = UpdateSource::sparkle(QUrl(u"https://example.org/a.xml"_s));
        QTest::newRow("no Info.plist, receipt") << u"no plist"_s << Source(UpdateSource::macAppStore());
        QTest::newRow("unreadable Info.plist, receipt")
            << u"broken plist"_s << Source(UpdateSource::macAppStore());
        QTest::newRow("Info.plist with a byte order mark") << u"bom"_s << feed;
        QTest::newRow("receipt is a folder") << u"receipt folder"_s << Source(UpdateSource::macAppStore());
        QTest::newRow("nothing there") << u"missing"_s << Source();
        QTest::newRow("a plain file") << u"file"_s << Source();
    }

    void unusualBundles()
    {
        QFETCH(QString, kind);
        QFETCH(Source, expected);

        QTemporaryDir folder;
        // By default the path names a bundle that is never created, so the "missing" row probes a
        // nonexistent path.
        QString path = folder.filePath(u"Editor.app"_s);
        BundleBuilder builder(u"Editor.app"_s);
        if (kind == u"no plist") {
            path = builder.withoutInfoPlist().receipt().build(folder.path());
        } else if (kind == u"broken plist") {
            // The XML is truncated mid-dictionary, so the plist cannot be parsed, yet the receipt
            // still yields the App Store source.
            path = builder.infoPlistBytes("<?xml version=\"1.0\"?><plist><dict><key>SUFeedURL</key>")
                       .receipt()
                       .build(folder.path());
        } else if (kind == u"bom") {
            const QByteArray plist =
                BundleBuilder::plist({{u"SUFeedURL"_s, u"https://example.org/a.xml"_s}}, Format::Xml);
            // Prefixing the UTF-8 byte order mark checks that the parser tolerates it and still
            // reads the feed.
            path = builder.infoPlistBytes("\xEF\xBB\xBF" + plist).build(folder.path());
        } else if (kind == u"receipt folder") {
            // A directory sits where the receipt file would be, and the expected row still counts
            // it as an App Store receipt.
            path = builder.folder(u"Contents/_MASReceipt/receipt"_s).build(folder.path());
        } else if (kind == u"file") {
            // The "file" row puts an empty regular file where the bundle directory would be.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // In the "missing" and "file" rows, path keeps its non-empty default, so this check only
        // guards the builder results.
        QVERIFY(!path.isEmpty());
        QCOMPARE(UpdateSourceRule::detect(QUrl::fromLocalFile(path)), expected);
    }

    void installedBuildIsTheBundleVersion_data()
    {
        QTest::addColumn<QVariant>("version"); // invalid: no "CFBundleVersion"
        QTest::addColumn<std::optional<QString>>("expected");

        QTest::newRow("text") << QVariant(u"1234"_s) << std::optional<QString>(u"1234"_s);
        // A numeric CFBundleVersion gives no build, so only string values are accepted.
        QTest::newRow("number") << QVariant(1234) << std::optional<QString>();
        QTest::newRow("missing") << QVariant() << std::optional<QString>();
    }

    void installedBuildIsTheBundleVersion()
    {
        QFETCH(QVariant, version);
        QFETCH(std::optional<QString>, expected);

        QTemporaryDir folder;
        BundleBuilder builder(u"Editor.app"_s);
        // The short version string keeps a plist present even in the "missing" row, which shows
        // bundleBuild does not fall back to it.
        builder.plistFormat(Format::Binary).info(u"CFBundleShortVersionString"_s, u"1.2"_s);
        if (version.isValid())
            builder.info(u"CFBundleVersion"_s, version);
        const QString path = builder.build(folder.path());
        QCOMPARE(UpdateCheckService::Dependencies::bundleBuild(QUrl::fromLocalFile(path)), expected);
        // A bundle path that does not exist yields no build rather than an error.
        QCOMPARE(UpdateCheckService::Dependencies::bundleBuild(
                     QUrl::fromLocalFile(folder.filePath(u"None.app"_s))),
                 std::optional<QString>());
    }
};

// The tests need no GUI, so a core application event loop is enough.
QTEST_GUILESS_MAIN(UpdateSourceRuleTest)
#include "tst_UpdateSourceRule.moc"
