#include "Inventory/MatchService.h"

#include "Models/TextCase.h"
#include "Models/TextCharacters.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <numeric>
#include <span>
#include <utility>
#include <vector>

namespace Quillmarten {

namespace {

const QString setappSuffix = QStringLiteral("-setapp");

bool isAlphanumeric(char32_t c)
{
    if (c < 0x80)
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    return (U_GET_GC_MASK(UChar32(c)) & (U_GC_L_MASK | U_GC_M_MASK | U_GC_N_MASK)) != 0;
}

bool consistsOfNumbers(QStringView word)
{
    // Below U+0300 no code unit combines with another, so each is a character of its own.
    if (std::all_of(word.begin(), word.end(), [](QChar c) { return c.unicode() < 0x300; })) {
        return std::all_of(word.begin(), word.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') ||
                   (c.unicode() >= 0x80 && isNumericCharacter(QStringView(&c, 1)));
        });
    }
    bool numeric = true;
    forEachCharacter(word, [&](QStringView cluster) { return numeric = isNumericCharacter(cluster); });
    return numeric;
}

QString composed(const QString &text)
{
    return text.normalized(QString::NormalizationForm_C);
}

bool keyPrecedesComposed(QStringView composedA, QStringView a, QStringView composedB, QStringView b)
{
    const int order = compareCodePoints(composedA, composedB);
    return order != 0 ? order < 0 : compareCodePoints(a, b) < 0;
}

// The words of a normalized name, each once, in `words` (which is emptied first).
void distinctWords(QStringView normalized, std::vector<QStringView> &words)
{
    words.clear();
    for (const QStringView word : normalized.tokenize(QChar(u' '), Qt::SkipEmptyParts))
        words.push_back(word);
    std::sort(words.begin(), words.end());
    words.erase(std::unique(words.begin(), words.end()), words.end());
}

std::vector<QStringView> distinctWords(QStringView normalized)
{
    std::vector<QStringView> words;
    distinctWords(normalized, words);
    return words;
}

// Normalizes (as MatchService::normalize) what `text` holds from `start` on, in place.
void normalizeFrom(QString &text, qsizetype start)
{
    if (QStringView(text).sliced(start).endsWith(QLatin1String(".app")))
        text.chop(4);

    // Rewritten in place: a run of separators becomes one space, so the text never grows and
    // every write lands on what has already been read.
    const qsizetype size = text.size();
    char16_t *const data = reinterpret_cast<char16_t *>(text.data());
    qsizetype written = start;
    qsizetype words = 0;
    qsizetype lastWordStart = start;
    bool inWord = false;
    for (qsizetype i = start; i < size;) {
        char32_t c = data[i];
        qsizetype units = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < size && QChar::isLowSurrogate(data[i + 1])) {
            c = QChar::surrogateToUcs4(data[i], data[i + 1]);
            units = 2;
        }
        if (!isAlphanumeric(c)) {
            inWord = false;
        } else {
            if (!inWord) {
                if (words > 0)
                    data[written++] = u' ';
                lastWordStart = written;
                ++words;
                inWord = true;
            }
            for (qsizetype unit = 0; unit < units; ++unit)
                data[written++] = data[i + unit];
        }
        i += units;
    }
    text.truncate(written);
    // A trailing version or edition number ("Office 365", "Foo 2") is not part of the name.
    if (words >= 2 && consistsOfNumbers(QStringView(text).sliced(lastWordStart)))
        text.truncate(lastWordStart - 1);
}

// Appends MatchService::normalize(name) to `to`.
void appendNormalized(QStringView name, QString &to)
{
    const qsizetype start = to.size();
    // Composed before it is split, so that canonically equal names give the same words.
    appendLowercasedComposed(name, to);
    normalizeFrom(to, start);
}

