/*
 * Tests MatchService, which matches an installed app to a catalog record by bundle identifier,
 * then by exact name, then by a word-overlap suggestion. Helpers build installed apps and catalogs
 * from compact "key=name" strings, and describe turns a match into text with the record's slug and
 * the confidence. chain covers the order of those steps, the -setapp identifiers and index entries
 * whose record is gone. normalize and suggestion cover how names become word sets and how the best
 * candidate is chosen. referenceSuggestion restates the suggestion rule as a plain loop, and
 * sameAsOnePassOverAllCandidates checks the service against it on random catalogs.
 */
#include "CatalogPrinters.h"
#include "Inventory/MatchService.h"
#include "Models/TextCharacters.h"

#include <QHashSeed>
#include <QRandomGenerator>
#include <QTest>

#include <algorithm>

using namespace Quillmarten;
using namespace Qt::StringLiterals;

namespace {

// Without an identifier the id falls back to a path made from the name, and the path is always
// that made-up location, so equal arguments give equal apps.
InstalledApp installed(const QString &name, std::optional<QString> bundleId = std::nullopt)
{
    InstalledApp app;
    app.name = name;
    app.bundleId = std::move(bundleId);
    app.id = app.bundleId.value_or(u"/Applications/"_s + name + u".app"_s);
    app.path = QUrl::fromLocalFile(u"/Applications/"_s + name + u".app"_s);
    return app;
}

// Records as "key=name", or just "key" for a record without a name. Each record's slug is its
// key, so that a match tells which record it found.
CatalogApps catalog(const QStringList &records)
{
    CatalogApps apps;
    for (const QString &record : records) {
        // Only the first '=' splits, so a name may hold more '=' characters; a record without '='
        // keeps an empty name.
        const qsizetype split = record.indexOf(u'=');
        CatalogApp app;
        app.slug = split < 0 ? record : record.left(split);
        if (split >= 0)
            app.name = record.mid(split + 1);
        // Keyed by slug, so a later record with the same key replaces the earlier one; the random
        // test below produces such repeats.
        apps.insert(app.slug, app);
    }
    return apps;
}

QString describe(const std::optional<AppMatch> &match)
{
    if (!match)
        return u"none"_s;
    // Every Confidence value returns inside the switch; the final return is reached only for a
    // value outside the enum.
    switch (match->confidence) {
    case AppMatch::Confidence::bundleId:
        return match->catalogApp.slug + u" by bundle identifier"_s;
    case AppMatch::Confidence::exactName:
        return match->catalogApp.slug + u" by exact name"_s;
    case AppMatch::Confidence::suggestion:
        return match->catalogApp.slug + u" as suggestion"_s;
    }
    return {};
}

// The word rule applied as written: one pass over every candidate, in the catalog's order.
std::optional<QString> referenceSuggestion(const CatalogApps &apps, const QString &installedName)
{
    // The candidates come from the service itself, so this checks the search over them, not how
    // they are made.
    const QList<MatchService::SuggestionCandidate> candidates = MatchService::makeSuggestionCandidates(apps);
    const QString name = MatchService::normalize(installedName);
    // Names under four characters after normalizing get no suggestion; characterCount counts
    // characters, not UTF-16 units.
    if (characterCount(name) < 4)
        return std::nullopt;
    const QSet<QString> words = MatchService::tokens(name);
    const MatchService::SuggestionCandidate *best = nullptr;
    double bestScore = 0;
    qsizetype bestDifference = 0;
    for (const MatchService::SuggestionCandidate &candidate : candidates) {
        // Copying words before intersect keeps the installed name's set whole for the next
        // candidate.
        const int common = int(QSet<QString>(words).intersect(candidate.tokens).size());
        if (common == 0)
            continue;
        // Jaccard similarity, shared words over the size of the union: {alpha, beta} against
        // {alpha} gives 1 / (2 + 1 - 1) = 0.5, which just passes.
        const double score = double(common) / double(words.size() + candidate.tokens.size() - common);
        if (score < 0.5)
            continue;
        // Tie-break measure: how far the candidate's normalized length is from the installed
        // name's, counted in characters.
        const qsizetype difference = std::abs(characterCount(candidate.normalized) - characterCount(name));
        // A candidate replaces the best when there is none yet, when it scores higher, when the
        // score ties and its length is closer, or when both tie and keyPrecedes puts its slug
        // first, so the winner does not depend on the candidates' order.
        if (!best || score > bestScore || (score == bestScore && difference < bestDifference) ||
            (score == bestScore && difference == bestDifference &&
             MatchService::keyPrecedes(candidate.slug, best->slug))) {
            // Points into candidates, which outlives the loop.
            best = &candidate;
            bestScore = score;
            bestDifference = difference;
        }
    }
    if (!best)
        return std::nullopt;
    return best->slug;
}

} // namespace

