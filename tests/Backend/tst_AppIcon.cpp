/*
 * Builds app bundles and icon files on disk with BundleBuilder and IcnsBuilder, then checks how
 * appIconPNG, appIconImage, iconPNG and largestIcnsImage choose, scale and encode an icon. Every
 * bundle goes into one temporary directory under its own numbered name. Where a bundle's icon
 * cannot be found or read, the expected result is the generic app icon, compared byte for byte
 * after encoding at the same size. Scaling rows cover sizes in points, rounding and refusal, and
 * the last tests cover the choice between same-size icns entries and keeping transparency.
 */
#include "BundleBuilder.h"
#include "IcnsBuilder.h"

#include "Backend/AppIcon.h"

#include <QImageReader>
#include <QTemporaryDir>
#include <QTest>

#include <cstdint>
#include <random>

using namespace Quillmarten;

namespace {

// Files of the form "Contents/Resources/AppIcon.icns" -> bytes.
using Files = QList<QPair<QString, QByteArray>>;

// Prefix of every icon path the bundle rows place, so the rows that reach outside it stand out.
const QString resources = QStringLiteral("Contents/Resources/");

// Decodes only as PNG, so the checks fail if the bytes are in another format.
QImage decodedPNG(const QByteArray &png)
{
    return QImage::fromData(png, "PNG");
}

// Colour noise, so that any resampling shows in the pixels.
QImage noise(int width, int height)
{
    // A fixed seed makes the noise the same on every run.
    std::mt19937 random(7);
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, std::uint32_t(random()) | 0xff000000u);
    }
    return image;
}

// Entries out of size order, so the largest, 512 and green, is neither first nor last.
QByteArray threeSizes()
{
    return IcnsBuilder()
        .image(IcnsBuilder::filled(16, Qt::red))
        .image(IcnsBuilder::filled(512, Qt::green))
        .image(IcnsBuilder::filled(128, Qt::blue))
        .build();
}

} // namespace

