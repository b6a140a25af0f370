#pragma once

#include "HeldCalls.h"
#include "Platform/Error.h"
#include "Updates/SparkleAppcastClient.h"

#include <QHash>

namespace Quillmarten {

// Feeds answered from the test's table, keyed by the feed URL's text. An unknown feed fails as
// a missing page does.
class FakeSparkleAppcastClient : public SparkleAppcastClient
{
public:
    QHash<QString, QList<AppcastItem>> feeds;
    HeldCalls calls;

    QCoro::Task<QList<AppcastItem>> fetchItems(QUrl feedURL, CancellationToken cancellation) override
    {
        const QString key = feedURL.toString();
        co_await calls.enter(key, std::move(cancellation));
        const auto feed = feeds.constFind(key);
        if (feed == feeds.constEnd())
            throw NetworkError(QStringLiteral("network.httpStatus"), QStringLiteral("Not found (404)."), 404);
        co_return *feed;
    }
};

} // namespace Quillmarten
