#pragma once

#include "Logging/AppLogger.h"
#include "Models/AppMatch.h"
#include "Models/AppRow.h"
#include "Models/InstalledApp.h"
#include "Platform/CacheFileWriter.h"

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Quillmarten {

// What the rows made from a whole catalog matched, application by application, each with its
// record. Matching reads nothing of an application but its bundle identifier and its name, so
// with the same catalog an application known by both here matches the same record again.
class RememberedMatches
{
public:
    RememberedMatches() = default;
    // Rows of bundles that could not be read are left out: they are never matched.
    static RememberedMatches fromRows(const QList<AppRow> &rows);

    // The match remembered for the application, which is none when it matched nothing; no
    // answer at all when it is not remembered.
    std::optional<std::optional<AppMatch>> find(const InstalledApp &app) const;
    // Whether every application that can be matched is remembered.
    bool covers(const QList<InstalledApp> &apps) const;

    // The cache file, for the catalog file with the given stamp (CacheFile::stamp).
    QByteArray encode(const QString &catalogStamp) const;
    // None when the document is not one encode() writes, was written for another catalog, or
    // goes beyond what a catalog may hold (CatalogLimits).
    static std::optional<RememberedMatches> decode(const QByteArray &document, const QString &catalogStamp);

    enum class Extent
    {
        withinLimits,
        beyondLimits,
        unreadable,
    };
    // Whether the document stays within what a catalog may hold (CatalogLimits), as decode()
    // holds it to them: a text longer than a catalog text may be, or more items than a catalog
    // may hold. It is read only up to the first text or item past the limits; what follows is
    // never looked at.
    static Extent extent(const QByteArray &document);

    friend bool operator==(const RememberedMatches &, const RememberedMatches &) = default;

private:
    static QString keyOf(const std::optional<QString> &bundleId, const QString &name);

    struct Entry
    {
        std::optional<QString> bundleId;
        QString name;
        std::optional<AppMatch> match;

        friend bool operator==(const Entry &, const Entry &) = default;
    };
    // In the order of the rows they came from, so that a file is written the same way each time.
    QList<Entry> m_entries;
    // keyOf() -> index into m_entries
    QHash<QString, qsizetype> m_matches;
};

// Keeps the matches of the last rows made from a whole catalog in a cache file, so that the next
// start can show its first rows while that catalog is still decoding. The file holds the stamp of
// the catalog's own cache file and only serves while that file is the one load() will use; the
// whole catalog still follows, and its rows are what stays. Lives on the main thread.
class MatchCache : public QObject
{
    Q_OBJECT

public:
    using Stamp = std::function<std::optional<QString>()>;

    // `usableCatalog` gives the stamp of the catalog file the next load will read, none when it
    // will not read one; `loadedCatalog` the stamp of the file that the catalog last loaded or
    // fetched is in, none when it is in none.
    MatchCache(QString path, Stamp usableCatalog, Stamp loadedCatalog,
               AppLogger logger = AppLogger::inventory(), QObject *parent = nullptr);
    ~MatchCache() override;

    // "matches.json" in the program's caches folder, which this creates (a failure is ignored).
    static QString defaultPath();

    // Whether there is a file to recall from, whatever it holds.
    bool hasFile() const;
    // The matches kept for the catalog file the next load will use, read off the main thread;
    // none when there are none for it or the file can't be read, or is longer than a catalog may
    // be (the next rows made from a whole catalog then write it anew).
    QCoro::Task<std::optional<RememberedMatches>> recall() const;
    // The stamp to remember rows under that were made from the catalog just loaded or fetched.
    std::optional<QString> loadedCatalogStamp() const { return m_loadedCatalog(); }
    // Keeps the matches of rows made from the catalog in the file with `catalogStamp`; encoded and
    // written in the background, the last of several calls close together once. A file that
    // holds them already is left as it is.
    void remember(const QList<AppRow> &rows, const QString &catalogStamp);

private:
    QString m_path;
    Stamp m_usableCatalog;
    Stamp m_loadedCatalog;
    // What the next write keeps.
    QList<AppRow> m_rows;
    QString m_catalogStamp;
    std::unique_ptr<CacheFileWriter> m_writer;
};

} // namespace Quillmarten
