#include "Models/JsonValues.h"

#include "Models/CompatibilityStatus.h"
#include "Models/MacOSVersionTable.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace Quillmarten::Json {

namespace {

struct SharedText
{
    std::string utf8;
    QString text;
};

// The texts every catalog repeats, grouped by length so that most texts are turned away without
// comparing a byte.
class KnownTexts
{
public:
    KnownTexts()
    {
        add(QStringLiteral("osx"));
        for (const MacOSRelease &release : MacOSVersionTable::releases())
            add(release.key);
        for (CompatibilityStatus status : allCompatibilityStatuses)
            add(rawValue(status));
    }

    const QString *find(std::string_view text) const
    {
        if (text.size() >= m_byLength.size())
            return nullptr;
        for (const SharedText &shared : m_byLength[text.size()]) {
            if (shared.utf8 == text)
                return &shared.text;
        }
        return nullptr;
    }

private:
    void add(const QString &text)
    {
        std::string utf8 = text.toStdString();
        if (utf8.size() >= m_byLength.size())
            m_byLength.resize(utf8.size() + 1);
        m_byLength[utf8.size()].push_back({std::move(utf8), text});
    }

    std::vector<std::vector<SharedText>> m_byLength;
};

// Short texts seen lately, per thread: a two-way set-associative cache in which a new text takes
// the place of the one used less lately in its set. Version keys recur across records, so most of
// them are found here. A place holds the text's bytes zero-padded to a fixed width, so that
// finding one costs two word comparisons.
constexpr size_t poolSetBits = 12;
constexpr size_t pooledLength = 16;

struct PooledText
{
    std::array<char, pooledLength> bytes{};
    size_t length = 0; // 0: the slot is free
    QString text;
};

std::array<char, pooledLength> padded(std::string_view text)
{
    std::array<char, pooledLength> bytes{};
    std::memcpy(bytes.data(), text.data(), text.size());
    return bytes;
}

size_t slotOf(const std::array<char, pooledLength> &bytes, size_t length)
{
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    std::memcpy(&low, bytes.data(), sizeof low);
    std::memcpy(&high, bytes.data() + sizeof low, sizeof high);
    const std::uint64_t hash =
        (low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu) ^ (length * 0x165667B19E3779F9u);
    return size_t(hash >> (64 - poolSetBits));
}

} // namespace

bool spells(std::string_view utf8, const QString &text)
{
    if (size_t(text.size()) != utf8.size())
        return false;
    // Comparing the bytes as Latin-1 is vectorised; it agrees with the UTF-8 text whenever the
    // bytes are ASCII, which is checked only for a match.
    if (QStringView(text) != QLatin1StringView(utf8.data(), qsizetype(utf8.size())))
        return false;
    return std::all_of(utf8.begin(), utf8.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

QString sharedText(std::string_view text)
{
    static const KnownTexts known;
    if (text.empty() || text.size() > pooledLength) {
        const QString *shared = known.find(text);
        return shared ? *shared : toQString(text);
    }
    thread_local std::unique_ptr<PooledText[]> pool(new PooledText[size_t(2) << poolSetBits]);
    const std::array<char, pooledLength> bytes = padded(text);
    PooledText *set = &pool[2 * slotOf(bytes, text.size())];
    const auto holds = [&](const PooledText &place) {
        return place.length == text.size() && place.bytes == bytes;
    };
    if (holds(set[0]))
        return set[0].text;
    // The text used last goes first in its set.
    std::swap(set[0], set[1]);
    if (!holds(set[0])) {
        const QString *shared = known.find(text);
        set[0].text = shared ? *shared : toQString(text);
        set[0].bytes = bytes;
        set[0].length = text.size();
    }
    return set[0].text;
}

} // namespace Quillmarten::Json