class tst_MatchService : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void chain_data();
    void chain();
    void emptyCatalog();
    void unreadableBundleMatchesNothing();
    void normalize_data();
    void normalize();
    void suggestion_data();
    void suggestion();
    void keyOrder_data();
    void keyOrder();
    void sameAsOnePassOverAllCandidates_data();
    void sameAsOnePassOverAllCandidates();
};

void tst_MatchService::chain_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<std::optional<QString>>("bundleId");
    QTest::addColumn<QString>("expected");

    const auto none = std::optional<QString>();
    // Builds an engaged optional from a UTF-16 literal to keep the rows short.
    const auto id = [](const char16_t *text) { return std::optional<QString>(QString::fromUtf16(text)); };

    // Identifier lookup ignores letter case: COM.Example.Tool reaches the record stored as
    // com.example.Tool.
    QTest::newRow("identifier in any letter case")
        << u"Whatever"_s << id(u"COM.Example.Tool") << u"tool by bundle identifier"_s;
    QTest::newRow("identifier beats the name")
        << u"Writer Pro"_s << id(u"com.example.tool") << u"tool by bundle identifier"_s;
    // When the full identifier has no entry, a trailing -setapp, in any case, is dropped and the
    // lookup retried.
    QTest::newRow("-setapp without an entry of its own")
        << u"Tool"_s << id(u"com.example.tool-SetApp") << u"tool by bundle identifier"_s;
    // An identifier ending in -setapp that has a record of its own takes that record, not the one
    // without the suffix.
    QTest::newRow("-setapp with an entry of its own")
        << u"Own"_s << id(u"com.example.own-setapp") << u"own-setapp by bundle identifier"_s;
    // The index maps com.example.writer-setapp to a slug with no record, so the lookup goes on to
    // the stripped identifier.
    QTest::newRow("entry without its record, then -setapp")
        << u"Writer"_s << id(u"com.example.writer-setapp") << u"writer by bundle identifier"_s;
    // The ghost entry also points at no record and has no suffix to strip, so matching falls
    // through to the name.
    QTest::newRow("entry without its record, then the name")
        << u"Photo Studio"_s << id(u"com.example.ghost") << u"photo-studio by exact name"_s;
    QTest::newRow("-setapp of an unknown identifier, then the name")
        << u"Writer Pro"_s << id(u"com.unknown.app-setapp") << u"writer by exact name"_s;
    // -setapp followed by more text is not stripped, and the name matches nothing, so no record is
    // found.
    QTest::newRow("suffix must end the identifier")
        << u"Nothing Alike"_s << id(u"com.example.tool-setapp.helper") << u"none"_s;
    QTest::newRow("no identifier, name in other letter case")
        << u"PHOTO studio"_s << none << u"photo-studio by exact name"_s;
    QTest::newRow("unknown identifier, exact name")
        << u"Writer Pro"_s << id(u"org.other.writer") << u"writer by exact name"_s;
    // An empty identifier finds nothing, and the name decides.
    QTest::newRow("empty identifier") << u"Writer Pro"_s << id(u"") << u"writer by exact name"_s;
    QTest::newRow(".app ending is only suggested")
        << u"Writer Pro.app"_s << none << u"writer as suggestion"_s;
    QTest::newRow("punctuation is only suggested")
        << u"Photo-Studio"_s << none << u"photo-studio as suggestion"_s;
    QTest::newRow("trailing version is only suggested")
        << u"Photo Studio 2"_s << none << u"photo-studio as suggestion"_s;
    // The leading space makes the exact-name test fail while normalizing drops it, so only a
    // suggestion is made.
    QTest::newRow("names are not trimmed") << u" Writer Pro"_s << none << u"writer as suggestion"_s;
    QTest::newRow("unmatched") << u"Something Else"_s << id(u"org.other.thing") << u"none"_s;
    // A name taken from a folder often arrives decomposed; the catalog may hold either form.
    QTest::newRow("decomposed name, composed record") << u"Cafe\u0301"_s << none << u"cafe by exact name"_s;
    // The record uses combining accents and the installed name precomposed ones; the two forms
    // still match exactly.
    QTest::newRow("composed name, decomposed record")
        << u"Cr\u00e8me Br\u00fbl\u00e9e"_s << none << u"creme by exact name"_s;
    QTest::newRow("decomposed name, suggested") << u"Cafe\u0301 Menu"_s << none << u"cafe as suggestion"_s;
}

