/*
 * Tests the application object that builds its services and windows from injected factories.
 * AppFixture hands out a Dependencies set whose lambdas record each call in `calls` and keep what
 * they made and what they were handed, so a test can check both the order of construction and that
 * each step receives the object the step before it made. Each slot builds the app, usually calls
 * start(), then drives real widgets, menus, settings files and remembered window frames, polling
 * with the QTRY_ macros wherever the app answers through the event loop. initTestCase sets the
 * application name once. cleanup clears the application version after every slot, because some
 * slots set it and the app reads it while it is being constructed.
 */
#include "App/MenuBuilder.h"
#include "App/QuillmartenApp.h"
#include "App/UpdaterViewModel.h"
#include "Backend/AnalyticsService.h"
#include "Backend/AnalyticsStore.h"
#include "Backend/AppCreationService.h"
#include "Backend/AuthService.h"
#include "Backend/LibraryService.h"
#include "Backend/ReportService.h"
#include "Backend/S3IconUploader.h"
#include "CapturedLog.h"
#include "FakeSystemFacts.h"
#include "FakeWorkspace.h"
#include "FileSizeLimit.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "LibraryStoreFixture.h"
#include "OfflineAuthClient.h"
#include "ScriptedUpdateController.h"
#include "SettingsFiles.h"
#include "TestFiles.h"
#include "ViewModels/AppListViewModel.h"
#include "ViewModels/CommandRouter.h"
#include "ViewModels/SettingsFileText.h"
#include "Views/Main/SettingsView.h"
#include "WindowParts.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

// Registering these types lets MenuLayout and UnreadableFile go into QTest data columns and
// QVariants, which QFETCH and the signal spy's value<UnreadableFile>() need.
Q_DECLARE_METATYPE(Quillmarten::MenuLayout)
Q_DECLARE_METATYPE(Quillmarten::UserDefaults::UnreadableFile)

namespace {

// The menu titles, in order, that the menu bar of every main and detail window must show. The
// ampersands are mnemonic markers and form part of each action's text, so they are compared as
// written.
const QStringList menuTitles{u"Quillmarten"_s, u"&File"_s,   u"&View"_s,
                             u"&Account"_s,    u"&Window"_s, u"&Help"_s};

// The application over services made for the test, which records every call to its factories in
// the order they come.
struct AppFixture
{
    // The factories take the database, the defaults and the library store from here, so the test
    // reads the same defaults object that the app writes.
    LibraryStoreFixture library;
    // Handed to the app unchanged. Tests compare the windows' systemFacts with this pointer, and
    // they set its fields before constructing the app, because construction reads them.
    std::shared_ptr<FakeSystemFacts> facts = std::make_shared<FakeSystemFacts>();
    // The tests set `succeeds` and read `openedURLs` on this object to see what the app asked the
    // desktop to open.
    std::shared_ptr<FakeWorkspace> workspace = std::make_shared<FakeWorkspace>();
    // One entry per factory call, in call order. Tests clear it between phases so that only the
    // calls of the next phase are compared.
    QStringList calls;

    // The policy that readUploadPolicy returns. makeIconUploader compares what it receives with
    // this value, so a policy that was altered or not passed along shows up as a different entry
    // in `calls`.
    S3UploadPolicy policy{
        u"https://bucket.quillmarten.example/"_s,     u"cG9saWN5"_s,         u"AWS4-HMAC-SHA256"_s,
        u"AKIA/20260101/eu-west-1/s3/aws4_request"_s, u"20260101T000000Z"_s, QString(64, u'a'),
        u"00000000-0000-4000-8000-000000000000"_s};

    // What the factories were handed.
    std::shared_ptr<IconUploading> uploaderMade;
    // Compared with uploaderMade by pointer, to prove that the creation service gets the very
    // uploader the factory made.
    std::shared_ptr<IconUploading> uploaderHanded;
    // launchFacts expects this to equal the device snapshot's app version, including "0" when no
    // application version is set.
    QString creationVersion;
    std::shared_ptr<AnalyticsStore> analyticsStoreMade;
    std::shared_ptr<AnalyticsStore> analyticsStoreHanded;
    // Optional, so that an analytics factory that was never called can be told apart from one that
    // was called.
    std::optional<DeviceSnapshot> device;
    QString launchLine;
    // Neither pointer owns anything. The unique_ptr moves into the app, and the tests only compare
    // addresses while the app is alive.
    SourceDirectoryStore *sourceStoreMade = nullptr;
    SourceDirectoryStore *sourceStoreHanded = nullptr;
    // One entry per call to the main window factory, refused calls included. One test calls the
    // services and openDetailWindow stored in these entries.
    QList<WindowEnvironment> mainEnvironments;
    // Repeated paths in this list show whether a detail window was reused or built again.
    QStringList detailPaths;
    // A factory that gives no window.
    bool windowsRefused = false;

