/*
 * Tests CommandRouter, which stores the values each window publishes (a list view model, a report
 * command and an open-detail command) and exposes those of the front window. The tests activate
 * real QWindows and count valuesChanged with QSignalSpy. The counts show that the signal fires
 * when the front window changes or republishes, and not when a window behind it does. Popups never
 * become the front window, child windows speak for their parent, and a window that is destroyed or
 * withdrawn leaves no values behind.
 */
#include "LibraryStoreFixture.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CommandRouter.h"

#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// What the menus would see.
struct Menus
{
    bool report = false;
    bool openDetail = false;
    AppListViewModel *model = nullptr;

    static Menus of(const CommandRouter &router)
    {
        // A missing command and a disabled one both read as false.
        const auto enabled = [](const auto &command) { return command && command->isEnabled; };
        return {enabled(router.reportCommand()), enabled(router.openDetailCommand()), router.listViewModel()};
    }

    // Defaulted equality lets QCOMPARE check all three fields at once.
    bool operator==(const Menus &) const = default;
};

bool activate(QWindow &window)
{
    window.show();
    window.requestActivate();
    // Activation is asynchronous, so this waits until the window is really active; callers fail
    // the test on false.
    return QTest::qWaitForWindowActive(&window);
}

} // namespace

class CommandRouterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exposesTheFrontWindowsValues()
    {
        LibraryStoreFixture library;
        AppListViewModel model(library.make(), u"macos15"_s, library.defaults, [] { return 0.0; });
        CommandRouter router;
        QStringList performed;
        QWindow main;
        QWindow detail;
        QWindow settings;
        router.setListViewModel(&main, &model);
        router.setReportCommand(&main, ReportCommand{{true, [&] { performed.append(u"main report"_s); }}});
        router.setOpenDetailCommand(&main, OpenDetailCommand{{true, [&] { performed.append(u"open"_s); }}});
        router.setReportCommand(&detail,
                                ReportCommand{{false, [&] { performed.append(u"detail report"_s); }}});
        // No window is active yet, so nothing is exposed even though main has published values.
        QCOMPARE(Menus::of(router), Menus());

        QSignalSpy changed(&router, &CommandRouter::valuesChanged);
        QVERIFY(activate(main));
        QCOMPARE(router.frontWindow(), &main);
        // main published all three values, so both entries are enabled and the model is main's.
        QCOMPARE(Menus::of(router), (Menus{true, true, &model}));
        router.reportCommand()->perform();
        router.openDetailCommand()->perform();

        QVERIFY(activate(detail));
        // detail published only a disabled report command, so both flags are false and no model is
        // exposed.
        QCOMPARE(Menus::of(router), (Menus{false, false, nullptr}));
        QVERIFY(router.reportCommand());
        QVERIFY(!router.openDetailCommand());
        // A disabled command is still exposed and still performs its action, which becomes the
        // third entry in performed.
        router.reportCommand()->perform();

        // A window that publishes nothing, such as the settings window, leaves every entry disabled.
        QVERIFY(activate(settings));
        // settings published nothing, so there is no front window rather than settings being one.
        QCOMPARE(router.frontWindow(), nullptr);
        QCOMPARE(Menus::of(router), Menus());
        // Three announcements: main, then detail, then settings coming to the front.
        QCOMPARE(changed.count(), 3);
        QCOMPARE(performed, (QStringList{u"main report"_s, u"open"_s, u"detail report"_s}));
    }

    void republishing()
    {
        CommandRouter router;
        QWindow main;
        QWindow detail;
        router.setReportCommand(&main, ReportCommand{{false, {}}});
        router.setReportCommand(&detail, ReportCommand{{true, {}}});
        QVERIFY(activate(main));

        // The front window's new values are announced; a window behind it changes nothing now.
        QSignalSpy changed(&router, &CommandRouter::valuesChanged);
        // main is in front, so republishing its command announces exactly once.
        router.setReportCommand(&main, ReportCommand{{true, {}}});
        QCOMPARE(changed.count(), 1);
        QVERIFY(Menus::of(router).report);
        router.setReportCommand(&detail, std::nullopt);
        router.setOpenDetailCommand(&detail, OpenDetailCommand{{true, {}}});
        // Changes to detail, which is behind, leave the count at 1 and do not reach the menus.
        QCOMPARE(changed.count(), 1);
        QVERIFY(!Menus::of(router).openDetail);

        router.setReportCommand(&main, std::nullopt);
        // Withdrawing the front window's report command is also announced.
        QCOMPARE(changed.count(), 2);
        QVERIFY(!router.reportCommand());

        // Withdrawn values leave the front window without any.
        router.setReportCommand(&main, ReportCommand{{true, {}}});
        router.withdraw(&main);
        // From 2 to 4: republishing the report command is one announcement and the withdrawal is
        // another.
        QCOMPARE(changed.count(), 4);
        QCOMPARE(router.frontWindow(), nullptr);
        QVERIFY(!router.reportCommand());
    }

    void aWindowPublishingWhileInFront()
    {
        CommandRouter router;
        QWindow main;
        QVERIFY(activate(main));
        QSignalSpy changed(&router, &CommandRouter::valuesChanged);
        // main was active before it published anything; publishing makes it the front window with
        // a single announcement.
        router.setReportCommand(&main, ReportCommand{{true, {}}});
        QCOMPARE(changed.count(), 1);
        QCOMPARE(router.frontWindow(), &main);
        QVERIFY(Menus::of(router).report);
    }

    void aDestroyedWindowWithdrawsItsValues()
    {
        CommandRouter router;
        auto main = std::make_unique<QWindow>();
        router.setReportCommand(main.get(), ReportCommand{{true, {}}});
        QVERIFY(activate(*main));
        QSignalSpy changed(&router, &CommandRouter::valuesChanged);
        // Destroying the window withdraws its values and announces once, with no withdraw call.
        main.reset();
        QCOMPARE(changed.count(), 1);
        QCOMPARE(router.frontWindow(), nullptr);
        QVERIFY(!router.reportCommand());
    }

    void popupsAndChildWindows()
    {
        CommandRouter router;
        QWindow main;
        router.setReportCommand(&main, ReportCommand{{true, {}}});
        QVERIFY(activate(main));

        // A menu or tooltip is not a window in front.
        QWindow popup;
        popup.setFlags(Qt::Popup);
        popup.show();
        popup.requestActivate();
        // Waits until focus has reached the popup, so the router has seen that change before the
        // checks that follow.
        QTRY_COMPARE(QGuiApplication::focusWindow(), &popup);
        QCOMPARE(router.frontWindow(), &main);
        QVERIFY(Menus::of(router).report);

        // A window inside the main window speaks for it.
        QWindow child(&main);
        // child was created with main as its parent, so main stays the front window.
        QVERIFY(activate(child));
        QCOMPARE(router.frontWindow(), &main);
        QVERIFY(Menus::of(router).report);
    }
};

QTEST_MAIN(CommandRouterTest)
#include "tst_CommandRouter.moc"