void tst_MatchService::chain()
{
    QFETCH(QString, name);
    QFETCH(std::optional<QString>, bundleId);
    QFETCH(QString, expected);

    // Both own and own-setapp exist so that the -setapp rows can tell which of the two was chosen.
    CatalogApps apps = catalog({u"tool=Example Tool"_s, u"own-setapp=Own Edition"_s, u"own=Own App"_s,
                                u"writer=Writer Pro"_s, u"photo-studio=Photo Studio"_s, u"cafe=Caf\u00e9"_s,
                                u"creme=Cre\u0300me Bru\u0302le\u0301e"_s});
    // A mixed-case identifier in the record, against which the letter-case rows are checked.
    apps[u"tool"_s].bundleIdOsx = QStringList{u"com.example.Tool"_s};
    apps[u"own-setapp"_s].bundleIdOsx = QStringList{u"com.example.own-setapp"_s};
    apps[u"own"_s].bundleIdOsx = QStringList{u"com.example.own"_s};
    apps[u"writer"_s].bundleIdOsx = QStringList{u"com.example.writer"_s};
    // The index is built before the stray entries are added, so they point at a slug that is not
    // among the records.
    CatalogIndex index(apps);
    // Entries whose record is gone, as a hand-edited or merged index may hold them.
    index.byBundleId.insert(u"com.example.writer-setapp"_s, u"gone"_s);
    index.byBundleId.insert(u"com.example.ghost"_s, u"gone"_s);

    const MatchService matcher(index);
    QCOMPARE(describe(matcher.match(installed(name, bundleId))), expected);
}

void tst_MatchService::emptyCatalog()
{
    // An index with no records and a default-constructed service both match nothing, even for an
    // empty name.
    const MatchService matcher{CatalogIndex()};
    QCOMPARE(describe(matcher.match(installed(u"Writer Pro"_s, u"com.example.writer"_s))), u"none"_s);
    QCOMPARE(describe(MatchService().match(installed(QString()))), u"none"_s);
}

// Only the file name is known of a bundle that could not be read, and a row matched on it would
// show a record's verdicts for what may be another application.
void tst_MatchService::unreadableBundleMatchesNothing()
{
    CatalogApps apps = catalog({u"writer=Writer Pro"_s});
    const MatchService matcher{CatalogIndex(apps)};
    InstalledApp bundle = installed(u"Writer Pro"_s);
    QCOMPARE(describe(matcher.match(bundle)), u"writer by exact name"_s);
    // Setting readFailure alone turns an exact-name match into none; the name is unchanged.
    bundle.readFailure = u"Contents/Info.plist: Permission denied"_s;
    QCOMPARE(describe(matcher.match(bundle)), u"none"_s);
}