// Calls `visit(key, normalized, length)` for every record that can be suggested: one with a name
// of at least the minimum length once normalized (such a name always has a word). The normalized
// names are appended to `names`, one after the other; `normalized` is a view of the last.
template<typename Visit> void forEachSuggestible(const CatalogApps &apps, QString &names, Visit visit)
{
    for (auto it = apps.cbegin(); it != apps.cend(); ++it) {
        if (!it->name)
            continue;
        const qsizetype start = names.size();
        appendNormalized(*it->name, names);
        const QStringView normalized = QStringView(names).sliced(start);
        const qsizetype length = characterCount(normalized);
        if (length >= MatchService::minimumSuggestionLength)
            visit(it.key(), normalized, length);
        else
            names.truncate(start);
    }
}

} // namespace

// The word match, prepared once per index. A suggestion needs a Jaccard similarity of at least
// one half, that is 3 * common >= m + k for word sets of sizes m and k. Three consequences keep the
// work per application small:
// - k lies between m / 2 and 2 * m;
// - only the application's words that some record has can be common, so with c of them,
//   3 * c >= m + k bounds k from above as well;
// - with every word set ordered by how rare its words are in the catalog, the rarest word two
//   qualifying sets share lies within the first k - c + 1 words of the record's set and the first
//   m - c + 1 words of the application's set, where c = ceil((m + k) / 3) is the least number of
//   common words (all c of them come at or after it in both sets). As c >= ceil(k / 2), the first
//   k - ceil(k / 2) + 1 words of a record cover every case.
// So every record is listed only under the rare words at the start of its set, by its word count
// and the word's position, and an application looks only at the lists of its own rarest words and
// only at the positions its size allows. Whatever these lists bring up is then scored exactly as a
// pass over all candidates would score it.
struct MatchService::Lookup
{
    // Small, as there is one for nearly every record of the catalog.
    struct Candidate
    {
        const QString *key = nullptr; // in index, which never changes
        qsizetype length = 0;         // characters of the normalized name
        int firstWord = 0;            // into words
        int wordCount = 0;
    };
    struct Listing
    {
        int wordCount; // of the candidate
        int position;  // of the word in the candidate's set
        int candidate;
        auto operator<=>(const Listing &) const = default;
    };

    CatalogIndex index;
    // The candidates' normalized names one after the other, which the words below are views
    // into: one text rather than one per record, as a catalog holds tens of thousands.
    QString names;
    std::vector<Candidate> candidates;
    // Each candidate's word ids, rarest first, one run after the other.
    std::vector<int> words;
    // word -> id; a smaller id is a rarer word
    QHash<QStringView, int> wordIds;
    // The listings under word id w are listings[listingStart[w] .. listingStart[w + 1]), sorted.
    std::vector<int> listingStart;
    std::vector<Listing> listings;

