/*
 * Tests how DesktopWorkspace decides which web addresses, application bundles and files it passes
 * on to the desktop, and what it announces when it cannot. Each test builds a workspace around a
 * recording opener. The opener stores every URL it is given and answers with m_openerSucceeds, so
 * a test can see what was opened and can also make the desktop fail. Most tests pass an
 * unconnected connection named "none", so no file manager can be reached.
 * revealThroughTheFileManager instead uses a private dbus-daemon started in initTestCase, exports
 * FakeFileManager on it and calls it over a second connection. init resets the recorder before
 * every row, and the bus test is skipped when no daemon could be started.
 */
#include "FakeWorkspace.h"

#include "Platform/WebAddress.h"
#include "Platform/Workspace.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDir>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

// Stands in for the desktop's file manager on a private session bus.
class FakeFileManager : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")

public:
    // One entry per ShowItems call, holding the URI list exactly as it arrived over the bus.
    QList<QStringList> shown;
    // When set, every call is answered with a D-Bus error instead of being recorded, so the
    // workspace sees the file manager refuse.
    bool fails = false;

public Q_SLOTS:
    // Exported through ExportAllSlots. sendErrorReply comes from QDBusContext and only works while
    // this slot is handling a bus call, which is why the class inherits that context.
    void ShowItems(const QStringList &uris, const QString &)
    {
        if (fails) {
            sendErrorReply(QDBusError::Failed, u"cannot show"_s);
            return;
        }
        shown.append(uris);
    }
};