void tst_MatchService::normalize_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("words"); // sorted

    QTest::newRow("separators and .app")
        << u"Foo-Bar 2.app"_s << u"foo bar"_s << QStringList{u"bar"_s, u"foo"_s};
    // Separators become single spaces and one trailing number is dropped.
    QTest::newRow("trailing number") << u"Office 365"_s << u"office"_s << QStringList{u"office"_s};
    // A lone number is kept rather than leaving the name empty.
    QTest::newRow("a single number stays") << u"2048"_s << u"2048"_s << QStringList{u"2048"_s};
    QTest::newRow("plain words") << u"Final Cut Pro"_s << u"final cut pro"_s
                                 << QStringList{u"cut"_s, u"final"_s, u"pro"_s};
    QTest::newRow("runs of separators")
        << u"  Foo -- Bar__Baz!  "_s << u"foo bar baz"_s << QStringList{u"bar"_s, u"baz"_s, u"foo"_s};
    QTest::newRow(".app in any case") << u"Foo.APP"_s << u"foo"_s << QStringList{u"foo"_s};
    // Only the last number goes: in 'Foo 1 2' the 2 is dropped and the 1 stays.
    QTest::newRow("only one number dropped") << u"Foo 1 2"_s << u"foo 1"_s << QStringList{u"1"_s, u"foo"_s};
    QTest::newRow("number inside a word stays")
        << u"Foo 2a"_s << u"foo 2a"_s << QStringList{u"2a"_s, u"foo"_s};
    QTest::newRow("number before the end stays")
        << u"Foo 2 Bar"_s << u"foo 2 bar"_s << QStringList{u"2"_s, u"bar"_s, u"foo"_s};
    // normalize keeps repeats, while tokens gives a set, so three foos become one word.
    QTest::newRow("repeated words") << u"Foo foo FOO"_s << u"foo foo foo"_s << QStringList{u"foo"_s};
    // With no letters or digits, both the text and the word set come out empty.
    QTest::newRow("nothing but separators") << u"!!! ???"_s << QString() << QStringList();
    QTest::newRow("letters of other scripts")
        << u"Москва Плеер"_s << u"москва плеер"_s << QStringList{u"москва"_s, u"плеер"_s};
    QTest::newRow("ideographs") << u"写真・編集"_s << u"写真 編集"_s << QStringList{u"写真"_s, u"編集"_s};
    QTest::newRow("precomposed accent") << u"Café Olé"_s << u"café olé"_s << QStringList{u"café"_s, u"olé"_s};
    // Combining marks are composed before splitting, so e plus U+0301 becomes é and is not taken
    // for a separator.
    QTest::newRow("combining marks are composed")
        << u"Cafe\u0301 Ole\u0301"_s << u"caf\u00e9 ol\u00e9"_s << QStringList{u"caf\u00e9"_s, u"ol\u00e9"_s};
    // A mark with no precomposed form stays attached to its letter instead of splitting the word.
    QTest::newRow("a mark without a composed form stays in the word")
        << u"Tool X\u0301"_s << u"tool x\u0301"_s << QStringList{u"tool"_s, u"x\u0301"_s};
    QTest::newRow("letters outside the basic plane")
        << u"\U0001D49C\U0001D49C Tool"_s << u"\U0001D49C\U0001D49C tool"_s
        << QStringList{u"tool"_s, u"\U0001D49C\U0001D49C"_s};
    QTest::newRow("symbols outside the basic plane separate")
        << u"Party\U0001F389Time"_s << u"party time"_s << QStringList{u"party"_s, u"time"_s};
    QTest::newRow("symbols separate")
        << u"Tool™ Suite®"_s << u"tool suite"_s << QStringList{u"suite"_s, u"tool"_s};
    // Fullwidth letters are lowercased but not folded to ASCII.
    QTest::newRow("fullwidth letters")
        << u"ＦＯＯ Bar"_s << u"ｆｏｏ bar"_s << QStringList{u"bar"_s, u"ｆｏｏ"_s};
    // This row and the next four show that digits of any script, Roman numerals, superscripts, Han
    // numerals and keycap sequences all count as the trailing number.
    QTest::newRow("Arabic-Indic digits are a number") << u"Foo ٣٦٥"_s << u"foo"_s << QStringList{u"foo"_s};
    QTest::newRow("Roman numeral is a number") << u"Foo Ⅻ"_s << u"foo"_s << QStringList{u"foo"_s};
    QTest::newRow("superscript is a number") << u"Foo ²"_s << u"foo"_s << QStringList{u"foo"_s};
    QTest::newRow("Han numeral is a number") << u"Foo 三"_s << u"foo"_s << QStringList{u"foo"_s};
    QTest::newRow("keycap digit is a number") << u"Foo 1\u20E3"_s << u"foo"_s << QStringList{u"foo"_s};
    // A lone combining mark is kept as a word and is not taken for a number.
    QTest::newRow("mark alone is not a number")
        << u"Foo \u0301"_s << u"foo \u0301"_s << QStringList{u"foo"_s, u"\u0301"_s};
    // A number character followed by a letter makes a word, not a number, so it stays.
    QTest::newRow("letter with a number is not a number")
        << u"Foo Ⅻa"_s << u"foo ⅻa"_s << QStringList{u"foo"_s, u"ⅻa"_s};
    QTest::newRow("empty") << QString() << QString() << QStringList();
}

