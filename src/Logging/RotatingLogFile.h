#pragma once

#include <QString>

#include <memory>
#include <mutex>

namespace Quillmarten {

// The program's own log: "Quillmarten.log" and the file before the last rotation,
// "Quillmarten.log.1". Appends and reads hold one lock, so a read never sees a half-rotated pair
// and lines from several threads never interleave. Nothing here reports a failure: a line that
// cannot be written is dropped.
class RotatingLogFile
{
public:
    static constexpr qint64 defaultMaxBytes = 1'000'000;

    // Creates `directory` with its missing parents (a failure is ignored).
    explicit RotatingLogFile(const QString &directory, qint64 maxBytes = defaultMaxBytes);

    RotatingLogFile(const RotatingLogFile &) = delete;
    RotatingLogFile &operator=(const RotatingLogFile &) = delete;

    // The process-wide log in defaultDirectory(), created on first use.
    static std::shared_ptr<RotatingLogFile> shared();
    // The program's logs folder (see StandardFolders::logs()).
    static QString defaultDirectory();

    const QString &currentPath() const { return m_currentPath; }
    const QString &previousPath() const { return m_previousPath; }
    qint64 maxBytes() const { return m_maxBytes; }

    // Appends the line, its control characters escaped (see oneLogLine()), and a line feed,
    // rotating first when the current file has reached maxBytes(). The line is in the file when
    // this returns.
    void append(const QString &line);

    // The previous file's text followed by the current file's; a missing file or one that is not
    // valid UTF-8 counts as empty.
    QString readAll() const;

private:
    void rotateIfNeeded();

    QString m_currentPath;
    QString m_previousPath;
    qint64 m_maxBytes;
    mutable std::mutex m_lock;
};

} // namespace Quillmarten