    explicit Lookup(CatalogIndex catalog)
        : index(std::move(catalog))
    {
        // Every name first, so that the text no longer moves once words are taken from it.
        std::vector<qsizetype> nameEnds;
        nameEnds.reserve(size_t(index.apps.size()));
        candidates.reserve(size_t(index.apps.size()));
        qsizetype nameUnits = 0;
        for (const CatalogApp &app : std::as_const(index.apps))
            nameUnits += app.name ? app.name->size() : 0;
        names.reserve(nameUnits);
        forEachSuggestible(index.apps, names, [&](const QString &key, QStringView, qsizetype length) {
            candidates.push_back(Candidate{&key, length, 0, 0});
            nameEnds.push_back(names.size());
        });

        // Ids in order of first appearance first, then renumbered by rarity.
        std::vector<int> frequency;
        std::vector<QStringView> distinct;
        qsizetype nameStart = 0;
        for (size_t c = 0; c < candidates.size(); ++c) {
            Candidate &candidate = candidates[c];
            candidate.firstWord = int(words.size());
            distinctWords(QStringView(names).sliced(nameStart, nameEnds[c] - nameStart), distinct);
            nameStart = nameEnds[c];
            for (const QStringView word : distinct) {
                auto id = wordIds.constFind(word);
                if (id == wordIds.cend()) {
                    id = wordIds.insert(word, int(frequency.size()));
                    frequency.push_back(0);
                }
                ++frequency[size_t(*id)];
                words.push_back(*id);
            }
            candidate.wordCount = int(words.size()) - candidate.firstWord;
        }
        std::vector<int> byRarity(frequency.size());
        std::iota(byRarity.begin(), byRarity.end(), 0);
        std::stable_sort(byRarity.begin(), byRarity.end(),
                         [&](int a, int b) { return frequency[size_t(a)] < frequency[size_t(b)]; });
        std::vector<int> rank(frequency.size());
        for (size_t r = 0; r < byRarity.size(); ++r)
            rank[size_t(byRarity[r])] = int(r);
        for (auto it = wordIds.begin(); it != wordIds.end(); ++it)
            *it = rank[size_t(*it)];

        // The listings are counted under their words first, then put in place, then each word's
        // few sorted.
        const auto listedWords = [&](const Candidate &candidate) {
            return std::span(words).subspan(size_t(candidate.firstWord), size_t(candidate.wordCount / 2 + 1));
        };
        listingStart.assign(frequency.size() + 1, 0);
        for (const Candidate &candidate : candidates) {
            const auto first = words.begin() + candidate.firstWord;
            const auto last = first + candidate.wordCount;
            for (auto word = first; word != last; ++word)
                *word = rank[size_t(*word)];
            std::sort(first, last);
            for (const int word : listedWords(candidate))
                ++listingStart[size_t(word) + 1];
        }
        std::partial_sum(listingStart.begin(), listingStart.end(), listingStart.begin());
        listings.resize(size_t(listingStart.back()));
        std::vector<int> next(listingStart.begin(), listingStart.end() - 1);
        for (size_t c = 0; c < candidates.size(); ++c) {
            int position = 0;
            for (const int word : listedWords(candidates[c]))
                listings[size_t(next[size_t(word)]++)] = Listing{candidates[c].wordCount, position++, int(c)};
        }
        for (size_t word = 0; word + 1 < listingStart.size(); ++word)
            std::sort(listings.begin() + listingStart[word], listings.begin() + listingStart[word + 1]);
    }
};

MatchService::MatchService(CatalogIndex index)
    : m_lookup(std::make_shared<const Lookup>(std::move(index)))
{}

const CatalogIndex &MatchService::index() const
{
    return m_lookup->index;
}

std::optional<AppMatch> MatchService::match(const InstalledApp &app) const
{
    if (app.readFailure)
        return std::nullopt;
    if (std::optional<AppMatch> exact = exactMatch(app))
        return exact;
    return suggestion(app);
}

std::optional<AppMatch> MatchService::exactMatch(const InstalledApp &app) const
{
    const CatalogIndex &index = m_lookup->index;
    if (app.bundleId) {
        const QString key = lowercasedComposed(*app.bundleId);
        if (std::optional<AppMatch> found =
                matchForKey(index.byBundleId, key, AppMatch::Confidence::bundleId))
            return found;
        // A copy installed through the subscription service carries the suffix; the catalog
        // usually knows only the plain identifier.
        if (key.endsWith(setappSuffix)) {
            if (std::optional<AppMatch> found = matchForKey(
                    index.byBundleId, key.chopped(setappSuffix.size()), AppMatch::Confidence::bundleId))
                return found;
        }
    }
    return matchForKey(index.byName, lowercasedComposed(app.name), AppMatch::Confidence::exactName);
}

std::optional<AppMatch> MatchService::matchForKey(const QHash<QString, QString> &table, const QString &key,
                                                  AppMatch::Confidence confidence) const
{
    const auto recordKey = table.constFind(key);
    if (recordKey == table.cend())
        return std::nullopt;
    const auto record = m_lookup->index.apps.constFind(*recordKey);
    if (record == m_lookup->index.apps.cend())
        return std::nullopt;
    return AppMatch{*record, confidence};
}

