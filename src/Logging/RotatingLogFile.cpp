#include "Logging/RotatingLogFile.h"

#include "Logging/LogText.h"
#include "Platform/StandardFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

namespace Quillmarten {

namespace {

QString readUtf8OrEmpty(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QString text = decoder(bytes);
    if (decoder.hasError())
        return {};
    return text;
}

} // namespace

RotatingLogFile::RotatingLogFile(const QString &directory, qint64 maxBytes)
    : m_currentPath(QDir(directory).filePath(QStringLiteral("Quillmarten.log")))
    , m_previousPath(QDir(directory).filePath(QStringLiteral("Quillmarten.log.1")))
    , m_maxBytes(maxBytes)
{
    QDir().mkpath(directory);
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
    const std::lock_guard lock(m_lock);
    rotateIfNeeded();
    // One line whatever the caller passed: a line feed inside would start a line of its own that
    // reads like any other.
    const QByteArray bytes = oneLogLine(line).toUtf8() + '\n';
    // Append mode creates a missing file and writes at the end whatever else appended meanwhile.
    // A file that exists but cannot be opened is left alone and the line is dropped: replacing
    // it would lose the whole log.
    QFile file(m_currentPath);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered))
        return;
    const qint64 written = file.write(bytes);
    // On a full disk the line is dropped whole: half a line would run into the next one.
    if (written > 0 && written < bytes.size())
        file.resize(file.size() - written);
    file.close();
}

QString RotatingLogFile::readAll() const
{
    const std::lock_guard lock(m_lock);
    return readUtf8OrEmpty(m_previousPath) + readUtf8OrEmpty(m_currentPath);
}

void RotatingLogFile::rotateIfNeeded()
{
    const QFileInfo current(m_currentPath);
    if (!current.isFile() || current.size() < m_maxBytes)
        return;
    QFile::remove(m_previousPath);
    QFile::rename(m_currentPath, m_previousPath);
}

} // namespace Quillmarten
