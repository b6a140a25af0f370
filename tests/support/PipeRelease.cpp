/*
 * A watcher thread waits up to three seconds for the destructor's signal; when none comes, it
 * opens the path for reading and writing without blocking and closes it at once, which frees any
 * open blocked on it. SIGPIPE is ignored meanwhile.
 */
#include "PipeRelease.h"

#include <QFile>

#include <chrono>

#include <fcntl.h>
#include <unistd.h>

namespace Quillmarten {

// m_thread is declared last, so the path, mutex, condition and flag exist before the thread
// starts.
PipeRelease::PipeRelease(const QString &path)
    : m_path(QFile::encodeName(path))
    , m_thread([this] {
        std::unique_lock lock(m_mutex);
        if (m_done.wait_for(lock, std::chrono::seconds(3), [this] { return m_finished; }))
            return;
        // Both ends at once: a reader or a writer blocked in its open goes on.
        const int fd = ::open(m_path.constData(), O_RDWR | O_NONBLOCK);
        if (fd >= 0)
            ::close(fd);
    })
{
    struct sigaction ignore
    {
    };
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // The earlier action is kept so the destructor restores it once the thread has joined.
    sigaction(SIGPIPE, &ignore, &m_previousHandler);
}

PipeRelease::~PipeRelease()
{
    {
        const std::lock_guard lock(m_mutex);
        m_finished = true;
    }
    m_done.notify_one();
    m_thread.join();
    sigaction(SIGPIPE, &m_previousHandler, nullptr);
}

} // namespace Quillmarten
