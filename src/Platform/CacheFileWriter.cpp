#include "Platform/CacheFileWriter.h"

#include "Platform/BackgroundThreads.h"
#include "Platform/CacheFile.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QThreadPool>

namespace Quillmarten {

namespace {

std::optional<QString> writeEncoded(const QString &path, const CacheFileWriter::Encoding &encoding)
{
    const std::optional<QByteArray> bytes = encoding();
    return bytes ? CacheFile::write(path, *bytes) : std::nullopt;
}

} // namespace

CacheFileWriter::CacheFileWriter(QString path, Snapshot snapshot, QThreadPool &pool,
                                 std::shared_ptr<Sleeper> sleeper, std::chrono::milliseconds delay,
                                 QObject *parent)
    : QObject(parent)
    , m_path(std::move(path))
    , m_snapshot(std::move(snapshot))
    , m_pool(pool)
    , m_sleeper(sleeper ? std::move(sleeper) : Sleeper::system())
    , m_delay(delay)
    , m_failures(m_path)
{}

CacheFileWriter::~CacheFileWriter()
{
    m_wait.cancel();
    // A write under way lands before the owner goes on: it may be about to remove the folder.
    // The pool finishes the write without the main thread, so waiting here cannot hold it up.
    m_inFlight.waitForFinished();
    if (!m_dirty)
        return;
    noteOutcome(writeEncoded(m_path, m_snapshot()));
}

void CacheFileWriter::saveLater()
{
    m_dirty = true;
    if (!m_waiting)
        writeAfterDelay();
}

QCoro::Task<void> CacheFileWriter::save()
{
    m_dirty = true;
    if (m_waiting) {
        m_wait.cancel();
        m_waiting = false;
    }
    // A write still running goes first, so that this one, which starts later, lands last.
    if (!co_await writesDone())
        co_return;
    QFuture<void> written = startWrite();
    co_await written;
}

QCoro::Task<void> CacheFileWriter::saveIfChanged()
{
    if (m_dirty)
        co_await save();
    else
        co_await writesDone();
}

QCoro::Task<void> CacheFileWriter::writeAfterDelay()
{
    QPointer<CacheFileWriter> self(this);
    m_waiting = true;
    m_wait = CancellationToken();
    const CancellationToken wait = m_wait;
    co_await m_sleeper->sleep(m_delay, wait);
    // Cancelled: a save() since has written everything or is about to, and a later saveLater()
    // waits on a token of its own.
    if (!self || wait.isCancelled())
        co_return;
    m_waiting = false;
    if (co_await writesDone() && m_dirty)
        startWrite();
}

QCoro::Task<bool> CacheFileWriter::writesDone()
{
    QPointer<CacheFileWriter> self(this);
    while (self && m_inFlight.isRunning()) {
        QFuture<void> running = m_inFlight;
        co_await running;
    }
    co_return !self.isNull();
}

QFuture<void> CacheFileWriter::startWrite()
{
    m_dirty = false;
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    QFuture<std::optional<QString>> written = promise->future();
    promise->start();
    startAtLowPriority(m_pool, [promise, path = m_path, encoding = m_snapshot()] {
        promise->addResult(writeEncoded(path, encoding));
        promise->finish();
    });
    m_inFlight = QFuture<void>(written);
    // Whoever waits for this write learns of it only after its failure has been told.
    auto noted = std::make_shared<QPromise<void>>();
    noted->start();
    awaitOutcome(std::move(written), noted);
    return noted->future();
}

QCoro::Task<void> CacheFileWriter::awaitOutcome(QFuture<std::optional<QString>> written,
                                                std::shared_ptr<QPromise<void>> noted)
{
    QPointer<CacheFileWriter> self(this);
    const std::optional<QString> failure = co_await written;
    if (self)
        noteOutcome(failure);
    noted->finish();
}

void CacheFileWriter::noteOutcome(const std::optional<QString> &failure)
{
    if (const std::optional<QString> line = m_failures.note(failure))
        Q_EMIT writeFailed(*line);
}

} // namespace Quillmarten
