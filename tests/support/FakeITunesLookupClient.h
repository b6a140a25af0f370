#pragma once

#include "HeldCalls.h"
#include "Platform/Error.h"
#include "Updates/ITunesLookupClient.h"

#include <QHash>

namespace Quillmarten {

// Lookups answered from the test's table by bundle identifier: an unknown identifier is one
// the store does not know; one listed in `failing` fails as a broken answer does.
class FakeITunesLookupClient : public ITunesLookupClient
{
public:
    QHash<QString, ITunesLookupResult> results;
    QStringList failing;
    HeldCalls calls;

    QCoro::Task<std::optional<ITunesLookupResult>> lookup(QString bundleId,
                                                          CancellationToken cancellation) override
    {
        co_await calls.enter(bundleId, std::move(cancellation));
        if (failing.contains(bundleId))
            throw NetworkError(QStringLiteral("network.httpStatus"),
                               QStringLiteral("Service unavailable (503)."), 503);
        const auto result = results.constFind(bundleId);
        if (result == results.constEnd())
            co_return std::nullopt;
        co_return *result;
    }
};

} // namespace Quillmarten
