// Catalog cost: the resident memory a catalog refresh reaches at its peak, and keeps afterwards,
// for the worst documents the catalog's limits let through (one huge text, texts at the length
// limit, the most tiny records and list entries the item limit allows, a body of tiny values the
// parser alone must hold), against a catalog of the real shape measured in the same run. Every
// document goes through the service's own refresh (decode, index, cache write, memory handed back)
// in a process of its own, so that no run inherits another's heap. Each must stay under 1 GiB.

#include "CatalogGenerator.h"
#include "Inventory/CatalogService.h"
#include "Models/CatalogDecoder.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

using namespace Quillmarten;

namespace {

constexpr double mebibyte = 1024.0 * 1024.0;
constexpr double ceilingMiB = 1024.0;

// The catalog's answer, handed over without a copy as the network's buffer would be.
class DocumentClient : public HttpClient
{
public:
    explicit DocumentClient(QByteArray document)
        : m_document(std::move(document))
    {}

    void release() { m_document = QByteArray(); }

    QCoro::Task<HttpResponse> perform(HttpRequest) override { co_return HttpResponse{200, {}, m_document}; }

private:
    QByteArray m_document;
};

// "VmHWM" (the peak) or "VmRSS" (now) of this process, in KiB.
long statusKiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray name = QByteArray(field) + ':';
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line.startsWith(name))
            return line.mid(name.size()).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// From here on VmHWM counts anew.
void resetPeak()
{
    QFile file(QStringLiteral("/proc/self/clear_refs"));
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

QByteArray key(qsizetype number)
{
    return 'k' + QByteArray::number(number, 36);
}

QByteArray oneHugeText()
{
    // Refused for its length, but only after the parser has held it.
    const qsizetype length = CatalogService::maxCatalogBytes - 64;
    return R"({"ok": {"name": "OK"}, "huge": {"name": ")" + QByteArray(length, 'x') + "\"}}";
}

QByteArray textsAtTheLimit()
{
    QByteArray document = "{";
    const QByteArray text(CatalogLimits::maxTextBytes, 'x');
    for (qsizetype n = 0; document.size() + text.size() + 64 < CatalogService::maxCatalogBytes; ++n)
        document += (n ? "," : "") + ('"' + key(n) + R"(": {"name": ")") + text + "\"}";
    return document + '}';
}

QByteArray tinyRecords(qsizetype count)
{
    QByteArray document = "{";
    for (qsizetype n = 0; n < count && document.size() + 32 < CatalogService::maxCatalogBytes; ++n)
        document += (n ? ",\"" : "\"") + key(n) + "\":{\"name\":\"a\"}";
    return document + '}';
}

QByteArray tinyListEntries()
{
    // One record listing as many bundle identifiers as the item limit allows; each one is also a
    // key of the index.
    QByteArray document = R"({"a": {"name": "A", "bundle_id_osx": [)";
    for (qsizetype n = 0; n + CatalogLimits::itemsPerRecord < CatalogLimits::maxItems; ++n)
        document += (n ? ",\"" : "\"") + key(n) + '"';
    return document + "]}}";
}

QByteArray numbersFillingTheBody()
{
    // A field nobody reads: nothing of it is kept, but the parser holds every value.
    QByteArray document = R"({"a": {"name": "A", "votes": [1)";
    document.reserve(CatalogService::maxCatalogBytes);
    while (document.size() + 8 < CatalogService::maxCatalogBytes)
        document += ",1";
    return document + "]}}";
}

struct Scenario
{
    const char *name;
    std::function<QByteArray()> document;
};

struct Measured
{
    double documentMiB = 0;
    double beforeMiB = 0;
    double peakMiB = 0;
    double afterMiB = 0;
    qsizetype records = -1; // -1: the refresh failed
    char error[64] = {};
};

Measured measure(QByteArray document)
{
    int argc = 1;
    char name[] = "bench_catalog_cost";
    char *argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("quillmarten.*=false"));

    Measured measured;
    measured.documentMiB = double(document.size()) / mebibyte;
    QTemporaryDir folder;
    // The client's copy stands for the received body, the only one left.
    auto client = std::make_shared<DocumentClient>(std::move(document));
    CatalogService service(QUrl(QStringLiteral("https://catalog.example/v3/apps.json")),
                           CatalogService::defaultRefreshInterval,
                           QUrl::fromLocalFile(folder.filePath(QStringLiteral("catalog.json"))), client,
                           Clock::system(), AppLogger(LogCategory::catalog, nullptr));
    measured.beforeMiB = double(statusKiB("VmRSS")) / 1024.0;
    resetPeak();

    // Caught inside a coroutine of its own: waitFor() does not hand an exception on.
    QCoro::waitFor([&]() -> QCoro::Task<void> {
        try {
            const CatalogIndex index = co_await service.refresh();
            measured.records = index.apps.size();
        } catch (const Error &error) {
            std::snprintf(measured.error, sizeof measured.error, "%s", error.code().toUtf8().constData());
        }
    }());
    // The body is gone once the request has ended; then let the queued hand-back run.
    client->release();
    QEventLoop settle;
    QTimer::singleShot(500, &settle, &QEventLoop::quit);
    settle.exec();

    measured.peakMiB = double(statusKiB("VmHWM")) / 1024.0;
    measured.afterMiB = double(statusKiB("VmRSS")) / 1024.0;
    return measured;
}

