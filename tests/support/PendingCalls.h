#pragma once

#include "FakeSleeper.h"

#include <QCoreApplication>
#include <QCoroSignal>
#include <QCoroTask>
#include <QList>

#include <exception>
#include <memory>
#include <optional>
#include <variant>

namespace Quillmarten {

// The calls of a fake asynchronous operation: each call waits until the test answers it with a
// value or an error, so the test decides the order in which overlapping calls end. Answers reach
// the callers on a later turn of the event loop, never inside the test's command.
template<typename T, typename Argument = std::monostate> class PendingCalls
{
public:
    // Every call's argument, in the order the calls were made.
    QList<Argument> arguments;

    // Not a defaulted argument: see HttpClient::get about awaitables and GCC 12.
    QCoro::Task<T> call() { return call(Argument()); }
    QCoro::Task<T> call(Argument argument)
    {
        arguments.append(std::move(argument));
        const auto answer = std::make_shared<Answer>();
        m_answers.append(answer);
        co_await qCoro(&answer->gate, &SleepGate::opened);
        if (answer->error)
            std::rethrow_exception(answer->error);
        co_return std::move(*answer->value);
    }

    qsizetype count() const { return m_answers.size(); }
    // The call has been made and not been answered yet.
    bool isWaiting(qsizetype call) const
    {
        return call < m_answers.size() && !m_answers.at(call)->gate.isOpen();
    }

    void succeed(qsizetype call, T value)
    {
        m_answers.at(call)->value = std::move(value);
        m_answers.at(call)->gate.open();
    }
    template<typename E> void fail(qsizetype call, E error)
    {
        failWith(call, std::make_exception_ptr(std::move(error)));
    }
    // Fails every call still waiting and lets the callers resume at once, so that none stays
    // suspended (and leaked) when the test ends.
    template<typename E> void failWaiting(E error)
    {
        for (qsizetype call = 0; call < m_answers.size(); ++call) {
            if (isWaiting(call))
                failWith(call, std::make_exception_ptr(error));
        }
        QCoreApplication::sendPostedEvents();
    }
    // For errors chosen by a test table, whose type the test does not spell out.
    void failWith(qsizetype call, std::exception_ptr error)
    {
        m_answers.at(call)->error = std::move(error);
        m_answers.at(call)->gate.open();
    }

private:
    struct Answer
    {
        SleepGate gate;
        std::optional<T> value;
        std::exception_ptr error;
    };
    QList<std::shared_ptr<Answer>> m_answers;
};

} // namespace Quillmarten
