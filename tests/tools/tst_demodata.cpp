/*
 * Runs the demo data tool as a separate process and checks what it produced through the program's
 * own classes. initTestCase seeds an account, starts a local backend on the port the seed was
 * written for, runs the tool's prepare step and installs the deployment's backend configuration as
 * shared. The later tests therefore all see the same backend, folders and settings. They check the
 * service addresses, the pages the seed links to, the inventory's mix of matches and verdicts,
 * sign-in, the update check, and how the tool treats existing bundles and settings files.
 */
#include "Backend/AppIcon.h"
#include "Backend/ReportService.h"
#include "FileSizeLimit.h"
#include "Inventory/AppLibraryStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "LocalBackendProcess.h"
#include "Models/DatabasePaths.h"
#include "Models/MacOSVersionTable.h"
#include "Platform/BackendConfig.h"
#include "Platform/UserDefaults.h"
#include "SettingsFiles.h"
#include "TestFiles.h"
#include "Updates/AppcastUpdateController.h"
#include "demodata/DemoData.h"

#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <functional>
#include <set>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Runs the demo data tool; its standard output, or none when it failed. `errors` gets what it said
// on its standard error, also when it did not fail.
std::optional<QString> runTool(const QStringList &arguments, QString *errors)
{
    // A fresh process on each call; the executable's path is a build-time definition.
    QProcess tool;
    tool.start(QStringLiteral(QUILLMARTEN_DEMODATA_EXECUTABLE), arguments);
    // The tool gets up to 60 s. A tool still running after that counts as failed, yet its standard
    // error is still handed back.
    const bool finished = tool.waitForFinished(60000);
    *errors = QString::fromUtf8(tool.readAllStandardError());
    // A crash, a timeout or any non-zero exit code all return none, and the caller prints errors
    // as the reason.
    if (!finished || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(tool.readAllStandardOutput());
}

const DemoData::Application *intended(const AppRow &row)
{
    // The static list is built once per process, so the pointer returned stays valid for the whole
    // run. Matching is by installed name, and the first hit wins.
    static const QList<DemoData::Application> applications = DemoData::applications();
    for (const DemoData::Application &application : applications) {
        if (application.name == row.installed.name)
            return &application;
    }
    return nullptr;
}

// Translates the row's match into the demo's terms; an unmatched row gives Match::none.
std::optional<DemoData::Match> matchKind(const AppRow &row)
{
    if (!row.match)
        return DemoData::Match::none;
    switch (row.match->confidence) {
    case AppMatch::Confidence::bundleId:
        return DemoData::Match::bundleId;
    case AppMatch::Confidence::exactName:
        return DemoData::Match::name;
    case AppMatch::Confidence::suggestion:
        return DemoData::Match::suggestion;
    }
    // A confidence outside the three handled cases gives no value, which then fails the comparison
    // with the intended match.
    return std::nullopt;
}

} // namespace

