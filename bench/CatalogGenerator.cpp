/*
 * Writes a pseudo-random catalog as one JSON object keyed by slug and, alongside it, the slug,
 * name, bundle identifier and setapp flag of each record. Writer appends the JSON text straight
 * into m_out, one record at a time, and draws every random choice from a single mt19937 seeded by
 * the caller. The output bytes depend on the order of the between() calls, so moving or adding a
 * call changes everything generated after it. catalog() hands back the buffer and leaves m_out
 * empty.
 */
#include "CatalogGenerator.h"

#include <array>
#include <cctype>
#include <random>
#include <string>
#include <utility>

namespace Quillmarten {

namespace {

// Each record takes a consecutive run of these keys, in this order.
constexpr std::array releaseKeys{"macos27", "macos26",  "macos15", "macos14", "ventura",     "monterey",
                                 "big-sur", "catalina", "mojave",  "sierra",  "high-sierra", "el-capitan"};
// One word in five of a name is a common one; the others are rare words built from syllables.
constexpr std::array commonWords{"Pro",   "Studio", "for",   "Mac",   "App",  "Lite",   "Plus", "Editor",
                                 "Photo", "Note",   "Pixel", "Sync",  "Mail", "Code",   "Draw", "Clip",
                                 "Task",  "Cloud",  "Sound", "Video", "Text", "Backup", "Map",  "Manager"};
constexpr std::array syllables{"ka",  "lo", "mi", "ra", "ven", "tor", "bel", "qui", "sa",  "no",
                               "dex", "fy", "ly", "mo", "pix", "zen", "cor", "vu",  "tra", "gal"};
// The result is picked independently of the three counts, so it need not agree with them.
constexpr std::array results{"Works fine", "Some problems", "Doesn't work", "conflicting"};

class Writer
{
public:
    explicit Writer(unsigned seed)
        : m_random(seed)
    {}

    // Both ends are inclusive. Every call advances m_random.
    int between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    template<typename Array> const char *pick(const Array &items)
    {
        // items must not be empty, or the upper bound becomes -1.
        return items[size_t(between(0, int(items.size()) - 1))];
    }

    GeneratedCatalog catalog(int records)
    {
        GeneratedCatalog result;
        result.records.reserve(records);
        m_out.reserve(size_t(records) * 1600);
        m_out += '{';
        for (int i = 0; i < records; ++i) {
            if (i > 0)
                m_out += ',';
            // Each record writes its own JSON and returns its fields; the comma goes before every
            // record except the first.
            result.records.append(record(i));
        }
        m_out += '}';
        result.document = QByteArray::fromStdString(std::exchange(m_out, std::string()));
        return result;
    }

private:
    // Writes s without escaping, so s must contain no quote or backslash.
    void text(const char *s)
    {
        m_out += '"';
        m_out += s;
        m_out += '"';
    }
    void number(long long n) { m_out += std::to_string(n); }
    void timestamp()
    {
        // Every field is drawn from 10 upwards, so each has two digits with no padding, and day 28
        // at most keeps every date valid, e.g. "2021-11-15T13:42:07.512Z".
        m_out += std::string("\"20") + std::to_string(between(18, 25)) + '-' +
                 std::to_string(between(10, 12)) + '-' + std::to_string(between(10, 28)) + 'T' +
                 std::to_string(between(10, 23)) + ':' + std::to_string(between(10, 59)) + ':' +
                 std::to_string(between(10, 59)) + '.' + std::to_string(between(100, 999)) + "Z\"";
    }

    void statusEntry()
    {
        // total is the sum of the three counts, for example 12 + 3 + 1 gives 16.
        const int worksFine = between(0, 40);
        const int someProblems = between(0, 8);
        const int doesntWork = between(0, 5);
        m_out += "{\"Works fine\":";
        number(worksFine);
        m_out += ",\"Some problems\":";
        number(someProblems);
        m_out += ",\"Doesn't work\":";
        number(doesntWork);
        m_out += ",\"result\":";
        text(pick(results));
        m_out += ",\"total\":";
        number(worksFine + someProblems + doesntWork);
        m_out += ",\"updated_at\":";
        timestamp();
        m_out += '}';
    }

    std::string word()
    {
        // A draw of 0 out of 0..4 picks a common word; otherwise two or three syllables are joined
        // and capitalised, e.g. "ven" + "tor" gives "Ventor".
        if (between(0, 4) == 0)
            return pick(commonWords);
        std::string result;
        const int count = between(2, 3);
        for (int i = 0; i < count; ++i)
            result += pick(syllables);
        result[0] = char(std::toupper(static_cast<unsigned char>(result[0])));
        return result;
    }