std::optional<AppMatch> MatchService::suggestion(const InstalledApp &app) const
{
    const Lookup &lookup = *m_lookup;
    const QString name = normalize(app.name);
    const qsizetype length = characterCount(name);
    if (length < minimumSuggestionLength || lookup.candidates.empty())
        return std::nullopt;

    // The application's words, rarest first; words no record has can't be shared, so they go last.
    const std::vector<QStringView> distinct = distinctWords(name);
    const int size = int(distinct.size());
    std::vector<int> words;
    for (const QStringView word : distinct) {
        const auto id = lookup.wordIds.constFind(word);
        if (id != lookup.wordIds.cend())
            words.push_back(*id);
    }
    std::sort(words.begin(), words.end());

    const Lookup::Candidate *best = nullptr;
    double bestScore = 0;
    qsizetype bestDifference = 0;
    const auto consider = [&](const Lookup::Candidate &candidate) {
        const int *theirs = lookup.words.data() + candidate.firstWord;
        const int *const theirsEnd = theirs + candidate.wordCount;
        auto mine = words.cbegin();
        int common = 0;
        while (mine != words.cend() && theirs != theirsEnd) {
            if (*mine < *theirs) {
                ++mine;
            } else if (*theirs < *mine) {
                ++theirs;
            } else {
                ++common;
                ++mine;
                ++theirs;
            }
        }
        if (common == 0)
            return;
        const double score = double(common) / double(size + candidate.wordCount - common);
        if (score < 0.5)
            return;
        const qsizetype difference = std::abs(candidate.length - length);
        if (!best || score > bestScore || (score == bestScore && difference < bestDifference) ||
            (score == bestScore && difference == bestDifference &&
             keyPrecedesComposed(composed(*candidate.key), *candidate.key, composed(*best->key),
                                 *best->key))) {
            best = &candidate;
            bestScore = score;
            bestDifference = difference;
        }
    };

    const int known = int(words.size());
    const int fewestWords = (size + 1) / 2;
    const int mostWords = std::min(2 * size, 3 * known - size);
    for (int count = fewestWords; count <= mostWords; ++count) {
        const int leastCommon = (size + count + 2) / 3;
        const int probed = std::min(known, size - leastCommon + 1);
        const int lastPosition = count - leastCommon;
        for (int i = 0; i < probed; ++i) {
            const size_t word = size_t(words[size_t(i)]);
            const auto begin = lookup.listings.cbegin() + lookup.listingStart[word];
            const auto end = lookup.listings.cbegin() + lookup.listingStart[word + 1];
            for (auto it = std::lower_bound(begin, end, Lookup::Listing{count, 0, 0});
                 it != end && it->wordCount == count && it->position <= lastPosition; ++it)
                consider(lookup.candidates[size_t(it->candidate)]);
        }
    }

    if (!best)
        return std::nullopt;
    return AppMatch{lookup.index.apps.value(*best->key), AppMatch::Confidence::suggestion};
}

QString MatchService::normalize(QStringView name)
{
    QString text;
    appendNormalized(name, text);
    return text;
}

QSet<QString> MatchService::tokens(QStringView normalized)
{
    QSet<QString> result;
    for (const QStringView word : distinctWords(normalized))
        result.insert(word.toString());
    return result;
}

QList<MatchService::SuggestionCandidate> MatchService::makeSuggestionCandidates(const CatalogApps &apps)
{
    QList<SuggestionCandidate> result;
    QString names;
    forEachSuggestible(apps, names, [&](const QString &key, QStringView normalized, qsizetype) {
        result.append(SuggestionCandidate{key, normalized.toString(), tokens(normalized)});
        // Each name normalized on its own, as normalize() gives it, unlike the word match's.
        names.clear();
    });
    return result;
}

bool MatchService::keyPrecedes(QStringView a, QStringView b)
{
    return keyPrecedesComposed(composed(a.toString()), a, composed(b.toString()), b);
}

} // namespace Quillmarten
