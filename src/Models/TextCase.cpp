#include "Models/TextCase.h"

#include <unicode/ustring.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace Quillmarten {

namespace {

// ASCII texts are folded four UTF-16 units at a time, in 64-bit words; indexing a large catalog
// folds tens of thousands of identifiers and names.
constexpr std::uint64_t laneHighBits = 0xFF80'FF80'FF80'FF80u; // a unit outside ASCII
constexpr std::uint64_t laneBit7 = 0x0080'0080'0080'0080u;

std::uint64_t loadWord(const char16_t *units)
{
    std::uint64_t word = 0;
    std::memcpy(&word, units, sizeof word);
    return word;
}

// Per ASCII lane: 0x20 where the unit is a capital A-Z, else 0. Each lane holds at most 0x7F, so
// the additions never carry into the next lane.
std::uint64_t capitalBits(std::uint64_t word)
{
    const std::uint64_t fromA = word + 0x0080'0080'0080'0080u - 0x0041'0041'0041'0041u; // >= 'A'
    const std::uint64_t pastZ = word + 0x0080'0080'0080'0080u - 0x005B'005B'005B'005Bu; // > 'Z'
    return ((fromA & ~pastZ) & laneBit7) >> 2;
}

bool isCapital(char16_t unit)
{
    return unit >= u'A' && unit <= u'Z';
}

bool isAscii(const char16_t *units, qsizetype length)
{
    std::uint64_t high = 0;
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4)
        high |= loadWord(units + i) & laneHighBits;
    for (; i < length; ++i)
        high |= units[i] & 0xFF80u;
    return high == 0;
}

// Whether the text holds a capital or a unit outside ASCII.
bool mayChange(const char16_t *units, qsizetype length)
{
    std::uint64_t found = 0;
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint64_t word = loadWord(units + i);
        found |= (word & laneHighBits) | capitalBits(word & ~laneHighBits);
    }
    for (; i < length; ++i)
        found |= (units[i] & 0xFF80u) | (isCapital(units[i]) ? 1u : 0u);
    return found != 0;
}

QString composed(QString lower)
{
    // ASCII is composed already, and it is what almost every name and identifier holds.
    if (isAscii(reinterpret_cast<const char16_t *>(lower.constData()), lower.size()))
        return lower;
    return lower.normalized(QString::NormalizationForm_C);
}

// Bundle identifiers and most names are ASCII, where the full mapping is the plain one.
void lowercaseAscii(const char16_t *source, qsizetype length, char16_t *out)
{
    qsizetype i = 0;
    for (; i + 4 <= length; i += 4) {
        const std::uint64_t word = loadWord(source + i);
        const std::uint64_t lower = word | capitalBits(word);
        std::memcpy(out + i, &lower, sizeof lower);
    }
    for (; i < length; ++i)
        out[i] = isCapital(source[i]) ? char16_t(source[i] + (u'a' - u'A')) : source[i];
}

} // namespace

QString lowercased(QStringView text)
{
    const char16_t *source = text.utf16();
    const qsizetype length = text.size();
    if (isAscii(source, length)) {
        QString result(length, Qt::Uninitialized);
        lowercaseAscii(source, length, reinterpret_cast<char16_t *>(result.data()));
        return result;
    }

    // The root locale ("") gives the language-independent mapping, including the context rule for
    // final sigma, which QString::toLower does not apply.
    if (length > std::numeric_limits<int32_t>::max() / 3)
        return text.toString().toLower();
    QString result(length, Qt::Uninitialized);
    UErrorCode status = U_ZERO_ERROR;
    int32_t written = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                                   reinterpret_cast<const UChar *>(source), int32_t(length), "", &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        result.resize(written);
        status = U_ZERO_ERROR;
        written = u_strToLower(reinterpret_cast<UChar *>(result.data()), int32_t(result.size()),
                               reinterpret_cast<const UChar *>(source), int32_t(length), "", &status);
    }
    if (U_FAILURE(status))
        return text.toString().toLower();
    result.resize(written);
    return result;
}

QString lowercased(const QString &text)
{
    if (mayChange(reinterpret_cast<const char16_t *>(text.constData()), text.size()))
        return lowercased(QStringView(text));
    return text;
}

QString lowercasedComposed(QStringView text)
{
    return composed(lowercased(text));
}

QString lowercasedComposed(const QString &text)
{
    return composed(lowercased(text));
}

void appendLowercasedComposed(QStringView text, QString &to)
{
    const char16_t *source = text.utf16();
    const qsizetype length = text.size();
    if (!isAscii(source, length)) {
        to += lowercasedComposed(text);
        return;
    }
    const qsizetype at = to.size();
    to.resize(at + length);
    lowercaseAscii(source, length, reinterpret_cast<char16_t *>(to.data()) + at);
}

} // namespace Quillmarten
