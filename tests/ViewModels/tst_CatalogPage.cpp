/*
 * Tests catalogPageURL, which joins a website and an app slug into "<site>/app/<slug>", by
 * comparing its fully encoded result with the expected text. The slug always stays a single path
 * segment: slashes, query and fragment characters, spaces and non-ASCII are percent-encoded. A dot
 * segment, an empty slug or a missing site gives no URL.
 */
#include "ViewModels/CatalogPage.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class TestCatalogPage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pageAddress_data()
    {
        QTest::addColumn<QString>("website");
        QTest::addColumn<QString>("slug");
        QTest::addColumn<QString>("page"); // empty: no page

        QTest::newRow("plain") << u"https://quillmarten.example"_s << u"alpha"_s
                               << u"https://quillmarten.example/app/alpha"_s;
        // A trailing slash on the site does not double the separator, and a site under a path
        // keeps that path before "app".
        QTest::newRow("site with a trailing slash")
            << u"https://quillmarten.example/"_s << u"alpha"_s << u"https://quillmarten.example/app/alpha"_s;
        QTest::newRow("site under a path")
            << u"https://example.com/catalog/"_s << u"alpha"_s << u"https://example.com/catalog/app/alpha"_s;
        QTest::newRow("a slash stays in the segment") << u"https://quillmarten.example"_s << u"../admin/x"_s
                                                      << u"https://quillmarten.example/app/..%2Fadmin%2Fx"_s;
        QTest::newRow("query and fragment stay in the segment")
            << u"https://quillmarten.example"_s << u"a?b=1#c"_s
            << u"https://quillmarten.example/app/a%3Fb%3D1%23c"_s;
        // Non-ASCII text is encoded as its UTF-8 bytes, so é becomes %C3%A9.
        QTest::newRow("spaces and accents") << u"https://quillmarten.example"_s << u"caf\u00e9 app"_s
                                            << u"https://quillmarten.example/app/caf%C3%A9%20app"_s;
        // ".." would climb out of /app to another page, so no URL is returned rather than an
        // encoded one.
        QTest::newRow("a dot segment names another page")
            << u"https://quillmarten.example"_s << u".."_s << QString();
        QTest::newRow("empty slug") << u"https://quillmarten.example"_s << QString() << QString();
        QTest::newRow("no site") << QString() << u"alpha"_s << QString();
    }

    void pageAddress()
    {
        QFETCH(QString, website);
        QFETCH(QString, slug);
        QFETCH(QString, page);

        const std::optional<QUrl> found = catalogPageURL(QUrl(website), slug);
        // A missing result is compared as an empty string, matching the empty page column.
        QCOMPARE(found ? found->toString(QUrl::FullyEncoded) : QString(), page);
    }
};

QTEST_GUILESS_MAIN(TestCatalogPage)
#include "tst_CatalogPage.moc"
