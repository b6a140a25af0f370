/*
 * Tests the sign-in form as shown in a dialog of its own. The sheet builds the form over a sign-in
 * whose calls wait until the test answers them. It puts the view in a dialog sized to fit the
 * view, and counts dismissals and successes. The tests type or use the keys, press Return or the
 * buttons, then accept or refuse the call. They check which attempts are sent, the state of each
 * control while waiting, and where the message and the focus end up after a refusal. They also
 * check that a refusal of any length fits a small screen and can still be read, scrolled and
 * copied, and that the account links open the right pages.
 */
#include "FakeWorkspace.h"
#include "FocusWalk.h"
#include "HostileTexts.h"
#include "PendingCalls.h"
#include "Platform/AuthClientError.h"
#include "Platform/Error.h"
#include "SmallScreen.h"
#include "ViewModels/LoginViewModel.h"
#include "Views/Common/Palette.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/LoginView.h"
#include "Views/Detail/MessageText.h"
#include "Views/Detail/ProgressButton.h"

#include <QAbstractScrollArea>
#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QVBoxLayout>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

const QUrl website(u"https://catalog.example.org"_s);

using SignInCalls = PendingCalls<bool, QStringList>;

// A coroutine taking the strings by value, so they live as long as the call; the answer's value is
// not used.
QCoro::Task<void> answerSignIn(SignInCalls *calls, QString email, QString password)
{
    QStringList attempt{email, password};
    co_await calls->call(std::move(attempt));
}

// The form in a dialog of its own, as a sheet shows it, over a sign-in the test answers.
struct Sheet
{
    // Declared before the form, whose sign-in lambda uses it.
    SignInCalls signIns;
    LoginViewModel form{[this](QString email, QString password) {
        return answerSignIn(&signIns, std::move(email), std::move(password));
    }};
    FakeWorkspace workspace;
    int dismissals = 0;
    int successes = 0;
    QDialog dialog;
    LoginView *view;

    explicit Sheet(const QUrl &site = website)
        : view(new LoginView(
              form, [this] { ++dismissals; }, site, workspace))
    {
        form.setOnSuccess([this] { ++successes; });
        auto *layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(0, 0, 0, 0);
        // With a fixed-size layout the dialog takes the size the view asks for, so the dialog's
        // height measures how tall the form grows.
        layout->setSizeConstraint(QLayout::SetFixedSize);
        layout->addWidget(view);
    }

    bool show()
    {
        dialog.show();
        return QTest::qWaitForWindowExposed(&dialog);
    }

    // Shown and taking the keys.
    bool showActive()
    {
        if (!show())
            return false;
        dialog.activateWindow();
        return QTest::qWaitForWindowActive(&dialog);
    }

    void type(const QString &email, const QString &password)
    {
        QTest::keyClicks(view->emailField(), email);
        QTest::keyClicks(view->passwordField(), password);
    }

    void pressReturn() { QTest::keyClick(view->emailField(), Qt::Key_Return); }

    // Lets the running sign-in end, refused with `message` when one is given.
    void answer(const std::optional<QString> &message = std::nullopt)
    {
        // Answers the newest attempt; it assumes at least one has been sent.
        const qsizetype call = signIns.count() - 1;
        if (message)
            signIns.fail(call, Error(u"auth.refused"_s, *message));
        else
            signIns.succeed(call, true);
    }
};

// A refusal of about 3,000 characters, of words that wrap.
QString longRefusal()
{
    QString text;
    // Repeats one sentence until the text reaches 3,000 characters, so it ends slightly past that.
    while (text.size() < 3000)
        text +=
            u"The account service refused the request because the credentials it was given do not match. "_s;
    return text;
}

QString refusalOfLines(int count)
{
    QStringList lines;
    for (int line = 1; line <= count; ++line)
        lines.append(u"Line %1 of the refusal."_s.arg(line));
    return lines.join(u'\n');
}

