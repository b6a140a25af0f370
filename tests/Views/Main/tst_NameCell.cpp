/*
 * Checks NameCell's text for an installed-app row: the subtitle under the name, the accessibility
 * label that reads the name and subtitle together, and that painted names lose line breaks and
 * control characters. row() builds a row from a match kind, a version and an optional read
 * failure. painted() renders a row using an icon cache that yields only null images, so two
 * renderings differ only where their text does.
 */
#include "InstalledAppFixture.h"

#include "Views/Common/AppIconCache.h"
#include "Views/Main/NameCell.h"

#include <QImage>
#include <QPainter>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Selects whether the row has a catalog match and whether that match names a developer.
enum class Match
{
    none,
    withDeveloper,
    withoutDeveloper,
};

// Every match gets a slug and bundle-ID confidence, but only withDeveloper adds a developer. The
// ampersand and angle brackets in that name show that the subtitle keeps the text as written.
AppRow row(Match match, std::optional<QString> version, std::optional<QString> readFailure)
{
    AppRow row;
    row.installed = installedApp(u"Mail"_s, u"com.example.mail"_s, std::move(version));
    row.installed.readFailure = std::move(readFailure);
    if (match != Match::none) {
        AppMatch found;
        found.catalogApp.slug = u"mail"_s;
        if (match == Match::withDeveloper)
            found.catalogApp.developer = u"Acme & <Sons>"_s;
        found.confidence = AppMatch::Confidence::bundleId;
        row.match = found;
    }
    return row;
}

// The cell as the table draws it.
QImage painted(const AppRow &row)
{
    // The loader returns a null image for every bundle, so no real icon is read and two pictures
    // can be compared pixel for pixel.
    AppIconCache icons([](const QString &) { return QImage(); });
    const NameCell cell{QFont(), QFont(), Qt::black, Qt::darkGray};
    QImage image(320, 44, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    cell.paint(painter, QRectF(image.rect()), row, icons, Qt::LeftToRight);
    return image;
}

} // namespace

Q_DECLARE_METATYPE(Match)

class TestNameCell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void subtitle_data()
    {
        QTest::addColumn<Match>("match");
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("subtitle");
        QTest::addColumn<QString>("accessibilityLabel");
        QTest::addColumn<std::optional<QString>>("readFailure");

        const std::optional<QString> unreadable;
        const std::optional<QString> noFailure;
        // The subtitle puts developer and version around " · " and falls back to whichever one
        // exists. It reads "Not in catalog" when there is no match and no version, and is empty
        // for a match with neither. The label is the name, followed by ", " and the subtitle when
        // the subtitle is not empty. A read failure replaces the subtitle with "Couldn't be read"
        // without showing the failure's own text.
        QTest::newRow("developer and version")
            << Match::withDeveloper << std::optional(u"2.1"_s) << u"Acme & <Sons> \u00b7 2.1"_s
            << u"Mail, Acme & <Sons> \u00b7 2.1"_s << noFailure;
        QTest::newRow("developer only") << Match::withDeveloper << unreadable << u"Acme & <Sons>"_s
                                        << u"Mail, Acme & <Sons>"_s << noFailure;
        QTest::newRow("no match, version")
            << Match::none << std::optional(u"2.1"_s) << u"2.1"_s << u"Mail, 2.1"_s << noFailure;
        QTest::newRow("match without developer, version")
            << Match::withoutDeveloper << std::optional(u"2.1"_s) << u"2.1"_s << u"Mail, 2.1"_s << noFailure;
        QTest::newRow("no match, no version")
            << Match::none << unreadable << u"Not in catalog"_s << u"Mail, Not in catalog"_s << noFailure;
        QTest::newRow("match without developer or version: name alone")
            << Match::withoutDeveloper << unreadable << QString() << u"Mail"_s << noFailure;
        QTest::newRow("bundle that could not be read")
            << Match::none << unreadable << u"Couldn't be read"_s << u"Mail, Couldn't be read"_s
            << std::optional(u"Contents/Info.plist: Permission denied"_s);
    }

    void subtitle()
    {
        QFETCH(Match, match);
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, subtitle);
        QFETCH(QString, accessibilityLabel);
        QFETCH(std::optional<QString>, readFailure);

        const AppRow shown = row(match, version, readFailure);
        QCOMPARE(appSubtitle(shown), subtitle);
        QCOMPARE(nameAccessibilityLabel(shown), accessibilityLabel);
    }

    void nameShowsOnOneLine_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("read");

        // A line break becomes a space, and NUL, BEL, ESC and U+0001 are dropped. This is judged
        // by comparing pixels against a name already written the expected way.
        QTest::newRow("line break") << u"Mail\nDrafts"_s << u"Mail Drafts"_s;
        QTest::newRow("NUL, BEL, ESC and U+0001") << u"Ma\u0000il\u0007\u001b\u0001"_s << u"Mail"_s;
    }

    void nameShowsOnOneLine()
    {
        QFETCH(QString, name);
        QFETCH(QString, read);

        // Everything except the name is identical, so equal images mean the name was drawn as the
        // cleaned text.
        AppRow written = row(Match::none, u"2.1"_s, std::nullopt);
        written.installed.name = name;
        AppRow expected = written;
        expected.installed.name = read;
        QCOMPARE(painted(written), painted(expected));
    }
};

QTEST_MAIN(TestNameCell)
#include "tst_NameCell.moc"