// Each data function creates its bundles under m_dir before its rows run, so every path in a row
// either exists or is missing on purpose.
class TestWorkspace : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // Started only if dbus-daemon is found on the path, and stopped in cleanupTestCase.
    QProcess m_busDaemon;
    // Stays empty when the daemon could not be started or gave no address;
    // revealThroughTheFileManager then skips.
    QString m_busAddress;
    // Every URL the recording opener received, in call order.
    QList<QUrl> m_opened;
    // Whether the desktop has a program for what it is asked to open.
    bool m_openerSucceeds = true;

    // The returned function captures this, so it must not outlive the test object; every workspace
    // below is a local variable, so none does.
    DesktopWorkspace::Opener recorder()
    {
        return [this](const QUrl &url) {
            m_opened.append(url);
            return m_openerSucceeds;
        };
    }

    // mkpath creates the bundle folder and its Contents subfolder in one step and accepts folders
    // that already exist. The returned path has no trailing slash; tests append one themselves
    // where they need it.
    QString makeBundle(const QString &name)
    {
        const QString path = m_dir.filePath(name);
        QDir().mkpath(path + u"/Contents"_s);
        return path;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        const QString daemon = QStandardPaths::findExecutable(u"dbus-daemon"_s);
        if (daemon.isEmpty())
            return;
        // --nofork keeps the daemon as this child process, so terminate() stops it.
        // --print-address=1 makes it write its address to standard output, which is the single
        // line read below. The socket sits in the temporary folder.
        m_busDaemon.start(daemon, {u"--session"_s, u"--nofork"_s, u"--print-address=1"_s,
                                   u"--address=unix:path="_s + m_dir.filePath(u"bus"_s)});
        // A failed start, or no address within ten seconds, is not a test failure; m_busAddress
        // simply stays empty.
        if (!m_busDaemon.waitForStarted() || !m_busDaemon.waitForReadyRead(10'000))
            return;
        m_busAddress = QString::fromUtf8(m_busDaemon.readLine()).trimmed();
    }

    void cleanupTestCase()
    {
        if (m_busDaemon.state() != QProcess::NotRunning) {
            m_busDaemon.terminate();
            m_busDaemon.waitForFinished();
        }
    }

    // The recorder's list and answer are shared by all rows, so they are reset before each one.
    void init()
    {
        m_opened.clear();
        m_openerSucceeds = true;
    }

    void webAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("opens");

        // Only http and https addresses with a host are accepted, whatever the letter case of the
        // scheme. Any other scheme, a missing host, a relative path, a bare host name, an empty
        // string or a space in the host is refused.
        QTest::newRow("https") << u"https://example.com/app/notes"_s << true;
        QTest::newRow("http") << u"http://example.com"_s << true;
        QTest::newRow("upper-case scheme") << u"HTTPS://example.com/"_s << true;
        QTest::newRow("file") << u"file:///etc/passwd"_s << false;
        QTest::newRow("script") << u"javascript:alert(1)"_s << false;
        QTest::newRow("custom scheme") << u"someapp://open?x=1"_s << false;
        QTest::newRow("mail") << u"mailto:someone@example.com"_s << false;
        QTest::newRow("no host") << u"https:///path"_s << false;
        QTest::newRow("relative") << u"/app/notes"_s << false;
        QTest::newRow("bare host") << u"example.com"_s << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("not a URL") << u"https://exa mple.com"_s << false;
    }

    void webAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, opens);

        QCOMPARE(webAddress(text).has_value(), opens);
        // A connection named "none" that was never connected, so the workspace has no bus to
        // reach.
        DesktopWorkspace workspace(recorder(), QDBusConnection(u"none"_s));
        // A refused address must never reach the opener; an accepted one reaches it exactly once,
        // as the next check counts.
        QCOMPARE(workspace.openURL(QUrl(text)), opens);
        QCOMPARE(m_opened.size(), opens ? 1 : 0);
    }

    void openApplication_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("opens");

        const QString bundle = makeBundle(u"Tool.app"_s);
        QTest::newRow("bundle") << bundle << true;
        // The trailing slash is dropped before opening: openApplication expects the same URL here
        // as for the plain bundle path.
        QTest::newRow("trailing slash") << bundle + u"/"_s << true;
        QTest::newRow("missing") << m_dir.filePath(u"Gone.app"_s) << false;
        // A relative path is refused even though a bundle of that name exists in m_dir.
        QTest::newRow("relative") << u"Tool.app"_s << false;
        QTest::newRow("empty") << QString() << false;
    }

    void openApplication()
    {
        QFETCH(QString, path);
        QFETCH(bool, opens);

        DesktopWorkspace workspace(recorder(), QDBusConnection(u"none"_s));
        QCOMPARE(workspace.openApplication(path), opens);
        if (opens)
            QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.filePath(u"Tool.app"_s))});
        else
            QVERIFY(m_opened.isEmpty());
    }

    void failuresAreAnnounced_data()
    {
        QTest::addColumn<Workspace::Request>("request");
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("openerSucceeds");
        QTest::addColumn<QString>("announced"); // empty: nothing is announced

        const QString bundle = makeBundle(u"Failing Tool.app"_s);
        const QString gone = m_dir.filePath(u"Gone.app"_s);
        QTest::newRow("page opened") << Workspace::Request::openPage << u"https://example.com/app/x"_s << true
                                     << QString();
        // The announced target is the URL's encoded form, so the space in "a b" comes back as %20.
        QTest::newRow("no browser") << Workspace::Request::openPage << u"https://example.com/app/a b"_s
                                    << false << u"https://example.com/app/a%20b"_s;
        // Refused before the opener is asked, so it is announced even though the opener would
        // succeed.
        QTest::newRow("not a web page")
            << Workspace::Request::openPage << u"file:///etc/passwd"_s << true << u"file:///etc/passwd"_s;
        QTest::newRow("bundle shown") << Workspace::Request::revealFile << bundle << true << QString();
        // With no bus, revealFile falls back to opening the containing folder; when that opener
        // also fails, the bundle path is announced.
        QTest::newRow("no file manager, no folder opener")
            << Workspace::Request::revealFile << bundle << false << bundle;
        QTest::newRow("nothing to show") << Workspace::Request::revealFile << gone << true << gone;
        QTest::newRow("application opened")
            << Workspace::Request::openApplication << bundle << true << QString();
        QTest::newRow("nothing to open it with")
            << Workspace::Request::openApplication << bundle << false << bundle;
        QTest::newRow("missing application") << Workspace::Request::openApplication << gone << true << gone;
    }

    void failuresAreAnnounced()
    {
        QFETCH(Workspace::Request, request);
        QFETCH(QString, target);
        QFETCH(bool, openerSucceeds);
        QFETCH(QString, announced);

        m_openerSucceeds = openerSucceeds;
        DesktopWorkspace workspace(recorder(), QDBusConnection(u"none"_s));
        QSignalSpy failed(&workspace, &Workspace::failed);
        // sendRequest returns true exactly when nothing is to be announced. On failure the signal
        // fires once, with the request kind first and the target text second.
        QCOMPARE(sendRequest(workspace, request, target), announced.isEmpty());
        QCOMPARE(failed.size(), announced.isEmpty() ? 0 : 1);
        if (!announced.isEmpty()) {
            QCOMPARE(failed.at(0).at(0).value<Workspace::Request>(), request);
            QCOMPARE(failed.at(0).at(1).toString(), announced);
        }
    }

    void revealWithoutABusOpensTheFolder()
    {
        const QString bundle = makeBundle(u"Reveal.app"_s);
        DesktopWorkspace workspace(recorder(), QDBusConnection(u"none"_s));
        // The trailing slash does not make the bundle its own parent: the folder opened is m_dir,
        // the one that contains the bundle.
        QVERIFY(workspace.revealFile(bundle + u"/"_s));
        QCOMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});

        m_opened.clear();
        // Neither a missing path nor a relative one reaches the opener, and both report failure.
        QVERIFY(!workspace.revealFile(m_dir.filePath(u"Gone.app"_s)));
        QVERIFY(!workspace.revealFile(u"Reveal.app"_s));
        QVERIFY(m_opened.isEmpty());
    }

    void revealThroughTheFileManager_data()
    {
        QTest::addColumn<bool>("fileManagerPresent");
        QTest::addColumn<bool>("fileManagerFails");
        QTest::addColumn<bool>("folderOpens");
        QTest::addColumn<bool>("openerSucceeds");

        // folderOpens means the fallback opener is expected to receive the containing folder. On
        // the last row a failing opener is what makes the workspace announce failure, after both
        // the file manager and the folder opener have failed.
        QTest::newRow("file manager shows it") << true << false << false << true;
        QTest::newRow("no file manager") << false << false << true << true;
        QTest::newRow("file manager refuses") << true << true << true << true;
        QTest::newRow("file manager refuses, no folder opener") << true << true << true << false;
    }

    void revealThroughTheFileManager()
    {
        QFETCH(bool, fileManagerPresent);
        QFETCH(bool, fileManagerFails);
        QFETCH(bool, folderOpens);
        QFETCH(bool, openerSucceeds);
        m_openerSucceeds = openerSucceeds;
        if (m_busAddress.isEmpty())
            QSKIP("no dbus-daemon to run a private session bus");

        // QDBusConnection keeps connections by name, so the data tag gives each row a fresh pair
        // instead of the previous row's. Using two connections makes the call travel through the
        // daemon, as it would between processes.
        const QString tag = QString::fromLatin1(QTest::currentDataTag());
        QDBusConnection serverBus = QDBusConnection::connectToBus(m_busAddress, u"server "_s + tag);
        QDBusConnection clientBus = QDBusConnection::connectToBus(m_busAddress, u"client "_s + tag);
        // The guard disconnects both names however the function ends, including an early return
        // from a failed QVERIFY.
        const auto disconnect = qScopeGuard([&] {
            QDBusConnection::disconnectFromBus(u"server "_s + tag);
            QDBusConnection::disconnectFromBus(u"client "_s + tag);
        });
        QVERIFY(serverBus.isConnected() && clientBus.isConnected());
        FakeFileManager fileManager;
        fileManager.fails = fileManagerFails;
        // Without registration the service name has no owner, so the call fails and the workspace
        // has to fall back to opening the folder.
        if (fileManagerPresent) {
            QVERIFY(serverBus.registerObject(u"/org/freedesktop/FileManager1"_s, &fileManager,
                                             QDBusConnection::ExportAllSlots));
            QVERIFY(serverBus.registerService(u"org.freedesktop.FileManager1"_s));
        }

        const QString bundle = makeBundle(u"Shown Here.app"_s);
        DesktopWorkspace workspace(recorder(), clientBus, 5s);
        QSignalSpy failed(&workspace, &Workspace::failed);
        // revealFile returns true in every row, before the bus reply comes back. The file
        // manager's answer and any fallback arrive later on the event loop, which is why the
        // checks below use QTRY_COMPARE.
        QVERIFY(workspace.revealFile(bundle));

        if (folderOpens) {
            QTRY_COMPARE(m_opened, QList<QUrl>{QUrl::fromLocalFile(m_dir.path())});
        } else {
            QTRY_COMPARE(fileManager.shown.size(), 1);
            // The bundle is sent as a fully encoded file URL, so the space in "Shown Here.app"
            // travels as %20.
            QCOMPARE(fileManager.shown.first(),
                     QStringList{QUrl::fromLocalFile(bundle).toString(QUrl::FullyEncoded)});
            QVERIFY(m_opened.isEmpty());
        }
        // Told only once the folder could not be opened either.
        if (openerSucceeds) {
            QVERIFY(failed.isEmpty());
        } else {
            QTRY_COMPARE(failed.size(), 1);
            QCOMPARE(failed.at(0).at(0).value<Workspace::Request>(), Workspace::Request::revealFile);
            QCOMPARE(failed.at(0).at(1).toString(), bundle);
        }
        if (fileManagerPresent)
            serverBus.unregisterService(u"org.freedesktop.FileManager1"_s);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication. The moc include supplies the
// meta-object code for the two Q_OBJECT classes declared in this file.
QTEST_GUILESS_MAIN(TestWorkspace)
#include "tst_Workspace.moc"
