#pragma once

#include "Platform/SecretStore.h"

#include <chrono>
#include <functional>

namespace QKeychain {
class Job;
}

namespace Quillmarten {

// The system keychain (the Secret Service on Linux, the Keychain on macOS). Secrets are never
// written to a plain file as a fallback. Where no keychain answers, every operation fails
// within `timeout`; a keychain that did not answer in time is not asked again by this process,
// since the keychain library runs its requests one after another and the next one would wait
// behind the stuck one.
class KeychainSecretStore : public SecretStore
{
public:
    // Long enough for the user to answer an unlock prompt.
    static constexpr std::chrono::milliseconds defaultTimeout{30'000};

    explicit KeychainSecretStore(QString service, std::chrono::milliseconds timeout = defaultTimeout);

    QCoro::Task<std::optional<QByteArray>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QByteArray secret) override;
    QCoro::Task<bool> remove(QString key) override;

    // Whether an earlier request of this process went unanswered.
    static bool hasStalled();

    // Told once per process, with a sentence for the log, the first time no keychain can be
    // reached (none installed or running, or none that answers): a sign-in then lasts only until
    // the program quits. A refusal by the user is not such a failure.
    using UnavailableNotice = std::function<void(const QString &message)>;
    static void setUnavailableNotice(UnavailableNotice notice);

private:
    enum class Outcome
    {
        done,
        notFound,
        failed,
    };

    // Starts `job` and waits for it; `onSuccess` reads the job's result while it still exists.
    // The job is deleted once it has finished, even after a time-out.
    // (No defaulted callback: see HttpClient::get about awaitables and GCC 12.)
    QCoro::Task<Outcome> run(QKeychain::Job *job);
    QCoro::Task<Outcome> run(QKeychain::Job *job, std::function<void()> onSuccess);

    QString m_service;
    std::chrono::milliseconds m_timeout;
};

} // namespace Quillmarten
