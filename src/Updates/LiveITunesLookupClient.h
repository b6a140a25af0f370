#pragma once

#include "Updates/ITunesLookupClient.h"

#include <QLocale>
#include <QUrl>

#include <chrono>
#include <memory>

namespace Quillmarten {

class HttpClient;

class LiveITunesLookupClient : public ITunesLookupClient
{
public:
    // A longer answer is abandoned and fails with "network.tooLarge"; a real one is a few KB.
    static constexpr qint64 maxAnswerBytes = 4 * 1024 * 1024;
    // However steadily an answer arrives, a lookup that takes longer has failed.
    static constexpr std::chrono::seconds lookupDeadline{30};

    // `serviceURL` is the lookup service's base address; "/lookup" is appended to its path.
    // None: the deployment setting (BackendConfig::shared().appStoreLookupURL).
    explicit LiveITunesLookupClient(QString country, std::optional<QUrl> serviceURL = std::nullopt,
                                    std::shared_ptr<HttpClient> http = nullptr);

    const QString &country() const { return m_country; }

    // The lookup address: the query holds "bundleId" and then "country", every character that
    // could change the query's meaning encoded. None when the service address is unusable.
    std::optional<QUrl> lookupURL(const QString &bundleId) const;

    // Fails also when the answer's status is not 2xx: an error page is no answer.
    QCoro::Task<std::optional<ITunesLookupResult>> lookup(QString bundleId,
                                                          CancellationToken cancellation) override;

    // The store country of a locale: its region's code in lower case, "us" without a region.
    static QString countryCode(const QLocale &locale = QLocale());

private:
    QString m_country;
    QUrl m_serviceURL;
    std::shared_ptr<HttpClient> m_http;
};

} // namespace Quillmarten
