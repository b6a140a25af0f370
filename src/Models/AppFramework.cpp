/*
 * One table, names(), pairs each framework with its raw and display text. rawValue(),
 * displayName() and parsing all read that table, so the spellings cannot drift apart. JSON
 * encoding writes the raw value. Decoding reads a string and throws dataCorrupted when no
 * framework has that raw value.
 */
#include "Models/AppFramework.h"

#include "Models/JsonCoding.h"

namespace Quillmarten {

namespace {

// Both members point at string literals ending in a null, which QString::fromUtf16 reads up to.
struct FrameworkNames
{
    const char16_t *raw;
    const char16_t *display;
};

FrameworkNames names(AppFramework framework)
{
    switch (framework) {
    case AppFramework::appKit:
        return {u"appKit", u"AppKit"};
    case AppFramework::swiftUI:
        return {u"swiftUI", u"SwiftUI"};
    case AppFramework::electron:
        return {u"electron", u"Electron"};
    case AppFramework::catalyst:
        return {u"catalyst", u"Catalyst"};
    case AppFramework::qt:
        return {u"qt", u"Qt"};
    case AppFramework::java:
        return {u"java", u"Java"};
    case AppFramework::flutter:
        return {u"flutter", u"Flutter"};
    case AppFramework::tauri:
        return {u"tauri", u"Tauri"};
    case AppFramework::dotNet:
        return {u"dotNet", u".NET"};
    // unknown, and any value outside the enumerators, falls to "unknown" and "Unknown".
    case AppFramework::unknown:
        break;
    }
    return {u"unknown", u"Unknown"};
}

} // namespace

QString rawValue(AppFramework framework)
{
    return QString::fromUtf16(names(framework).raw);
}

std::optional<AppFramework> appFrameworkFromRawValue(QStringView raw)
{
    // Only frameworks in allAppFrameworks can be parsed, compared with case: "qt" gives qt, while
    // "Qt", the display name, gives no value.
    for (AppFramework candidate : allAppFrameworks) {
        if (raw == QStringView(names(candidate).raw))
            return candidate;
    }
    return std::nullopt;
}

QString displayName(AppFramework framework)
{
    return QString::fromUtf16(names(framework).display);
}

QJsonValue encodeAppFramework(AppFramework framework)
{
    return rawValue(framework);
}

AppFramework decodeAppFramework(const QJsonValue &value, const QString &key)
{
    const QString raw = JsonCoding::string(value, key);
    if (const auto framework = appFrameworkFromRawValue(raw))
        return *framework;
    // A string naming no framework, such as "QT", ends decoding here, with the text quoted in the
    // error's message.
    throw JsonDecodingError::dataCorrupted(
        QStringLiteral("Cannot initialize AppFramework from invalid String value %1").arg(raw));
}

} // namespace Quillmarten
