#include "Models/JsonValues.h"

#include <QLatin1StringView>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quillmarten::Json {

namespace {

// Texts that recur in every catalog (platform and release keys, version keys, verdict texts) are
// kept for the rest of the process. A string over such a text owns nothing, like a string literal,
// so copying and destroying it cost no reference counting, and the catalog's many copies of it
// share one storage. Only short texts come here, and at most `capacity` of them (a few megabytes);
// past that, new texts are ordinary strings.
class LastingTexts
{
public:
    // The lasting copy of `utf8`, or null once the capacity is reached.
    std::optional<QStringView> text(std::string_view utf8)
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_texts.find(utf8);
        if (found != m_texts.end())
            return found->second;
        if (m_texts.size() >= capacity)
            return std::nullopt;
        const QString text = toQString(utf8);
        // Never freed: strings over it may live until the process ends.
        auto *storage = new char16_t[size_t(text.size())];
        std::copy_n(text.utf16(), text.size(), storage);
        const QStringView lasting(storage, text.size());
        m_texts.emplace(std::string(utf8), lasting);
        return lasting;
    }

private:
    static constexpr size_t capacity = 32'768;

    std::mutex m_mutex;
    std::map<std::string, QStringView, std::less<>> m_texts;
};

LastingTexts &lastingTexts()
{
    // Deliberately never destroyed, so the storage stays reachable until the end.
    static auto *texts = new LastingTexts;
    return *texts;
}

// Short texts seen lately, per thread: a two-way set-associative cache in which a new text takes
// the place of the one used less lately in its set. Version keys recur across records, so most of
// them are found here. A place holds the text's bytes zero-padded to a fixed width, so that
// finding one costs two word comparisons, and a set fills one cache line.
constexpr size_t poolSetBits = 12;
constexpr size_t pooledLength = 16;

struct PooledText
{
    std::uint64_t low = 0; // the text's bytes, zero-padded
    std::uint64_t high = 0;
    const char16_t *storage = nullptr; // null: the place is free
    std::uint32_t length = 0;          // of the UTF-8 bytes
    std::uint32_t size = 0;            // of the UTF-16 text
};

static_assert(sizeof(PooledText) == 32);

struct alignas(64) PoolSet
{
    std::array<PooledText, 2> places;
};

// The bytes of a text of 1 to 16 bytes as two words, zero-padded. On little-endian machines each
// load has a fixed size, so no call to memcpy remains.
void padded(std::string_view text, std::uint64_t &low, std::uint64_t &high)
{
    const char *bytes = text.data();
    const size_t n = text.size();
    std::uint64_t words[2] = {0, 0};
    if constexpr (std::endian::native != std::endian::little) {
        std::memcpy(words, bytes, n);
    } else if (n >= 8) {
        std::memcpy(&words[0], bytes, 8);
        if (n > 8) {
            std::uint64_t tail = 0;
            std::memcpy(&tail, bytes + n - 8, 8);
            words[1] = tail >> (8 * (16 - n));
        }
    } else if (n >= 4) {
        std::uint32_t head = 0;
        std::uint32_t tail = 0;
        std::memcpy(&head, bytes, 4);
        std::memcpy(&tail, bytes + n - 4, 4);
        words[0] = std::uint64_t(head) | (std::uint64_t(tail) << (8 * (n - 4)));
    } else {
        for (size_t i = 0; i < n; ++i)
            words[0] |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    }
    low = words[0];
    high = words[1];
}

size_t slotOf(std::uint64_t low, std::uint64_t high, size_t length)
{
    const std::uint64_t hash =
        (low * 0x9E3779B97F4A7C15u) ^ (high * 0xC2B2AE3D27D4EB4Fu) ^ (length * 0x165667B19E3779F9u);
    return size_t(hash >> (64 - poolSetBits));
}

// A string over lasting storage: it owns nothing, like a string literal.
QString lastingString(const PooledText &place)
{
    return QString(QStringPrivate(nullptr, const_cast<char16_t *>(place.storage), place.size));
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
    if (text.empty() || text.size() > pooledLength)
        return toQString(text);
    thread_local std::unique_ptr<PoolSet[]> pool(new PoolSet[size_t(1) << poolSetBits]);
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    padded(text, low, high);
    auto &places = pool[slotOf(low, high, text.size())].places;
    const auto holds = [&](const PooledText &place) {
        return place.low == low && place.high == high && place.length == text.size() && place.storage;
    };
    if (holds(places[0]))
        return lastingString(places[0]);
    if (holds(places[1])) {
        // The text used last goes first in its set.
        std::swap(places[0], places[1]);
        return lastingString(places[0]);
    }
    const std::optional<QStringView> lasting = lastingTexts().text(text);
    if (!lasting)
        return toQString(text);
    places[1] = places[0];
    places[0] = {low, high, lasting->utf16(), std::uint32_t(text.size()), std::uint32_t(lasting->size())};
    return lastingString(places[0]);
}

} // namespace Quillmarten::Json
