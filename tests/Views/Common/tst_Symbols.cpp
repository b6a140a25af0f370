#include "Views/Common/Symbols.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::Symbol)

class TestSymbols : public QObject
{
    Q_OBJECT

    QTemporaryDir m_themes;

    // A theme of our own with one icon, drawn here, for the names that a theme may answer.
    void writeTheme()
    {
        QDir root(m_themes.path());
        QVERIFY(root.mkpath(u"probe/32x32/actions"_s));
        QFile index(root.filePath(u"probe/index.theme"_s));
        QVERIFY(index.open(QIODevice::WriteOnly));
        index.write("[Icon Theme]\nName=probe\nDirectories=32x32/actions\n\n"
                    "[32x32/actions]\nSize=32\nType=Fixed\n");
        index.close();
        QImage square(32, 32, QImage::Format_ARGB32);
        square.fill(Qt::cyan);
        QVERIFY(square.save(root.filePath(u"probe/32x32/actions/view-refresh.png"_s)));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_themes.isValid());
        writeTheme();
        // No theme at all unless a test asks for one.
        QIcon::setThemeSearchPaths({m_themes.path()});
        QIcon::setThemeName(u"none"_s);
        QIcon::setFallbackThemeName(u"none"_s);
    }

    void everySymbolShows_data()
    {
        QTest::addColumn<Symbol>("symbol");
        for (Symbol symbol : Symbols::all())
            QTest::newRow(qPrintable(Symbols::name(symbol))) << symbol;
    }

    void everySymbolShows()
    {
        QFETCH(Symbol, symbol);
        // A 24-pixel box with a margin of 4 around it.
        QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter painter(&image);
            Symbols::paint(painter, QRectF(4, 4, 24, 24), symbol, Qt::red);
        }
        int inked = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() == 0)
                    continue;
                const bool inside = x >= 3 && x <= 28 && y >= 3 && y <= 28;
                QVERIFY2(inside, qPrintable(u"ink outside the box at %1,%2"_s.arg(x).arg(y)));
                // Only the colour asked for, at any coverage.
                QVERIFY(pixel.red() >= 250 && pixel.green() <= 5 && pixel.blue() <= 5);
                if (pixel.alpha() > 128)
                    ++inked;
            }
        }
        // Enough ink to be seen, not a filled square.
        QVERIFY2(inked >= 20, qPrintable(QString::number(inked)));
        QVERIFY2(inked <= 24 * 24 * 3 / 4, qPrintable(QString::number(inked)));

        // The icon shows without any icon theme, at the screen's density.
        const QIcon icon = Symbols::icon(symbol);
        QVERIFY(!icon.isNull());
        const QImage pixmap = icon.pixmap(QSize(16, 16), 2.0).toImage();
        QCOMPARE(pixmap.size(), QSize(32, 32));
        bool iconInked = false;
        for (int y = 0; y < pixmap.height() && !iconInked; ++y) {
            for (int x = 0; x < pixmap.width() && !iconInked; ++x)
                iconInked = pixmap.pixelColor(x, y).alpha() > 128;
        }
        QVERIFY(iconInked);
    }

    void themeAnswersWhereItCan()
    {
        QIcon::setThemeName(u"probe"_s);
        const auto restore = qScopeGuard([] { QIcon::setThemeName(u"none"_s); });

        // The theme's picture where the theme has the standard icon...
        const QImage themed = Symbols::icon(Symbol::arrowClockwise).pixmap(QSize(32, 32)).toImage();
        QCOMPARE(themed.pixelColor(16, 16), QColor(Qt::cyan));
        // ...the glyph where it has not, or where the symbol must carry a colour.
        const QImage drawn = Symbols::icon(Symbol::folder).pixmap(QSize(32, 32)).toImage();
        QVERIFY(drawn.pixelColor(16, 16) != QColor(Qt::cyan));
        const QImage coloured =
            Symbols::icon(Symbol::arrowClockwise, Qt::red).pixmap(QSize(32, 32)).toImage();
        QVERIFY(coloured.pixelColor(16, 16) != QColor(Qt::cyan));
    }

    void disabledIconsFade()
    {
        const QIcon icon = Symbols::icon(Symbol::heartFill, Qt::red);
        const QImage normal = icon.pixmap(QSize(24, 24), QIcon::Normal).toImage();
        const QImage disabled = icon.pixmap(QSize(24, 24), QIcon::Disabled).toImage();
        QVERIFY(normal.pixelColor(12, 12).alpha() > disabled.pixelColor(12, 12).alpha());
    }
};

QTEST_MAIN(TestSymbols)
#include "tst_Symbols.moc"
