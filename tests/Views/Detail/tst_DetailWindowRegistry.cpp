/*
 * Tests DetailWindowRegistry, which opens one window per bundle path through a factory callback,
 * brings an open one back when asked again, and forgets a window once it is closed.
 */
#include "Views/Detail/DetailWindowRegistry.h"

#include <QApplication>
#include <QTest>

using namespace Qt::StringLiterals;

namespace Quillmarten {

class TestDetailWindowRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // One window per bundle path: asked again, the registry brings the open one back; a closed
    // window is gone, and the next request makes a new one.
    void oneWindowPerPath()
    {
        QStringList made;
        // The factory records each path it builds and returns nullptr for one path, so the failure
        // case can be checked.
        DetailWindowRegistry registry([&made](const QString &path) -> QWidget * {
            if (path == u"/Applications/None.app"_s)
                return nullptr;
            made.append(path);
            auto *window = new QWidget;
            window->setWindowTitle(path);
            return window;
        });

        QWidget *alpha = registry.open(u"/Applications/Alpha.app"_s);
        QVERIFY(alpha);
        QVERIFY(QTest::qWaitForWindowExposed(alpha));
        QWidget *beta = registry.open(u"/Applications/Beta.app"_s);
        QVERIFY(beta && beta != alpha);
        // Reopening a minimized window shows and restores it without calling the factory again.
        alpha->showMinimized();
        QCOMPARE(registry.open(u"/Applications/Alpha.app"_s), alpha);
        QVERIFY(alpha->isVisible());
        QVERIFY(!alpha->isMinimized());
        QCOMPARE(made, (QStringList{u"/Applications/Alpha.app"_s, u"/Applications/Beta.app"_s}));
        QCOMPARE(registry.window(u"/Applications/Beta.app"_s), beta);

        // An empty path and a failing factory both give nullptr, and nothing is remembered for the
        // failed path.
        QVERIFY(!registry.open(QString()));
        QVERIFY(!registry.open(u"/Applications/None.app"_s));
        QVERIFY(!registry.window(u"/Applications/None.app"_s));

        QPointer<QWidget> closed(alpha);
        alpha->close();
        // Closing deletes the window, seen through the QPointer turning null; the registry then
        // forgets it, so the next open makes a third window.
        QTRY_VERIFY(!closed);
        QVERIFY(!registry.window(u"/Applications/Alpha.app"_s));
        QWidget *again = registry.open(u"/Applications/Alpha.app"_s);
        QVERIFY(again);
        QCOMPARE(made.size(), 3);
        QCOMPARE(registry.window(u"/Applications/Alpha.app"_s), again);
    }
};

} // namespace Quillmarten

QTEST_MAIN(Quillmarten::TestDetailWindowRegistry)
#include "tst_DetailWindowRegistry.moc"
