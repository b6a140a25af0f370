#pragma once

#include "Platform/CancellationToken.h"
#include "Updates/AppcastItem.h"

#include <QCoroTask>
#include <QList>
#include <QUrl>

namespace Quillmarten {

// Reads the items of one appcast feed, in document order.
class SparkleAppcastClient
{
public:
    virtual ~SparkleAppcastClient();

    // Fails with the download's error; a feed that does not read as an appcast is no failure
    // but gives no (or only some) items. Setting `cancellation` fails the fetch, also one that
    // has not started yet.
    virtual QCoro::Task<QList<AppcastItem>> fetchItems(QUrl feedURL, CancellationToken cancellation) = 0;
};

} // namespace Quillmarten
