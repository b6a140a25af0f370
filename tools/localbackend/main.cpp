#include "localbackend/AuthStore.h"
#include "localbackend/Server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <QTextStream>

#include <cstdio>
#include <unistd.h>
#include <variant>

using namespace Quillmarten::LocalBackend;

namespace {

int fail(const QString &message)
{
    QTextStream(stderr) << "quillmarten-localbackend: " << message << Qt::endl;
    // Returning the exit status lets each error path in `main` end with `return fail(...)`.
    return 1;
}

// The JSON object in the file, or the reason there is none.
std::variant<QJsonObject, QString> readObject(const QString &path)
{
    QFile file(path);
    // A missing or unreadable file is reported before any parsing is tried.
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("cannot read ") + path;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Valid JSON that is an array or a scalar is refused as well, since seeds and rules must be
    // objects.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return path + QStringLiteral(" is not a JSON object: ") + error.errorString();
    return document.object();
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillmarten-localbackend"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Local stand-in for the hosted database, authentication, storage and lookup services."));
    parser.addHelpOption();
    const QCommandLineOption portOption(QStringLiteral("port"),
                                        QStringLiteral("Port on 127.0.0.1 (0: any free one)."),
                                        QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption seedOption(QStringLiteral("seed"), QStringLiteral("JSON seed file."),
                                        QStringLiteral("FILE"));
    const QCommandLineOption rulesOption(QStringLiteral("rules"),
                                         QStringLiteral("Database rules file (default: the project's own)."),
                                         QStringLiteral("FILE"), QStringLiteral(QUILLMARTEN_DATABASE_RULES));
    const QCommandLineOption staticOption(
        QStringLiteral("static"), QStringLiteral("Folder of files served as-is."), QStringLiteral("DIR"));
    const QCommandLineOption lifetimeOption(QStringLiteral("token-lifetime"),
                                            QStringLiteral("Seconds an ID token stays valid."),
                                            QStringLiteral("SECONDS"), QStringLiteral("3600"));
    const QCommandLineOption watchStdinOption(QStringLiteral("watch-stdin"),
                                              QStringLiteral("Quit when standard input closes."));
    const QCommandLineOption hashOption(
        QStringLiteral("hash-password"),
        QStringLiteral("Read a password from standard input and print its seed form, then quit."));
    const QCommandLineOption saltOption(QStringLiteral("salt"), QStringLiteral("Salt for --hash-password."),
                                        QStringLiteral("TEXT"));
    parser.addOptions({portOption, seedOption, rulesOption, staticOption, lifetimeOption, watchStdinOption,
                       hashOption, saltOption});
    parser.process(app);

    if (parser.isSet(hashOption)) {
        // Read from standard input so that the password never shows in a process list.
        QString password = QTextStream(stdin).readLine();
        // The salt is whatever --salt gave, passed unchanged to `AuthStore::passwordRecord`.
        const QJsonObject record = AuthStore::passwordRecord(password, parser.value(saltOption));
        QTextStream(stdout) << QJsonDocument(record).toJson(QJsonDocument::Compact) << Qt::endl;
        return 0;
    }

    bool ok = false;
    // The range check comes before the cast to quint16 below, which would otherwise wrap: 70000
    // would become port 4464.
    const uint port = parser.value(portOption).toUInt(&ok);
    if (!ok || port > 65535)
        return fail(QStringLiteral("--port needs a number from 0 to 65535"));
    const qint64 lifetime = parser.value(lifetimeOption).toLongLong(&ok);
    // Zero and negative lifetimes are refused, so every issued token has at least one second to
    // live.
    if (!ok || lifetime < 1)
        return fail(QStringLiteral("--token-lifetime needs a positive number of seconds"));

    Server::Options options;
    options.staticDirectory = parser.value(staticOption);
    options.tokenLifetime = std::chrono::seconds(lifetime);
    // Without --seed the seed stays an empty object.
    if (parser.isSet(seedOption)) {
        auto seed = readObject(parser.value(seedOption));
        if (const auto *error = std::get_if<QString>(&seed))
            return fail(QStringLiteral("seed: ") + *error);
        options.seed = std::get<QJsonObject>(std::move(seed));
    }
    // The rules file is always read, from the compiled-in default path unless --rules is given, so
    // a broken default stops the server too.
    auto rules = readObject(parser.value(rulesOption));
    if (const auto *error = std::get_if<QString>(&rules))
        return fail(QStringLiteral("rules: ") + *error);
    options.rules = std::get<QJsonObject>(std::move(rules));

    Server server;
    // `configure` signals success with an empty text; on failure the server has not changed and is
    // dropped.
    if (const QString error = server.configure(options); !error.isEmpty())
        return fail(QStringLiteral("bad seed or rules: ") + error);
    // With port 0 the system picks a free port, and `chosen` is the one actually bound.
    const quint16 chosen = server.listenLocal(quint16(port));
    if (chosen == 0)
        return fail(QStringLiteral("cannot listen on 127.0.0.1:") + QString::number(port));

    // The flush matters because standard output to a pipe is block-buffered: without it a launcher
    // waiting for this line could wait until exit.
    std::printf("listening on 127.0.0.1:%u\n", unsigned(chosen));
    std::fflush(stdout);

    // A launcher keeps our standard input open; when it dies without stopping us, the pipe
    // closes and we go too, instead of lingering on the port.
    std::unique_ptr<QSocketNotifier> stdinWatch;
    if (parser.isSet(watchStdinOption)) {
        // The notifier must outlive the event loop, which is why it lives in a pointer declared in
        // `main` rather than inside this block.
        stdinWatch = std::make_unique<QSocketNotifier>(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(stdinWatch.get(), &QSocketNotifier::activated, &app, [&app] {
            char buffer[512];
            // Data arriving on standard input is read and thrown away; only end of file (0) or a
            // read error (negative) stops the event loop.
            if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
                app.quit();
        });
    }
    return app.exec();
}