// Runs the scenario in a child process and reads back what it measured.
Measured measureApart(const Scenario &scenario)
{
    int channel[2];
    if (pipe(channel) != 0)
        return {};
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        const Measured measured = measure(scenario.document());
        [[maybe_unused]] const ssize_t written = write(channel[1], &measured, sizeof measured);
        _exit(0);
    }
    close(channel[1]);
    Measured measured;
    const ssize_t got = read(channel[0], &measured, sizeof measured);
    close(channel[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (got != sizeof measured)
        std::snprintf(measured.error, sizeof measured.error, "crashed");
    return measured;
}

} // namespace

int main(int argc, char **argv)
{
    // A part of a name runs only the documents whose name holds it.
    const std::string only = argc > 1 ? argv[1] : "";
    const std::vector<Scenario> scenarios{
        {"real shape, 30,000 records", [] { return generateCatalog(30000); }},
        {"one huge text (refused)", oneHugeText},
        {"texts at the length limit", textsAtTheLimit},
        {"tiny records up to the item limit",
         [] { return tinyRecords(CatalogLimits::maxItems / CatalogLimits::itemsPerRecord); }},
        {"tiny list entries up to the item limit", tinyListEntries},
        {"tiny records filling the body (refused)",
         [] { return tinyRecords(CatalogService::maxCatalogBytes); }},
        {"numbers filling the body", numbersFillingTheBody},
    };

    std::printf("limits: body %lld MiB, text %lld KiB, %lld items; ceiling %.0f MiB resident\n",
                static_cast<long long>(CatalogService::maxCatalogBytes >> 20),
                static_cast<long long>(CatalogLimits::maxTextBytes >> 10),
                static_cast<long long>(CatalogLimits::maxItems), ceilingMiB);
    std::printf("%-42s %9s %9s %9s %9s %10s\n", "document", "size MiB", "peak MiB", "after MiB", "peak/real",
                "outcome");
    double realPeak = 0;
    double worstPeak = 0;
    double worstAfter = 0;
    for (const Scenario &scenario : scenarios) {
        if (!only.empty() && std::string(scenario.name).find(only) == std::string::npos && realPeak > 0)
            continue;
        const Measured measured = measureApart(scenario);
        if (realPeak == 0)
            realPeak = measured.peakMiB;
        const std::string outcome = measured.records >= 0 ? std::to_string(measured.records) + " records"
                                                          : std::string("refused: ") + measured.error;
        std::printf("%-42s %9.1f %9.1f %9.1f %9.2f  %s\n", scenario.name, measured.documentMiB,
                    measured.peakMiB, measured.afterMiB, realPeak > 0 ? measured.peakMiB / realPeak : 0.0,
                    outcome.c_str());
        worstPeak = std::max(worstPeak, measured.peakMiB);
        worstAfter = std::max(worstAfter, measured.afterMiB);
        std::fflush(stdout);
    }
    std::printf(
        "worst peak %.1f MiB, worst after %.1f MiB: ratio to the %.0f MiB ceiling %.2f (must stay below "
        "1.00)\n",
        worstPeak, worstAfter, ceilingMiB, worstPeak / ceilingMiB);
    return worstPeak < ceilingMiB ? 0 : 1;
}