void tst_MatchService::normalize()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    QFETCH(QStringList, words);

    const QString normalized = MatchService::normalize(name);
    QCOMPARE(normalized, expected);
    QStringList tokens = MatchService::tokens(normalized).values();
    tokens.sort();
    QCOMPARE(tokens, words);
}

void tst_MatchService::suggestion_data()
{
    QTest::addColumn<QStringList>("records");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected"); // record key; empty for none

    // The Jaccard similarity of the word sets must reach one half.
    QTest::newRow("one of two words: exactly one half")
        << QStringList{u"alpha=Alpha"_s} << u"Alpha Beta"_s << u"alpha"_s;
    QTest::newRow("one half the other way round")
        << QStringList{u"alpha-beta=Alpha Beta"_s} << u"Alpha"_s << u"alpha-beta"_s;
    // {alpha, beta, gamma} against {alpha, beta, delta}: 2 shared out of 4 in the union gives
    // exactly 0.5.
    QTest::newRow("two of four words")
        << QStringList{u"abd=Alpha Beta Delta"_s} << u"Alpha Beta Gamma"_s << u"abd"_s;
    // 1 of 3 gives 0.33 here and 2 of 5 gives 0.4 below, both under one half.
    QTest::newRow("one of three words") << QStringList{u"foo-baz=Foo Baz"_s} << u"Foo Bar"_s << QString();
    QTest::newRow("two of five words")
        << QStringList{u"abe=Alpha Beta Epsilon"_s} << u"Alpha Beta Gamma Delta"_s << QString();
    QTest::newRow("no common word") << QStringList{u"other=Other Thing"_s} << u"Alpha Beta"_s << QString();
    // Word sets ignore repeats, so this is {alpha, beta} against {alpha}: one half.
    QTest::newRow("repeated words count once")
        << QStringList{u"alpha=Alpha"_s} << u"Alpha Alpha Alpha Beta"_s << u"alpha"_s;

    // Names shorter than four characters, once normalized, take no part.
    QTest::newRow("installed name of three characters")
        << QStringList{u"zed-editor=Zed Editor"_s} << u"Zed"_s << QString();
    // {zedd} against {zedd, editor} scores 1/2, and four characters is just long enough.
    QTest::newRow("installed name of four characters")
        << QStringList{u"zedd-editor=Zedd Editor"_s} << u"Zedd"_s << u"zedd-editor"_s;
    // 'a b' counts the space, making three characters, so it takes no part.
    QTest::newRow("three characters with a space") << QStringList{u"a-b-c=A B C"_s} << u"A B"_s << QString();
    QTest::newRow("three characters after .app")
        << QStringList{u"zed-editor=Zed Editor"_s} << u"Zed.app"_s << QString();
    QTest::newRow("three characters after the number")
        << QStringList{u"zed-editor=Zed Editor"_s} << u"Zed 2"_s << QString();
    // e plus a combining accent composes to one character, leaving three, so there is no
    // suggestion.
    QTest::newRow("characters, not code units, count")
        << QStringList{u"zed-editor=Ze\u0301d Editor"_s} << u"Ze\u0301d"_s << QString();
    QTest::newRow("four characters with a mark")
        << QStringList{u"zedd-editor=Ze\u0301dd Editor"_s} << u"Ze\u0301dd"_s << u"zedd-editor"_s;
    // The length rule holds for records too: a three-character record name is not a candidate.
    QTest::newRow("record of three characters") << QStringList{u"zed=Zed"_s} << u"Zed Pro"_s << QString();
    // A record without a name gives no candidate.
    QTest::newRow("record without a name") << QStringList{u"nameless"_s} << u"Alpha Beta"_s << QString();
    QTest::newRow("installed name without words") << QStringList{u"alpha=Alpha"_s} << u"!!!!"_s << QString();

    // Ties: score first, then the closer length, then the record key.
    QTest::newRow("higher score beats closer length")
        << QStringList{u"alpha=Alpha"_s, u"alpha-beta-gamma=Alpha Beta Gamma"_s} << u"Alpha Beta"_s
        << u"alpha-beta-gamma"_s;
    // Both score 2/3; 'alpha beta ox' is 13 characters against the query's 10 and 'alpha beta
    // gammagamma' is 21, so short wins.
    QTest::newRow("equal score: closer length")
        << QStringList{u"long=Alpha Beta Gammagamma"_s, u"short=Alpha Beta Ox"_s} << u"Alpha Beta"_s
        << u"short"_s;
    // Gammaa and Gamm are each one character away from Gamma with equal scores, so the key decides
    // and a-shorter precedes b-longer.
    QTest::newRow("equal length difference above and below")
        << QStringList{u"b-longer=Alpha Beta Gammaa"_s, u"a-shorter=Alpha Beta Gamm"_s}
        << u"Alpha Beta Gamma"_s << u"a-shorter"_s;
    // All three score 1/2 and are 16 characters long, so the first key wins.
    QTest::newRow("equal score and length: first key")
        << QStringList{u"zulu=Alpha Beta Gamma"_s, u"alpha-1=Alpha Beta Delta"_s, u"mike=Alpha Beta Omega"_s}
        << u"Alpha Beta"_s << u"alpha-1"_s;
    QTest::newRow("one name under several keys")
        << QStringList{u"b-key=Alpha Beta"_s, u"c-key=Alpha Beta"_s, u"a-key=Alpha Beta"_s}
        << u"Alpha Beta Gamma"_s << u"a-key"_s;
    // Keys are composed before comparing, so both stems read as café and the suffixes -a and -b
    // decide.
    QTest::newRow("keys compare composed")
        << QStringList{u"cafe\u0301-b=Alpha Beta"_s, u"caf\u00e9-a=Alpha Beta"_s} << u"Alpha Beta Gamma"_s
        << u"caf\u00e9-a"_s;
    // By code point U+FF21 comes before U+1F600, although in UTF-16 the surrogate pair's first
    // unit is the smaller.
    QTest::newRow("keys compare by code point")
        << QStringList{u"x\U0001F600=Alpha Beta"_s, u"x\uFF21=Alpha Beta"_s} << u"Alpha Beta Gamma"_s
        << u"x\uFF21"_s;
}

