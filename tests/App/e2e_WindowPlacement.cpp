// The windows' remembered places on a real X server under a window manager that draws a title bar
// and borders round each window and takes the borders off a maximised one, as a desktop does. Run
// under xvfb-run with the xcb platform; the test starts the window manager itself.

#include "App/WindowPlacement.h"
#include "Platform/UserDefaults.h"
#include "ViewModels/WindowFrames.h"

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

Q_DECLARE_METATYPE(Quillmarten::WindowKind)

namespace {

constexpr int longWait = 20000;

// Where a window stands and how, as the desktop has it.
struct Look
{
    QRect frame;
    QRect content;
    Qt::WindowStates state;

    bool operator==(const Look &) const = default;
};

Look lookOf(const QWidget &window)
{
    return {window.frameGeometry(), window.geometry(), window.windowState()};
}

// Waits until the window manager is done with the window: a maximised window takes its place and
// its frame in several steps, each of which Qt hears of on its own.
bool waitUntilStill(const QWidget &window)
{
    Look before = lookOf(window);
    int stillFor = 0;
    for (int round = 0; round < 100 && stillFor < 3; ++round) {
        QTest::qWait(100);
        const Look now = lookOf(window);
        stillFor = now == before ? stillFor + 1 : 0;
        before = now;
    }
    return stillFor >= 3;
}

QPoint placeOf(const QVariantMap &frame)
{
    return {frame.value(u"x"_s).toInt(), frame.value(u"y"_s).toInt()};
}

QSize sizeOf(const QVariantMap &frame)
{
    return {frame.value(u"width"_s).toInt(), frame.value(u"height"_s).toInt()};
}

} // namespace

class WindowPlacementTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_folder;
    QProcess m_windowManager;
    std::unique_ptr<UserDefaults> m_defaults;

    // One start of a window of `kind`: placed from the remembered frames, shown, handed to `meanwhile`
    // once the window manager has framed it, and closed, as quitting closes it.
    void start(WindowKind kind, const std::function<void(QMainWindow &)> &meanwhile)
    {
        WindowPlacement placement(*m_defaults);
        QMainWindow window;
        window.setCentralWidget(new QLabel(u"Content"_s));
        window.resize(600, 400);
        placement.place(window, kind);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Framed: the title bar stands above the content.
        QTRY_VERIFY_WITH_TIMEOUT(window.frameGeometry().top() < window.geometry().top(), longWait);
        QVERIFY(waitUntilStill(window));
        meanwhile(window);
        window.close();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), u"xcb"_s);
        QVERIFY(m_folder.isValid());
        // The window manager's own settings as it comes, not those of whoever runs the test.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"XDG_CONFIG_HOME"_s, m_folder.filePath(u"config"_s));
        m_windowManager.setProcessEnvironment(environment);
        // It complains of the menus it finds no file for, which do not matter here.
        m_windowManager.setStandardOutputFile(QProcess::nullDevice());
        m_windowManager.setStandardErrorFile(QProcess::nullDevice());
        m_windowManager.start(qEnvironmentVariable("QUILLMARTEN_OPENBOX", u"openbox"_s), {u"--sm-disable"_s});
        QVERIFY2(m_windowManager.waitForStarted(), qPrintable(m_windowManager.errorString()));

        // It frames the windows shown once it manages the screen; one shown while it was starting
        // may stay bare, so the probe is shown again until it is framed.
        QWidget probe;
        probe.resize(200, 100);
        const QDeadlineTimer deadline(longWait);
        bool framed = false;
        while (!framed && !deadline.hasExpired()) {
            probe.show();
            framed =
                QTest::qWaitFor([&] { return probe.frameGeometry().top() < probe.geometry().top(); }, 1000);
            probe.hide();
        }
        QVERIFY2(framed, "the window manager frames no window");
    }

    void init() { m_defaults = std::make_unique<UserDefaults>(m_folder.filePath(u"settings.json"_s)); }

    void cleanup()
    {
        m_defaults.reset();
        QFile::remove(m_folder.filePath(u"settings.json"_s));
    }

    void cleanupTestCase()
    {
        m_windowManager.terminate();
        if (!m_windowManager.waitForFinished(5000))
            m_windowManager.kill();
        m_windowManager.waitForFinished();
    }

    void startsAndQuitsKeepTheFrame_data()
    {
        QTest::addColumn<WindowKind>("kind");
        QTest::addColumn<bool>("maximized");
        // Where the user moves the window on its first start before maximising it, if anywhere.
        QTest::addColumn<QPoint>("movedTo");

        QTest::newRow("main window, maximised") << WindowKind::main << true << QPoint();
        QTest::newRow("main window") << WindowKind::main << false << QPoint();
        QTest::newRow("detail window, maximised") << WindowKind::detail << true << QPoint();
        QTest::newRow("settings window") << WindowKind::settings << false << QPoint();
        QTest::newRow("moved, then maximised") << WindowKind::main << false << QPoint(420, 260);
    }

    // A start and a quit with no move leave the remembered frame as it was, maximised or not, and
    // a window restored from maximised stands where it stood before.
    void startsAndQuitsKeepTheFrame()
    {
        QFETCH(WindowKind, kind);
        QFETCH(bool, maximized);
        QFETCH(QPoint, movedTo);

        const QString key = WindowFrames::settingsKey(kind);
        const QPoint place(140, 90);
        m_defaults->setValue(key, QVariantMap{{u"x"_s, place.x()},
                                              {u"y"_s, place.y()},
                                              {u"width"_s, 700},
                                              {u"height"_s, 500},
                                              {u"maximized"_s, maximized}});
        const auto remembered = [&] { return m_defaults->mapValue(key).value_or(QVariantMap()); };

        const bool moves = !movedTo.isNull();
        start(kind, [&](QMainWindow &window) {
            QCOMPARE(window.isMaximized(), maximized);
            if (!moves)
                return;
            window.move(movedTo);
            QTRY_COMPARE_WITH_TIMEOUT(window.pos(), movedTo, longWait);
            window.showMaximized();
            QTRY_VERIFY_WITH_TIMEOUT(window.isMaximized(), longWait);
            QVERIFY(waitUntilStill(window));
        });
        if (QTest::currentTestFailed())
            return;
        const QVariantMap first = remembered();
        QCOMPARE(placeOf(first), moves ? movedTo : place);
        QCOMPARE(sizeOf(first), QSize(700, 500));
        QCOMPARE(first.value(u"maximized"_s).toBool(), maximized || moves);

        for (int again = 0; again < 4; ++again) {
            start(kind, [](QMainWindow &) {});
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(remembered(), first);
        }
        start(kind, [&](QMainWindow &window) {
            if (!window.isMaximized())
                return;
            window.showNormal();
            QTRY_VERIFY_WITH_TIMEOUT(!window.isMaximized(), longWait);
            QVERIFY(waitUntilStill(window));
            QCOMPARE(window.pos(), placeOf(first));
            QCOMPARE(window.size(), sizeOf(first));
        });
    }
};

QTEST_MAIN(WindowPlacementTest)
#include "e2e_WindowPlacement.moc"
