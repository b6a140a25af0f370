// The hosted database's answers as the services read them: stored reports, the key sets of the
// favourites and the watch list, the account's user name, the last catalog record, and the
// reasons of refusals. Whatever the answers, an operation gives its result or one of the
// program's typed errors.
#include "FuzzSupport.h"

#include "Backend/AuthService.h"
#include "Backend/LibraryService.h"
#include "Backend/LiveFirebaseDatabaseClient.h"
#include "Backend/ReportService.h"
#include "Platform/RealtimeDatabase.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    Fuzz::ensureApplication();
    FuzzedDataProvider input(data, size);
    const int operation = input.ConsumeIntegralInRange<int>(0, 5);
    const auto http = std::make_shared<Fuzz::ScriptedHttpClient>();
    for (int i = 0; i < 3; ++i)
        http->answers << Fuzz::takeResponse(input);

    const auto client = std::make_shared<LiveFirebaseDatabaseClient>(
        std::make_shared<RealtimeDatabase>(QUrl(QStringLiteral("http://127.0.0.1:9")), http, nullptr));
    const QString slug = QStringLiteral("some-app");
    const QString user = QStringLiteral("jane.doe");
    switch (operation) {
    case 0: {
        ReportService reports(client);
        (void)Fuzz::finish(reports.userReports(slug, user));
        break;
    }
    case 1: {
        ReportService reports(client);
        const DedupKey key{QStringLiteral("osx"), QStringLiteral("macos15"), QStringLiteral("2.0"), user};
        (void)Fuzz::finish(reports.existingReport(slug, key));
        break;
    }
    case 2: {
        ReportService reports(client);
        StatusReport report;
        report.platform = QStringLiteral("osx");
        report.platformVersion = QStringLiteral("macos15");
        report.appVersion = QStringLiteral("2.0");
        report.user = user;
        report.via = QStringLiteral("macapp:1.0");
        (void)Fuzz::finish(reports.submit(report, slug));
        break;
    }
    case 3: {
        // Never fails: a list that cannot be read is empty.
        LibraryService library(client);
        if (!Fuzz::finish(library.loadKeySet(QStringLiteral("users/jane,doe/favourites"))))
            __builtin_trap();
        break;
    }
    case 4: {
        const auto auth = std::make_shared<AuthClient>(AuthClient::Endpoints{}, http,
                                                       std::make_shared<Fuzz::EmptySecretStore>(), nullptr);
        AuthService accounts(client, auth);
        (void)Fuzz::finish(accounts.lookupUsername(QStringLiteral("u1")));
        break;
    }
    default:
        (void)Fuzz::finish(client->lastByPriority(QStringLiteral("v3/apps")));
        break;
    }
    return 0;
}