    // Each call builds a fresh set. Every lambda captures `this`, so the fixture must outlive any
    // app built from it. Callers may change fields such as defaults, menuLayout or
    // keepsWindowFrames before moving the set into the app.
    QuillmartenApp::Dependencies dependencies()
    {
        QuillmartenApp::Dependencies make;
        make.systemFacts = facts;
        make.defaults = &library.defaults;
        make.makeReportService = [this] {
            calls << u"report service"_s;
            // A real report service over the fixture's database, so the app works with genuine
            // objects and only the wiring is observed.
            return std::make_shared<ReportService>(library.database);
        };
        make.readUploadPolicy = [this] {
            calls << u"upload policy"_s;
            return policy;
        };
        make.makeIconUploader = [this](const S3UploadPolicy &read) -> std::shared_ptr<IconUploading> {
            // The label records whether the uploader factory was handed the same policy the reader
            // returned.
            calls << (read == policy ? u"icon uploader"_s : u"icon uploader without the policy"_s);
            // Kept before it is returned, so startsInItsOrder can check that the creation service
            // received this same pointer.
            uploaderMade =
                std::make_shared<S3IconUploader>(read, QUrl(u"https://icons.quillmarten.example/"_s));
            return uploaderMade;
        };
        make.makeAppCreationService = [this](std::shared_ptr<IconUploading> uploader,
                                             const QString &version) {
            calls << u"app creation service"_s;
            uploaderHanded = uploader;
            creationVersion = version;
            // The uploader is moved into a real creation service, so the app holds a working
            // service as well as the pointer the test recorded.
            return std::make_shared<AppCreationService>(library.database, std::move(uploader), version);
        };
        make.makeAnalyticsStore = [this]() -> std::shared_ptr<AnalyticsStore> {
            calls << u"analytics store"_s;
            // Backed by the fixture's defaults and saved before it is returned, for the pointer
            // comparison with analyticsStoreHanded.
            analyticsStoreMade = std::make_shared<UserDefaultsAnalyticsStore>(library.defaults);
            return analyticsStoreMade;
        };
        make.makeAnalyticsService = [this](std::shared_ptr<AnalyticsStore> store,
                                           const DeviceSnapshot &snapshot) {
            calls << u"analytics service"_s;
            analyticsStoreHanded = store;
            device = snapshot;
            // The snapshot comes from the app. Storing it lets launchFacts compare what the app
            // derived from the system facts and the version.
            return std::make_shared<AnalyticsService>(library.database, std::move(store), snapshot);
        };
        // Only records the call. The entry marks where in the construction order the app
        // configures the backend.
        make.configureBackend = [this] { calls << u"backend configured"_s; };
        make.logLaunch = [this](const QString &line) {
            calls << u"launch logged"_s;
            // Keeps the exact text, which launchFacts compares, for example "launch v2.0.1 macOS
            // 14.6.1 MacBookPro18,3".
            launchLine = line;
        };
        make.makeSourceStore = [this] {
            calls << u"source store"_s;
            auto store = std::make_unique<SourceDirectoryStore>(library.defaults);
            // The raw pointer is taken before ownership moves out with the return, because the
            // unique_ptr is no longer reachable afterwards.
            sourceStoreMade = store.get();
            return store;
        };
        make.makeAuthService = [this] {
            calls << u"auth service"_s;
            // The auth service runs over an offline client built on the fixture's defaults.
            return std::make_shared<AuthService>(library.database, offlineAuthClient(library.defaults));
        };
        make.makeUpdater = [this] {
            calls << u"updater"_s;
            // The updater gets a scripted controller, so no real update check runs.
            return std::make_unique<UpdaterViewModel>(std::make_unique<ScriptedUpdateController>(true));
        };
        make.makeLibraryStore = [this](SourceDirectoryStore &sources) {
            calls << u"library store"_s;
            // Records which source store the app passed in. startsInItsOrder expects it to be the
            // app's own store.
            sourceStoreHanded = &sources;
            return library.build(sources);
        };
        make.makeMainWindow = [this](const WindowEnvironment &environment) -> QWidget * {
            calls << u"main window"_s;
            mainEnvironments.append(environment);
            // Returns null when windows are refused. Otherwise it returns a plain label, yet other
            // tests find a QMainWindow with menus in mainWindows(), so they expect the app to wrap
            // what this factory returns.
            return windowsRefused ? nullptr : new QLabel(u"main"_s);
        };
        make.makeDetailWindow = [this](const QString &path, const WindowEnvironment &) -> QWidget * {
            calls << u"detail window"_s;
            detailPaths.append(path);
            if (windowsRefused)
                return nullptr;
            // A root view that is a window of its own keeps it.
            auto *window = new QMainWindow;
            // oneDetailWindowPerPath casts the detail window to QMainWindow to read the height of
            // its menu widget, which works only because this factory builds a QMainWindow.
            window->setCentralWidget(new QLabel(path));
            return window;
        };
        make.workspace = workspace;
        // No folders are chosen and exporting diagnostics does nothing. The website address is
        // what the Website menu item opens and what each window environment carries.
        make.chooseFolders = [] { return QList<QUrl>(); };
        make.exportDiagnostics = [] {};
        make.websiteURL = QUrl(u"https://catalog.quillmarten.example"_s);
        return make;
    }
};

// Returns an empty list for a widget that is not a QMainWindow or has no menu widget. menuWidget()
// is checked first because QMainWindow::menuBar() creates a menu bar when none exists.
QStringList menuBarTitles(QWidget *window)
{
    auto *mainWindow = qobject_cast<QMainWindow *>(window);
    if (!mainWindow || !mainWindow->menuWidget())
        return {};
    QStringList titles;
    // Each top-level action of the menu bar is one menu, and its text is the menu's title.
    for (QAction *menu : mainWindow->menuBar()->actions())
        titles.append(menu->text());
    return titles;
}

} // namespace

class QuillmartenAppTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set once for the whole run. mainWindowSize expects the main window's title to equal this
    // name.
    void initTestCase() { QCoreApplication::setApplicationName(u"Quillmarten"_s); }

    // startsInItsOrder and launchFacts set the version, and the app reads it during construction,
    // so a leftover value would change the launch line of every later slot.
    void cleanup() { QCoreApplication::setApplicationVersion(QString()); }

    void startsInItsOrder()
    {
        // With a version set, construction logs a launch line that contains it.
        QCoreApplication::setApplicationVersion(u"2.0.1"_s);
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        // Construction alone runs nine factories and ends with the source store. Auth, the updater
        // and the library store wait for start().
        QCOMPARE(fixture.calls,
                 (QStringList{u"report service"_s, u"upload policy"_s, u"icon uploader"_s,
                              u"app creation service"_s, u"analytics store"_s, u"analytics service"_s,
                              u"backend configured"_s, u"launch logged"_s, u"source store"_s}));
        // Each service is handed what the step before it made.
        QCOMPARE(fixture.uploaderHanded, fixture.uploaderMade);
        QCOMPARE(fixture.analyticsStoreHanded, fixture.analyticsStoreMade);
        // The app hands out the store the factory made, compared by address. The app owns it.
        QCOMPARE(&app.sourceStore(), fixture.sourceStoreMade);
        QVERIFY(app.reportService() && app.appCreationService() && app.analytics());

        fixture.calls.clear();
        app.start();
        QCOMPARE(fixture.calls,
                 (QStringList{u"auth service"_s, u"updater"_s, u"library store"_s, u"main window"_s}));
        // The library store scans the folders of the one source-folder store, which it does not
        // start to do yet.
        QCOMPARE(fixture.sourceStoreHanded, &app.sourceStore());
        // After start() the library store still stands in the idle phase: it is built but does not
        // scan.
        QCOMPARE(app.libraryStore().phase(), LoadPhase::idle());

        // The objects of the windows are made once.
        fixture.calls.clear();
        // After start(), opening a main window or a detail window runs only that window's factory.
        // Showing the settings window runs no factory.
        app.openMainWindow();
        app.openDetailWindow(u"/Applications/Editor.app"_s);
        app.showSettings();
        QCOMPARE(fixture.calls, (QStringList{u"main window"_s, u"detail window"_s}));
    }

    // The window says once what became of a settings file that could not be read; the log alone
    // leaves the user with folders that changed for no reason they can see.
    void tellsOfAnUnreadableSettingsFile_data()
    {
        // The first row's trailing comma makes the JSON unreadable. The second row is the same
        // object without it.
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("told");

        QTest::newRow("a trailing comma") << QByteArray(R"({"tableLens": "info",})") << true;
        QTest::newRow("a file without a mistake") << QByteArray(R"({"tableLens": "info"})") << false;
    }

    void tellsOfAnUnreadableSettingsFile()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, told);
        AppFixture fixture;
        // The file is written first and then read by a new UserDefaults, which replaces the
        // fixture's defaults. Its unreadable state therefore exists before the app is built.
        const QString path = fixture.library.folder.filePath(u"broken settings.json"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(settings);
        file.close();
        UserDefaults defaults(path);
        QuillmartenApp::Dependencies dependencies = fixture.dependencies();
        dependencies.defaults = &defaults;
        QuillmartenApp app(std::move(dependencies));

        // The notice is looked for only after start(), once a main window exists for it to sit
        // over.
        app.start();

        auto *notice = qobject_cast<QMessageBox *>(app.settingsFileNotice());
        QCOMPARE(notice != nullptr, told);
        if (!notice)
            return;
        // The notice is parented to the first main window, so it appears over that window.
        QCOMPARE(notice->parentWidget(), app.mainWindows().first());
        // Polled, because the notice may become visible only after events run.
        QTRY_VERIFY(notice->isVisible());
        // The text comes from the same function the app uses, built from the defaults' own record
        // of the file and any save failure.
        QCOMPARE(notice->text(),
                 unreadableSettingsMessage(*defaults.unreadableAtStart(), defaults.saveFailure()));
        // Plain text keeps characters quoted from the file from being read as rich-text markup.
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        notice->accept();
        // Once: another main window says nothing more.
        app.openMainWindow();
        // Polled until the app drops the accepted notice. The second main window must not bring it
        // back.
        QTRY_VERIFY(!app.settingsFileNotice());
    }

    // A hand edit of the settings file, read at the next change in the window, takes the road of
    // one read at the start: the window tells of a mistake in it in the same words, and what
    // stands whole in it (a folder added by hand) is kept and followed.
    void tellsOfAHandEditReadWhileRunning_data()
    {
        QTest::addColumn<bool>("mistake");

        QTest::newRow("a folder added, and a closing brace dropped") << true;
        QTest::newRow("a folder added") << false;
    }

    void tellsOfAHandEditReadWhileRunning()
    {
        QFETCH(bool, mistake);
        AppFixture fixture;
        // Every setting in use is written into the fixture's defaults, so the file holds a full
        // set before the app starts.
        UserDefaults &defaults = fixture.library.defaults;
        const QString path = defaults.fileName();
        QVariantMap settings = settingsInUse();
        for (auto setting = settings.cbegin(); setting != settings.cend(); ++setting)
            defaults.setValue(setting.key(), setting.value());
        QuillmartenApp app(fixture.dependencies());
        app.start();
        // The short wait lets start-up work settle. flush then writes the values to disk, so the
        // edit below replaces a complete file.
        QTest::qWait(5);
        QVERIFY(!app.settingsFileNotice());
        defaults.flush();

        const QString added = fixture.library.folder.filePath(u"More Apps"_s);
        // The map gets a second folder. In the mistake row the text written from it is then spoilt
        // by one character.
        settings.insert(SourceDirectoryStore::settingsKey(),
                        QStringList{u"/Volumes/Mac/Applications"_s, added});
        QByteArray edited = settingsFileAsWritten(settings);
        if (mistake)
            edited.remove(edited.indexOf("    },\n    \"sourceDirectories\"") + 4, 1);
        QVERIFY(writeFile(path, edited));
        // The spy is attached before the change that makes the defaults read the edited file.
        QSignalSpy read(&defaults, &UserDefaults::unreadableFileRead);
        // This ordinary change is what makes the defaults read the hand-edited file.
        defaults.setValue(AppListViewModel::lensSetting(), u"compatibility"_s);

        // In both rows the folder list grows to two and ends with the added folder, so the whole
        // part of a spoilt file is still followed.
        QTRY_COMPARE(app.sourceStore().directories().size(), 2);
        QCOMPARE(app.sourceStore().directories().constLast(), QUrl::fromLocalFile(added));
        if (!mistake) {
            // The wait gives a late notice time to appear before the test asserts that there is
            // none.
            QTest::qWait(20);
            QVERIFY(!app.settingsFileNotice());
            return;
        }
        QTRY_VERIFY(app.settingsFileNotice());
        auto *notice = qobject_cast<QMessageBox *>(app.settingsFileNotice());
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        // Exactly one unreadableFileRead signal is expected. Its first argument describes the file
        // and feeds the same message function as at start.
        QCOMPARE(read.count(), 1);
        const auto file = read.at(0).at(0).value<UserDefaults::UnreadableFile>();
        QCOMPARE(notice->text(), unreadableSettingsMessage(file, defaults.saveFailure()));
        QVERIFY2(
            notice->text().startsWith(u"Your settings file has a mistake: on line "_s) &&
                notice->text().contains(
                    u", the closing brace of the setting for the main window's position and size is missing."_s),
            qPrintable(notice->text()));
        notice->accept();
        QTRY_VERIFY(!app.settingsFileNotice());
        // What the file holds now reads whole, with the folder.
        const UserDefaults reader(path);
        QVERIFY(!reader.startedFromUnreadableFile());
        QCOMPARE(reader.stringListValue(SourceDirectoryStore::settingsKey())->constLast(), added);
    }

    // A hand edit with a mistake read as the program quits, with no window left to tell of it, or
    // told over a window the program then quit without an answer, is told at the next start in
    // the words a window would have used then; once answered, it is not told again.
    void tellsAtTheNextStartOfAHandEditLeftUnanswered_data()
    {
        QTest::addColumn<bool>("shownBeforeQuitting");

        QTest::newRow("read as the program quits") << false;
        QTest::newRow("shown, and the program quit over it") << true;
    }

    void tellsAtTheNextStartOfAHandEditLeftUnanswered()
    {
        QFETCH(bool, shownBeforeQuitting);
        AppFixture fixture;
        // The settings file sits in a subfolder, which must exist before the file can be written.
        const QString path = fixture.library.folder.filePath(u"settings/Quillmarten.json"_s);
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY(writeFile(path, settingsFileAsWritten(settingsInUse())));
        {
            // The first run lives in its own scope, so its app and defaults are destroyed before
            // the second start reads the file.
            UserDefaults defaults(path);
            QuillmartenApp::Dependencies dependencies = fixture.dependencies();
            dependencies.defaults = &defaults;
            QuillmartenApp app(std::move(dependencies));
            app.start();
            QTest::qWait(5);
            defaults.flush();
            QVERIFY(!app.settingsFileNotice());
            QByteArray edited = readFile(path);
            // A path without quotes after the first folder makes the JSON invalid, while the path
            // stays readable in the message text.
            edited.replace(R"("/Volumes/Mac/Applications")", R"("/Volumes/Mac/Applications", /Volumes/More)");
            QVERIFY(writeFile(path, edited));
            // In the shown row the test waits for the notice before quitting. In the other row the
            // program quits before any notice appears.
            if (shownBeforeQuitting)
                QTRY_VERIFY(app.settingsFileNotice());
            // The window moves, and the program quits at once: its place is saved as it goes.
            app.mainWindows().constFirst()->move(app.mainWindows().constFirst()->pos() + QPoint(30, 20));
            QApplication::closeAllWindows();
        }

        // A new defaults object over the same file finds exactly one notice that was never told.
        UserDefaults defaults(path);
        QCOMPARE(defaults.untoldNotices().size(), 1);
        const UserDefaults::UnreadableFile file = defaults.untoldNotices().constFirst();
        QuillmartenApp::Dependencies dependencies = fixture.dependencies();
        dependencies.defaults = &defaults;
        {
            QuillmartenApp app(std::move(dependencies));
            app.start();
            // The second start shows the stored notice even though the file itself was not edited
            // again.
            QTRY_VERIFY(app.settingsFileNotice());
            auto *notice = qobject_cast<QMessageBox *>(app.settingsFileNotice());
            QVERIFY(notice);
            QCOMPARE(notice->text(), unreadableSettingsMessage(file, defaults.saveFailure()));
            QVERIFY2(notice->text().contains(u"/Volumes/More"_s), qPrintable(notice->text()));
            QTRY_VERIFY(notice->isVisible());
            // Return answers the notice as a user would, instead of calling accept() directly.
            QTest::keyClick(notice, Qt::Key_Return);
            QTRY_VERIFY(!app.settingsFileNotice());
        }
        // After the flush, a third reader finds no untold notice, so an answered notice is cleared
        // from the file.
        defaults.flush();
        const UserDefaults third(path);
        QVERIFY(third.untoldNotices().isEmpty());
    }

    // Settings that cannot be saved are told in the window once, with the reason, since changes
    // then last only until the program quits; a settings file that could not be read says it in
    // its own notice. Saves that fail again after one succeeded are not told again.
    void tellsOnceThatTheSettingsCannotBeSaved_data()
    {
        QTest::addColumn<bool>("folderInTheFilesPlace"); // else: a full disk at a change

        QTest::newRow("a full disk at a change") << false;
        QTest::newRow("a folder in the settings file's place") << true;
    }

    void tellsOnceThatTheSettingsCannotBeSaved()
    {
        QFETCH(bool, folderInTheFilesPlace);
        AppFixture fixture;
        const QString path = fixture.library.folder.filePath(u"settings/Quillmarten.json"_s);
        // In the folder row a directory occupies the settings file's own path, so the file can
        // neither be read nor saved from the start. Otherwise only the parent folder is made.
        QVERIFY(QDir().mkpath(folderInTheFilesPlace ? path : QFileInfo(path).path()));
        UserDefaults defaults(path);
        // Counts every failed save, including those the window stays silent about.
        QSignalSpy failed(&defaults, &UserDefaults::saveFailed);
        QuillmartenApp::Dependencies dependencies = fixture.dependencies();
        dependencies.defaults = &defaults;
        QuillmartenApp app(std::move(dependencies));
        app.start();
        const QString lens = AppListViewModel::lensSetting();
        // While `full` is alive the expected reason is "File too large". It lives only inside this
        // lambda, and later saves outside it succeed again.
        const auto changeOnAFullDisk = [&] {
            const FileSizeLimit full(8);
            // If the limit could not be put in place, the test stops here instead of going on with
            // a save that did not fail.
            QVERIFY(full.isActive());
            defaults.setValue(lens, QString(100, u'x'));
            defaults.flush();
        };

        if (!folderInTheFilesPlace)
            changeOnAFullDisk();
        QTRY_VERIFY(app.settingsFileNotice());
        auto *notice = qobject_cast<QMessageBox *>(app.settingsFileNotice());
        QVERIFY(notice);
        QTRY_VERIFY(notice->isVisible());
        QVERIFY(defaults.saveFailure());
        // The folder row gets the unreadable-file notice, which also carries the save failure. The
        // disk row gets the message that the settings cannot be saved, built from the path and the
        // failure.
        QCOMPARE(notice->text(),
                 folderInTheFilesPlace
                     ? unreadableSettingsMessage(*defaults.unreadableAtStart(), defaults.saveFailure())
                     : unsavedSettingsMessage(path, *defaults.saveFailure()));
        // The reasons are the C library's error texts for a directory and for a file that is too
        // large.
        QVERIFY2(
            notice->text().contains(u"(%1), so changes you make now last only until Quillmarten quits."_s.arg(
                folderInTheFilesPlace ? u"Is a directory"_s : u"File too large"_s)),
            qPrintable(notice->text()));
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        notice->accept();
        QTRY_VERIFY(!app.settingsFileNotice());

        if (!folderInTheFilesPlace) {
            // In the disk row one good save clears saveFailure, and a second full-disk change then
            // fails again.
            defaults.setValue(lens, u"info"_s);
            defaults.flush();
            QVERIFY(!defaults.saveFailure());
            changeOnAFullDisk();
        } else {
            // In the folder row a further change fails against the directory again.
            defaults.setValue(lens, u"info"_s);
        }
        // The disk row counts two failures, one for each full-disk change. The folder row counts
        // one, from this change.
        QTRY_COMPARE(failed.count(), folderInTheFilesPlace ? 1 : 2);
        // The wait gives a second notice time to appear before the test asserts that none did.
        QTest::qWait(20);
        QVERIFY(!app.settingsFileNotice());
    }

    void launchFacts_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<std::optional<int>>("macOSMajor");
        QTest::addColumn<bool>("arm64");
        QTest::addColumn<QString>("launchLine");
        QTest::addColumn<DeviceSnapshot>("device");

        // Major version 14 gives the OS name "macos14". An unknown major such as 99 gives no OS
        // name. arm64 chooses "appleSilicon" or "intel".
        QTest::newRow("Sonoma on Apple silicon")
            << u"2.0.1"_s << std::optional<int>(14) << true << u"launch v2.0.1 macOS 14.6.1 MacBookPro18,3"_s
            << DeviceSnapshot{u"MacBookPro18,3"_s, u"macos14"_s, u"appleSilicon"_s, u"2.0.1"_s};
        QTest::newRow("an Intel Mac")
            << u"2.0.1"_s << std::optional<int>(14) << false << u"launch v2.0.1 macOS 14.6.1 MacBookPro18,3"_s
            << DeviceSnapshot{u"MacBookPro18,3"_s, u"macos14"_s, u"intel"_s, u"2.0.1"_s};
        QTest::newRow("a release the table does not know")
            << u"2.0.1"_s << std::optional<int>(99) << true << u"launch v2.0.1 macOS 14.6.1 MacBookPro18,3"_s
            << DeviceSnapshot{u"MacBookPro18,3"_s, std::nullopt, u"appleSilicon"_s, u"2.0.1"_s};
        // With no version set, both the launch line and the snapshot use "0" in place of a
        // version, as "v0" and "0".
        QTest::newRow("no version") << QString() << std::optional<int>(14) << true
                                    << u"launch v0 macOS 14.6.1 MacBookPro18,3"_s
                                    << DeviceSnapshot{u"MacBookPro18,3"_s, u"macos14"_s, u"appleSilicon"_s,
                                                      u"0"_s};
    }

    void launchFacts()
    {
        QFETCH(QString, version);
        QFETCH(std::optional<int>, macOSMajor);
        QFETCH(bool, arm64);
        QFETCH(QString, launchLine);
        QFETCH(DeviceSnapshot, device);

        QCoreApplication::setApplicationVersion(version);
        AppFixture fixture;
        // The facts are set before the app is built, because construction takes the snapshot from
        // them.
        fixture.facts->macOSMajor = macOSMajor;
        fixture.facts->arm64 = arm64;
        QuillmartenApp app(fixture.dependencies());
        // The launch line's OS text stays "14.6.1" even in the unknown-release row, since it does
        // not come from the major-version table.
        QCOMPARE(fixture.launchLine, launchLine);
        QCOMPARE(fixture.device, device);
        QCOMPARE(app.deviceSnapshot(), device);
        QCOMPARE(fixture.creationVersion, device.appVersion);
    }

    void windowsShareTheApplicationsObjects()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *second = app.openMainWindow();
        QVERIFY(second);
        QCOMPARE(app.mainWindows().size(), 2);
        QCOMPARE(fixture.mainEnvironments.size(), 2);
        // Every main window's environment carries the same objects, compared by pointer, so the
        // windows share the app's state instead of holding copies.
        for (const WindowEnvironment &environment : std::as_const(fixture.mainEnvironments)) {
            QCOMPARE(environment.store, &app.libraryStore());
            QCOMPARE(environment.auth, app.auth());
            QCOMPARE(environment.router, app.router());
            QCOMPARE(environment.defaults, &fixture.library.defaults);
            QCOMPARE(environment.systemFacts, fixture.facts);
            QCOMPARE(environment.website, QUrl(u"https://catalog.quillmarten.example"_s));
            QCOMPARE(environment.services.auth, app.auth());
            QCOMPARE(environment.services.reportService, app.reportService());
            QCOMPARE(environment.services.appCreationService, app.appCreationService());
            QCOMPARE(environment.services.analytics, app.analytics());
            QCOMPARE(environment.services.systemFacts, fixture.facts);
            // The app must supply an onAppCreated callback, because the next step calls it.
            QVERIFY(environment.services.onAppCreated);
        }

        // A record created from any window reaches the one library store.
        CatalogApp record;
        record.slug = u"editor"_s;
        record.name = u"Editor"_s;
        QSignalSpy rebuilt(&app.libraryStore(), &AppLibraryStore::rowsChanged);
        // The callback is taken from the first window's environment. The spy shows that it reached
        // the single library store.
        fixture.mainEnvironments.first().services.onAppCreated(CreatedApp{u"editor"_s, record, true});
        // The rows are rebuilt on a worker and published once.
        QTRY_COMPARE(rebuilt.size(), 1);

        // A window may open the detail window of a path.
        fixture.mainEnvironments.last().openDetailWindow(u"/Applications/Editor.app"_s);
        QCOMPARE(fixture.detailPaths, QStringList{u"/Applications/Editor.app"_s});
    }

    void mainWindowSize()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        auto *window = qobject_cast<QMainWindow *>(app.mainWindows().value(0));
        QVERIFY(window);
        // The window is first exposed so that the resize applies to a shown window.
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(window->windowTitle(), u"Quillmarten"_s);
        // The window is resized far below the expected minimum. The central widget must still keep
        // at least 900 by 560.
        window->resize(300, 200);
        QVERIFY(window->centralWidget()->width() >= 900);
        QVERIFY(window->centralWidget()->height() >= 560);
    }

    void oneDetailWindowPerPath()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        const QString editor = u"/Applications/Editor.app"_s;
        const QString viewer = u"/Applications/Viewer.app"_s;

        QWidget *first = app.openDetailWindow(editor);
        QVERIFY(first);
        // Detail windows are keyed by path: asking again returns the same window without calling
        // the factory.
        QCOMPARE(app.openDetailWindow(editor), first);
        QWidget *second = app.openDetailWindow(viewer);
        QVERIFY(second && second != first);
        QCOMPARE(fixture.detailPaths, (QStringList{editor, viewer}));
        QCOMPARE(app.detailWindow(editor), first);
        // The expected size is 460 wide and 640 plus the menu bar's hinted height tall, so the
        // content area is 460 by 640 below the menus.
        QCOMPARE(first->size(),
                 QSize(460, 640 + qobject_cast<QMainWindow *>(first)->menuWidget()->sizeHint().height()));

        // Closed, it is made anew.
        QPointer<QWidget> closed = first;
        // Closing deletes the window, which clears the QPointer, and the app's lookup for that
        // path then returns null.
        first->close();
        QTRY_VERIFY(!closed);
        QCOMPARE(app.detailWindow(editor), nullptr);
        QWidget *again = app.openDetailWindow(editor);
        QVERIFY(again);
        QCOMPARE(fixture.detailPaths, (QStringList{editor, viewer, editor}));
        QCOMPARE(app.detailWindow(viewer), second);

        // An empty path returns null before the factory is called, so detailPaths stays at three
        // entries.
        QCOMPARE(app.openDetailWindow(QString()), nullptr);
        QCOMPARE(fixture.detailPaths.size(), 3);
    }

    void noWindowFromTheFactory()
    {
        AppFixture fixture;
        fixture.windowsRefused = true;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        // A null window from the factory leaves mainWindows() empty instead of adding a null
        // entry.
        QVERIFY(app.mainWindows().isEmpty());
        QCOMPARE(app.openDetailWindow(u"/Applications/Editor.app"_s), nullptr);
        QCOMPARE(app.detailWindow(u"/Applications/Editor.app"_s), nullptr);
    }

    void everyMainAndDetailWindowHasTheMenus()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *second = app.openMainWindow();
        QWidget *detail = app.openDetailWindow(u"/Applications/Editor.app"_s);
        for (QWidget *window : {app.mainWindows().first(), second, detail})
            QCOMPARE(menuBarTitles(window), menuTitles);
        // The settings window has no menu bar, so the probe returns an empty list for it.
        QVERIFY(menuBarTitles(app.showSettings()).isEmpty());
    }

    void settingsWindowOverTheSourceStore()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        auto *settings = qobject_cast<SettingsView *>(app.showSettings());
        QVERIFY(settings);
        QCOMPARE(settings->windowTitle(), u"Settings"_s);
        // Asking for settings again returns the open window instead of making a second one.
        QCOMPARE(app.showSettings(), settings);

        // A folder added anywhere is listed there and scanned by the library store.
        const qsizetype before = settings->folderRows().size();
        // Adding a folder through the store updates the settings view's rows and the library
        // store's directory list at once, without waiting.
        app.sourceStore().add({QUrl::fromLocalFile(fixture.library.folder.filePath(u"More Apps"_s))});
        QCOMPARE(settings->folderRows().size(), before + 1);
        QCOMPARE(app.libraryStore().sourceDirectories(), app.sourceStore().directories());

        // A closed settings window is deleted, and the next showSettings makes a new one that is
        // visible.
        QPointer<QWidget> closed = settings;
        settings->close();
        QTRY_VERIFY(!closed);
        QWidget *reopened = app.showSettings();
        QVERIFY(reopened);
        QVERIFY(reopened->isVisible());
    }

    // Closing the last main window leaves the detail windows; the Window menu brings a main
    // window back, and a sign-in asked for or made without one still reaches its place.
    void mainWindowComesBack()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *detail = app.openDetailWindow(u"/Applications/Editor.app"_s);
        QWidget *first = app.mainWindows().value(0);
        QVERIFY(first && detail);

        // With one open, the item brings it to the front.
        const auto mainWindowItem = [](QWidget *window) { return actionWithText(window, u"Main Window"_s); };
        QVERIFY(mainWindowItem(detail));
        // With a main window open, the item makes no new one: the main window factory has still
        // been called only once.
        mainWindowItem(detail)->trigger();
        QCOMPARE(app.mainWindows(), QList<QWidget *>{first});
        QCOMPARE(fixture.mainEnvironments.size(), 1);

        // Closing the main window empties the list at once, and the detail window stays shown.
        first->close();
        QVERIFY(app.mainWindows().isEmpty());
        QVERIFY(detail->isVisible());

        // Without a main window the favourites follow a sign-in made elsewhere.
        const UserAccount jane{u"uid-1"_s, u"jane"_s};
        // With no main window open, account changes still reach the library store.
        app.auth()->setAccount(jane);
        QCOMPARE(app.libraryStore().library().account(), std::optional(jane));
        app.auth()->setAccount(std::nullopt);
        QCOMPARE(app.libraryStore().library().account(), std::nullopt);

        // Without a main window, the item makes a new one instead of showing the closed one.
        mainWindowItem(detail)->trigger();
        QCOMPARE(app.mainWindows().size(), 1);
        QVERIFY(app.mainWindows().first() != first);
        QVERIFY(app.mainWindows().first()->isVisible());

        // "Sign In…" asked for from the detail window brings the main window, which shows the
        // sheet, to the front; without one it opens one.
        detail->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(detail));
        // Asking for the sign-in sheet makes the main window the active window.
        app.auth()->setShowLoginSheet(true);
        QTRY_COMPARE(QApplication::activeWindow(), app.mainWindows().first());
        app.auth()->setShowLoginSheet(false);
        app.mainWindows().first()->close();
        QVERIFY(app.mainWindows().isEmpty());
        // With no main window, the request opens one. That is the factory's third main window: the
        // first, the one brought back, and this one.
        app.auth()->setShowLoginSheet(true);
        QCOMPARE(app.mainWindows().size(), 1);
        QCOMPARE(fixture.mainEnvironments.size(), 3);
    }

    void closeKeysCloseTheSettingsWindow_data()
    {
        QTest::addColumn<QKeySequence>("keys");
        QTest::addColumn<MenuLayout>("layout");
        QTest::addColumn<bool>("closes");
        QTest::newRow("close keys") << QKeySequence(QKeySequence::Close) << MenuLayout::applicationMenu
                                    << true;
        // Escape closes the settings window only under the application-menu layout.
        QTest::newRow("Escape") << QKeySequence(Qt::Key_Escape) << MenuLayout::applicationMenu << true;
        // There a settings window stays until it is closed.
        QTest::newRow("Escape on macOS") << QKeySequence(Qt::Key_Escape) << MenuLayout::macOS << false;
    }

    void closeKeysCloseTheSettingsWindow()
    {
        QFETCH(QKeySequence, keys);
        QFETCH(MenuLayout, layout);
        QFETCH(bool, closes);

        AppFixture fixture;
        QuillmartenApp::Dependencies dependencies = fixture.dependencies();
        // The layout is chosen before the app is built.
        dependencies.menuLayout = layout;
        QuillmartenApp app(std::move(dependencies));
        app.start();
        QPointer<QWidget> settings = app.showSettings();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        // The keys go to the settings window itself, which was made active first so that it
        // receives them.
        QTest::keySequence(settings, keys);
        if (closes)
            QTRY_VERIFY(!settings);
        else
            QVERIFY(settings && settings->isVisible());
    }

    void quitFromTheSettingsWindow_data()
    {
        QTest::addColumn<bool>("alone");
        QTest::newRow("before the other windows") << false;
        QTest::newRow("the last window open") << true;
    }

    // The settings window has no menus, yet their keys answer there as in every window.
    void quitFromTheSettingsWindow()
    {
        QFETCH(bool, alone);

        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QPointer<QWidget> detail = app.openDetailWindow(u"/Applications/Editor.app"_s);
        QPointer<QWidget> main = app.mainWindows().value(0);
        QVERIFY(main && detail);
        // In the alone row the other windows are closed and deleted first, so the settings window
        // is the only one left.
        if (alone) {
            main->close();
            detail->close();
            QTRY_VERIFY(!main && !detail);
        }
        QPointer<QWidget> settings = app.showSettings();
        QVERIFY(QTest::qWaitForWindowActive(settings));
        // Ctrl+Q sent to the menuless settings window quits, which closes every window, including
        // any main and detail windows still open.
        QTest::keySequence(settings, QKeySequence(u"Ctrl+Q"_s));
        QTRY_VERIFY(!settings && !main && !detail);
        QVERIFY(app.mainWindows().isEmpty());
    }

    // Each kind of window opens where the last of its kind was when it closed, as large as it was;
    // a brought-back main window too.
    void windowsOpenWhereTheLastWas()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        // Compares the position together with the widget's own size, not the outer frame geometry.
        const auto frame = [](const QWidget *window) { return QRect(window->pos(), window->size()); };
        // closeAt places the window, waits until the place applies, closes the window and waits
        // until it is deleted, by which time its frame has been remembered.
        const auto closeAt = [&](QWidget *window, const QRect &place) {
            window->resize(place.size());
            window->move(place.topLeft());
            QTRY_COMPARE(frame(window), place);
            QPointer<QWidget> closing = window;
            window->close();
            QTRY_VERIFY(!closing);
        };

        const QRect mainPlace(300, 120, 1000, 700);
        closeAt(app.mainWindows().value(0), mainPlace);
        // showMainWindow brings back a main window at the last one's frame.
        QWidget *main = app.showMainWindow();
        QVERIFY(QTest::qWaitForWindowExposed(main));
        QCOMPARE(frame(main), mainPlace);

        const QString editor = u"/Applications/Editor.app"_s;
        const QRect detailPlace(700, 200, 420, 500);
        closeAt(app.openDetailWindow(editor), detailPlace);
        QWidget *detail = app.openDetailWindow(editor);
        QCOMPARE(frame(detail), detailPlace);

        const QPoint settingsPlace(50, 600);
        QWidget *settings = app.showSettings();
        // The settings window keeps its size. Only the remembered position is checked.
        closeAt(settings, QRect(settingsPlace, settings->size()));
        QCOMPARE(app.showSettings()->pos(), settingsPlace);

        // The frames are in the settings file, where the user can read them.
        QCOMPARE(fixture.library.defaults.mapValue(u"mainWindowFrame"_s).value_or(QVariantMap()),
                 (QVariantMap{{u"x"_s, 300},
                              {u"y"_s, 120},
                              {u"width"_s, 1000},
                              {u"height"_s, 700},
                              {u"maximized"_s, false}}));
        QVERIFY(fixture.library.defaults.mapValue(u"detailWindowFrame"_s));
        QVERIFY(fixture.library.defaults.mapValue(u"settingsWindowFrame"_s));
    }

    void startsAndQuitsKeepTheFrame_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("maximized");

        QTest::newRow("main window, maximised") << u"mainWindowFrame"_s << true;
        QTest::newRow("main window") << u"mainWindowFrame"_s << false;
        QTest::newRow("detail window, maximised") << u"detailWindowFrame"_s << true;
        QTest::newRow("detail window") << u"detailWindowFrame"_s << false;
        QTest::newRow("settings window") << u"settingsWindowFrame"_s << false;
    }

    // A start and a quit with no move leave a window's remembered frame as it was, maximised or
    // not, on a desktop that draws a frame around the windows; restored, the window stands where
    // it stood before it was maximised.
    void startsAndQuitsKeepTheFrame()
    {
        QFETCH(QString, key);
        QFETCH(bool, maximized);

        AppFixture fixture;
        const QPoint place(140, 90);
        // The frame is seeded before the first start: position 140,90, size 460 by 640, and the
        // row's maximised flag.
        fixture.library.defaults.setValue(key, QVariantMap{{u"x"_s, place.x()},
                                                           {u"y"_s, place.y()},
                                                           {u"width"_s, 460},
                                                           {u"height"_s, 640},
                                                           {u"maximized"_s, maximized}});
        // One start, as a user's: quits from the menu, with the window of the kind open.
        const auto start = [&](const std::function<void(QWidget &)> &meanwhile) {
            // The app is local to the lambda, so each call is a full start and quit over the same
            // defaults.
            QuillmartenApp app(fixture.dependencies());
            app.start();
            QWidget *window = key == u"mainWindowFrame"_s ? app.mainWindows().value(0)
                              : key == u"detailWindowFrame"_s
                                  ? app.openDetailWindow(u"/Applications/Editor.app"_s)
                                  : app.showSettings();
            QVERIFY(window);
            QVERIFY(QTest::qWaitForWindowExposed(window));
            // Polled, because the maximised state may settle only after the window is shown.
            QTRY_COMPARE(window->isMaximized(), maximized);
            meanwhile(*window);
            // The quit item is taken from the first main window's menus.
            QAction *quit = actionWithText(app.mainWindows().value(0), u"Quit Quillmarten"_s);
            QVERIFY(quit);
            quit->trigger();
            QTRY_VERIFY(app.mainWindows().isEmpty());
        };
        const auto remembered = [&] {
            return fixture.library.defaults.mapValue(key).value_or(QVariantMap());
        };

        // The first start may fit the size to the window's own limits.
        start([](QWidget &) {});
        // The first start may change the width and height, but the position and the maximised flag
        // must come back as seeded.
        const QVariantMap first = remembered();
        QCOMPARE(QPoint(first.value(u"x"_s).toInt(), first.value(u"y"_s).toInt()), place);
        QCOMPARE(first.value(u"maximized"_s).toBool(), maximized);
        // Three more starts must leave the remembered map exactly as the first one left it.
        for (int again = 0; again < 3; ++again) {
            start([](QWidget &) {});
            QCOMPARE(remembered(), first);
        }
        // Leaving maximised, the window must stand at the seeded 140,90.
        start([&](QWidget &window) {
            window.showNormal();
            QTRY_VERIFY(!window.isMaximized());
            QTRY_COMPARE(window.pos(), place);
        });
    }

    // A second detail window steps aside from the first instead of hiding it.
    void secondDetailWindowCascades()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *first = app.openDetailWindow(u"/Applications/Editor.app"_s);
        QVERIFY(QTest::qWaitForWindowExposed(first));
        // This place becomes the remembered detail frame once the window is closed.
        first->move(200, 150);
        QTRY_COMPARE(first->pos(), QPoint(200, 150));
        QPointer<QWidget> closing = first;
        first->close();
        QTRY_VERIFY(!closing);

        QWidget *again = app.openDetailWindow(u"/Applications/Editor.app"_s);
        QVERIFY(QTest::qWaitForWindowExposed(again));
        // Reopened alone, the detail window stands at the remembered place.
        QCOMPARE(again->pos(), QPoint(200, 150));
        QWidget *second = app.openDetailWindow(u"/Applications/Viewer.app"_s);
        QVERIFY(QTest::qWaitForWindowExposed(second));
        // The second window is offset 24 in each direction from the first: 200 plus 24 gives 224,
        // and 150 plus 24 gives 174.
        QCOMPARE(second->pos(), QPoint(224, 174));
        QCOMPARE(second->size(), again->size());
    }

    void rememberedFrameOnTheScreen_data()
    {
        QTest::addColumn<QVariant>("kept");
        QTest::addColumn<QString>("shown");

        // These frames have no maximised key; the rows test only position and size.
        const auto frame = [](int x, int y, int width, int height) {
            return QVariant(
                QVariantMap{{u"x"_s, x}, {u"y"_s, y}, {u"width"_s, width}, {u"height"_s, height}});
        };
        QTest::newRow("on a screen that is gone") << frame(3000, 1500, 1000, 700) << u"in the corner"_s;
        QTest::newRow("larger than the screen") << frame(100, 50, 3000, 2000) << u"filling the screen"_s;
        QTest::newRow("smaller than the window's minimum") << frame(100, 50, 200, 100) << u"at its minimum"_s;
        QTest::newRow("not a frame") << QVariant(u"somewhere"_s) << u"as at a first start"_s;
        // A number given as text makes the whole frame count as unreadable.
        QTest::newRow("a number as text")
            << QVariant(QVariantMap{{u"x"_s, u"10"_s}, {u"y"_s, 10}, {u"width"_s, 1000}, {u"height"_s, 700}})
            << u"as at a first start"_s;
    }

    // A remembered frame is put back where the screen shows it whole, no smaller than the window's
    // minimum; one the user's editing has spoilt is left aside.
    void rememberedFrameOnTheScreen()
    {
        QFETCH(QVariant, kept);
        QFETCH(QString, shown);

        AppFixture fixture;
        fixture.library.defaults.setValue(u"mainWindowFrame"_s, kept);
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *main = app.mainWindows().value(0);
        QVERIFY(QTest::qWaitForWindowExposed(main));
        const QRect screen = main->screen()->availableGeometry();
        const QRect outer = main->frameGeometry();
        // In every row the whole outer frame lies inside the screen's available area.
        QVERIFY(screen.contains(outer));
        if (shown == u"in the corner") {
            // A frame on a screen that no longer exists keeps its size and is moved until its
            // outer bottom-right corner meets the screen's.
            QCOMPARE(main->size(), QSize(1000, 700));
            QCOMPARE(outer.bottomRight(), screen.bottomRight());
        } else if (shown == u"filling the screen") {
            QCOMPARE(outer, screen);
        } else if (shown == u"at its minimum") {
            // A frame that is too small keeps its position and grows to the window's minimum size
            // hint.
            QCOMPARE(main->pos(), QPoint(100, 50));
            QCOMPARE(main->size(), main->minimumSizeHint());
        } else {
            // Frames that cannot be read give the first-start size of 1200 by 760.
            QCOMPARE(main->size(), QSize(1200, 760));
        }
    }

    // Where the platform keeps the frames itself, the program keeps none.
    void framesLeftToThePlatform()
    {
        AppFixture fixture;
        QuillmartenApp::Dependencies dependencies = fixture.dependencies();
        // Set before construction; with it off, closing a window must write no frame key.
        dependencies.keepsWindowFrames = false;
        QuillmartenApp app(std::move(dependencies));
        app.start();
        QPointer<QWidget> main = app.mainWindows().value(0);
        QVERIFY(QTest::qWaitForWindowExposed(main));
        main->close();
        QTRY_VERIFY(!main);
        QVERIFY(!fixture.library.defaults.contains(u"mainWindowFrame"_s));
    }

    // One icon, drawn for the program at the usual sizes, on every window.
    void programIcon()
    {
        const QIcon icon = QuillmartenApp::programIcon();
        // Six sizes from 16 to 256, each drawn at exactly its own size and not scaled from
        // another.
        QCOMPARE(icon.availableSizes(),
                 (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}, {128, 128}, {256, 256}}));
        for (const QSize &size : icon.availableSizes())
            QCOMPARE(icon.pixmap(size).size(), size);

        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *detail = app.openDetailWindow(u"/Applications/Editor.app"_s);
        for (QWidget *window : {app.mainWindows().first(), detail, app.showSettings()})
            QCOMPARE(window->windowIcon().cacheKey(), QApplication::windowIcon().cacheKey());
        QCOMPARE(QApplication::windowIcon().availableSizes(), icon.availableSizes());
    }

    void settingsItemOpensTheSettingsWindow()
    {
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        const auto settingsShown = [] {
            // Searches the top-level widgets, because the settings window is a window of its own
            // and not a child of the main window.
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (qobject_cast<SettingsView *>(widget) && widget->isVisible())
                    return true;
            }
            return false;
        };
        QVERIFY(!settingsShown());
        QAction *settingsItem = actionWithText(app.mainWindows().first(), u"Settings…"_s);
        QVERIFY(settingsItem);
        // The item carries the Ctrl+, shortcut.
        QCOMPARE(settingsItem->shortcut(), QKeySequence(u"Ctrl+,"_s));
        settingsItem->trigger();
        // Checked at once, with no polling, so triggering the item shows the window without
        // waiting.
        QVERIFY(settingsShown());
    }

    // A page the desktop cannot open is told over the window it was asked from, with its address
    // to copy; the terminal is not where the user looks.
    void unopenedPageIsToldInTheWindowInFront()
    {
        AppFixture fixture;
        // Every open request now fails.
        fixture.workspace->succeeds = false;
        QuillmartenApp app(fixture.dependencies());
        app.start();
        QWidget *detail = app.openDetailWindow(u"/Applications/Editor.app"_s);
        // The message is shown over the active window, so the detail window is activated first.
        QApplication::setActiveWindow(detail);
        QTRY_COMPARE(QApplication::activeWindow(), detail);

        QAction *website = actionWithText(detail, u"Quillmarten Website"_s);
        QVERIFY(website);
        website->trigger();
        // The open is still attempted, exactly once, with the website address.
        QCOMPARE(fixture.workspace->openedURLs, QList<QUrl>{QUrl(u"https://catalog.quillmarten.example"_s)});
        auto *message = detail->findChild<QMessageBox *>();
        QVERIFY(message);
        QVERIFY(message->isVisible());
        // The address ends the message on its own line, where it can be copied.
        QVERIFY2(message->text().endsWith(u"\nhttps://catalog.quillmarten.example"_s),
                 qPrintable(message->text()));
        // Only the window the request came from gets the message; the main window gets none.
        QVERIFY(app.mainWindows().first()->findChildren<QMessageBox *>().isEmpty());
    }

    // The window says what the desktop could not open; Qt's own line about it would only repeat
    // that on the terminal. Everything else Qt says still gets there.
    void qtsRepeatOfTheWindowsMessageStaysOffTheTerminal()
    {
        // Collects what goes to the default logging category.
        CapturedLog log("default");
        AppFixture fixture;
        QuillmartenApp app(fixture.dependencies());
        // Constructing the app alone, without start(), drops the two lines about opening an
        // address but lets the unrelated line through.
        qWarning("Unable to detect a web browser to launch '%s'", "https://catalog.quillmarten.example");
        qWarning("Unable to detect a launcher for '%s'", "file:///Applications/Editor.app");
        qWarning("Unable to open the display");
        QCOMPARE(log.messages, QStringList{u"Unable to open the display"_s});
    }
};

// QTEST_MAIN creates the application object and runs every private slot above in declaration
// order.
QTEST_MAIN(QuillmartenAppTest)
#include "tst_QuillmartenApp.moc"
