#include "Logging/RotatingLogFile.h"

#include "Logging/LogText.h"
#include "Platform/RegularFile.h"
#include "Platform/StandardFolders.h"
#include "Platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <limits>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Quillmarten {

namespace {

QString readUtf8OrEmpty(const QString &path)
{
    const std::optional<QByteArray> bytes = RegularFile::readAll(path, std::numeric_limits<qint64>::max());
    if (!bytes)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(*bytes);
    if (decoder.hasError())
        return {};
    return text;
}

// A descriptor for appending to the log file at `path`, or -1. Only a regular file is opened:
// whatever else stands in the file's own place (a folder, a FIFO) is left alone, and its lines
// dropped, while a symbolic link that leads to no regular file gives way to a file of the log's
// own.
int openForAppending(const QString &path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status
    {
    };
    if (::lstat(native.constData(), &status) == 0) {
        if (S_ISLNK(status.st_mode)) {
            if (WholeFile::isLinkToNoFile(path) &&
                WholeFile::replace(path, QByteArray(), WholeFile::Owner::program))
                return -1;
        } else if (!S_ISREG(status.st_mode)) {
            return -1;
        }
    }
    // Append mode writes at the end whatever else appended meanwhile. Should anything but a
    // regular file have taken the place since, the open does not wait for it.
    const int fd = ::open(native.constData(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void appendLine(int fd, const QByteArray &line)
{
    ssize_t written = 0;
    do
        written = ::write(fd, line.constData(), size_t(line.size()));
    while (written < 0 && errno == EINTR);
    // On a full disk the line is dropped whole: half a line would run into the next one. Should
    // even that fail, there is nobody to tell.
    struct stat status
    {
    };
    if (written > 0 && written < line.size() && ::fstat(fd, &status) == 0 &&
        ::ftruncate(fd, status.st_size - written) != 0)
        return;
}

} // namespace

RotatingLogFile::RotatingLogFile(const QString &directory, qint64 maxBytes)
    : m_currentPath(QDir(directory).filePath(QStringLiteral("Quillmarten.log")))
    , m_previousPath(QDir(directory).filePath(QStringLiteral("Quillmarten.log.1")))
    , m_maxBytes(maxBytes)
    , m_writer([this] { writeQueuedLines(); })
{
    QDir().mkpath(directory);
}

RotatingLogFile::~RotatingLogFile()
{
    {
        const std::lock_guard queue(m_queueLock);
        m_closing = true;
    }
    m_linesQueued.notify_one();
    m_writer.join();
}

std::shared_ptr<RotatingLogFile> RotatingLogFile::shared()
{
    static const std::shared_ptr<RotatingLogFile> file =
        std::make_shared<RotatingLogFile>(defaultDirectory());
    return file;
}

QString RotatingLogFile::defaultDirectory()
{
    return StandardFolders::logs();
}

void RotatingLogFile::append(const QString &line)
{
    // One line whatever the caller passed: a line feed inside would start a line of its own that
    // reads like any other.
    QByteArray bytes = oneLogLine(line).toUtf8() + '\n';
    {
        const std::lock_guard queue(m_queueLock);
        m_queued.append(std::move(bytes));
        ++m_appendedCount;
    }
    m_linesQueued.notify_one();
}

void RotatingLogFile::flush()
{
    std::unique_lock queue(m_queueLock);
    const quint64 appended = m_appendedCount;
    m_linesWritten.wait(queue, [&] { return m_writtenCount >= appended; });
}

QString RotatingLogFile::readAll() const
{
    const std::lock_guard files(m_fileLock);
    QString text = readUtf8OrEmpty(m_previousPath) + readUtf8OrEmpty(m_currentPath);
    const std::lock_guard queue(m_queueLock);
    for (const QByteArray &line : m_queued)
        text += QString::fromUtf8(line);
    return text;
}

void RotatingLogFile::writeQueuedLines()
{
    while (true) {
        {
            std::unique_lock queue(m_queueLock);
            m_linesQueued.wait(queue, [this] { return !m_queued.isEmpty() || m_closing; });
            if (m_queued.isEmpty())
                return;
        }
        const std::lock_guard files(m_fileLock);
        QList<QByteArray> lines;
        quint64 upTo = 0;
        {
            const std::lock_guard queue(m_queueLock);
            lines.swap(m_queued);
            upTo = m_appendedCount;
        }
        writeLines(lines);
        {
            const std::lock_guard queue(m_queueLock);
            m_writtenCount = upTo;
        }
        m_linesWritten.notify_all();
    }
}

void RotatingLogFile::writeLines(const QList<QByteArray> &lines)
{
    int fd = -1;
    for (const QByteArray &line : lines) {
        // The size is tested before each line, so the file may pass the limit by one line.
        struct stat status
        {
        };
        if (fd >= 0 && ::fstat(fd, &status) == 0 && status.st_size >= m_maxBytes) {
            ::close(fd);
            fd = -1;
        }
        if (fd < 0) {
            rotateIfNeeded();
            fd = openForAppending(m_currentPath);
            if (fd < 0)
                continue;
        }
        appendLine(fd, line);
    }
    if (fd >= 0)
        ::close(fd);
}

void RotatingLogFile::rotateIfNeeded()
{
    const QByteArray current = QFile::encodeName(m_currentPath);
    struct stat status
    {
    };
    if (::stat(current.constData(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < m_maxBytes)
        return;
    const QByteArray previous = QFile::encodeName(m_previousPath);
    ::unlink(previous.constData());
    ::rename(current.constData(), previous.constData());
}

} // namespace Quillmarten