class TestAppIcon : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Numbers each bundle so rows never share a directory inside m_dir.
    int m_bundleCount = 0;

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void bundleIcons_data()
    {
        QTest::addColumn<QVariant>("iconFile"); // the "CFBundleIconFile" value; null: no key
        QTest::addColumn<Files>("files");
        QTest::addColumn<QSize>("size");    // of the PNG
        QTest::addColumn<QColor>("colour"); // of its centre; invalid: the generic icon

        const Files appIcon{{resources + QStringLiteral("AppIcon.icns"), threeSizes()}};
        const QVariant name(QStringLiteral("AppIcon"));
        const QColor generic;

        QTest::newRow("largest of several entries")
            << name << appIcon << QSize(512, 512) << QColor(Qt::green);
        QTest::newRow("name with .icns")
            << QVariant(QStringLiteral("AppIcon.icns")) << appIcon << QSize(512, 512) << QColor(Qt::green);
        // The extension given is replaced by .icns, so this still finds AppIcon.icns.
        QTest::newRow("other extension still looks for .icns")
            << QVariant(QStringLiteral("AppIcon.png")) << appIcon << QSize(512, 512) << QColor(Qt::green);
        // App.Icon.png becomes App.Icon.icns; the inner dot is kept.
        QTest::newRow("only the last extension goes")
            << QVariant(QStringLiteral("App.Icon.png"))
            << Files{{resources + QStringLiteral("App.Icon.icns"), threeSizes()}} << QSize(512, 512)
            << QColor(Qt::green);
        QTest::newRow("1024 scaled down to 512")
            << name
            << Files{{resources + QStringLiteral("AppIcon.icns"),
                      IcnsBuilder().image(IcnsBuilder::filled(1024, Qt::yellow)).build()}}
            << QSize(512, 512) << QColor(Qt::yellow);
        QTest::newRow("small icon never scaled up")
            << name
            << Files{{resources + QStringLiteral("AppIcon.icns"),
                      IcnsBuilder().image(IcnsBuilder::filled(32, Qt::cyan)).build()}}
            << QSize(32, 32) << QColor(Qt::cyan);
        // An entry the decoder cannot read (as JPEG 2000 entries are) does not stop the others.
        QTest::newRow("undecodable larger entry passed over")
            << name
            << Files{{resources + QStringLiteral("AppIcon.icns"),
                      IcnsBuilder()
                          .entry("ic10", QByteArray("\0\0\0\x0cjP  \r\n\x87\n", 12) + QByteArray(300, 'x'))
                          .image(IcnsBuilder::filled(128, Qt::magenta))
                          .build()}}
            << QSize(128, 128) << QColor(Qt::magenta);

        // The rows from here on all fall back to the generic icon at 512.
        QTest::newRow("named file missing") << name << Files{} << QSize(512, 512) << generic;
        QTest::newRow("no icon key") << QVariant() << appIcon << QSize(512, 512) << generic;
        QTest::newRow("icon key not a text") << QVariant(42) << appIcon << QSize(512, 512) << generic;
        QTest::newRow("empty name") << QVariant(QString()) << appIcon << QSize(512, 512) << generic;
        QTest::newRow("not an icon file")
            << name
            << Files{{resources + QStringLiteral("AppIcon.icns"), QByteArray("icns\0\0\0\x20garbage", 15)}}
            << QSize(512, 512) << generic;
        QTest::newRow("PNG bytes under the .icns name")
            << name
            << Files{{resources + QStringLiteral("AppIcon.icns"),
                      *iconPNG(IcnsBuilder::filled(64, Qt::red), 512)}}
            << QSize(512, 512) << generic;
        // A name with ".." is not followed out of Resources, even though a matching file exists
        // there.
        QTest::newRow("name reaching outside Resources")
            << QVariant(QStringLiteral("../Outside"))
            << Files{{QStringLiteral("Contents/Outside.icns"), threeSizes()}} << QSize(512, 512) << generic;
        // A directory carrying the icon file's name does not count as the file.
        QTest::newRow("folder instead of a file")
            << name << Files{{resources + QStringLiteral("AppIcon.icns/inner"), threeSizes()}}
            << QSize(512, 512) << generic;
    }

    void bundleIcons()
    {
        QFETCH(QVariant, iconFile);
        QFETCH(Files, files);
        QFETCH(QSize, size);
        QFETCH(QColor, colour);

        // Pre-increment so the first bundle is App1.app.
        BundleBuilder builder(QStringLiteral("App%1.app").arg(++m_bundleCount));
        builder.info(QStringLiteral("CFBundleIdentifier"), QStringLiteral("com.example.app"));
        if (!iconFile.isNull())
            builder.info(QStringLiteral("CFBundleIconFile"), iconFile);
        for (const auto &[path, bytes] : files)
            builder.file(path, bytes);
        const QString path = builder.build(m_dir.path());
        QVERIFY(!path.isEmpty());

        // Asks for 512; larger icons are scaled down and smaller ones kept.
        const auto png = appIconPNG(QUrl::fromLocalFile(path), 512);
        QVERIFY(png);
        const QImage image = decodedPNG(*png);
        QCOMPARE(image.size(), size);
        QVERIFY(image.hasAlphaChannel());
        if (colour.isValid())
            QCOMPARE(image.pixelColor(size.width() / 2, size.height() / 2), colour);
        else
            QCOMPARE(*png, *iconPNG(genericAppIcon(), 512));
    }

    void bundlesWithoutInfo_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::newRow("no Info.plist") << true;
        QTest::newRow("no bundle at all") << false;
    }

    void bundlesWithoutInfo()
    {
        QFETCH(bool, exists);
        const QString path =
            exists ? BundleBuilder(QStringLiteral("Bare.app")).withoutInfoPlist().build(m_dir.path())
                   : m_dir.filePath(QStringLiteral("Missing.app"));
        // Even with no bundle at all, an icon is expected, and it is the generic one.
        const auto icon = appIconImage(QUrl::fromLocalFile(path));
        QVERIFY(icon);
        QCOMPARE(*icon, genericAppIcon());
    }

    void scaling_data()
    {
        QTest::addColumn<QImage>("icon");
        QTest::addColumn<double>("size");
        // Both sides in pixels of the decoded PNG.
        QTest::addColumn<QSize>("expected"); // invalid: no PNG

        QTest::newRow("square halved") << noise(1024, 1024) << 512.0 << QSize(512, 512);
        // The longer side goes to 512 and the other keeps the ratio: 768 * 512 / 1024 = 384.
        QTest::newRow("landscape keeps its shape") << noise(1024, 768) << 512.0 << QSize(512, 384);
        QTest::newRow("portrait keeps its shape") << noise(600, 1200) << 512.0 << QSize(256, 512);
        QTest::newRow("exactly the size") << noise(512, 512) << 512.0 << QSize(512, 512);
        QTest::newRow("smaller kept") << noise(32, 32) << 512.0 << QSize(32, 32);
        // 5 * 512 / 1024 = 2.5, which rounds up to 3.
        QTest::newRow("half rounds away from zero") << noise(1024, 5) << 512.0 << QSize(512, 3);
        // 3 * 512 / 1000 = 1.536, which rounds to 2.
        QTest::newRow("below a half rounds down") << noise(1000, 3) << 512.0 << QSize(512, 2);
        // 1 * 512 / 2000 = 0.256 rounds to 0, and a zero side gives no PNG.
        QTest::newRow("side rounds to nothing") << noise(2000, 1) << 512.0 << QSize();
        QTest::newRow("no size to draw at") << noise(64, 64) << 0.0 << QSize();
        QTest::newRow("empty image") << QImage() << 512.0 << QSize();
        QImage retina = noise(2048, 2048);
        retina.setDevicePixelRatio(2);
        // 2048 pixels at ratio 2 are 1024 points, halved to 512.
        QTest::newRow("sides count in points") << retina << 512.0 << QSize(512, 512);
        QImage retinaSmall = noise(64, 64);
        retinaSmall.setDevicePixelRatio(2);
        // 64 pixels at ratio 2 are 32 points, already under 512, so the PNG is 32 pixels square.
        QTest::newRow("points of a small retina image") << retinaSmall << 512.0 << QSize(32, 32);
    }

    void scaling()
    {
        QFETCH(QImage, icon);
        QFETCH(double, size);
        QFETCH(QSize, expected);

        // nullopt when there is nothing to draw: no image, no size, or a side that rounds to zero.
        const auto png = iconPNG(icon, size);
        if (!expected.isValid()) {
            QCOMPARE(png, std::nullopt);
            return;
        }
        QVERIFY(png);
        const QImage image = decodedPNG(*png);
        QCOMPARE(image.size(), expected);
        QVERIFY(image.hasAlphaChannel());
        // Drawn at its own size, an icon keeps every pixel.
        if (icon.size() == expected)
            QCOMPARE(image.convertToFormat(QImage::Format_ARGB32),
                     icon.convertToFormat(QImage::Format_ARGB32));
    }

    // Old icon files hold a 1-bit picture and a colour one of the same size; the colour one is
    // the icon, whichever comes first.
    void colourBeatsMonochromeOfTheSameSize_data()
    {
        QTest::addColumn<QByteArray>("icns");
        QTest::addColumn<int>("side");
        QTest::addColumn<QColor>("colour");

        // Each triple gives a monochrome entry type, a colour entry type and its mask, all of the
        // given side.
        const struct
        {
            const char *mono;
            const char *colour;
            const char *mask;
            int side;
        } pairs[] = {
            {"ich#", "ih32", "h8mk", 48}, {"ICN#", "il32", "l8mk", 32}, {"ics#", "is32", "s8mk", 16}};
        for (const auto &pair : pairs) {
            // Each pair is built in both orders, so the choice cannot rest on position.
            QTest::addRow("%s before %s", pair.mono, pair.colour)
                << IcnsBuilder()
                       .monoWithMask(pair.mono, pair.side)
                       .colourWithMask(pair.colour, pair.mask, pair.side, Qt::red)
                       .build()
                << pair.side << QColor(Qt::red);
            QTest::addRow("%s after %s", pair.mono, pair.colour)
                << IcnsBuilder()
                       .colourWithMask(pair.colour, pair.mask, pair.side, Qt::red)
                       .monoWithMask(pair.mono, pair.side)
                       .build()
                << pair.side << QColor(Qt::red);
        }
        // Size still comes first: a larger 1-bit picture beats a smaller colour one.
        QTest::newRow("a larger monochrome entry")
            << IcnsBuilder().colourWithMask("is32", "s8mk", 16, Qt::red).monoWithMask("ich#", 48).build()
            << 48 << QColor(Qt::black);
    }

    void colourBeatsMonochromeOfTheSameSize()
    {
        QFETCH(QByteArray, icns);
        QFETCH(int, side);
        QFETCH(QColor, colour);

        // Works on raw icns bytes, with no bundle involved.
        const std::optional<QImage> image = largestIcnsImage(icns);
        QVERIFY(image);
        QCOMPARE(image->size(), QSize(side, side));
        QCOMPARE(image->pixelColor(side / 2, side / 2), colour);
    }

    void transparencyKept()
    {
        QImage icon(64, 64, QImage::Format_ARGB32);
        // Fully transparent with a non-zero colour; the decoded alpha must stay 0.
        icon.fill(QColor(10, 20, 30, 0));
        icon.setPixelColor(5, 5, QColor(200, 100, 50, 128));
        const QImage image = decodedPNG(*iconPNG(icon, 512));
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
        // 64 is below 512, so the image is not scaled and the half-transparent pixel must come
        // back with its exact colour and alpha.
        QCOMPARE(image.pixelColor(5, 5), QColor(200, 100, 50, 128));
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_AppIcon.moc"
