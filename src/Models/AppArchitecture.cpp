/*
 * Maps each architecture to its stored name and to its short and long labels. Parsing tries the
 * four enumerators in turn against rawValue(), so a name read back is spelled exactly as it is
 * written.
 */
#include "Models/AppArchitecture.h"

namespace Quillmarten {

QString rawValue(AppArchitecture architecture)
{
    switch (architecture) {
    case AppArchitecture::appleSilicon:
        return QStringLiteral("appleSilicon");
    case AppArchitecture::intel:
        return QStringLiteral("intel");
    case AppArchitecture::universal:
        return QStringLiteral("universal");
    // unknown, and any value outside the enumerators, leaves the switch and gets "unknown".
    case AppArchitecture::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

std::optional<AppArchitecture> appArchitectureFromRawValue(QStringView raw)
{
    // "unknown" itself parses to AppArchitecture::unknown. Only text matching none of the four
    // gives no value.
    for (AppArchitecture candidate : {AppArchitecture::appleSilicon, AppArchitecture::intel,
                                      AppArchitecture::universal, AppArchitecture::unknown}) {
        if (raw == rawValue(candidate))
            return candidate;
    }
    return std::nullopt;
}

QString label(AppArchitecture architecture)
{
    switch (architecture) {
    case AppArchitecture::appleSilicon:
        return QStringLiteral("Apple Silicon");
    case AppArchitecture::intel:
        return QStringLiteral("Intel \u00B7 Rosetta 2");
    case AppArchitecture::universal:
        return QStringLiteral("Universal");
    case AppArchitecture::unknown:
        break;
    }
    return QStringLiteral("Unknown");
}

QString detailLabel(AppArchitecture architecture)
{
    // Only intel has a long form of its own; every other value shows its short label.
    if (architecture == AppArchitecture::intel)
        return QStringLiteral("Intel, requires Rosetta 2");
    return label(architecture);
}

} // namespace Quillmarten
