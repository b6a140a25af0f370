#include "Inventory/MatchService.h"

#include "Models/TextCase.h"
#include "Models/TextCharacters.h"

#include <unicode/uchar.h>

#include <algorithm>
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
    if (std::all_of(word.begin(), word.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return true;
    bool numeric = true;
    forEachCharacter(word, [&](QStringView cluster) { return numeric = isNumericCharacter(cluster); });
    return numeric;
}

// UTF-16 code units compared so that the result is the order of the code points they encode:
// the surrogates (code points above U+FFFF) sort after U+E000..U+FFFF.
int compareCodePoints(QStringView a, QStringView b)
{
    const auto rank = [](char16_t unit) -> char16_t {
        if (unit >= 0xE000)
            return char16_t(unit - 0x800);
        if (unit >= 0xD800)
            return char16_t(unit + 0x2000);
        return unit;
    };
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        if (a[i] != b[i])
            return rank(a[i].unicode()) < rank(b[i].unicode()) ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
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

} // namespace

// The word match, prepared once per index. A suggestion needs a Jaccard similarity of at least
// one half, that is 3 * common >= m + k for word sets of sizes m and k. Two consequences keep the
// work per application small:
// - k lies between m / 2 and 2 * m;
// - with every word set ordered by how rare its words are in the catalog, two sets that qualify
//   share a word that lies within the first k - ceil(k / 2) + 1 words of the record's set and within
//   the first m - ceil((m + k) / 3) + 1 words of the application's set (the rarest common word
//   has at least that many common words at or after it in both sets).
// So every record is listed only under the rare words at the start of its set, grouped by its
// word count, and an application looks only at the lists of its own rarest words. Whatever these
// lists bring up is then scored exactly as a pass over all candidates would score it.
struct MatchService::Lookup
{
    struct Candidate
    {
        QString key;
        QString composedKey;
        qsizetype length = 0;   // characters of the normalized name
        std::vector<int> words; // word ids, rarest first
    };

    CatalogIndex index;
    std::vector<Candidate> candidates;
    // word -> id; a smaller id is a rarer word
    QHash<QString, int> wordIds;
    // word id -> (word count of the candidate, candidate), sorted
    std::vector<std::vector<std::pair<int, int>>> postings;

    explicit Lookup(CatalogIndex catalog)
        : index(std::move(catalog))
    {
        const QList<SuggestionCandidate> list = makeSuggestionCandidates(index.apps);

        QHash<QString, int> frequency;
        for (const SuggestionCandidate &candidate : list) {
            for (const QString &word : candidate.tokens)
                ++frequency[word];
        }
        std::vector<std::pair<int, QString>> byRarity;
        byRarity.reserve(size_t(frequency.size()));
        for (auto it = frequency.cbegin(); it != frequency.cend(); ++it)
            byRarity.emplace_back(it.value(), it.key());
        std::sort(byRarity.begin(), byRarity.end());
        wordIds.reserve(qsizetype(byRarity.size()));
        for (size_t id = 0; id < byRarity.size(); ++id)
            wordIds.insert(byRarity[id].second, int(id));

        postings.resize(byRarity.size());
        candidates.reserve(size_t(list.size()));
        for (const SuggestionCandidate &entry : list) {
            Candidate candidate;
            candidate.key = entry.slug;
            candidate.composedKey = composed(entry.slug);
            candidate.length = characterCount(entry.normalized);
            candidate.words.reserve(size_t(entry.tokens.size()));
            for (const QString &word : entry.tokens)
                candidate.words.push_back(wordIds.value(word));
            std::sort(candidate.words.begin(), candidate.words.end());
            const int count = int(candidate.words.size());
            const int listed = count / 2 + 1;
            for (int i = 0; i < listed; ++i)
                postings[size_t(candidate.words[size_t(i)])].emplace_back(count, int(candidates.size()));
            candidates.push_back(std::move(candidate));
        }
        for (auto &list : postings)
            std::sort(list.begin(), list.end());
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
    if (std::optional<AppMatch> exact = exactMatch(app))
        return exact;
    return suggestion(app);
}

std::optional<AppMatch> MatchService::exactMatch(const InstalledApp &app) const
{
    const CatalogIndex &index = m_lookup->index;
    if (app.bundleId) {
        const QString key = lowercased(*app.bundleId);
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
    return matchForKey(index.byName, lowercased(app.name), AppMatch::Confidence::exactName);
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
    std::vector<int> words;
    int size = 0;
    for (const QString &word : tokens(name)) {
        ++size;
        const auto id = lookup.wordIds.constFind(word);
        if (id != lookup.wordIds.cend())
            words.push_back(*id);
    }
    std::sort(words.begin(), words.end());

    const Lookup::Candidate *best = nullptr;
    double bestScore = 0;
    qsizetype bestDifference = 0;
    const auto consider = [&](const Lookup::Candidate &candidate) {
        std::vector<int>::const_iterator mine = words.cbegin();
        std::vector<int>::const_iterator theirs = candidate.words.cbegin();
        int common = 0;
        while (mine != words.cend() && theirs != candidate.words.cend()) {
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
        const double score = double(common) / double(size + int(candidate.words.size()) - common);
        if (score < 0.5)
            return;
        const qsizetype difference = std::abs(candidate.length - length);
        if (!best || score > bestScore || (score == bestScore && difference < bestDifference) ||
            (score == bestScore && difference == bestDifference &&
             keyPrecedesComposed(candidate.composedKey, candidate.key, best->composedKey, best->key))) {
            best = &candidate;
            bestScore = score;
            bestDifference = difference;
        }
    };

    for (int count = (size + 1) / 2; count <= 2 * size; ++count) {
        const int probed = std::min(int(words.size()), size - (size + count + 2) / 3 + 1);
        for (int i = 0; i < probed; ++i) {
            const std::vector<std::pair<int, int>> &list = lookup.postings[size_t(words[size_t(i)])];
            auto it = std::lower_bound(list.cbegin(), list.cend(), std::pair<int, int>(count, 0));
            for (; it != list.cend() && it->first == count; ++it)
                consider(lookup.candidates[size_t(it->second)]);
        }
    }

    if (!best)
        return std::nullopt;
    return AppMatch{lookup.index.apps.value(best->key), AppMatch::Confidence::suggestion};
}

QString MatchService::normalize(QStringView name)
{
    QString lower = lowercased(name);
    if (lower.endsWith(QLatin1String(".app")))
        lower.chop(4);

    QString result;
    result.reserve(lower.size());
    qsizetype words = 0;
    qsizetype lastWordStart = 0;
    bool inWord = false;
    for (qsizetype i = 0; i < lower.size(); ++i) {
        const qsizetype start = i;
        char32_t c = lower[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < lower.size() && lower[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(lower[i], lower[i + 1]);
            ++i;
        }
        if (!isAlphanumeric(c)) {
            inWord = false;
            continue;
        }
        if (!inWord) {
            if (words > 0)
                result += u' ';
            lastWordStart = result.size();
            ++words;
            inWord = true;
        }
        result += QStringView(lower).mid(start, i - start + 1);
    }
    // A trailing version or edition number ("Office 365", "Foo 2") is not part of the name.
    if (words >= 2 && consistsOfNumbers(QStringView(result).mid(lastWordStart)))
        result.truncate(lastWordStart - 1);
    return result;
}

QSet<QString> MatchService::tokens(QStringView normalized)
{
    QSet<QString> result;
    for (const QStringView word : normalized.tokenize(QChar(u' '), Qt::SkipEmptyParts))
        result.insert(word.toString());
    return result;
}

QList<MatchService::SuggestionCandidate> MatchService::makeSuggestionCandidates(const CatalogApps &apps)
{
    QList<SuggestionCandidate> result;
    for (auto it = apps.cbegin(); it != apps.cend(); ++it) {
        if (!it->name)
            continue;
        QString normalized = normalize(*it->name);
        if (characterCount(normalized) < minimumSuggestionLength)
            continue;
        QSet<QString> words = tokens(normalized);
        if (words.isEmpty())
            continue;
        result.append(SuggestionCandidate{it.key(), std::move(normalized), std::move(words)});
    }
    return result;
}

bool MatchService::keyPrecedes(QStringView a, QStringView b)
{
    return keyPrecedesComposed(composed(a.toString()), a, composed(b.toString()), b);
}

} // namespace Quillmarten