// The demo data as a local run makes it with the tool, seen by the program's own services over
// the local backend, with the folders a run gives the program.
class DemoDataTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_run;
    // Started in initTestCase and shared by every test. The fields below hold the seeded account
    // and paths under m_run.
    std::unique_ptr<LocalBackendProcess> m_backend;
    QString m_email;
    QString m_password;
    // The demo's Applications folder, which the inventory test expects first among the scanned
    // folders.
    QString m_applications;
    QString m_deployment;
    QString m_demo;

    // The tool's step before each start of the program, for the running backend.
    std::optional<QString> prepare(const QString &configHome, QString *errors)
    {
        // Passes the running backend's address, so the prepared settings point the program at this
        // backend.
        return runTool({u"prepare"_s, u"--backend"_s, m_backend->baseUrl().toString(), u"--deployment"_s,
                        m_deployment, u"--demo"_s, m_demo, u"--config-home"_s, configHome},
                       errors);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_run.isValid());
        QVERIFY(useXdgFoldersUnder(m_run.path()));
        m_deployment = m_run.filePath(u"share/quillmarten/backend.json"_s);
        QVERIFY(QDir().mkpath(QFileInfo(m_deployment).absolutePath()));
        // Copies the deployment file from the source tree named by QUILLMARTEN_SOURCE_DIR, so the
        // tool and BackendConfig read a copy inside the temporary run.
        QVERIFY(writeFile(m_deployment, readFile(qEnvironmentVariable("QUILLMARTEN_SOURCE_DIR") +
                                                 u"/share/quillmarten/backend.json"_s)));

        // As a local run does it: the seed names the backend it is written for.
        QString errors;
        // The port is chosen before the backend starts because the seed must name the backend's
        // address; the backend below is started on the same port.
        const quint16 port = LocalBackendProcess::freePort();
        const QString seedFile = m_run.filePath(u"seed.json"_s);
        const std::optional<QString> account =
            runTool({u"seed"_s, u"--backend"_s, u"http://127.0.0.1:"_s + QString::number(port),
                     u"--deployment"_s, m_deployment, u"--out"_s, seedFile},
                    &errors);
        QVERIFY2(account, qPrintable(errors));
        // The seed step prints the account as exactly two words, email then password.
        const QStringList words = account->trimmed().split(u' ');
        QCOMPARE(words.size(), 2);
        m_email = words.at(0);
        m_password = words.at(1);

        m_demo = m_run.filePath(u"demo"_s);
        QVERIFY(QDir().mkpath(m_demo + u"/static"_s));
        LocalBackendProcess::Options options;
        // The backend starts with the seed file the tool has just written.
        options.seed = QJsonDocument::fromJson(readFile(seedFile)).object();
        options.staticDirectory = m_demo + u"/static"_s;
        options.port = port;
        m_backend = std::make_unique<LocalBackendProcess>(options);
        QVERIFY2(m_backend->isRunning(), qPrintable(m_backend->errorString()));

        // prepare runs against the run's own xdg_config_home, as it does before each start of the
        // program.
        QVERIFY2(prepare(m_run.filePath(u"xdg_config_home"_s), &errors), qPrintable(errors));
        m_applications = m_demo + u"/Applications"_s;
        BackendConfig config;
        // BackendConfig::load throws Error on a bad file, and QFAIL turns that into a failure
        // carrying its message.
        try {
            config = BackendConfig::load(m_deployment);
        } catch (const Error &error) {
            QFAIL(qPrintable(error.message()));
        }
        // The later tests read BackendConfig::shared(), so they all use this configuration.
        QVERIFY(BackendConfig::installShared(config));
    }

    void everyServiceIsTheLocalBackend()
    {
        const BackendConfig &config = BackendConfig::shared();
        // Every service address, the upload bucket included, must point at the local backend's
        // host and port.
        for (const QUrl &url : {config.databaseURL, config.authSignInURL, config.authTokenURL,
                                config.iconBaseURL, config.appStoreLookupURL, config.websiteURL,
                                config.updateFeedURL, QUrl(config.uploadPolicy.bucketEndpoint)}) {
            QCOMPARE(url.host(), u"127.0.0.1"_s);
            QCOMPARE(url.port(), int(m_backend->port()));
        }
        QCOMPARE(config.apiKey, m_backend->apiKey());
    }

    // Every address the demo data hands the program (the store pages of the lookup's answers, the
    // developers' statements in the catalog) is a page of the running backend.
    void everyAddressOfTheSeedIsAPage()
    {
        QStringList addresses;
        // Declared as a std::function so the lambda can call itself. It walks objects and arrays
        // and collects every string containing "://".
        const std::function<void(const QJsonValue &)> collect = [&](const QJsonValue &value) {
            if (value.isObject()) {
                for (const QJsonValue &member : value.toObject())
                    collect(member);
            } else if (value.isArray()) {
                for (const QJsonValue &item : value.toArray())
                    collect(item);
            } else if (value.isString() && value.toString().contains(u"://"_s)) {
                addresses.append(value.toString());
            }
        };
        collect(m_backend->get(u"/v3/apps.json"_s).json());
        // Remembered so the check below proves the store lookups added addresses beyond the
        // catalog's.
        const qsizetype inTheCatalog = addresses.size();
        QVERIFY(inTheCatalog > 0);
        for (const DemoData::Application &application : DemoData::applications()) {
            // Only applications updated through the store are looked up, by bundle id.
            if (application.update == DemoData::UpdateChannel::appStore)
                collect(m_backend->get(u"/lookup?bundleId="_s + application.bundleId).json());
        }
        QVERIFY(addresses.size() > inTheCatalog);
        for (const QString &address : addresses) {
            const QUrl url(address);
            QCOMPARE(url.host(), u"127.0.0.1"_s);
            QCOMPARE(url.port(), int(m_backend->port()));
            // Each address is fetched again by path alone, since its host and port were just
            // checked to be the backend's.
            const LocalBackendProcess::Reply page = m_backend->get(url.path(QUrl::FullyEncoded));
            QVERIFY2(page.status == 200,
                     qPrintable(address + u" answered "_s + QString::number(page.status)));
            // A page must be HTML, not just any answer with status 200.
            QVERIFY2(page.header("Content-Type").startsWith("text/html"), qPrintable(address));
        }
    }

    void theInventorySeesTheIntendedMix()
    {
        // The folders come from the standard settings that prepare wrote in initTestCase.
        SourceDirectoryStore sources(UserDefaults::standard());
        QCOMPARE(sources.directories().value(0), QUrl::fromLocalFile(m_applications));

        AppLibraryStore store(sources);
        // waitFor runs the event loop until load's task finishes.
        QCoro::waitFor(store.load());
        QCOMPARE(store.phase(), LoadPhase::loaded());
        QVERIFY(!store.lastError());
        QCOMPARE(store.rows().size(), DemoData::applications().size());
        // Rows can exist before their application info arrives, so the test polls for up to 20 s
        // until every row has it.
        QTRY_VERIFY_WITH_TIMEOUT(std::all_of(store.rows().cbegin(), store.rows().cend(),
                                             [](const AppRow &row) { return row.info.has_value(); }),
                                 20000);
        const auto withUpdates = [&store] {
            return std::count_if(store.rows().cbegin(), store.rows().cend(),
                                 [](const AppRow &row) { return row.update.has_value(); });
        };
        // Exactly two rows are expected to gain an update, polled in the same way.
        QTRY_COMPARE_WITH_TIMEOUT(withUpdates(), 2, 20000);

        std::map<DemoData::Match, int> matches;
        std::set<AppFramework> frameworks;
        std::set<AppArchitecture> architectures;
        std::set<CommunityResult> verdicts;
        std::set<QString> statements;
        for (const AppRow &row : store.rows()) {
            // Every row must be one of the demo's applications by name; any other row fails with
            // its name.
            const DemoData::Application *application = intended(row);
            QVERIFY2(application, qPrintable(row.installed.name));
            const QByteArray name = row.installed.name.toUtf8();
            QCOMPARE(matchKind(row), application->match);
            if (row.match)
                QCOMPARE(row.match->catalogApp.slug, DemoData::recordKey(*application));
            QCOMPARE(row.installed.architecture, application->architecture);
            QVERIFY2(row.info->framework == application->framework, name.constData());
            QCOMPARE(row.installed.version, std::optional<QString>(application->version));
            const std::optional<QImage> icon = appIconImage(row.installed.path);
            // The icon must be at least 256 pixels wide.
            QVERIFY2(icon && icon->width() >= 256, name.constData());
            if (application->update == DemoData::UpdateChannel::none) {
                QVERIFY2(!row.update, name.constData());
            } else {
                QVERIFY2(row.update, name.constData());
                // The update must offer the newer version the demo intends for this application.
                QCOMPARE(row.update->availableVersion(row.installed.version),
                         UpdateAvailability::available(application->newerVersion));
                // Only store updates carry a store URL.
                QCOMPARE(row.update->storeURL.has_value(),
                         application->update == DemoData::UpdateChannel::appStore);
            }

            // If matchKind had returned no value, the comparison above would have ended the test,
            // so the dereference here has a value.
            ++matches[*matchKind(row)];
            frameworks.insert(*row.info->framework);
            architectures.insert(row.installed.architecture);
            // Collects community verdicts and developer statements across every version column of
            // every row.
            for (const VersionCell &cell : row.cells) {
                if (cell.community && cell.community->result)
                    verdicts.insert(*cell.community->result);
                if (cell.developer)
                    statements.insert(cell.developer->status);
            }
        }

        // The mix the demo is for, whatever the list of applications says.
        QVERIFY(matches[DemoData::Match::bundleId] >= 2);
        QVERIFY(matches[DemoData::Match::name] >= 2);
        // Exactly one suggestion and one unmatched row, while name and bundle-id matches need at
        // least two each.
        QCOMPARE(matches[DemoData::Match::suggestion], 1);
        QCOMPARE(matches[DemoData::Match::none], 1);
        // Every framework the program knows must appear at least once.
        QCOMPARE(frameworks, std::set<AppFramework>(allAppFrameworks.cbegin(), allAppFrameworks.cend()));
        QCOMPARE(architectures,
                 std::set<AppArchitecture>({AppArchitecture::appleSilicon, AppArchitecture::intel,
                                            AppArchitecture::universal, AppArchitecture::unknown}));
        QCOMPARE(verdicts,
                 std::set<CommunityResult>({CommunityResult::worksFine, CommunityResult::someProblems,
                                            CommunityResult::doesntWork, CommunityResult::conflicting}));
        // supported must be among the statements, along with at least one other.
        QVERIFY(statements.count(u"supported"_s) && statements.size() >= 2);

        // Where the focus starts without a running macOS release: not a column of question marks.
        const QString newest = MacOSVersionTable::allKeys().constFirst();
        std::set<CommunityResult> newestVerdicts;
        for (const AppRow &row : store.rows()) {
            const VersionCell cell = row.cells.value(newest);
            if (cell.community && cell.community->result)
                newestVerdicts.insert(*cell.community->result);
        }
        // That column must show all three verdicts other than conflicting.
        for (CommunityResult verdict :
             {CommunityResult::worksFine, CommunityResult::someProblems, CommunityResult::doesntWork})
            QVERIFY(newestVerdicts.count(verdict));
    }

    // A second run finds the bundles of the first one as they should be, and keeps them, so that
    // their modification dates hold and the program's application-info cache still serves.
    void bundlesThatAreRightAreKept()
    {
        QTemporaryDir demo;
        const QString folder = demo.filePath(u"Applications"_s);
        // The port differs from the 4200 used below, so the later write sees a changed backend.
        const QUrl backend(u"http://127.0.0.1:4100"_s);
        // An empty string means success; otherwise it is the error text, which QCOMPARE prints.
        QCOMPARE(DemoData::writeApplications(folder, backend), QString());
        QVERIFY(QDir().mkpath(folder + u"/Mine.app/Contents"_s));
        // A bundle the demo does not make, to check that the tool leaves it alone.
        QVERIFY(writeFile(folder + u"/Mine.app/Contents/Info.plist"_s, "mine"));

        const auto bundlePath = [&](const DemoData::Application &application) -> QString {
            return folder + u'/' + application.name + u".app"_s;
        };
        // Dates every bundle a year back, so any bundle the tool rewrites gets a newer time and
        // isOld tells the two apart.
        const auto lastYear = std::filesystem::file_time_type::clock::now() - std::chrono::hours(24 * 365);
        const auto age = [&](const QString &path) {
            std::filesystem::last_write_time(path.toStdString(), lastYear);
        };
        const auto isOld = [&](const QString &path) {
            // Exact equality: any write to the bundle folder moves its time off lastYear.
            return std::filesystem::last_write_time(path.toStdString()) == lastYear;
        };
        const QList<DemoData::Application> applications = DemoData::applications();
        for (const DemoData::Application &application : applications)
            age(bundlePath(application));
        age(folder + u"/Mine.app"_s);
        // A bundle spoilt since: made anew.
        const DemoData::Application &spoilt = applications.constLast();
        // Breaks the executable and then ages the bundle again, so only its contents show that it
        // is wrong.
        QVERIFY(writeFile(bundlePath(spoilt) + u"/Contents/MacOS/"_s + spoilt.name, "broken"));
        age(bundlePath(spoilt));

        QCOMPARE(DemoData::writeApplications(folder, backend), QString());
        for (const DemoData::Application &application : applications)
            QVERIFY2(isOld(bundlePath(application)) == (&application != &spoilt),
                     qPrintable(application.name));
        QVERIFY(readFile(bundlePath(spoilt) + u"/Contents/MacOS/"_s + spoilt.name) != "broken");
        QVERIFY(isOld(folder + u"/Mine.app"_s));

        // Another backend: only the bundles that name it are made anew.
        for (const DemoData::Application &application : applications)
            age(bundlePath(application));
        const QUrl moved(u"http://127.0.0.1:4200"_s);
        QCOMPARE(DemoData::writeApplications(folder, moved), QString());
        for (const DemoData::Application &application : applications) {
            // Only feed-updated applications carry the backend's address in their bundle, so only
            // those are rewritten when it moves.
            const bool namesTheBackend = application.update == DemoData::UpdateChannel::feed;
            QVERIFY2(isOld(bundlePath(application)) != namesTheBackend, qPrintable(application.name));
            if (namesTheBackend)
                QVERIFY(readFile(bundlePath(application) + u"/Contents/Info.plist"_s).contains(":4200/"));
        }
        // Nothing appears beside the Applications folder, hidden files included.
        QCOMPARE(QDir(demo.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Applications"_s});
    }

    void theAccountSignsInAndFindsItsReport()
    {
        const DemoData::Account account = DemoData::account();
        QCOMPARE(m_email, account.email);
        const QString token = m_backend->signIn(m_email, m_password);
        QVERIFY(!token.isEmpty());
        // A wrong password gives an empty token.
        QVERIFY(m_backend->signIn(m_email, m_password + u'x').isEmpty());

        const auto read = [&](const QString &path) {
            // Reads a database path as JSON, with the token in the query as authorisation.
            return m_backend->get(u'/' + path + u".json?auth="_s + token).json();
        };
        // The provider's uid leads to the user's record id, whose username must be the demo
        // account's.
        const QString recordId = read(u"providers/uids/"_s + account.uid).toString();
        QCOMPARE(read(u"users/"_s + recordId + u"/username"_s).toString(), account.username);

        const QString slug = DemoData::recordKey(DemoData::applications().constFirst());
        // This user must have exactly one report stored for the first demo application.
        const QJsonObject stored = read(DatabasePaths::userReports(account.username, slug)).toObject();
        QCOMPARE(stored.size(), 1);
        const std::optional<UserReport> report =
            ReportService::parseUserReport(stored.begin().key(), stored.begin().value());
        QVERIFY(report);
        QCOMPARE(report->appVersion, DemoData::applications().constFirst().version);
    }

    void checkForUpdatesOffersTheNewerProgram()
    {
        AppcastUpdateController::Dependencies dependencies = AppcastUpdateController::Dependencies::live();
        // Makes the program claim the demo's version, so the feed's newer version counts as an
        // update.
        dependencies.currentVersion = [] { return DemoData::programVersion(); };
        AppcastUpdateController controller(dependencies);
        QSignalSpy finished(&controller, &UpdateController::checkFinished);
        controller.checkForUpdates();
        // Waits up to 20 s for exactly one checkFinished signal.
        QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);

        const auto result = finished.at(0).at(0).value<UpdateCheckResult>();
        QCOMPARE(result.outcome, UpdateCheckResult::Outcome::updateAvailable);
        QCOMPARE(result.availableVersion, std::optional<QString>(DemoData::newerProgramVersion()));
        QVERIFY(result.downloadPage);
        // The download page offered must be served by the backend.
        QCOMPARE(m_backend->get(result.downloadPage->path()).status, 200);
    }

    // The program sets a settings file it cannot read aside and tells the user what it kept of
    // it; the tool leaves such a file exactly as it is, so that the program finds it.
    void aSettingsFileTheToolCannotReadIsLeftToTheProgram_data()
    {
        QTest::addColumn<QByteArray>("contents");

        QVariantMap settings = settingsInUse();
        settings.insert(u"sourceDirectories"_s, QStringList{m_applications});
        QByteArray trailingComma = settingsFileAsWritten(settings);
        // Inserts a comma right after the last double quote, which makes the file invalid JSON
        // while leaving the rest as written.
        trailingComma.insert(trailingComma.lastIndexOf('"') + 1, ',');
        QTest::newRow("a trailing comma") << trailingComma;
        // Keeps only the first 100 bytes of the same file.
        QTest::newRow("cut short") << settingsFileAsWritten(settings).left(100);
    }

    void aSettingsFileTheToolCannotReadIsLeftToTheProgram()
    {
        QFETCH(QByteArray, contents);
        QTemporaryDir configHome;
        const QString folder = configHome.filePath(u"Quillmarten"_s);
        const QString file = folder + u"/Quillmarten.json"_s;
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writeFile(file, contents));

        QString errors;
        QVERIFY2(prepare(configHome.path(), &errors), qPrintable(errors));

        // Nothing is added beside the file: no backup and no temporary file.
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{u"Quillmarten.json"_s});
        QCOMPARE(readFile(file), contents);
        // When the program opens the untouched file, it must report that it started from an
        // unreadable file.
        QVERIFY(UserDefaults(file).startedFromUnreadableFile());
    }

    void theDemoFolderComesFirst_data()
    {
        QTest::addColumn<QStringList>("stored"); // "DEMO" stands for the demo folder
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("fullDisk"); // the settings cannot be saved

        QTest::newRow("nothing stored") << QStringList() << QStringList{u"DEMO"_s} << false;
        // Nothing to write, so nothing fails.
        QTest::newRow("first already, on a full disk")
            << QStringList{u"DEMO"_s, u"/srv/apps"_s} << QStringList{u"DEMO"_s, u"/srv/apps"_s} << true;
        QTest::newRow("the user's folders stay after it")
            << QStringList{u"/Volumes/Mac/Applications"_s, u"/srv/apps"_s}
            << QStringList{u"DEMO"_s, u"/Volumes/Mac/Applications"_s, u"/srv/apps"_s} << false;
        // A trailing slash and a path through .. both name the demo folder, so it ends up once, at
        // the front.
        QTest::newRow("moved to the front, not repeated")
            << QStringList{u"/srv/apps"_s, u"DEMO/"_s, u"DEMO/../Applications"_s}
            << QStringList{u"DEMO"_s, u"/srv/apps"_s} << false;
        // Fills the store's limit with other folders, so adding the demo folder must push the last
        // one out.
        QStringList full;
        for (int i = 0; i < SourceDirectoryStore::maxDirectories; ++i)
            full.append(u"/srv/apps"_s + QString::number(i));
        // Expects the demo folder followed by the first maxDirectories - 1 stored folders; with a
        // limit of 5, /srv/apps0 to /srv/apps3 stay.
        QTest::newRow("never more than the program keeps")
            << full << (QStringList{u"DEMO"_s} + full.first(SourceDirectoryStore::maxDirectories - 1))
            << false;
    }

    void theDemoFolderComesFirst()
    {
        QFETCH(QStringList, stored);
        QFETCH(QStringList, expected);
        QFETCH(bool, fullDisk);

        QTemporaryDir folder;
        const QString demo = folder.filePath(u"Applications"_s);
        const QString file = folder.filePath(u"settings.json"_s);
        // With nothing stored, no settings file is written at all before the tool's step.
        if (!stored.isEmpty())
            UserDefaults(file).setValue(SourceDirectoryStore::settingsKey(),
                                        stored.replaceInStrings(u"DEMO"_s, demo));

        {
            // The FileSizeLimit of 8 exists only when fullDisk is set and only to the end of this
            // block, so reading the settings back below is not affected.
            std::optional<FileSizeLimit> full;
            if (fullDisk) {
                full.emplace(8);
                QVERIFY(full->isActive());
            }
            // Must succeed even on a full disk when the demo folder is already first.
            QCOMPARE(DemoData::putSourceFolderFirst(file, demo), QString());
        }
        UserDefaults defaults(file);
        QCOMPARE(SourceDirectoryStore(defaults).directories().value(0), QUrl::fromLocalFile(demo));
        // The whole stored list is compared, so order, duplicates and the limit all count.
        QCOMPARE(defaults.stringListValue(SourceDirectoryStore::settingsKey()),
                 std::optional<QStringList>(expected.replaceInStrings(u"DEMO"_s, demo)));
    }

    // Settings that cannot be saved are left to the program too, which tells the user; the tool
    // says why the demo applications are not among the folders, and the run goes on.
    void settingsTheToolCannotSaveAreLeftToTheProgram()
    {
        QTemporaryDir configHome;
        // A plain file stands where the settings folder should be.
        QVERIFY(writeFile(configHome.filePath(u"Quillmarten"_s), "{}"));

        QString errors;
        // prepare must still succeed; only its standard error tells what went wrong.
        QVERIFY2(prepare(configHome.path(), &errors), qPrintable(errors));

        QVERIFY2(errors.contains(
                     u"cannot write the settings file "_s + configHome.path() +
                     u"/Quillmarten/Quillmarten.json: Not a directory; the demo applications are not "_s
                     u"among the folders the program scans"_s),
                 qPrintable(errors));
        // The file standing in the folder's place keeps its contents.
        QCOMPARE(readFile(configHome.filePath(u"Quillmarten"_s)), QByteArray("{}"));
    }
};

// The bundles' icons are drawn with the application's fonts.
QTEST_MAIN(DemoDataTest)
#include "tst_demodata.moc"
