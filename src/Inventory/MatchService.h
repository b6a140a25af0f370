#pragma once

#include "Models/AppMatch.h"
#include "Models/CatalogIndex.h"
#include "Models/InstalledApp.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace Quillmarten {

// Finds the catalog record of an installed application: by bundle identifier (also without a
// "-setapp" suffix), then by exact lower-cased name, both confident; failing those, by the words
// of the name, which only gives a suggestion.
//
// Preparing the word match costs a pass over every record of the catalog, so one service is built
// per catalog index and kept as long as that index is in use, not per rebuild of the rows. It is
// immutable and cheap to copy, and may be built on any thread.
class MatchService
{
public:
    struct SuggestionCandidate
    {
        QString slug;       // the record's key in the index, not its own slug field
        QString normalized; // the record's name as normalize() gives it
        QSet<QString> tokens;

        bool operator==(const SuggestionCandidate &) const = default;
    };

    // Names shorter than this, once normalized, are neither suggested nor suggestible: too many
    // unrelated applications share such short words.
    static constexpr qsizetype minimumSuggestionLength = 4;

    explicit MatchService(CatalogIndex index = {});

    const CatalogIndex &index() const;

    // The first of: bundle identifier, the identifier without "-setapp", exact name, suggestion.
    // None for a bundle that could not be read: its file name alone does not say what it is.
    std::optional<AppMatch> match(const InstalledApp &app) const;
    // The same without the suggestion.
    std::optional<AppMatch> exactMatch(const InstalledApp &app) const;
    // The record whose name shares the most words with the application's name (Jaccard similarity
    // of the word sets, at least one half); ties go to the closer length, then to the record key
    // that sorts first. Uses only the application's name.
    std::optional<AppMatch> suggestion(const InstalledApp &app) const;

    // Lower case and canonically composed, without a ".app" ending, every code point that is not
    // a letter, mark or number turned into a word break, words joined by single spaces, and a last
    // word made only of numbers dropped when other words precede it ("Foo-Bar 2.app" gives
    // "foo bar").
    static QString normalize(QStringView name);
    // The words of a normalized name.
    static QSet<QString> tokens(QStringView normalized);
    // Every record with a name that normalizes to at least minimumSuggestionLength characters,
    // in the iteration order of `apps`.
    static QList<SuggestionCandidate> makeSuggestionCandidates(const CatalogApps &apps);

    // The order of record keys when everything else ties: by code point after canonical
    // composition, so that the spelling of an accent does not matter; texts that are canonically
    // equal fall back to their code points as they are, so no two different keys ever tie.
    static bool keyPrecedes(QStringView a, QStringView b);

private:
    struct Lookup;

    std::optional<AppMatch> matchForKey(const QHash<QString, QString> &table, const QString &key,
                                        AppMatch::Confidence confidence) const;

    std::shared_ptr<const Lookup> m_lookup;
};

} // namespace Quillmarten
