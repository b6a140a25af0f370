/*
 * Tests QtMessageFilter, which while alive changes Qt's own messages on their way to the log. Two
 * exact warnings, about a missing web browser and a missing launcher, are dropped; Qt's other
 * messages are escaped onto one line with secrets in use replaced. CapturedLog records the
 * messages of one category. Each test creates the filter in an inner scope so its lifetime ends at
 * a known point. The last test shows nested filters keep the filtering on until the outermost one
 * goes.
 */
#include "CapturedLog.h"
#include "Logging/QtMessageFilter.h"
#include "Platform/SecretInUse.h"

#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

class QtMessageFilterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Only Qt's two warnings that the window says better are dropped, word for word.
    void onlyTheWindowsRepeatsAreDropped_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QByteArray>("category");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("dropped");

        // "default" is the category name Qt gives a message logged without a category.
        const QByteArray qt("default");
        const QString noBrowser =
            u"Unable to detect a web browser to launch 'https://quillmarten.example/contact'"_s;
        const QString noLauncher =
            u"Unable to detect a launcher for 'file:///Applications/Harbor Notes.app'"_s;
        QTest::newRow("no web browser") << int(QtWarningMsg) << qt << noBrowser << true;
        QTest::newRow("no launcher") << int(QtWarningMsg) << qt << noLauncher << true;
        QTest::newRow("an address with quotes")
            << int(QtWarningMsg) << qt
            << u"Unable to detect a web browser to launch 'https://a.example/?q='x''"_s << true;
        QTest::newRow("another warning of Qt")
            << int(QtWarningMsg) << qt << u"Unable to open the display 'wayland-0'"_s << false;
        // Any text after the closing quote breaks the match, so the message is kept.
        QTest::newRow("more after the address")
            << int(QtWarningMsg) << qt << noLauncher + u" (no handler)"_s << false;
        // Only the warning level is filtered; the same words at other levels go through.
        QTest::newRow("the same words as an error") << int(QtCriticalMsg) << qt << noBrowser << false;
        QTest::newRow("the same words as information") << int(QtInfoMsg) << qt << noBrowser << false;
        // Only Qt's default category is filtered, so the program's own categories keep the
        // message.
        QTest::newRow("the same words in the program's own log")
            << int(QtWarningMsg) << QByteArray("quillmarten.app") << noBrowser << false;
    }

    void onlyTheWindowsRepeatsAreDropped()
    {
        QFETCH(int, type);
        QFETCH(QByteArray, category);
        QFETCH(QString, message);
        QFETCH(bool, dropped);

        CapturedLog log(category.constData());
        {
            QtMessageFilter filter;
            // Sends the message straight to the installed handler with the row's level and
            // category, as if Qt had logged it.
            qt_message_output(QtMsgType(type),
                              QMessageLogContext(__FILE__, __LINE__, nullptr, category.constData()), message);
        }
        QCOMPARE(log.messages, dropped ? QStringList() : QStringList{message});
    }

    // Qt quotes outside text in its own messages too (a file's name, an address): on the terminal
    // each is one line, without the secrets in use.
    void qtsOwnMessagesAreOneLineWithoutSecrets()
    {
        const SecretInUse token(u"id-token-0123456789"_s);
        CapturedLog log("default");
        {
            QtMessageFilter filter;
            // noquote stops qWarning from adding quotes of its own, so the filter sees the raw
            // text.
            qWarning().noquote() << u"QFile::open: /tmp/x\n[ERROR] forged\x1b[2J at id-token-0123456789"_s;
        }
        QCOMPARE(log.messages, QStringList{u"QFile::open: /tmp/x\\n[ERROR] forged\\x1b[2J at \u2026"_s});
    }

    // Gone with the last filter: the message goes through again.
    void theFilterEndsWithItsLife()
    {
        CapturedLog log("default");
        const QString noBrowser =
            u"Unable to detect a web browser to launch 'https://quillmarten.example/'"_s;
        {
            QtMessageFilter first;
            {
                QtMessageFilter second;
                qWarning().noquote() << noBrowser;
            }
            // The outer filter still lives here, so this message is dropped too.
            qWarning().noquote() << noBrowser;
        }
        QVERIFY(log.messages.isEmpty());
        qWarning().noquote() << noBrowser;
        QCOMPARE(log.messages, QStringList{noBrowser});
    }
};

QTEST_GUILESS_MAIN(QtMessageFilterTest)
#include "tst_QtMessageFilter.moc"
