#include "Views/Detail/KeyedTask.h"

#include <utility>

namespace Quillmarten {

struct KeyedTask::Run::Shared
{
    quint64 started = 0;
    quint64 kept = 0;
};

KeyedTask::Run::Run(std::shared_ptr<Shared> shared, CancellationToken cancellation, quint64 generation)
    : m_shared(std::move(shared))
    , m_cancellation(std::move(cancellation))
    , m_generation(generation)
{}

KeyedTask::KeyedTask()
    : m_shared(std::make_shared<Run::Shared>())
{}

KeyedTask::~KeyedTask()
{
    stop();
}

bool KeyedTask::start(const QString &key, const Body &body)
{
    if (m_key == key)
        return false;
    stop();
    m_key = key;
    CancellationToken cancellation;
    m_running = cancellation;
    Run run(m_shared, std::move(cancellation), ++m_shared->started);
    // The returned task is let go: it ends on its own, and its run tells it whether it still counts.
    body(std::move(run));
    return true;
}

void KeyedTask::stop()
{
    if (m_running)
        m_running->cancel();
    m_running.reset();
    m_key.reset();
}

bool KeyedTask::keep(const Run &run)
{
    if (run.m_generation < run.m_shared->kept)
        return false;
    run.m_shared->kept = run.m_generation;
    return true;
}

} // namespace Quillmarten
