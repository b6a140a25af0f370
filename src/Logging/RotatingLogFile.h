#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace Quillmarten {

// The program's own log: "Quillmarten.log" and the file before the last rotation,
// "Quillmarten.log.1". Lines are written by a thread of the log's own, in the order they were
// appended: the thread that logs, often the window's, never waits for the disk. A read sees every
// line appended before it, written or not, and never a half-rotated pair; lines from several
// threads never interleave. Nothing here reports a failure: a line that cannot be written is
// dropped.
class RotatingLogFile
{
public:
    static constexpr qint64 defaultMaxBytes = 1'000'000;

    // Creates `directory` with its missing parents (a failure is ignored).
    explicit RotatingLogFile(const QString &directory, qint64 maxBytes = defaultMaxBytes);
    // Writes every line appended before it, so that a quit loses none.
    ~RotatingLogFile();

    RotatingLogFile(const RotatingLogFile &) = delete;
    RotatingLogFile &operator=(const RotatingLogFile &) = delete;

    // The process-wide log in defaultDirectory(), created on first use and written out when the
    // process ends.
    static std::shared_ptr<RotatingLogFile> shared();
    // The program's logs folder (see StandardFolders::logs()).
    static QString defaultDirectory();

    const QString &currentPath() const { return m_currentPath; }
    const QString &previousPath() const { return m_previousPath; }
    qint64 maxBytes() const { return m_maxBytes; }

    // Queues the line, its control characters escaped (see oneLogLine()), with a line feed, and
    // returns. It is written after every line appended before it, rotating first when the current
    // file has reached maxBytes(). A symbolic link in the current file's place is followed only to
    // a regular file; any other link gives way to a file of the log's own.
    void append(const QString &line);

    // Returns once every line appended before it is in the file, or dropped.
    void flush();

    // The previous file's text followed by the current file's, and the lines not written yet; a
    // missing file, one that is no regular file and one that is not valid UTF-8 count as empty.
    QString readAll() const;

private:
    void writeQueuedLines();
    void writeLines(const QList<QByteArray> &lines);
    void rotateIfNeeded();

    QString m_currentPath;
    QString m_previousPath;
    qint64 m_maxBytes;

    // Held while the files change or are read. Taken before m_queueLock wherever both are held:
    // the writer takes lines off the queue only with the files in hand, so that a read finds
    // every line either in the files or still queued.
    mutable std::mutex m_fileLock;
    mutable std::mutex m_queueLock;
    std::condition_variable m_linesQueued;
    std::condition_variable m_linesWritten;
    QList<QByteArray> m_queued;
    quint64 m_appendedCount = 0;
    quint64 m_writtenCount = 0;
    bool m_closing = false;
    std::thread m_writer; // last: started once everything it uses is there
};

} // namespace Quillmarten
