/*
 * Checks WindowFrames, which keeps each kind of window's position, size and maximized state in the
 * user's settings file and fits stored frames onto the screens that are present. The persistence
 * tests write JSON into a temporary folder and store through one UserDefaults and WindowFrames.
 * They then read through fresh ones on the same file. The geometry tests call the static helpers
 * directly against fixed screen rectangles. screenFor picks a screen for a frame, fitted moves and
 * resizes a frame into a screen's available area, and cascaded steps a new frame away from windows
 * already at its place.
 */
#include "ViewModels/WindowFrames.h"

#include "Platform/UserDefaults.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::WindowFrame)
Q_DECLARE_METATYPE(Quillmarten::WindowKind)

namespace {

// A screen of 1920 by 1080 whose top 30 pixels hold a panel.
const QRect screen(0, 30, 1920, 1050);
// A second one to its right.
const QRect rightScreen(1920, 0, 1280, 1024);

} // namespace

namespace QTest {
// Lets a failing QCOMPARE on WindowFrame print the frame as x,y widthxheight, with " maximized"
// appended when that flag is set. It formats a QString and hands it to QTest::toString for the
// char buffer QTest expects.
template<> char *toString(const Quillmarten::WindowFrame &frame)
{
    return toString(u"%1,%2 %3x%4%5"_s.arg(frame.rect.x())
                        .arg(frame.rect.y())
                        .arg(frame.rect.width())
                        .arg(frame.rect.height())
                        .arg(frame.maximized ? u" maximized"_s : QString()));
}
} // namespace QTest

