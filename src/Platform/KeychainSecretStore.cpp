/*
 * Reads, writes and removes secrets under one service name through QtKeychain jobs, each passed to
 * run, which starts the job, waits for its finished signal up to the timeout and maps its error to
 * an outcome. A job that never answers sets a process-wide stalled flag, after which every later
 * run fails at once without starting its job. When no keychain backend can be reached, the notice
 * set through setUnavailableNotice is called at most once with a sentence for the user.
 */
#include "Platform/KeychainSecretStore.h"

#include <QCoroSignal>

#include <qt6keychain/keychain.h>

#include <atomic>
#include <functional>

namespace Quillmarten {

namespace {

// Shared by every store and never reset here, so one job without an answer turns off keychain
// access for the rest of the process.
std::atomic<bool> stalled = false;

KeychainSecretStore::UnavailableNotice &unavailableNotice()
{
    static KeychainSecretStore::UnavailableNotice notice;
    return notice;
}

// Says once that the keychain cannot be reached; `detail` is why.
void noticeUnavailable(const QString &detail)
{
    // exchange hands back the previous value, so only the first caller that finds a notice set
    // gets through; while no notice is set the flag stays false and a later call can still tell.
    static std::atomic<bool> told = false;
    if (!unavailableNotice() || told.exchange(true))
        return;
    unavailableNotice()(QStringLiteral("No keychain could be reached (") + detail +
                        QStringLiteral("), so a sign-in is not remembered: it lasts until Quillmarten quits. "
                                       "Remembering a sign-in needs the desktop's keyring (a Secret Service "
                                       "such as GNOME Keyring or KWallet) running in the session."));
}

} // namespace

KeychainSecretStore::KeychainSecretStore(QString service, std::chrono::milliseconds timeout)
    : m_service(std::move(service))
    , m_timeout(timeout)
{}

bool KeychainSecretStore::hasStalled()
{
    return stalled.load();
}

void KeychainSecretStore::setUnavailableNotice(UnavailableNotice notice)
{
    unavailableNotice() = std::move(notice);
}

QCoro::Task<KeychainSecretStore::Outcome> KeychainSecretStore::run(QKeychain::Job *job)
{
    return run(job, std::function<void()>());
}

QCoro::Task<KeychainSecretStore::Outcome> KeychainSecretStore::run(QKeychain::Job *job,
                                                                   std::function<void()> onSuccess)
{
    // The caller handed the job over; it never starts, so it is deleted here.
    if (stalled.load()) {
        delete job;
        co_return Outcome::failed;
    }
    // Kept alive until the outcome is read, so its error and data can still be taken after
    // finished; without the insecure fallback a missing keychain fails instead of storing the
    // secret elsewhere.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    // Listening starts before the job does, so that an immediate answer is not missed.
    auto finished = qCoro(job, &QKeychain::Job::finished, m_timeout);
    job->start();
    const auto answer = co_await std::move(finished);
    if (!answer) {
        stalled = true;
        // The job still belongs to the keychain library's queue; it goes once it ends.
        job->setAutoDelete(true);
        noticeUnavailable(QStringLiteral("no answer within %1 s").arg(m_timeout.count() / 1000.0));
        co_return Outcome::failed;
    }
    const QKeychain::Error error = job->error();
    // Runs before deleteLater, while the job's data can still be read; read copies binaryData
    // here.
    if (error == QKeychain::NoError && onSuccess)
        onSuccess();
    if (error == QKeychain::NoBackendAvailable || error == QKeychain::NotImplemented ||
        error == QKeychain::OtherError)
        noticeUnavailable(job->errorString());
    job->deleteLater();
    if (error == QKeychain::NoError)
        co_return Outcome::done;
    // A missing entry is its own outcome: remove counts it as success, write and read as nothing
    // stored.
    co_return error == QKeychain::EntryNotFound ? Outcome::notFound : Outcome::failed;
}

QCoro::Task<std::optional<QByteArray>> KeychainSecretStore::read(QString key)
{
    auto *job = new QKeychain::ReadPasswordJob(m_service);
    job->setKey(key);
    std::optional<QByteArray> secret;
    // Named, not converted inside the co_await expression (see HttpClient::get).
    std::function<void()> keep = [&secret, job] { secret = job->binaryData(); };
    co_await run(job, std::move(keep));
    co_return secret;
}

QCoro::Task<bool> KeychainSecretStore::write(QString key, QByteArray secret)
{
    auto *job = new QKeychain::WritePasswordJob(m_service);
    job->setKey(key);
    job->setBinaryData(secret);
    co_return co_await run(job) == Outcome::done;
}

QCoro::Task<bool> KeychainSecretStore::remove(QString key)
{
    auto *job = new QKeychain::DeletePasswordJob(m_service);
    job->setKey(key);
    co_return co_await run(job) != Outcome::failed;
}

} // namespace Quillmarten
