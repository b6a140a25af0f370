#include "Models/JsonValues.h"

#include "Models/CompatibilityStatus.h"
#include "Models/MacOSVersionTable.h"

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

// Short texts seen lately, per thread: a direct-mapped cache in which a new text simply takes its
// slot over. Version keys recur across records, so most of them are found here.
constexpr size_t poolSlots = 2048;
constexpr size_t pooledLength = 16;

size_t slotOf(std::string_view text)
{
    size_t hash = 2166136261u; // FNV-1a
    for (char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    return hash % poolSlots;
}

bool isAscii(std::string_view text)
{
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return false;
    }
    return true;
}

} // namespace

bool spells(std::string_view utf8, const QString &text)
{
    if (size_t(text.size()) != utf8.size())
        return false;
    const char16_t *chars = reinterpret_cast<const char16_t *>(text.utf16());
    for (size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        if (byte >= 0x80 || chars[i] != char16_t(byte))
            return false;
    }
    return true;
}

QString sharedText(std::string_view text)
{
    static const KnownTexts known;
    if (const QString *shared = known.find(text))
        return *shared;
    if (text.empty() || text.size() > pooledLength || !isAscii(text))
        return toQString(text);
    thread_local std::unique_ptr<QString[]> pool(new QString[poolSlots]);
    QString &slot = pool[slotOf(text)];
    if (!spells(text, slot))
        slot = toQString(text);
    return slot;
}

} // namespace Quillmarten::Json
