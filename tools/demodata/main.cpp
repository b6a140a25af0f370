#include "Platform/BackendConfig.h"
#include "Platform/UserDefaults.h"
#include "TestFiles.h"
#include "demodata/DemoData.h"

#include <QCommandLineParser>
#include <QDir>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QTextStream>

using namespace Quillmarten;

namespace {

// Returns 1 so that each caller can hand a failure straight back as the exit status.
int fail(const QString &message)
{
    QTextStream(stderr) << "quillmarten-demodata: " << message << Qt::endl;
    return 1;
}

// The address the backend is started at: only a port of 127.0.0.1 is served.
bool isLocalBackend(const QUrl &baseURL)
{
    const QUrl local = QUrl(QStringLiteral("http://127.0.0.1"));
    return baseURL.isValid() && baseURL.scheme() == local.scheme() && baseURL.host() == local.host() &&
           baseURL.port() > 0 && baseURL.path().isEmpty();
}

// Writes the seed of the backend that is to start at `baseURL` with the deployment's API key and
// a new password for the demo account, and prints the account's e-mail and password on one line.
int writeSeed(const QUrl &baseURL, const QString &deploymentFile, const QString &seedFile)
{
    if (!isLocalBackend(baseURL))
        return fail(QStringLiteral("--backend must be http://127.0.0.1:PORT"));
    // The API key is loaded before anything is written, so a deployment file that
    // BackendConfig::load rejects leaves no seed file behind.
    QString apiKey;
    try {
        apiKey = BackendConfig::load(deploymentFile).apiKey;
    } catch (const Error &error) {
        return fail(error.message());
    }
    // A new password on each run; it is printed below because the seed is to hold it only hashed.
    const QString password = DemoData::newPassword();
    if (!writeFile(seedFile, QJsonDocument(DemoData::seed(apiKey, password, baseURL)).toJson()))
        return fail(QStringLiteral("cannot write ") + seedFile);
    // The e-mail and password go on one line, separated by one space, so a script can split the
    // output into both.
    QTextStream(stdout) << DemoData::account().email << ' ' << password << Qt::endl;
    return 0;
}

// Everything that names the running backend: its files, the bundles, the deployment settings and
// the program's source folders.
int prepare(const QUrl &baseURL, const QString &deploymentFile, const QString &demoFolder,
            const QString &configHome)
{
    if (!isLocalBackend(baseURL))
        return fail(QStringLiteral("--backend must be http://127.0.0.1:PORT"));
    const QDir demo(demoFolder);
    // The steps run in order and stop at the first error, so files written by earlier steps stay
    // in place when a later one fails.
    if (QString error = DemoData::writeStaticFiles(demo.filePath(QStringLiteral("static")), baseURL);
        !error.isEmpty())
        return fail(error);
    const QString applications = demo.filePath(QStringLiteral("Applications"));
    if (QString error = DemoData::writeApplications(applications, baseURL); !error.isEmpty())
        return fail(error);

    // An unreadable or non-object deployment file gives an empty object here, not an error; the
    // parse below decides whether the result is written.
    const QJsonObject deployment = QJsonDocument::fromJson(readFile(deploymentFile)).object();
    const QByteArray settings =
        QJsonDocument(DemoData::backendConfig(deployment, baseURL)).toJson(QJsonDocument::Indented);
    try {
        // The new settings are parsed before they are written, so settings that
        // BackendConfig::parse rejects never replace the deployment file.
        BackendConfig::parse(settings, deploymentFile);
    } catch (const Error &error) {
        return fail(error.message());
    }
    if (!writeFile(deploymentFile, settings))
        return fail(QStringLiteral("cannot write ") + deploymentFile);

    // The program's own settings file under that configuration folder, wherever it keeps it.
    qputenv("XDG_CONFIG_HOME", QDir(configHome).absolutePath().toUtf8());
    // Must follow the qputenv above, so that the file name is looked up with XDG_CONFIG_HOME
    // already pointing at `configHome`.
    const QString defaultsFile = UserDefaults::standardFileName();
    // The program tells the user itself of settings it cannot save, as of a file it cannot read.
    if (const QString error = DemoData::putSourceFolderFirst(defaultsFile, applications); !error.isEmpty())
        QTextStream(stderr) << "quillmarten-demodata: " << error
                            << "; the demo applications are not among the folders the program scans"
                            << Qt::endl;
    // A source folder that cannot be put first only gets the warning above; the exit status stays
    // 0.
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    // The icons are drawn without a screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // QT_QPA_PLATFORM is read when the application object is built, so the qputenv above has to
    // come first.
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarten-demodata"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Demo data for a local run.\n"
                       "  seed     writes the seed of the local backend that is to start at --backend and "
                       "prints the demo account's e-mail and password\n"
                       "  prepare  writes the files, bundles and settings that name the running backend"));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("seed or prepare"));
    const QCommandLineOption deploymentOption(QStringLiteral("deployment"),
                                              QStringLiteral("The program's share/quillmarten/backend.json."),
                                              QStringLiteral("FILE"));
    const QCommandLineOption outOption(QStringLiteral("out"), QStringLiteral("seed: the seed file to write."),
                                       QStringLiteral("FILE"));
    const QCommandLineOption backendOption(QStringLiteral("backend"),
                                           QStringLiteral("The backend, http://127.0.0.1:PORT."),
                                           QStringLiteral("URL"));
    const QCommandLineOption demoOption(QStringLiteral("demo"),
                                        QStringLiteral("prepare: the folder for static/ and Applications/."),
                                        QStringLiteral("DIR"));
    const QCommandLineOption configHomeOption(QStringLiteral("config-home"),
                                              QStringLiteral("prepare: the program's XDG_CONFIG_HOME."),
                                              QStringLiteral("DIR"));
    parser.addOptions({deploymentOption, outOption, backendOption, demoOption, configHomeOption});
    parser.process(app);

    const QStringList arguments = parser.positionalArguments();
    const QString command = arguments.value(0);
    // True only when every option listed has a non-empty value and the command is the sole
    // positional argument, so "seed extra --backend ..." prints the usage. Options a command does
    // not list, such as --demo for seed, are ignored.
    const auto require = [&](const QList<QCommandLineOption> &options) {
        for (const QCommandLineOption &option : options) {
            if (parser.value(option).isEmpty())
                return false;
        }
        return arguments.size() == 1;
    };
    if (command == u"seed" && require({backendOption, deploymentOption, outOption}))
        return writeSeed(QUrl(parser.value(backendOption)), parser.value(deploymentOption),
                         parser.value(outOption));
    if (command == u"prepare" && require({backendOption, deploymentOption, demoOption, configHomeOption})) {
        return prepare(QUrl(parser.value(backendOption)), parser.value(deploymentOption),
                       parser.value(demoOption), parser.value(configHomeOption));
    }
    // An unknown command, a missing option and extra arguments all end here with the same usage
    // text.
    return fail(
        QStringLiteral("usage: seed --backend URL --deployment FILE --out FILE | prepare --backend URL "
                       "--deployment FILE --demo DIR --config-home DIR"));
}
