#include "Backend/CrashReportReader.h"

#include "Platform/RegularFile.h"
#include "Platform/StandardFolders.h"

#include <QDateTime>
#include <QDir>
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

struct Leading
{
    qsizetype end = 0;
    qint64 characters = 0;
};

// Where the first `count` user-perceived characters of `text` end. When the text `continues`
// past its end, its last character may go on too, so it is left out.
Leading leadingEnd(const QString &text, qint64 count, bool continues)
{
    if (count <= 0)
        return {};
    // A character is at least one UTF-16 unit, so a text this short needs no counting.
    if (text.size() <= count && !continues)
        return {text.size(), text.size()};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    Leading leading;
    while (leading.characters < count && finder.toNextBoundary() != -1) {
        if (continues && finder.position() == text.size())
            break;
        leading = {finder.position(), leading.characters + 1};
    }
    return leading;
}

// The first `count` characters of a UTF-8 file; empty when it is not a regular file, cannot be
// read or is not UTF-8 as far as it is read. Only about as much is read as the kept characters
// take, so a huge report costs no more than a short one.
QString readLeadingCharacters(const QString &path, qint64 count)
{
    if (count <= 0)
        return {};
    // Each character is at least one code point, which UTF-8 writes in at most four bytes. The
    // read grows for characters of several code points (flags, emoji sequences), up to a bound
    // that real characters stay well within.
    const qint64 kept = std::min(count, qint64(1) << 40);
    const qint64 mostBytes = kept * 64;
    for (qint64 maxBytes = kept * 4;; maxBytes = std::min(maxBytes * 2, mostBytes)) {
        std::optional<QByteArray> bytes = RegularFile::readLeading(path, maxBytes + 1);
        if (!bytes)
            return {};
        const bool cut = bytes->size() > maxBytes;
        if (cut)
            bytes->truncate(maxBytes);
        // Not stateless: a code point cut off at the end of the read is held back, not an error.
        QStringDecoder decoder(QStringDecoder::Utf8);
        const QString text = decoder(*bytes);
        if (decoder.hasError())
            return {};
        const Leading leading = leadingEnd(text, kept, cut);
        if (!cut || leading.characters == kept || maxBytes >= mostBytes)
            return text.left(leading.end);
    }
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
        reports.append({entry.fileName(), readLeadingCharacters(entry.filePath(), maxBytesPerReport)});
    }
    return reports;
}

QString leadingCharacters(const QString &text, qint64 count)
{
    return text.left(leadingEnd(text, count, false).end);
}

} // namespace Quillmarten
