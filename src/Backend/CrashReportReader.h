#pragma once

#include <QList>
#include <QString>

namespace Quillmarten {

// One of the program's own crash reports: its file name and the beginning of its text.
struct CrashReport
{
    QString name;
    QString contents;

    bool operator==(const CrashReport &) const = default;
};

// Finds the program's most recent crash reports for the diagnostics export.
struct CrashReportReader
{
    QString directory;
    qint64 maxReports = 0;
    // Counted in user-perceived characters, not in bytes, so a cut never splits a character.
    qint64 maxBytesPerReport = 0;

    // "Logs/DiagnosticReports" in the user's Library folder.
    static QString defaultDirectory();

    // Files named "Quillmarten…" ending in ".ips" or ".crash" (exact case), newest first, at most
    // maxReports of them. A file that cannot be read as UTF-8 is listed with empty contents; a
    // folder that cannot be listed gives no reports. Never fails.
    QList<CrashReport> recentReports() const;
};

// The first `count` user-perceived characters of `text` (all of it when it has fewer).
QString leadingCharacters(const QString &text, qint64 count);

} // namespace Quillmarten