    std::string name()
    {
        const int roll = between(1, 100);
        // Gives one word for rolls 1–15 (15%), two for 16–60 (45%), three for 61–88 (28%) and four
        // for the rest (12%).
        const int count = roll <= 15 ? 1 : roll <= 60 ? 2 : roll <= 88 ? 3 : 4;
        std::string result;
        // Appended piece by piece: GCC 12 at -O3 takes a text added to a temporary string for an
        // overflow.
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                result += ' ';
            result += word();
        }
        // About 8% of names get a trailing number from 2 to 12.
        if (between(1, 100) <= 8) {
            result += ' ';
            result += std::to_string(between(2, 12));
        }
        return result;
    }

    GeneratedRecord record(int index)
    {
        const std::string vendor = pick(commonWords);
        const std::string number = std::to_string(index);
        const std::string name = this->name();
        // For the name "Ventor Pro" at index 42 the slug becomes "ventor-pro-42" and
        // identifierName "VentorPro". The index keeps slugs unique even when two names repeat.
        std::string slug = name;
        std::string identifierName;
        for (char &c : slug) {
            if (c != ' ')
                identifierName += c;
            c = c == ' ' ? '-' : char(std::tolower(static_cast<unsigned char>(c)));
        }
        slug += '-' + number;
        // Identifiers mix case as real ones do ("com.vendor.AppName").
        std::string vendorId = vendor;
        for (char &c : vendorId)
            c = char(std::tolower(static_cast<unsigned char>(c)));
        // With the vendor "Mail" at index 42 this gives "com.mail42.VentorPro".
        const std::string bundleId = "com." + vendorId + number + "." + identifierName;
        m_out += '"' + slug + "\":{\"slug\":\"" + slug + "\",\"name\":\"" + name + "\",\"developer\":\"" +
                 vendor + " Software " + number + " Ltd.\",\"platforms\":[\"osx\"],\"bundle_id_osx\":[\"" +
                 bundleId + '"';
        // Half the records list a second identifier ending in "-setapp", and the returned flag
        // says which ones.
        const bool setapp = between(0, 1) == 1;
        if (setapp)
            m_out += ",\"" + bundleId + "-setapp\"";
        m_out += "],\"macos_architecture\":64,\"statuses\":{\"osx\":{";
        const int releases = between(1, 6);
        // first is at most 12 - releases, so the run stays inside releaseKeys; for releases = 6,
        // first is 0 to 6.
        const int first = between(0, int(releaseKeys.size()) - releases);
        for (int r = 0; r < releases; ++r) {
            if (r > 0)
                m_out += ',';
            text(releaseKeys[size_t(first + r)]);
            m_out += ":{";
            const int versions = between(1, 4);
            const int major = between(1, 30);
            for (int v = 0; v < versions; ++v) {
                if (v > 0)
                    m_out += ',';
                // Keys look like "17,0,5" and "17,1,12": v differs for each entry, so no key
                // repeats within a release.
                m_out += '"' + std::to_string(major) + ',' + std::to_string(v) + ',' +
                         std::to_string(between(0, 20)) + "\":";
                statusEntry();
            }
            m_out += '}';
        }
        m_out += "}}";
        if (index % 5 == 0) {
            m_out += ",\"developer_status\":{\"osx\":{";
            // The developer statement names the first release of the record's run. major(index)
            // sets its version: index 35 gives 1 + 35 % 30 = 6, so "6.0".
            text(releaseKeys[size_t(first)]);
            m_out +=
                ":{\"status\":\"supported\",\"appVersion\":\"" + std::to_string(major(index)) +
                ".0\",\"reference\":\"https://example.com/" + slug +
                "/release-notes\",\"macosBinary\":\"universal\",\"updated_by\":\"developer\",\"updated_at\":";
            timestamp();
            m_out += "}}}";
        }
        m_out += '}';
        return {QString::fromStdString(slug), QString::fromStdString(name), QString::fromStdString(bundleId),
                setapp};
    }

    // Ranges from 1 to 30.
    static int major(int index) { return 1 + index % 30; }

    std::mt19937 m_random;
    std::string m_out;
};

} // namespace

// Each call makes a new Writer, so equal seeds give equal documents and records.
GeneratedCatalog generateCatalogWithRecords(int records, unsigned seed)
{
    return Writer(seed).catalog(records);
}

// Keeps only the document and drops the record list.
QByteArray generateCatalog(int records, unsigned seed)
{
    return generateCatalogWithRecords(records, seed).document;
}

} // namespace Quillmarten
