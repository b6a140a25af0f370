#pragma once

#include "Platform/CancellationToken.h"
#include "Platform/Sleeper.h"
#include "Platform/WriteFailureNotice.h"

#include <QByteArray>
#include <QCoroTask>
#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QThreadPool;

namespace Quillmarten {

// Writes one cache file off the main thread. A cache that changes with every result would cost
// a whole encoding per result, so changes are gathered: saveLater() writes at most once per
// `delay`, save() at once. Every write encodes what the cache holds when the write starts, and
// writes never overlap, so the file ends with the newest content. A write that fails leaves the
// file as it was. Lives on the main thread.
class CacheFileWriter : public QObject
{
    Q_OBJECT

public:
    // The bytes of one write, or none when the file already holds what it would write (nothing is
    // written then); runs on the pool, on data copied when the write starts.
    using Encoding = std::function<std::optional<QByteArray>()>;
    // Called on the main thread when a write starts: a copy of the cache and how to encode it.
    using Snapshot = std::function<Encoding()>;

    // A null sleeper waits on the event loop's timers.
    CacheFileWriter(QString path, Snapshot snapshot, QThreadPool &pool, std::shared_ptr<Sleeper> sleeper,
                    std::chrono::milliseconds delay, QObject *parent = nullptr);
    // A write that was only scheduled is made here, so a quit loses nothing already known; one
    // under way ends here too, so that no write lands after its owner has gone.
    ~CacheFileWriter() override;

    // Writes `delay` after the first call since the last write; calls in between add nothing.
    void saveLater();
    // Writes now (after a write still running) and ends once the file is written. A scheduled
    // write is no longer needed and is dropped.
    QCoro::Task<void> save();
    // As save() when a change waits to be written (saveLater() since the last write); otherwise
    // ends once a write under way has landed, and leaves the file as it is.
    QCoro::Task<void> saveIfChanged();

Q_SIGNALS:
    // A write failed (the line names the file and the reason). Said once while writes keep
    // failing, such as on a full disk, and again only after one has succeeded.
    void writeFailed(const QString &line);

private:
    QCoro::Task<void> writeAfterDelay();
    // Ends once no write runs; false when the writer has gone meanwhile.
    QCoro::Task<bool> writesDone();
    QFuture<void> startWrite();
    QCoro::Task<void> awaitOutcome(QFuture<std::optional<QString>> written,
                                   std::shared_ptr<QPromise<void>> noted);
    void noteOutcome(const std::optional<QString> &failure);

    QString m_path;
    Snapshot m_snapshot;
    QThreadPool &m_pool;
    std::shared_ptr<Sleeper> m_sleeper;
    std::chrono::milliseconds m_delay;
    // Changes not written yet.
    bool m_dirty = false;
    bool m_waiting = false;
    CancellationToken m_wait;
    QFuture<void> m_inFlight;
    WriteFailureNotice m_failures;
};

} // namespace Quillmarten
