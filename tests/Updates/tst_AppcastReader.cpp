/*
 * Tests reading update feeds in the appcast format and choosing an update from them. The parser
 * tests pass whole documents to AppcastXMLParser::parse and compare the resulting AppcastItem
 * list. They cover which sparkle-prefixed elements and enclosure attributes are read, which nested
 * sections are passed over, and how far reading goes when the XML is malformed or holds entities
 * that cannot be resolved. latestApplicableItem is checked against a system version and processor,
 * and LiveSparkleAppcastClient against a local HTTP server. One test runs UpdateCheckService end
 * to end to show that a dropped item never reaches the cache file.
 */
#include "FakeClock.h"
#include "FakeITunesLookupClient.h"
#include "FakeSleeper.h"
#include "InstalledAppFixture.h"
#include "Logging/RotatingLogFile.h"
#include "Platform/HttpClient.h"
#include "TestHttpServer.h"
#include "UpdatePrinters.h"
#include "Updates/AppcastXMLParser.h"
#include "Updates/LiveSparkleAppcastClient.h"
#include "Updates/UpdateCheckService.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

using Items = QList<AppcastItem>;

// A feed document around the given items' XML.
QByteArray feed(const QByteArray &items)
{
    // The sparkle prefix is declared on the rss element, and the channel already has a title, so
    // the given items land in a channel that holds other content too.
    return "<?xml version='1.0' encoding='utf-8'?>\n"
           "<rss version='2.0' xmlns:sparkle='https://quillmarten.example/xml-namespaces/appcast'>\n"
           "<channel><title>Example</title>\n" +
           items + "\n</channel></rss>\n";
}

// The same with a document type whose declarations live elsewhere: the reader then goes on past
// an entity it has no declaration for, instead of stopping there.
QByteArray feedWithOutsideTypes(const QByteArray &items)
{
    QByteArray document = feed(items);
    // indexOf finds the end of the XML declaration line, so the document type goes right after it
    // and before the root element, where XML requires it.
    document.insert(document.indexOf('\n') + 1, "<!DOCTYPE rss SYSTEM 'https://feeds.example/rss.dtd'>\n");
    return document;
}

// Only the two version fields are set; every other field keeps AppcastItem's default, so expected
// items differ only where a row sets more.
AppcastItem versioned(std::optional<QString> version, std::optional<QString> shortVersion = std::nullopt)
{
    AppcastItem item;
    item.version = std::move(version);
    item.shortVersionString = std::move(shortVersion);
    return item;
}

} // namespace

class AppcastReaderTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsTheVersionFacts_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<Items>("expected");

        // The version pair is read from sparkle elements in the first item and from enclosure
        // attributes in the second. The title, url, length and type leave the expected items
        // unchanged.
        QTest::newRow("elements and enclosure attributes")
            << feed("<item><title>2.0</title><sparkle:version>200</sparkle:version>\n"
                    "                         "
                    "<sparkle:shortVersionString>2.0</sparkle:shortVersionString></item>\n"
                    "                       <item><enclosure url='https://example.org/a.zip' "
                    "sparkle:version='190'\n"
                    "                         sparkle:shortVersionString='1.9' length='12' "
                    "type='application/zip'/></item>")
            << Items{versioned(u"200"_s, u"2.0"_s), versioned(u"190"_s, u"1.9"_s)};

        AppcastItem everything = versioned(u"300"_s, u"3.0"_s);
        everything.channel = u"beta"_s;
        everything.minimumSystemVersion = u"13.0"_s;
        everything.maximumSystemVersion = u"15.9"_s;
        everything.hardwareRequirements = u"arm64"_s;
        QTest::newRow("channel, system range and hardware")
            << feed("<item><sparkle:version>300</sparkle:version>\n"
                    "                         <sparkle:shortVersionString>3.0</sparkle:shortVersionString>\n"
                    "                         <sparkle:channel>beta</sparkle:channel>\n"
                    "                         "
                    "<sparkle:minimumSystemVersion>13.0</sparkle:minimumSystemVersion>\n"
                    "                         "
                    "<sparkle:maximumSystemVersion>15.9</sparkle:maximumSystemVersion>\n"
                    "                         "
                    "<sparkle:hardwareRequirements>arm64</sparkle:hardwareRequirements></item>")
            << Items{everything};

        AppcastItem withPage = versioned(u"310"_s);
        withPage.link = u"https://example.org/releases/3.1"_s;
        // The channel's own link and the item's atom:link are passed over. Only the item's plain
        // link counts, with its surrounding spaces trimmed.
        QTest::newRow("the release's page, not the channel's")
            << feed("<link>https://example.org/</link>\n"
                    "                       <item><sparkle:version>310</sparkle:version>\n"
                    "                         <atom:link href='https://example.org/feed.xml'/>\n"
                    "                         <link> https://example.org/releases/3.1 </link></item>")
            << Items{withPage};

        QTest::newRow("values are trimmed")
            << feed("<item><sparkle:version>\n   2.1 \t\n</sparkle:version></item>")
            << Items{versioned(u"2.1"_s)};

        // After trimming, the blank element has nothing to store, so the enclosure's earlier 5 is
        // kept rather than overwritten.
        QTest::newRow("white space alone changes nothing")
            << feed("<item><enclosure sparkle:version='5'/><sparkle:version>\n"
                    "                       </sparkle:version></item>")
            << Items{versioned(u"5"_s)};

        // Unlike element text, attribute values are stored as they are: an empty attribute gives
        // an empty string rather than no value, and the spaces around 1.0 stay.
        QTest::newRow("empty enclosure attribute is stored")
            << feed("<item><enclosure sparkle:version='' sparkle:shortVersionString=' 1.0 '/></item>")
            << Items{versioned(QString(), u" 1.0 "_s)};

        // Whichever source comes later in the item overwrites the earlier one; the next row shows
        // the reverse order.
        QTest::newRow("element after attribute wins")
            << feed("<item><enclosure sparkle:version='1'/><sparkle:version>2</sparkle:version></item>")
            << Items{versioned(u"2"_s)};
        QTest::newRow("attribute after element wins")
            << feed("<item><sparkle:version>2</sparkle:version><enclosure sparkle:version='1'/></item>")
            << Items{versioned(u"1"_s)};

        // Inside sparkle:deltas the version elements and the enclosure's attributes are skipped.
        // The channel element there still sets the item's channel, so the expected item is version
        // 400 on channel nightly.
        AppcastItem withDeltas = versioned(u"400"_s);
        withDeltas.channel = u"nightly"_s;
        QTest::newRow("deltas keep their versions to themselves")
            << feed("<item><sparkle:version>400</sparkle:version>\n"
                    "                         <sparkle:deltas>\n"
                    "                           <enclosure sparkle:version='400' sparkle:deltaFrom='399' "
                    "sparkle:shortVersionString='x'/>\n"
                    "                           <sparkle:version>399</sparkle:version>\n"
                    "                           "
                    "<sparkle:shortVersionString>3.9.9</sparkle:shortVersionString>\n"
                    "                           <sparkle:channel>nightly</sparkle:channel>\n"
                    "                         </sparkle:deltas></item>")
            << Items{withDeltas};

        AppcastItem forWindows = versioned(u"310"_s, u"3.1"_s);
        forWindows.os = u"windows"_s;
        // The enclosure's sparkle:os attribute fills the item's os field alongside its versions.
        QTest::newRow("the system an enclosure is for")
            << feed("<item><enclosure sparkle:version='310' sparkle:shortVersionString='3.1' "
                    "sparkle:os='windows'/></item>")
            << Items{forWindows};

        // The versions an informational update names are the ones it is shown to, not its own.
        QTest::newRow("informational updates keep their versions to themselves")
            << feed(
                   "<item><sparkle:version>3.0</sparkle:version>\n"
                   "                         <sparkle:informationalUpdate>\n"
                   "                           <sparkle:version>2.4</sparkle:version>\n"
                   "                           <sparkle:shortVersionString>2.4</sparkle:shortVersionString>\n"
                   "                         </sparkle:informationalUpdate></item>")
            << Items{versioned(u"3.0"_s)};

        // Sparkle elements placed directly in the channel are ignored, so the one item has only
        // its short version and no version.
        QTest::newRow("nothing is read outside items")
            << feed("<sparkle:version>9</sparkle:version><enclosure sparkle:version='9'/>\n"
                    "                       "
                    "<item><sparkle:shortVersionString>1.0</sparkle:shortVersionString></item>\n"
                    "                       <sparkle:channel>beta</sparkle:channel>")
            << Items{versioned(std::nullopt, u"1.0"_s)};

        // CDATA text does not count toward the value, so the element stays empty and the
        // enclosure's 7 stands.
        QTest::newRow("a CDATA-only value counts as empty")
            << feed("<item><enclosure sparkle:version='7'/><sparkle:version><![CDATA[8]]></sparkle:version>\n"
                    "                       <description><![CDATA[<p>notes</p>]]></description></item>")
            << Items{versioned(u"7"_s)};

        // Reading goes by the literal sparkle: prefix, not by the namespace the prefix is bound
        // to, so sp: names nothing here. The item is still produced, with no fields set.
        QTest::newRow("another prefix is not read")
            << QByteArray("<rss xmlns:sp='https://quillmarten.example/xml-namespaces/appcast'><channel>\n"
                          "                              <item><sp:version>2</sp:version><enclosure "
                          "sp:version='2'/></item>\n"
                          "                              </channel></rss>")
            << Items{AppcastItem()};

        // The document breaks off at its mismatched end tag, after the second item.
        QTest::newRow("an item still open when the next starts is dropped")
            << feed("<item><sparkle:version>1</sparkle:version>"
                    "<item><sparkle:version>2</sparkle:version></item>")
            << Items{versioned(u"2"_s)};

        // The third item is still open when the error is hit, so it is dropped; the finished items
        // before it are kept.
        QTest::newRow("malformed: the items before the error")
            << feed("<item><sparkle:version>1</sparkle:version></item>\n"
                    "                       <item><sparkle:version>2</sparkle:version></item>\n"
                    "                       <item><sparkle:version>3</sparkle:version><broken></item>")
            << Items{versioned(u"1"_s), versioned(u"2"_s)};

        // Without a document type the reader stops at &nbsp;, so the second item is lost, yet the
        // first is still returned rather than nothing.
        QTest::newRow("an undeclared entity ends the read, not the result")
            << feed("<item><sparkle:version>1</sparkle:version></item>\n"
                    "                       "
                    "<item><title>New&nbsp;release</title><sparkle:version>2</sparkle:version></item>")
            << Items{versioned(u"1"_s)};

        // The item around the unresolved reference is dropped as a whole, while reading carries on
        // to the next item.
        QTest::newRow("an entity the reader cannot resolve skips its item")
            << feedWithOutsideTypes("<item><sparkle:version>1</sparkle:version></item>\n"
                                    "<item><sparkle:version>9&foo;1.</sparkle:version></item>\n"
                                    "<item><sparkle:version>3</sparkle:version></item>")
            << Items{versioned(u"1"_s), versioned(u"3"_s)};
        QTest::newRow("... in an enclosure attribute")
            << feedWithOutsideTypes("<item><enclosure sparkle:version='9&foo;1.'/></item>\n"
                                    "<item><enclosure sparkle:version='3'/></item>")
            << Items{versioned(u"3"_s)};
        QTest::newRow("... in the item's start tag")
            << feedWithOutsideTypes("<item id='&foo;'><sparkle:version>2</sparkle:version></item>\n"
                                    "<item><sparkle:version>3</sparkle:version></item>")
            << Items{versioned(u"3"_s)};
        // &nbsp; is unresolved here too, since the outside declarations are never loaded. Each
        // item holds one such reference, one of them inside deltas where nothing else is read, so
        // both items are dropped.
        QTest::newRow("... in any text of the item")
            << feedWithOutsideTypes(
                   "<item><title>New&nbsp;release</title><sparkle:version>2</sparkle:version>"
                   "<sparkle:deltas><enclosure sparkle:version='&foo;'/></sparkle:deltas></item>\n"
                   "<item><sparkle:version>3</sparkle:version><description>&foo;</description></item>")
            << Items{};
        // References in the channel's title, or in an attribute between items, affect no item.
        QTest::newRow("... outside items, nothing")
            << feedWithOutsideTypes("<title>&foo;</title><item><sparkle:version>2</sparkle:version></item>"
                                    "<link href='&foo;'/><item><sparkle:version>3</sparkle:version></item>")
            << Items{versioned(u"2"_s), versioned(u"3"_s)};

        // Each entity from b to f repeats the one before twenty times, so &f; would grow to 20^5 =
        // 3,200,000 copies of a's text. The item using it is dropped and the item before it is
        // kept.
        QTest::newRow("entity expansion is bounded")
            << QByteArray(
                   "<?xml version='1.0'?><!DOCTYPE rss [\n"
                   "                 <!ENTITY a "
                   "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa'>\n"
                   "                 <!ENTITY b "
                   "'&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>\n"
                   "                 <!ENTITY c "
                   "'&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'>\n"
                   "                 <!ENTITY d "
                   "'&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>\n"
                   "                 <!ENTITY e "
                   "'&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'>\n"
                   "                 <!ENTITY f "
                   "'&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;'>\n"
                   "               ]><rss><channel><item><sparkle:version>1</sparkle:version></item>\n"
                   "               "
                   "<item><title>&f;</title><sparkle:version>2</sparkle:version></item></channel></rss>")
            << Items{versioned(u"1"_s)};

        // A document with no item elements gives an empty list rather than an error, the same as
        // the two rows after it.
        QTest::newRow("an HTML error page")
            << QByteArray("<!DOCTYPE html><html><head><title>404 Not Found</title></head>"
                          "<body><h1>Not Found</h1></body></html>")
            << Items{};
        QTest::newRow("not XML") << QByteArray("{'items': []}") << Items{};
        QTest::newRow("empty") << QByteArray() << Items{};
    }

    void readsTheVersionFacts()
    {
        QFETCH(QByteArray, document);
        QFETCH(Items, expected);
        // parse is static and takes the raw bytes, so each row is a single call.
        QCOMPARE(AppcastXMLParser::parse(document), expected);
    }

    void externalEntitiesAreNeverLoaded()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QFile secret(folder.filePath(u"secret.txt"_s));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("9.9");
        secret.close();

        // The entity points at a real local file holding 9.9, so the result would show that value
        // if the reader loaded the file.
        const QByteArray uri = QUrl::fromLocalFile(secret.fileName()).toEncoded();
        const QByteArray document =
            "<?xml version='1.0'?>\n"
            "<!DOCTYPE rss [<!ENTITY secret SYSTEM '" +
            uri +
            "'>]>\n"
            "<rss><channel><item><enclosure "
            "sparkle:version='1'/><sparkle:version>&secret;</sparkle:version></item></channel></rss>";
        // The reference reads as nothing, so the enclosure's version stands.
        QCOMPARE(AppcastXMLParser::parse(document), Items{versioned(u"1"_s)});
    }

    // The version pieced together around the entity ("91.") would be the newest of the feed.
    void aSkippedItemNeverReachesTheUpdateCache()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        TestHttpServer server;
        QVERIFY(server.isListening());
        // Dropping the second item leaves 2.0 as the only version the service can see.
        server.setReply("/appcast.xml",
                        {200,
                         {{"Content-Type", "application/rss+xml"}},
                         feedWithOutsideTypes("<item><sparkle:version>2.0</sparkle:version></item>\n"
                                              "<item><sparkle:version>9&foo;1.</sparkle:version></item>")});
        const InstalledApp editor = installedApp(u"Editor"_s, u"com.example.editor"_s);
        const QUrl feedURL = server.url(u"/appcast.xml"_s);

        UpdateCheckService::Dependencies dependencies;
        // The feed client is the real one, fetching from the local server, while the lookup
        // client, clock and sleeper are fakes.
        dependencies.appcastClient =
            std::make_shared<LiveSparkleAppcastClient>(std::make_shared<NetworkHttpClient>());
        dependencies.lookupClient = std::make_shared<FakeITunesLookupClient>();
        // Every app is mapped to the same feed URL, so the editor's update comes from this
        // document.
        dependencies.updateSource = [feedURL](const InstalledApp &) {
            return std::optional(UpdateSource::sparkle(feedURL));
        };
        // No installed build is known for any app.
        dependencies.installedBuild = [](const QUrl &) { return std::optional<QString>(); };
        dependencies.currentArchitecture = u"arm64"_s;
        const auto clock = std::make_shared<FakeClock>();
        dependencies.clock = clock;
        const auto sleeper = std::make_shared<FakeSleeper>();
        // Lets any wait the service asks for finish at once, so refresh does not stall the test.
        sleeper->completeImmediately = true;
        dependencies.sleeper = sleeper;
        dependencies.isEnabled = [] { return true; };
        // Logs go into the temporary folder and use the same fake clock as the service.
        dependencies.logger = AppLogger(LogCategory::inventory,
                                        std::make_shared<RotatingLogFile>(folder.filePath(u"logs"_s)), clock);
        const QString cachePath = folder.filePath(u"updates.json"_s);
        UpdateCheckService service(QUrl::fromLocalFile(cachePath), dependencies);
        // QCoro::waitFor drives the refresh coroutine to completion before the cache file is read.
        QCoro::waitFor(service.refresh({editor}));

        QFile cache(cachePath);
        QVERIFY(cache.open(QIODevice::ReadOnly));
        const UpdateInfoMap cached = UpdateInfo::decodeCacheFile(cache.readAll());
        // The cache is keyed by the app's bundle path text, and the service's in-memory map must
        // equal what it wrote.
        QCOMPARE(cached.value(bundlePathText(editor.path)).latestVersion, u"2.0"_s);
        QCOMPARE(service.updateByPath(), cached);
    }

    void deltaDepthNeverGoesBelowZero()
    {
        // Well-formed XML cannot close an element it never opened, so the events are given
        // directly, as a lenient reader would pass them on.
        AppcastXMLParser parser;
        // The end of sparkle:deltas arrives with no matching start. The version element after it
        // is still read as the item's own, so the item carries 2.0.
        parser.startElement(u"item", {});
        parser.endElement(u"sparkle:deltas");
        parser.startElement(u"sparkle:version", {});
        parser.characters(u"2.0");
        parser.endElement(u"sparkle:version");
        parser.endElement(u"item");
        QCOMPARE(parser.items(), Items{versioned(u"2.0"_s)});
    }

    void choosesTheNewestApplicableItem_data()
    {
        QTest::addColumn<Items>("items");
        QTest::addColumn<std::optional<QString>>("osVersion");
        QTest::addColumn<QString>("architecture");
        QTest::addColumn<int>("chosen"); // index into items, -1 for none

        // The system version used by most rows.
        const std::optional<QString> sonoma = u"14.6.1"_s;
        // with copies the item, sets one optional field through a pointer to member and returns
        // the copy, so a row can add one requirement to a versioned item.
        const auto with = [](AppcastItem item, std::optional<QString> AppcastItem::*field,
                             const QString &value) {
            item.*field = value;
            return item;
        };

        // Versions are compared number by number, and 1.2.0 counts as newer than 1.2, so index 1
        // is chosen.
        QTest::newRow("a trailing number is newer")
            << Items{versioned(u"1.2"_s), versioned(u"1.2.0"_s)} << sonoma << u"x86_64"_s << 1;
        // On a tie the earlier item is kept; the short versions a and b only tell the two apart.
        QTest::newRow("the first of equals")
            << Items{versioned(u"3"_s, u"a"_s), versioned(u"3"_s, u"b"_s)} << sonoma << u"x86_64"_s << 0;
        // 10 is greater than 9 as a number, so 1.10 beats both 1.9 and 1.0 even from the middle of
        // the list.
        QTest::newRow("newest anywhere in the feed")
            << Items{versioned(u"1.0"_s), versioned(u"1.10"_s), versioned(u"1.9"_s)} << sonoma << u"x86_64"_s
            << 1;
        // An item without a version is compared by its short version instead: 10 beats 9.
        QTest::newRow("short version as the sort key")
            << Items{versioned(u"9"_s), versioned(std::nullopt, u"10"_s)} << sonoma << u"x86_64"_s << 1;
        QTest::newRow("no version at all") << Items{AppcastItem()} << sonoma << u"x86_64"_s << -1;
        // An empty version is not replaced by the short version: the item is skipped and the first
        // one wins.
        QTest::newRow("an empty version rules the item out")
            << Items{versioned(u"1"_s), versioned(QString(), u"2.0"_s)} << sonoma << u"x86_64"_s << 0;
        // A channel excludes the item even when its name is empty; only items with no channel at
        // all are candidates.
        QTest::newRow("any channel rules the item out")
            << Items{with(versioned(u"5"_s), &AppcastItem::channel, QString())} << sonoma << u"x86_64"_s
            << -1;
        QTest::newRow("channel items are passed over")
            << Items{versioned(u"1"_s), with(versioned(u"2"_s), &AppcastItem::channel, u"beta"_s)} << sonoma
            << u"x86_64"_s << 0;

        // 15.0 is above 14.6.1 and 14.6 is below it, so in these two rows the second item is
        // excluded.
        QTest::newRow("minimum above the system")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::minimumSystemVersion, u"15.0"_s)}
            << sonoma << u"x86_64"_s << 0;
        QTest::newRow("maximum below the system")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::maximumSystemVersion, u"14.6"_s)}
            << sonoma << u"x86_64"_s << 0;
        // The bounds are inclusive, so a minimum equal to the system version keeps the item.
        QTest::newRow("minimum equal to the system")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::minimumSystemVersion, u"14.6.1"_s)}
            << sonoma << u"x86_64"_s << 1;
        // Empty bounds are treated as absent rather than as versions.
        QTest::newRow("empty bounds rule nothing out")
            << Items{with(with(versioned(u"2"_s), &AppcastItem::minimumSystemVersion, QString()),
                          &AppcastItem::maximumSystemVersion, QString())}
            << sonoma << u"x86_64"_s << 0;
        // With no system version both bounds are ignored, so the item needing 99 and the one
        // capped at 10.0 both stay in, and 3 is the newest.
        QTest::newRow("no running macOS: the bounds rule nothing out")
            << Items{versioned(u"1"_s), with(versioned(u"2"_s), &AppcastItem::minimumSystemVersion, u"99"_s),
                     with(versioned(u"3"_s), &AppcastItem::maximumSystemVersion, u"10.0"_s)}
            << std::optional<QString>() << u"x86_64"_s << 2;

        // Hardware requirements are a comma-separated list compared without regard to case, and
        // the item is kept if the list names the given processor.
        QTest::newRow("hardware for another processor")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::hardwareRequirements, u"arm64"_s)}
            << sonoma << u"x86_64"_s << 0;
        QTest::newRow("hardware listing both")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::hardwareRequirements, u"arm64,x86_64"_s)}
            << sonoma << u"x86_64"_s << 1;
        QTest::newRow("hardware in capitals")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::hardwareRequirements, u"X86_64"_s)}
            << sonoma << u"x86_64"_s << 1;
        QTest::newRow("hardware for Apple silicon")
            << Items{versioned(u"1"_s),
                     with(versioned(u"2"_s), &AppcastItem::hardwareRequirements, u"arm64"_s)}
            << sonoma << u"arm64"_s << 1;
        // Any os other than macOS excludes the item; the comparison ignores case, and an empty os
        // excludes nothing.
        QTest::newRow("a release for another system")
            << Items{versioned(u"1"_s), with(versioned(u"2"_s), &AppcastItem::os, u"windows"_s)} << sonoma
            << u"x86_64"_s << 0;
        QTest::newRow("macOS in any letter case")
            << Items{versioned(u"1"_s), with(versioned(u"2"_s), &AppcastItem::os, u"macOS"_s)} << sonoma
            << u"x86_64"_s << 1;
        QTest::newRow("an empty system names none")
            << Items{versioned(u"1"_s), with(versioned(u"2"_s), &AppcastItem::os, QString())} << sonoma
            << u"x86_64"_s << 1;
        // An empty list gives no item.
        QTest::newRow("nothing at all") << Items{} << sonoma << u"arm64"_s << -1;
    }

    void choosesTheNewestApplicableItem()
    {
        QFETCH(Items, items);
        QFETCH(std::optional<QString>, osVersion);
        QFETCH(QString, architecture);
        QFETCH(int, chosen);

        // -1 becomes no value, otherwise a copy of the chosen row item.
        const std::optional<AppcastItem> expected =
            chosen < 0 ? std::nullopt : std::optional<AppcastItem>(items.at(chosen));
        // The item lists, system version and processor come straight from the row, so each row is
        // one call.
        QCOMPARE(latestApplicableItem(items, osVersion, architecture), expected);
    }

    void fetchesOverHttp_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("cancel");
        QTest::addColumn<Items>("expected");
        QTest::addColumn<QString>("errorCode"); // empty: no failure

        const QByteArray good = feed("<item><sparkle:version>12</sparkle:version></item>");
        QTest::newRow("a feed") << 200 << good << false << Items{versioned(u"12"_s)} << QString();
        // A success status with a page that is not a feed yields no items and no error.
        QTest::newRow("an HTML page with success")
            << 200 << QByteArray("<html><body>Moved</body></html>") << false << Items{} << QString();
        // An error page must not read as "no update" and erase an earlier result.
        QTest::newRow("a feed with an error status")
            << 404 << good << false << Items{} << u"network.httpStatus"_s;
        // Any status outside success gives the same error, whatever the body.
        QTest::newRow("a server error")
            << 503 << QByteArray("busy") << false << Items{} << u"network.httpStatus"_s;

        QByteArray huge = feed("<item><sparkle:version>12</sparkle:version></item>");
        // Padding with spaces brings the body to exactly maxFeedBytes, which is still accepted.
        // The one extra space below makes it a byte over, and the fetch fails with
        // network.tooLarge.
        huge.append(QByteArray(LiveSparkleAppcastClient::maxFeedBytes - huge.size(), ' '));
        QTest::newRow("a feed at the size limit")
            << 200 << huge << false << Items{versioned(u"12"_s)} << QString();
        huge.append(' ');
        QTest::newRow("a feed over the size limit")
            << 200 << huge << false << Items{} << u"network.tooLarge"_s;

        // The token is cancelled before the fetch starts.
        QTest::newRow("cancelled") << 200 << good << true << Items{} << u"network.cancelled"_s;
    }

    void fetchesOverHttp()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, cancel);
        QFETCH(Items, expected);
        QFETCH(QString, errorCode);

        TestHttpServer server;
        QVERIFY(server.isListening());
        server.setReply("/appcast.xml", {status, {{"Content-Type", "application/rss+xml"}}, body});
        LiveSparkleAppcastClient client(std::make_shared<NetworkHttpClient>());
        CancellationToken cancellation;
        if (cancel)
            cancellation.cancel();

        Items items;
        QString failure;
        // The lambda is a coroutine, so it can co_await the fetch and catch NetworkError, and
        // waitFor drives it to completion. items keeps its empty value whenever an error is
        // thrown.
        QCoro::waitFor([&]() -> QCoro::Task<void> {
            try {
                items = co_await client.fetchItems(server.url(u"/appcast.xml"_s), cancellation);
            } catch (const NetworkError &error) {
                failure = error.code();
            }
        }());
        QCOMPARE(failure, errorCode);
        QCOMPARE(items, expected);
        // Without cancellation each fetch makes exactly one request, so a failing status is not
        // retried. A cancelled fetch makes no claim about requests.
        if (!cancel)
            QCOMPARE(server.requests().size(), 1);
    }
};

// Runs the tests under a QCoreApplication; the moc include supplies the meta-object code for the
// test class declared in this file.
QTEST_GUILESS_MAIN(AppcastReaderTest)
#include "tst_AppcastReader.moc"