// The lines of `message` that its area cuts at its top or bottom edge, as it is scrolled now.
QStringList linesCutAtTheEdges(const MessageText &message)
{
    // The visible band in document coordinates, from the scroll position down by the viewport's
    // height.
    const int top = message.verticalScrollBar()->value();
    const int bottom = top + message.viewport()->height();
    const QTextDocument &document = *message.document();
    QStringList cut;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const qreal blockTop = document.documentLayout()->blockBoundingRect(block).top();
        const QTextLayout &lines = *block.layout();
        for (int index = 0; index < lines.lineCount(); ++index) {
            const QTextLine line = lines.lineAt(index);
            // Line rectangles are relative to their block, so each is moved down by the block's
            // top into document coordinates.
            const QRectF area = line.rect().translated(0, blockTop);
            // Less than a pixel is rounding.
            for (const int edge : {top, bottom}) {
                // A line is cut when an edge falls inside it by more than a pixel on both sides: a
                // line from 100 to 116 is cut by an edge at 108 but not by one at 100.5.
                if (area.top() + 1 < edge && area.bottom() - 1 > edge)
                    cut.append(block.text().mid(line.textStart(), line.textLength()));
            }
        }
    }
    return cut;
}

} // namespace

class TestLoginView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signInFollowsWhatCanBeSent_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        // With no address, no password, or an address lacking a dot after the @, nothing is sent;
        // spaces are trimmed from the address but not from the password.
        QTest::addColumn<QStringList>("sent"); // empty: Sign In stays disabled and Return does nothing

        QTest::newRow("empty form") << QString() << QString() << QStringList();
        QTest::newRow("address and password")
            << u"jane@example.com"_s << u"secret"_s << QStringList{u"jane@example.com"_s, u"secret"_s};
        QTest::newRow("spaces around the address are not sent")
            << u"  jane@example.com "_s << u"secret"_s << QStringList{u"jane@example.com"_s, u"secret"_s};
        QTest::newRow("a password of spaces is sent as typed")
            << u"jane@example.com"_s << u"   "_s << QStringList{u"jane@example.com"_s, u"   "_s};
        QTest::newRow("no password") << u"jane@example.com"_s << QString() << QStringList();
        QTest::newRow("address without a dot after the @")
            << u"jane@example"_s << u"secret"_s << QStringList();
    }

    void signInFollowsWhatCanBeSent()
    {
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(QStringList, sent);

        Sheet sheet;
        QVERIFY(sheet.show());
        sheet.type(email, password);
        QCOMPARE(sheet.view->signInButton()->isEnabled(), !sent.isEmpty());
        QCOMPARE(sheet.view->passwordField()->echoMode(), QLineEdit::Password);

        // Return in the address field sends the form only when Sign In is enabled.
        sheet.pressReturn();
        QCOMPARE(sheet.signIns.count(), sent.isEmpty() ? 0 : 1);
        if (!sent.isEmpty()) {
            QCOMPARE(sheet.signIns.arguments.first(), sent);
            sheet.answer();
            QTRY_COMPARE(sheet.successes, 1);
        }
        // A successful sign-in counts as a success, not a dismissal.
        QCOMPARE(sheet.dismissals, 0);
    }

    // While the sign-in runs the form shows progress and takes no second attempt, but can still
    // be cancelled; a refusal shows its message under the fields and leaves the sheet open.
    void progressThenFailure()
    {
        Sheet sheet;
        QVERIFY(sheet.show());
        LoginView &view = *sheet.view;
        sheet.type(u"jane@example.com"_s, u"wrong"_s);
        QVERIFY(!view.signInButton()->isBusy());

        QTest::mouseClick(view.signInButton(), Qt::LeftButton);
        // While the call waits, the button shows progress and is disabled, both fields are
        // disabled and only Cancel stays enabled.
        QCOMPARE(sheet.signIns.count(), 1);
        QVERIFY(view.signInButton()->isBusy());
        QVERIFY(!view.signInButton()->isEnabled());
        QVERIFY(!view.emailField()->isEnabled());
        QVERIFY(!view.passwordField()->isEnabled());
        QVERIFY(view.cancelButton()->isEnabled());
        QVERIFY(view.errorLine()->isHidden());
        // A second Return while waiting sends nothing.
        sheet.pressReturn();
        QCOMPARE(sheet.signIns.count(), 1);

        const QString message = u"The password is invalid or the user does not have a password. Check it and "
                                u"try again, or reset it from the web site."_s;
        sheet.answer(message);
        QTRY_VERIFY(view.errorLine()->isVisible());
        QCOMPARE(view.errorLine()->text(), message);
        // The refusal shows in the red tint, within the sheet's width and on more than two lines.
        QCOMPARE(view.errorLine()->palette().color(QPalette::Text), Palette::tint(Palette::Tint::red));
        // In full, wrapped within the sheet.
        QCOMPARE(view.errorLine()->lineWrapMode(), QTextEdit::WidgetWidth);
        QVERIFY(view.errorLine()->geometry().right() < LoginView::sheetWidth);
        QVERIFY(view.errorLine()->height() > 2 * view.errorLine()->fontMetrics().height());
        QVERIFY(!view.signInButton()->isBusy());
        QVERIFY(view.signInButton()->isEnabled());
        QVERIFY(view.emailField()->isEnabled());
        // The password is kept after a refusal so it can be corrected.
        QCOMPARE(view.passwordField()->text(), u"wrong"_s);
        QCOMPARE(sheet.successes, 0);
        QCOMPARE(sheet.dismissals, 0);

        // Correcting the password keeps the message; the next attempt removes it.
        QTest::keyClick(view.passwordField(), Qt::Key_Backspace);
        QVERIFY(view.errorLine()->isVisible());
        QTest::keyClicks(view.passwordField(), u"g2"_s);
        sheet.pressReturn();
        QCOMPARE(sheet.signIns.count(), 2);
        QCOMPARE(sheet.signIns.arguments.last(), (QStringList{u"jane@example.com"_s, u"wrong2"_s}));
        QVERIFY(view.errorLine()->isHidden());

        // Cancel dismisses the sheet even while a sign-in waits, and that sign-in can still
        // succeed afterwards.
        QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
        QCOMPARE(sheet.dismissals, 1);
        sheet.answer();
        QTRY_COMPARE(sheet.successes, 1);
    }

    void refusalOfAnyLengthStaysOnTheScreen_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("scrolls");

        // Short texts fit without scrolling; long text, one unbreakable word and many lines must
        // all scroll.
        QTest::newRow("one sentence") << u"The password is invalid."_s << false;
        QTest::newRow("markup") << HostileTexts::markup() << false;
        QTest::newRow("3,000 characters") << longRefusal() << true;
        QTest::newRow("one word of 3,000 characters") << QString(3000, u'W') << true;
        QTest::newRow("200 lines") << refusalOfLines(200) << true;
    }

    // However long the refusal, the sheet fits on a screen 900 pixels high with every control in
    // it: a long message scrolls in an area of its own, where nothing of it is cut off at the side,
    // nor a line at the top or the bottom at either end. The keys alone reach it, scroll it to its
    // end and copy all of it; a double click selects a word of it; Return from it still presses
    // Sign In.
    void refusalOfAnyLengthStaysOnTheScreen()
    {
        QFETCH(QString, message);
        QFETCH(bool, scrolls);

        Sheet sheet;
        QVERIFY(sheet.showActive());
        LoginView &view = *sheet.view;
        sheet.type(u"jane@example.com"_s, u"wrong"_s);
        sheet.pressReturn();
        sheet.answer(message);
        QTRY_VERIFY(view.errorLine()->isVisible());
        QCOMPARE(view.errorLine()->text(), message);

        QWidget *shown = view.errorLine();
        // The height bound and the check that every control lies inside the dialog hold for every
        // row.
        QVERIFY2(sheet.dialog.height() <= SmallScreen::sheetHeight,
                 qPrintable(u"%1 pixels high"_s.arg(sheet.dialog.height())));
        QList<QWidget *> controls{view.emailField(), view.passwordField(), shown, view.cancelButton(),
                                  view.signInButton()};
        for (LinkButton *link : view.accountLinks())
            controls.append(link);
        const QStringList outside = SmallScreen::controlsOutside(sheet.dialog, controls);
        QVERIFY2(outside.isEmpty(), qPrintable(outside.join(u", "_s)));
        const auto *area = qobject_cast<QAbstractScrollArea *>(shown);
        QVERIFY(area);
        // No sideways scrolling: even the 3,000-character word wraps within the width.
        QCOMPARE(area->horizontalScrollBar()->maximum(), 0);
        const QScrollBar *scroll = area->verticalScrollBar();
        QCOMPARE(scroll->maximum() > 0, scrolls);
        QCOMPARE(linesCutAtTheEdges(*view.errorLine()), QStringList());

        // Tab from the password field must reach the message area, and it must show that it has
        // the focus.
        view.passwordField()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), shown);
        const QStringList unmarked = controlsWithoutFocusIndicator({shown});
        QVERIFY2(unmarked.isEmpty(), qPrintable(unmarked.join(u", "_s)));
        // Ctrl+End scrolls to the very end, and the last line must not be cut at the bottom edge.
        QTest::keyClick(shown, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(scroll->value(), scroll->maximum());
        QCOMPARE(linesCutAtTheEdges(*view.errorLine()), QStringList());
        // Select-all and copy take the message in full, with nothing dropped.
        QTest::keySequence(shown, QKeySequence::SelectAll);
        QTest::keySequence(shown, QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), message);

        QTest::keyClick(shown, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(scroll->value(), 0);
        // A point just inside the top-left, on the first line.
        const QPoint firstWord(2, shown->fontMetrics().height() / 2);
        // A scroll area's mouse events go to its viewport, so the double click is sent to the
        // child under the point when there is one, with the point mapped into its coordinates.
        QWidget *surface = shown->childAt(firstWord) ? shown->childAt(firstWord) : shown;
        QTest::mouseDClick(surface, Qt::LeftButton, {}, surface->mapFrom(shown, firstWord));
        QTest::keySequence(shown, QKeySequence::Copy);
        const QString word = QGuiApplication::clipboard()->text();
        QVERIFY(!word.isEmpty());
        // The double click selects a word from the start of the message, so the copy is a
        // non-empty prefix of it.
        QVERIFY(message.startsWith(word));

        // Return from the message area sends a second attempt, as Sign In would.
        QTest::keyClick(shown, Qt::Key_Return);
        QCOMPARE(sheet.signIns.count(), 2);
        QTest::mouseClick(view.cancelButton(), Qt::LeftButton);
        QCOMPARE(sheet.dismissals, 1);
        sheet.answer();
        QTRY_COMPARE(sheet.successes, 1);
    }

    void failureGivesTheFocusBack_data()
    {
        // The code is placed in the body of a 400 response; an empty code means a network failure
        // instead.
        QTest::addColumn<QString>("refusal"); // the service's code; empty: no connection
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("afterTyping");

        QTest::newRow("wrong password") << u"INVALID_PASSWORD"_s << u"password"_s << true << u"x"_s;
        QTest::newRow("address refused") << u"INVALID_EMAIL"_s << u"email"_s << true << u"x"_s;
        // A connection failure returns the focus to the password without selecting it, so typed
        // text is added to "wrong".
        QTest::newRow("no connection") << QString() << u"password"_s << false << u"wrongx"_s;
    }

    // By keys alone: the address, Tab, a wrong password, Return. The fields are off while the
    // sign-in runs; after the refusal the focus is back in the field to put right, and typing
    // goes there at once.
    void failureGivesTheFocusBack()
    {
        QFETCH(QString, refusal);
        QFETCH(QString, field);
        QFETCH(bool, chosen);
        QFETCH(QString, afterTyping);

        Sheet sheet;
        QVERIFY(sheet.showActive());
        LoginView &view = *sheet.view;
        view.emailField()->setFocus(Qt::TabFocusReason);
        QTest::keyClicks(QApplication::focusWidget(), u"jane@example.com"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), view.passwordField());
        QTest::keyClicks(QApplication::focusWidget(), u"wrong"_s);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The attempt was sent, and the disabled password field lost the focus.
        QCOMPARE(sheet.signIns.count(), 1);
        QVERIFY(!view.passwordField()->hasFocus());

        if (refusal.isEmpty())
            sheet.signIns.fail(0, NetworkError(u"network.offline"_s, u"No connection."_s));
        else
            sheet.signIns.fail(
                0, AuthClientError::fromResponse(
                       400, "{\"error\":{\"message\":\"" + refusal.toUtf8() + "\"}}", QStringList()));
        QTRY_VERIFY(view.errorLine()->isVisible());
        QLineEdit *expected = field == u"email" ? view.emailField() : view.passwordField();
        QCOMPARE(QApplication::focusWidget(), expected);
        // When the field chosen by the refusal gets the focus, its whole text is selected, so
        // typing "x" replaces it.
        QCOMPARE(expected->hasSelectedText(), chosen);
        if (chosen)
            QCOMPARE(expected->selectionLength(), expected->text().size());
        QTest::keyClicks(QApplication::focusWidget(), u"x"_s);
        QCOMPARE(expected->text(), afterTyping);
    }

    void accountLinks_data()
    {
        QTest::addColumn<QUrl>("site");
        QTest::addColumn<QList<QUrl>>("pages");

        // The link pages are resolved against the site, so a root with or without a slash gives
        // the same pages and a folder ending in a slash keeps the folder.
        const QList<QUrl> pages{QUrl(u"https://catalog.example.org/register"_s),
                                QUrl(u"https://catalog.example.org/forgot-password"_s)};
        QTest::newRow("site root") << website << pages;
        QTest::newRow("site root with a slash") << QUrl(u"https://catalog.example.org/"_s) << pages;
        QTest::newRow("site below a folder")
            << QUrl(u"https://example.org/catalog/"_s)
            << QList<QUrl>{QUrl(u"https://example.org/catalog/register"_s),
                           QUrl(u"https://example.org/catalog/forgot-password"_s)};
        // No address, or one that is not a web address, gives no links.
        QTest::newRow("no site") << QUrl() << QList<QUrl>();
        QTest::newRow("not a web address") << QUrl(u"file:///srv/catalog"_s) << QList<QUrl>();
    }

    void accountLinks()
    {
        QFETCH(QUrl, site);
        QFETCH(QList<QUrl>, pages);

        Sheet sheet(site);
        QVERIFY(sheet.show());
        const QList<LinkButton *> links = sheet.view->accountLinks();
        QCOMPARE(links.size(), pages.size());
        for (LinkButton *link : links) {
            QVERIFY(link->isVisible());
            // Clicks at the centre of each link's contents, in link order, so the opened list
            // matches the expected one in order.
            QTest::mouseClick(link, Qt::LeftButton, {}, link->contentsRect().center());
        }
        QCOMPARE(sheet.workspace.openedURLs, pages);
        if (!links.isEmpty()) {
            // The spoken names include the arrow shown after each link.
            QCOMPARE(links.at(0)->accessibleName(), u"Create an account ↗"_s);
            QCOMPARE(links.at(1)->accessibleName(), u"Forgot password? ↗"_s);
        }
    }
};

QTEST_MAIN(TestLoginView)
#include "tst_LoginView.moc"
