#pragma once

#include "Platform/BackgroundThreads.h"

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>
#include <QPromise>

#include <exception>
#include <functional>
#include <memory>

namespace Quillmarten {

// Runs `work` on the background pool and resumes the awaiting coroutine on its own thread
// with the result, or with the exception `work` threw. For reading and drawing that must not
// hold up the main thread; `work` must touch no object of the awaiting thread.
template<typename T> QCoro::Task<T> runInBackground(std::function<T()> work)
{
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    startAtLowPriority(backgroundPool(), [promise, work = std::move(work)] {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    co_return co_await future;
}

} // namespace Quillmarten
