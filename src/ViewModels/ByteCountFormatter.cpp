/*
 * Turns a signed byte count into text with a decimal unit chosen by size. The count's magnitude is
 * formatted on its own, and the locale's minus sign is put in front of it afterwards.
 * formatMagnitude steps up by thousands to pick the unit, rounds to that unit's decimals, and
 * strips trailing zeros in the locale's own digits. byteCountFormatter hands out one shared
 * instance.
 */
#include "ViewModels/ByteCountFormatter.h"

#include <QCoreApplication>
#include <QLocale>

#include <array>
#include <cmath>

namespace Quillmarten {

namespace {

struct Unit
{
    // Only marked for translation here and translated when the text is built, so the table stays
    // constexpr.
    const char *name; // as the translation source
    int decimals;
};

constexpr std::array<Unit, 6> units = {{
    {QT_TRANSLATE_NOOP("ByteCountFormatter", "KB"), 0},
    {QT_TRANSLATE_NOOP("ByteCountFormatter", "MB"), 1},
    {QT_TRANSLATE_NOOP("ByteCountFormatter", "GB"), 2},
    {QT_TRANSLATE_NOOP("ByteCountFormatter", "TB"), 2},
    {QT_TRANSLATE_NOOP("ByteCountFormatter", "PB"), 2},
    {QT_TRANSLATE_NOOP("ByteCountFormatter", "EB"), 2},
}};

// `magnitude` in the largest unit it reaches, rounded to that unit's decimals; a value that rounds
// up to a thousand moves on to the next unit.
QString formatMagnitude(quint64 magnitude)
{
    if (magnitude == 1)
        return QCoreApplication::translate("ByteCountFormatter", "1 byte");
    if (magnitude < 1000)
        return QCoreApplication::translate("ByteCountFormatter", "%1 bytes").arg(magnitude);
    size_t unit = 0;
    double divisor = 1000.0;
    // The unit is the largest one the count reaches, stopping at the last entry. For example,
    // 1,500,000 bytes passes 1,000,000, so the unit is MB with a divisor of 1,000,000, and
    // 1,500,000,000 is not reached, so the text becomes "1.5 MB".
    while (unit + 1 < units.size() && double(magnitude) >= divisor * 1000.0) {
        ++unit;
        divisor *= 1000.0;
    }
    double scale = std::pow(10.0, units[unit].decimals);
    double rounded = std::round(double(magnitude) / divisor * scale) / scale;
    // Rounding can carry a value into the next unit. For example, 999,999 bytes is 999.999 KB,
    // which rounds to 1000 with no decimals; it is redone in MB as 0.999999, which rounds to "1
    // MB".
    if (rounded >= 1000.0 && unit + 1 < units.size()) {
        ++unit;
        divisor *= 1000.0;
        scale = std::pow(10.0, units[unit].decimals);
        rounded = std::round(double(magnitude) / divisor * scale) / scale;
    }
    const QLocale locale;
    QString number = locale.toString(rounded, 'f', units[unit].decimals);
    if (units[unit].decimals > 0) {
        // Only units with decimals are trimmed, so "2.50" becomes "2.5" and "2.00" becomes "2",
        // while "100 KB" keeps its zeros.
        while (number.endsWith(locale.zeroDigit()))
            number.chop(locale.zeroDigit().size());
        if (number.endsWith(locale.decimalPoint()))
            number.chop(locale.decimalPoint().size());
    }
    return number + u' ' + QCoreApplication::translate("ByteCountFormatter", units[unit].name);
}

} // namespace

QString ByteCountFormatter::string(qint64 byteCount) const
{
    if (byteCount == 0)
        return QCoreApplication::translate("ByteCountFormatter", "Zero KB");
    // The magnitude of the most negative count still fits an unsigned 64-bit number.
    const quint64 magnitude = byteCount < 0 ? 0 - quint64(byteCount) : quint64(byteCount);
    const QString text = formatMagnitude(magnitude);
    return byteCount < 0 ? QLocale().negativeSign() + text : text;
}

const ByteCountFormatter &byteCountFormatter()
{
    static const ByteCountFormatter formatter;
    return formatter;
}

} // namespace Quillmarten
