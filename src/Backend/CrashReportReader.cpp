#include "Backend/CrashReportReader.h"

#include "Platform/StandardFolders.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <limits>

namespace Quillmarten {

namespace {

bool isOwnCrashReport(const QFileInfo &entry)
{
    const QString suffix = entry.suffix();
    return entry.fileName().startsWith(u"Quillmarten") && (suffix == u"ips" || suffix == u"crash");
}

QString readUtf8(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {};
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder(bytes);
    return decoder.hasError() ? QString() : text;
}

} // namespace

QString CrashReportReader::defaultDirectory()
{
    return StandardFolders::library() + QStringLiteral("/Logs/DiagnosticReports");
}

QList<CrashReport> CrashReportReader::recentReports() const
{
    const QDir folder(directory);
    if (directory.isEmpty() || !folder.exists() || !folder.isReadable())
        return {};

    QList<QFileInfo> entries;
    const QFileInfoList listed =
        folder.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : listed) {
        if (isOwnCrashReport(entry))
            entries.append(entry);
    }

    // A date that cannot be read counts as the most distant past.
    const auto modified = [](const QFileInfo &entry) {
        const QDateTime date = entry.lastModified();
        return date.isValid() ? date.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min();
    };
    std::stable_sort(entries.begin(), entries.end(),
                     [&](const QFileInfo &a, const QFileInfo &b) { return modified(a) > modified(b); });

    const qint64 kept = std::clamp<qint64>(maxReports, 0, entries.size());
    QList<CrashReport> reports;
    reports.reserve(kept);
    for (qint64 i = 0; i < kept; ++i) {
        const QFileInfo &entry = entries.at(i);
        reports.append({entry.fileName(), leadingCharacters(readUtf8(entry.filePath()), maxBytesPerReport)});
    }
    return reports;
}

QString leadingCharacters(const QString &text, qint64 count)
{
    if (count <= 0)
        return {};
    // A character is at least one UTF-16 unit, so a text this short needs no counting.
    if (text.size() <= count)
        return text;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qint64 seen = 0;
    while (finder.toNextBoundary() != -1) {
        if (++seen == count)
            return text.left(finder.position());
    }
    return text;
}

} // namespace Quillmarten