void tst_MatchService::suggestion()
{
    QFETCH(QStringList, records);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // The same records in other orders, as other hash seeds and insertion orders give them.
    QSet<QStringList> orders;
    // Twelve rounds, each with a fresh hash seed and a shuffled insertion order; the result must
    // be the same in every round.
    for (int round = 0; round < 12; ++round) {
        QHashSeed::resetRandomGlobalSeed();
        QStringList shuffled = records;
        std::shuffle(shuffled.begin(), shuffled.end(), *QRandomGenerator::global());
        const MatchService matcher{CatalogIndex(catalog(shuffled))};
        QStringList order;
        // Records the candidate order this round saw, so the check below can prove that the order
        // really varied.
        for (const auto &candidate : MatchService::makeSuggestionCandidates(matcher.index().apps))
            order.append(candidate.slug);
        orders.insert(order);

        const std::optional<AppMatch> match = matcher.suggestion(installed(name));
        QCOMPARE(describe(match), expected.isEmpty() ? u"none"_s : expected + u" as suggestion"_s);
        // A suggestion looks only at the name.
        QCOMPARE(describe(matcher.suggestion(installed(name, u"com.example.unrelated"_s))), describe(match));
    }
    // A single record has only one order, so the check that orders varied applies only to several
    // records.
    if (records.size() > 1)
        QVERIFY(orders.size() > 1);
}