class TestWindowFrames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes contents to settings.json and truncates anything an earlier row left there. A short
    // or failed write aborts the whole run with qFatal, because every later check reads this file.
    QString settingsFile(const QByteArray &contents)
    {
        const QString path = m_dir.filePath(u"settings.json"_s);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(contents) != contents.size())
            qFatal("the settings file could not be written");
        return path;
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void keptFrameComesBack_data()
    {
        QTest::addColumn<WindowKind>("kind");
        QTest::addColumn<WindowFrame>("frame");
        QTest::newRow("main window") << WindowKind::main << WindowFrame{QRect(120, 80, 1200, 760)};
        QTest::newRow("detail window, maximized")
            << WindowKind::detail << WindowFrame{QRect(40, 60, 460, 640), true};
        // A negative x, as on a screen left of the primary, must survive the round trip unchanged.
        QTest::newRow("settings window on a screen to the left")
            << WindowKind::settings << WindowFrame{QRect(-1500, 200, 460, 360)};
    }

    // A frame is kept in the settings file, each kind under its own key, and read back after a
    // restart.
    void keptFrameComesBack()
    {
        QFETCH(WindowKind, kind);
        QFETCH(WindowFrame, frame);

        const QString path = settingsFile("{}");
        {
            UserDefaults defaults(path);
            WindowFrames(defaults).setFrame(kind, frame);
        }
        UserDefaults defaults(path);
        const WindowFrames frames(defaults);
        QCOMPARE(frames.frame(kind), std::optional(frame));
        // Each kind has its own key, so storing one kind must leave the other two reading as none.
        for (const WindowKind other : {WindowKind::main, WindowKind::detail, WindowKind::settings}) {
            if (other != kind)
                QCOMPARE(frames.frame(other), std::nullopt);
        }
        // The frame is stored as a map value under the key settingsKey gives for its kind.
        QVERIFY(defaults.mapValue(WindowFrames::settingsKey(kind)).has_value());
    }

    void valueThatIsNoFrame_data()
    {
        QTest::addColumn<QByteArray>("value");
        // Each row is a value that must read as no frame: a wrong JSON type, a missing or mistyped
        // field, a zero or negative size, a fraction, a number out of int range, or a maximized
        // flag that is not a boolean.
        QTest::newRow("text") << QByteArray(R"("120,80,1200,760")");
        QTest::newRow("list") << QByteArray("[120, 80, 1200, 760]");
        QTest::newRow("null") << QByteArray("null");
        QTest::newRow("no height") << QByteArray(R"({"x": 1, "y": 2, "width": 300})");
        QTest::newRow("a number as text") << QByteArray(R"({"x": "1", "y": 2, "width": 300, "height": 200})");
        QTest::newRow("no width") << QByteArray(R"({"x": 1, "y": 2, "width": 0, "height": 200})");
        QTest::newRow("negative height") << QByteArray(R"({"x": 1, "y": 2, "width": 300, "height": -200})");
        QTest::newRow("a fraction") << QByteArray(R"({"x": 1.5, "y": 2, "width": 300, "height": 200})");
        QTest::newRow("beyond any screen")
            << QByteArray(R"({"x": 1e300, "y": 2, "width": 300, "height": 200})");
        // 4294967296 is 2^32, beyond the range of a 32-bit int, so it cannot become a width.
        QTest::newRow("too large for a coordinate")
            << QByteArray(R"({"x": 1, "y": 2, "width": 4294967296, "height": 200})");
        QTest::newRow("maximized as text")
            << QByteArray(R"({"x": 1, "y": 2, "width": 300, "height": 200, "maximized": "yes"})");
    }

    // The settings file is the user's to edit: a value that is not a frame reads as none.
    void valueThatIsNoFrame()
    {
        QFETCH(QByteArray, value);

        // A valid detail frame sits beside the bad main value, so one bad key must not stop the
        // others from being read.
        UserDefaults defaults(
            settingsFile(R"({"mainWindowFrame": )" + value +
                         R"(, "detailWindowFrame": {"x": 5, "y": 6, "width": 400, "height": 500}})"));
        const WindowFrames frames(defaults);
        QCOMPARE(frames.frame(WindowKind::main), std::nullopt);
        QCOMPARE(frames.frame(WindowKind::detail), std::optional(WindowFrame{QRect(5, 6, 400, 500)}));
    }

    void screenFor_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("on the first screen") << QRect(100, 100, 800, 600) << screen;
        // The rect spans x 1800 to 2599. That is 120 pixels on the first screen and 680 on the
        // right one, with the full height on both, so the screen covering more of it wins.
        QTest::newRow("mostly on the second") << QRect(1800, 100, 800, 600) << rightScreen;
        // From x 4000 the rect touches neither screen, so the third argument is returned.
        QTest::newRow("on a screen that is gone") << QRect(4000, 100, 800, 600) << screen;
    }

    void screenFor()
    {
        QFETCH(QRect, rect);
        QFETCH(QRect, expected);
        // rightScreen comes first in the list, so the first screen winning its row is not just
        // list order.
        QCOMPARE(WindowFrames::screenFor(rect, {rightScreen, screen}, screen), expected);
    }

    void fitted_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("expected");

        const QSize minimum(900, 560);
        QTest::newRow("on the screen: as it was")
            << QRect(100, 100, 1200, 760) << minimum << QRect(100, 100, 1200, 760);
        QTest::newRow("past the right edge: moved in")
            << QRect(1500, 100, 1200, 760) << minimum << QRect(720, 100, 1200, 760);
        QTest::newRow("above the panel: moved below it")
            << QRect(100, 0, 1200, 760) << minimum << QRect(100, 30, 1200, 760);
        QTest::newRow("on a screen that is gone: moved in")
            << QRect(-3000, -2000, 1200, 760) << minimum << QRect(0, 30, 1200, 760);
        QTest::newRow("larger than the screen: as large as it")
            << QRect(50, 50, 2500, 1400) << minimum << QRect(0, 30, 1920, 1050);
        QTest::newRow("the minimum holds on a small screen")
            << QRect(50, 50, 2500, 1400) << QSize(2000, 1100) << QRect(0, 30, 2000, 1100);
        QTest::newRow("smaller than the minimum: grown")
            << QRect(100, 100, 300, 200) << minimum << QRect(100, 100, 900, 560);
    }

    void fitted()
    {
        QFETCH(QRect, rect);
        QFETCH(QSize, minimum);
        QFETCH(QRect, expected);
        QCOMPARE(WindowFrames::fitted(rect, screen, minimum), expected);
    }

    void cascaded_data()
    {
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QList<QRect>>("taken");
        QTest::addColumn<QRect>("expected");

        const QRect rect(100, 100, 460, 640);
        QTest::newRow("nothing there") << rect << QList<QRect>() << rect;
        // This window overlaps the frame but starts elsewhere, which is not enough to move it.
        QTest::newRow("another window elsewhere") << rect << QList<QRect>{QRect(300, 300, 460, 640)} << rect;
        // A window with the same top-left corner, even with another size, pushes the frame one
        // step of 24 pixels right and down.
        QTest::newRow("another window on the place")
            << rect << QList<QRect>{QRect(100, 100, 500, 500)} << rect.translated(24, 24);
        // The first step is taken too, so the frame goes two steps, 48 pixels.
        QTest::newRow("two windows on the steps")
            << rect << QList<QRect>{QRect(100, 100, 460, 640), QRect(124, 124, 460, 640)}
            << rect.translated(48, 48);
        const QRect low(100, 420, 460, 640);
        // One step puts y at 420 + 24 = 444, with its bottom at 1084, past the area's bottom at 30
        // + 1050 = 1080. So the frame restarts at the area's top-left corner (0, 30).
        QTest::newRow("a step past the screen's edge starts at its corner")
            << low << QList<QRect>{low} << QRect(0, 30, 460, 640);
    }

    void cascaded()
    {
        QFETCH(QRect, rect);
        QFETCH(QList<QRect>, taken);
        QFETCH(QRect, expected);
        QCOMPARE(WindowFrames::cascaded(rect, taken, screen), expected);
    }
};

QTEST_GUILESS_MAIN(TestWindowFrames)
#include "tst_WindowFrames.moc"
