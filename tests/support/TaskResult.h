#pragma once

#include "Platform/Error.h"

#include <QCoroTask>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>
#include <variant>

namespace Quillmarten {

// How a coroutine ended: its value, or the exception it threw.
template<typename T> struct TaskResult
{
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    std::optional<Value> value;
    std::exception_ptr error;

    bool succeeded() const { return value.has_value(); }

    // The thrown error as `E`, when it is one.
    template<typename E> std::optional<E> errorAs() const
    {
        if (!error)
            return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E &caught) {
            return caught;
        } catch (...) {
        }
        return std::nullopt;
    }

    QString errorCode() const
    {
        const auto caught = errorAs<Error>();
        return caught ? caught->code() : QString();
    }
    QString errorMessage() const
    {
        const auto caught = errorAs<Error>();
        return caught ? caught->message() : QString();
    }
};

// Runs `task` to its end on a nested event loop.
template<typename T> TaskResult<T> runTask(QCoro::Task<T> task)
{
    TaskResult<T> result;
    auto body = [&]() -> QCoro::Task<void> {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                result.value.emplace();
            } else {
                result.value.emplace(co_await std::move(task));
            }
        } catch (...) {
            result.error = std::current_exception();
        }
    };
    QCoro::waitFor(body());
    return result;
}

// Awaits `task` on its own, so the test can answer what it waits for; the flag turns true when
// it has returned.
inline std::shared_ptr<bool> startTask(QCoro::Task<void> task)
{
    auto finished = std::make_shared<bool>(false);
    [](QCoro::Task<void> task, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        co_await std::move(task);
        *finished = true;
    }(std::move(task), finished);
    return finished;
}

} // namespace Quillmarten