void tst_MatchService::keyOrder_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");

    QTest::newRow("ASCII") << u"alpha"_s << u"beta"_s;
    QTest::newRow("prefix first") << u"alpha"_s << u"alpha-2"_s;
    // Upper-case Z (U+005A) precedes lower-case a (U+0061): there is no case folding.
    QTest::newRow("upper case before lower case") << u"Zulu"_s << u"alpha"_s;
    QTest::newRow("code points above U+FFFF after U+FF21") << u"\uFF21"_s << u"\U0001F600"_s;
    QTest::newRow("composed before comparing") << u"e\u0301a"_s << u"\u00e9b"_s;
    // Canonically equal keys still order by their code points as they are: e (U+0065) before é
    // (U+00E9), so they never tie.
    QTest::newRow("canonically equal: code points as they are") << u"e\u0301"_s << u"\u00e9"_s;
}

void tst_MatchService::keyOrder()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // keyPrecedes must be a strict order: true in one direction only, and never for a key against
    // itself.
    QVERIFY(MatchService::keyPrecedes(first, second));
    QVERIFY(!MatchService::keyPrecedes(second, first));
    QVERIFY(!MatchService::keyPrecedes(first, first));
}

void tst_MatchService::sameAsOnePassOverAllCandidates_data()
{
    QTest::addColumn<QStringList>("vocabulary");
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("maximumWords");
    QTest::addColumn<int>("rounds");

    // A small vocabulary makes names share words and scores tie, which exercises the tie-breaks.
    const QStringList few{u"alpha"_s, u"beta"_s, u"gamma"_s, u"delta"_s, u"pro"_s, u"ox"_s};
    QStringList many;
    for (int i = 0; i < 400; ++i)
        many.append(u"w"_s + QString::number(i));
    many += few;
    // Mixes composed and decomposed forms, case variants, numbers, symbols and an .app ending, so
    // normalizing changes the words.
    const QStringList mixed{u"café"_s,    u"cafe\u0301"_s, u"Müller"_s, u"写真"_s,  u"\U0001D49Clpha"_s,
                            u"Ｐｒｏ"_s,  u"2"_s,          u"365"_s,    u"Ⅻ"_s,     u"a"_s,
                            u"studio"_s,  u"Studio"_s,     u"x"_s,      u"Tool™"_s, u"Mac.app"_s,
                            u"e\u0301e"_s};

    // Columns: vocabulary, most records per catalog, most words per name, and rounds.
    QTest::newRow("few words, many ties") << few << 60 << 4 << 150;
    QTest::newRow("many words, few overlaps") << many << 600 << 5 << 40;
    QTest::newRow("long names") << few + mixed << 80 << 9 << 100;
    QTest::newRow("letters, marks and numbers") << mixed << 80 << 4 << 150;
    QTest::newRow("tiny catalogs") << few << 3 << 3 << 300;
}

