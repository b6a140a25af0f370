#pragma once

#include <QByteArray>
#include <QString>

#include <condition_variable>
#include <csignal>
#include <mutex>
#include <thread>

namespace Quillmarten {

// While it lives, a FIFO at `path` that nobody opens within a few seconds is opened, so that
// whoever blocked in opening it goes on and finds it empty: a test of code that must never block
// on what stands at a file's place then fails instead of hanging. A writer that goes on gets an
// error, not SIGPIPE, while it lives.
class PipeRelease
{
public:
    explicit PipeRelease(const QString &path);
    ~PipeRelease();
    PipeRelease(const PipeRelease &) = delete;
    PipeRelease &operator=(const PipeRelease &) = delete;

private:
    const QByteArray m_path;
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    struct sigaction m_previousHandler
    {
    };
    std::thread m_thread;
};

} // namespace Quillmarten
