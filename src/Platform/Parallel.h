#pragma once

#include "Platform/BackgroundThreads.h"

#include <algorithm>
#include <cstddef>
#include <exception>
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

// Runs work(index) for every index below `count`, on the calling thread and on up to count - 1
// threads of the background pool (scheduled as background work), and returns once every one has
// ended; the calling thread does itself the parts no pool thread has begun. The exception of the
// lowest index that threw is thrown again then. The work shares nothing with the main thread's
// objects. The pool's threads outlive the call: a thread started for each part would cost every
// call a stack and an empty allocator cache, on a core where nothing the work reads is cached yet,
// and its end would stop every core the process has run on to give its stack back.
template<typename Work> void runInParallel(std::size_t count, const Work &work)
{
    if (count <= 1) {
        if (count == 1)
            work(0);
        return;
    }
    std::vector<std::exception_ptr> failures(count);
    forEachRange(backgroundPool(), int(count) - 1, qsizetype(count), 1, [&](qsizetype begin, qsizetype end) {
        for (qsizetype index = begin; index < end; ++index) {
            try {
                work(std::size_t(index));
            } catch (...) {
                failures[std::size_t(index)] = std::current_exception();
            }
        }
    });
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