void tst_MatchService::sameAsOnePassOverAllCandidates()
{
    QFETCH(QStringList, vocabulary);
    QFETCH(int, records);
    QFETCH(int, maximumWords);
    QFETCH(int, rounds);

    // The repeats make a single space the most common separator; some endings add a trailing
    // number, .app or punctuation for normalize to remove.
    const QStringList separators{u" "_s, u" "_s, u" "_s, u"-"_s, u"  "_s, u", "_s, u"_"_s};
    const QStringList endings{QString(), QString(), QString(), u" 2"_s, u".app"_s, u" 10"_s, u"!"_s};
    // Stems with composed and decomposed é, a character outside the basic plane, a fullwidth
    // letter and both letter cases push key comparison through its harder cases.
    const QStringList keyStems{u"k"_s,          u"caf\u00e9-"_s, u"cafe\u0301-"_s,
                               u"\U0001F600"_s, u"\uFF21"_s,     u"K"_s};

    // Seeded from the data tag, so each row draws the same names on every run and a failure can be
    // reproduced.
    QRandomGenerator random(quint32(qHash(QByteArray(QTest::currentDataTag()), 0)));
    // Words early in the vocabulary are much more frequent, as in real names.
    const auto word = [&]() -> QString {
        const double r = random.generateDouble();
        // Cubing a uniform value in [0, 1) skews the index toward 0; e.g. r = 0.5 gives 0.125, one
        // eighth of the way in.
        return vocabulary[qsizetype(r * r * r * double(vocabulary.size()))];
    };
    const auto name = [&]() -> QString {
        QString text;
        // Between 1 and maximumWords words.
        const int count = int(random.bounded(maximumWords)) + 1;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += separators[random.bounded(separators.size())];
            QString next = word();
            // One word in four is upper-cased.
            if (random.bounded(4) == 0)
                next = next.toUpper();
            text += next;
        }
        return text + endings[random.bounded(endings.size())];
    };

    int suggested = 0;
    int queries = 0;
    for (int round = 0; round < rounds; ++round) {
        QStringList entries;
        // Catalog sizes run from 0 to records entries, so empty catalogs are tried too.
        const int count = int(random.bounded(records + 1));
        for (int i = 0; i < count; ++i) {
            // Numbers go only up to count, so keys repeat and later entries replace earlier ones
            // in catalog.
            const QString key =
                keyStems[random.bounded(keyStems.size())] + QString::number(random.bounded(count + 1));
            // One entry in twenty has no name and so gives no candidate.
            entries.append(random.bounded(20) == 0 ? key : key + u'=' + name());
        }
        const CatalogApps apps = catalog(entries);
        const MatchService matcher{CatalogIndex(apps)};
        for (int i = 0; i < 25; ++i) {
            const QString query = name();
            // The reference and the service get the same apps, so both see the same candidates.
            const std::optional<QString> expected = referenceSuggestion(apps, query);
            const std::optional<AppMatch> found = matcher.suggestion(installed(query));
            const QString actual = found ? found->catalogApp.slug : QString();
            QVERIFY2(actual == expected.value_or(QString()),
                     qPrintable(u"round %1, name \"%2\": got \"%3\", one pass gives \"%4\""_s.arg(round).arg(
                         query, actual, expected.value_or(QString()))));
            ++queries;
            // Counts the queries for which the reference found a suggestion.
            suggested += expected ? 1 : 0;
        }
    }
    // Without suggestions to compare the comparison says nothing.
    QVERIFY2(suggested > queries / 10, qPrintable(u"%1 of %2 names suggested"_s.arg(suggested).arg(queries)));
}

QTEST_GUILESS_MAIN(tst_MatchService)
#include "tst_MatchService.moc"
