/*
 * Checks that WorkspaceFailurePresenter puts up a message box when the workspace fails to open a
 * page, show a file or open an app. The box is parented to the active window and says what failed.
 * It ends with the target on its own line as plain, selectable text, so the target can be copied.
 * FakeWorkspace decides whether requests succeed. Cleanup deletes the top-level windows so boxes
 * from one row cannot affect the next.
 */
#include "FakeWorkspace.h"
#include "HostileTexts.h"

#include "Views/Common/WorkspaceFailurePresenter.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Off macOS the request opens the bundle's folder, and the sentence says so.
#if defined(Q_OS_MACOS)
const QString openApplicationSentence = u"couldn\u2019t open this app. You can copy"_s;
#else
const QString openApplicationSentence =
    u"couldn\u2019t open this app\u2019s folder in a file manager. You can copy"_s;
#endif

} // namespace

// What the desktop could not open is told over the window in front, with the address or path to
// copy.
class TestWorkspaceFailurePresenter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Deletes every top-level window, including a message box left up, so each row starts with
    // only its own windows.
    void cleanup()
    {
        for (QWidget *window : QApplication::topLevelWidgets())
            delete window;
    }

    void failureIsToldOverTheWindowInFront_data()
    {
        QTest::addColumn<Workspace::Request>("request");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("sentence");

        // The space in the URL is shown percent-encoded, so the line to copy is the encoded
        // address.
        QTest::newRow("web page") << Workspace::Request::openPage
                                  << u"http://127.0.0.1:4000/app/harbor notes"_s
                                  << u"http://127.0.0.1:4000/app/harbor%20notes"_s
                                  << u"couldn\u2019t open this page in a web browser"_s;
        QTest::newRow("bundle to show")
            << Workspace::Request::revealFile << u"/Applications/Notes.app"_s << u"/Applications/Notes.app"_s
            << u"couldn\u2019t show this item in a file manager"_s;
        // Because the box uses plain text, the tags show literally instead of turning the name
        // bold.
        QTest::newRow("markup in a bundle name stays text")
            << Workspace::Request::openApplication << u"/Applications/<b>Fox</b>.app"_s
            << u"/Applications/<b>Fox</b>.app"_s << openApplicationSentence;
        // The override is taken out of the path, which comes out as
        // HostileTexts::reversedAsStored() gives it.
        QTest::newRow("a right-to-left override in a bundle name is taken out")
            << Workspace::Request::revealFile << u"/Applications/"_s + HostileTexts::reversed() + u".app"_s
            << u"/Applications/"_s + HostileTexts::reversedAsStored() + u".app"_s
            << u"couldn\u2019t show this item in a file manager"_s;
    }

    void failureIsToldOverTheWindowInFront()
    {
        QFETCH(Workspace::Request, request);
        QFETCH(QString, target);
        QFETCH(QString, shown);
        QFETCH(QString, sentence);

        // The fake fails every request, so the presenter must react to each one.
        FakeWorkspace workspace;
        workspace.succeeds = false;
        WorkspaceFailurePresenter presenter(workspace);
        QWidget behind;
        QWidget front;
        behind.show();
        front.show();
        // Makes the second window active and waits for it, so the test can tell the front window
        // from the one behind.
        QApplication::setActiveWindow(&front);
        QTRY_COMPARE(QApplication::activeWindow(), &front);

        // The request itself reports the failure; the message is what the presenter adds.
        QVERIFY(!sendRequest(workspace, request, target));

        QMessageBox *message = presenter.message();
        QVERIFY(message);
        QVERIFY(message->isVisible());
        // The box sits over the active window, not over the first window shown.
        QCOMPARE(message->parentWidget(), &front);
        QVERIFY2(message->text().contains(sentence), qPrintable(message->text()));
        // The target must be the text's final line.
        QVERIFY(message->text().endsWith(u'\n' + shown));
        QCOMPARE(message->textFormat(), Qt::PlainText);
        // The label QMessageBox uses for its text, found by its object name, because selectability
        // is set on the label.
        auto *label = message->findChild<QLabel *>(u"qt_msgbox_label"_s);
        QVERIFY(label);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
        QVERIFY(label->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    }

    // With the fake left to succeed, opening and revealing both return true and no message
    // appears.
    void nothingIsToldWhenTheDesktopOpensIt()
    {
        FakeWorkspace workspace;
        WorkspaceFailurePresenter presenter(workspace);
        QVERIFY(workspace.openURL(QUrl(u"https://example.com/"_s)));
        QVERIFY(workspace.revealFile(u"/Applications/Notes.app"_s));
        QVERIFY(!presenter.message());
    }
};

QTEST_MAIN(TestWorkspaceFailurePresenter)
#include "tst_WorkspaceFailurePresenter.moc"
