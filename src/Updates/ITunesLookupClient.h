#pragma once

#include "Platform/CancellationToken.h"
#include "Updates/ITunesLookupResult.h"

#include <QCoroTask>
#include <QString>

#include <optional>

namespace Quillmarten {

// Asks the App Store which version of a Mac application it offers.
class ITunesLookupClient
{
public:
    virtual ~ITunesLookupClient();

    // None when the store knows no Mac application with that identifier. Fails with the
    // transport error or the answer's decoding error; setting `cancellation` fails the lookup.
    virtual QCoro::Task<std::optional<ITunesLookupResult>> lookup(QString bundleId,
                                                                  CancellationToken cancellation) = 0;
};

} // namespace Quillmarten
