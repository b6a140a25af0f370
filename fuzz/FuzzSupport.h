#pragma once

// What the fuzz targets that drive a service through its network replies share: an event loop
// for the coroutines, a transport that answers from the input, and secret stores that hold
// nothing or what the input gives.

#include "Platform/Error.h"
#include "Platform/HttpClient.h"
#include "Platform/SecretStore.h"

#include "TaskResult.h"

#include <QCoreApplication>
#include <QList>

#include <fuzzer/FuzzedDataProvider.h>

namespace Quillmarten::Fuzz {

// The application object the event loop of QCoro::waitFor needs; made once per process.
inline void ensureApplication()
{
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *application =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    (void)application;
}

// An answer taken from the input: mostly a status the services treat specially, now and then any.
inline HttpResponse takeResponse(FuzzedDataProvider &input)
{
    static constexpr int statuses[] = {200, 200, 204, 400, 401, 403, 404, 500, 503};
    HttpResponse response;
    const std::size_t pick = input.ConsumeIntegralInRange<std::size_t>(0, std::size(statuses));
    response.status = pick < std::size(statuses) ? statuses[pick] : input.ConsumeIntegralInRange<int>(0, 999);
    const std::string body = input.ConsumeRandomLengthString();
    response.body = QByteArray(body.data(), qsizetype(body.size()));
    return response;
}

// Answers every request with the next of the given answers, then with an empty 200.
class ScriptedHttpClient : public HttpClient
{
public:
    QList<HttpResponse> answers;

    QCoro::Task<HttpResponse> perform(HttpRequest) override
    {
        co_return answers.isEmpty() ? HttpResponse{200, {}, {}} : answers.takeFirst();
    }
};

// Runs `task` to its end: its value, or none when it failed with one of the program's errors.
// Any other exception is a finding.
template<typename T> std::optional<typename TaskResult<T>::Value> finish(QCoro::Task<T> task)
{
    TaskResult<T> result = runTask(std::move(task));
    if (result.error && !result.template errorAs<Error>())
        __builtin_trap();
    return std::move(result.value);
}

class EmptySecretStore : public SecretStore
{
public:
    QCoro::Task<std::optional<QByteArray>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<bool> write(QString, QByteArray) override { co_return false; }
    QCoro::Task<bool> remove(QString) override { co_return true; }
};

// Holds the one secret it was given, under any key, as a keychain that anything may have written
// to; writes and removals succeed.
class GivenSecretStore : public SecretStore
{
public:
    explicit GivenSecretStore(std::optional<QByteArray> secret)
        : m_secret(std::move(secret))
    {}

    QCoro::Task<std::optional<QByteArray>> read(QString) override { co_return m_secret; }
    QCoro::Task<bool> write(QString, QByteArray secret) override
    {
        m_secret = std::move(secret);
        co_return true;
    }
    QCoro::Task<bool> remove(QString) override
    {
        m_secret.reset();
        co_return true;
    }

private:
    std::optional<QByteArray> m_secret;
};

} // namespace Quillmarten::Fuzz
