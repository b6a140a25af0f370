#include "Models/NameCollation.h"

#include <QLocale>

namespace Quillmarten {

QCollator nameCollator()
{
    return nameCollator(QLocale());
}

QCollator nameCollator(const QLocale &locale)
{
    // English collates with the root rules: no tailoring of its own.
    const bool posix = locale.language() == QLocale::C;
    QCollator collator(posix ? QLocale(QLocale::English, QLocale::UnitedStates) : locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace Quillmarten
