#include "Models/JsonValues.h"

#include "Models/CompatibilityStatus.h"
#include "Models/MacOSVersionTable.h"

#include <string>
#include <vector>

namespace Quillmarten::Json {

namespace {

struct SharedText
{
    std::string utf8;
    QString text;
};

// Grouped by length, so that most texts are turned away without comparing a byte.
class SharedTexts
{
public:
    SharedTexts()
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

// A direct-mapped cache: a text whose slot holds another text simply takes the slot over. Cheaper
// than a full hash table and good enough for version keys, which mostly recur in runs.
struct PoolSlot
{
    std::string_view utf8;
    QString text;
};
constexpr size_t poolSlots = 2048;
thread_local PoolSlot *pool = nullptr;

size_t slotOf(std::string_view text)
{
    // FNV-1a over at most the first 16 bytes: version keys are short.
    size_t hash = 2166136261u;
    for (size_t i = 0; i < text.size() && i < 16; ++i)
        hash = (hash ^ static_cast<unsigned char>(text[i])) * 16777619u;
    return (hash ^ text.size()) % poolSlots;
}

} // namespace

TextPool::TextPool()
{
    pool = new PoolSlot[poolSlots];
}

TextPool::~TextPool()
{
    delete[] pool;
    pool = nullptr;
}

QString sharedText(std::string_view text)
{
    static const SharedTexts texts;
    if (const QString *shared = texts.find(text))
        return *shared;
    if (pool && !text.empty() && text.size() <= 16) {
        PoolSlot &slot = pool[slotOf(text)];
        if (slot.utf8 != text || slot.text.isNull()) {
            slot.utf8 = text;
            slot.text = toQString(text);
        }
        return slot.text;
    }
    return toQString(text);
}

} // namespace Quillmarten::Json
