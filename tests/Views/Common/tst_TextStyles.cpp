/*
 * Checks the named text styles that TextStyles derives from a base font. Their sizes must keep
 * their rank, from the largest title down to the smallest caption, at several base sizes. With no
 * base given, they must follow the application font. A local helper reads a style's size whether
 * the base sets points or pixels, so one set of comparisons serves every row.
 */
#include "Views/Common/TextStyles.h"

#include <QGuiApplication>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// The rendered height of a style's text, so that point- and pixel-sized fonts compare alike.
qreal size(TextStyle style, const QFont &base)
{
    // pointSizeF() is negative for a font sized in pixels, so the pixel size is used then; the
    // 16-pixel row compares as 16.
    const QFont font = TextStyles::font(style, base);
    return font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize();
}

} // namespace

class TestTextStyles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Three point-sized bases and one pixel-sized one. The 8-point row is where the smallest
    // styles sit closest together.
    void stylesKeepTheirOrder_data()
    {
        QTest::addColumn<QFont>("base");

        QFont small(u"Sans Serif"_s);
        small.setPointSizeF(8);
        QFont usual(u"Sans Serif"_s);
        usual.setPointSizeF(10);
        QFont large(u"Sans Serif"_s);
        large.setPointSizeF(14);
        QFont pixels(u"Sans Serif"_s);
        pixels.setPixelSize(16);

        QTest::newRow("8 points") << small;
        QTest::newRow("10 points") << usual;
        QTest::newRow("14 points") << large;
        QTest::newRow("16 pixels") << pixels;
    }

    void stylesKeepTheirOrder()
    {
        QFETCH(QFont, base);

        // Largest first; the small styles stay in order even where they meet their floor.
        QVERIFY(size(TextStyle::largeTitle, base) > size(TextStyle::title2, base));
        QVERIFY(size(TextStyle::title2, base) > size(TextStyle::title3, base));
        QVERIFY(size(TextStyle::title3, base) > size(TextStyle::body, base));
        // Body is the base size itself: 10 in the 10-point row, 16 in the pixel row.
        QCOMPARE(size(TextStyle::body, base), base.pointSizeF() > 0 ? base.pointSizeF() : base.pixelSize());
        QCOMPARE(size(TextStyle::headline, base), size(TextStyle::body, base));
        // Callout and subheadline may equal the style above them, while caption and caption2 must
        // be strictly smaller.
        QVERIFY(size(TextStyle::callout, base) <= size(TextStyle::body, base));
        QVERIFY(size(TextStyle::subheadline, base) <= size(TextStyle::callout, base));
        QVERIFY(size(TextStyle::caption, base) < size(TextStyle::callout, base));
        QVERIFY(size(TextStyle::caption2, base) < size(TextStyle::caption, base));

        // A style keeps the base's family, and headline differs from body by weight rather than
        // size.
        QCOMPARE(TextStyles::font(TextStyle::caption, base).family(), base.family());
        QVERIFY(TextStyles::font(TextStyle::headline, base).weight() >
                TextStyles::font(TextStyle::body, base).weight());
    }

    // With no base, font() reads the application font when called, so the 20-point change shows at
    // once; the guard restores it for later tests.
    void followsTheApplicationFont()
    {
        const QFont before = QGuiApplication::font();
        QFont larger = before;
        larger.setPointSizeF(20);
        QGuiApplication::setFont(larger);
        const auto restore = qScopeGuard([&] { QGuiApplication::setFont(before); });

        QCOMPARE(TextStyles::font(TextStyle::body).pointSizeF(), 20.0);
        // A weight passed in place of a base font is applied to the style's font.
        QCOMPARE(TextStyles::font(TextStyle::caption, QFont::DemiBold).weight(), QFont::DemiBold);
    }
};

QTEST_MAIN(TestTextStyles)
#include "tst_TextStyles.moc"
