#pragma once

#include "Platform/CancellationToken.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

// Work that a view starts for its data, named by a text of the inputs it depends on. Starting it
// under another text cancels the run in progress and starts a new one; starting it under the same
// text leaves the running work alone, so an owner may ask as often as its inputs are handed in.
// Every run carries a generation number, so that a slow run that was replaced can never put its
// result over the result of a newer run. Main thread only.
class KeyedTask
{
public:
    // One start of the work. Copies are cheap and stay valid after the task has gone.
    class Run
    {
    public:
        // Not replaced, stopped or destroyed with its task since it started.
        bool isCurrent() const { return !m_cancellation.isCancelled(); }
        const CancellationToken &cancellation() const { return m_cancellation; }
        quint64 generation() const { return m_generation; }

    private:
        friend class KeyedTask;
        struct Shared;
        Run(std::shared_ptr<Shared> shared, CancellationToken cancellation, quint64 generation);

        std::shared_ptr<Shared> m_shared;
        CancellationToken m_cancellation;
        quint64 m_generation;
    };

    // Called with the new run; the task it returns runs on its own and must not throw.
    using Body = std::function<QCoro::Task<void>(Run run)>;

    KeyedTask();
    ~KeyedTask();
    KeyedTask(const KeyedTask &) = delete;
    KeyedTask &operator=(const KeyedTask &) = delete;

    // Starts `body` under `key` unless the work last started has that key and has not been
    // stopped. Returns whether it started.
    bool start(const QString &key, const Body &body);
    // Cancels the running work and forgets its key: the next start runs whatever its key.
    void stop();
    // The key of the work last started, none once stopped.
    const std::optional<QString> &key() const { return m_key; }

    // For a result that stays good after its run was replaced: true, and remembered, unless a
    // newer run has already kept its result. A run that is still current always may.
    static bool keep(const Run &run);

private:
    std::shared_ptr<Run::Shared> m_shared;
    std::optional<CancellationToken> m_running;
    std::optional<QString> m_key;
};

} // namespace Quillmarten
