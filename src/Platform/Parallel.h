#pragma once

#include "Platform/BackgroundThreads.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace Quillmarten {

// How many threads a piece of work already off the main thread may split into: a few, so that a
// machine busy with other work is not flooded with threads, and never every core, so that one is
// left to the main thread.
inline std::size_t parallelParts()
{
    constexpr int most = 4;
    return std::size_t(std::min(backgroundThreadCount(), most));
}

// Runs work(index) for every index below `count`, all but the first on threads of their own
// started for it, and returns once every one has ended. The exception of the lowest index that
// threw is thrown again then. The work shares nothing with the main thread's objects. The threads
// start at the caller's priority where the system passes it on (Linux does).
template<typename Work> void runInParallel(std::size_t count, const Work &work)
{
    std::vector<std::exception_ptr> failures(count);
    const auto run = [&](std::size_t index) {
        try {
            work(index);
        } catch (...) {
            failures[index] = std::current_exception();
        }
    };
    {
        std::vector<std::jthread> helpers;
        helpers.reserve(count > 0 ? count - 1 : 0);
        for (std::size_t index = 1; index < count; ++index)
            helpers.emplace_back(run, index);
        if (count > 0)
            run(0);
    }
    for (const std::exception_ptr &failure : failures) {
        if (failure)
            std::rethrow_exception(failure);
    }
}

// How many stretches `size` items are cut into: one for every `perPart` items, at least one and at
// most `most`.
inline std::size_t stretchCount(std::size_t size, std::size_t perPart, std::size_t most = parallelParts())
{
    return std::clamp<std::size_t>(size / perPart, 1, std::max<std::size_t>(most, 1));
}

// Cuts [0, size) into `parts` stretches of about equal length, in order, and runs
// work(part, begin, end) for each as runInParallel() does.
template<typename Work> void runInStretches(std::size_t size, std::size_t parts, const Work &work)
{
    runInParallel(parts,
                  [&](std::size_t part) { work(part, size * part / parts, size * (part + 1) / parts); });
}

} // namespace Quillmarten
