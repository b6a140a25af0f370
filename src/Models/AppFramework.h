#pragma once

#include <QJsonValue>
#include <QString>
#include <QStringView>

#include <array>
#include <optional>

namespace Quillmarten {

// The user-interface framework an application is built with.
enum class AppFramework
{
    appKit,
    swiftUI,
    electron,
    catalyst,
    qt,
    java,
    flutter,
    tauri,
    dotNet,
    unknown,
};

inline constexpr std::array<AppFramework, 10> allAppFrameworks = {
    AppFramework::appKit, AppFramework::swiftUI, AppFramework::electron, AppFramework::catalyst,
    AppFramework::qt,     AppFramework::java,    AppFramework::flutter,  AppFramework::tauri,
    AppFramework::dotNet, AppFramework::unknown,
};

QString rawValue(AppFramework framework);
// Exact, case-sensitive; any other text (a display name too) gives no value.
std::optional<AppFramework> appFrameworkFromRawValue(QStringView raw);
// What the detail pane and the Framework column show, and what that column sorts by.
QString displayName(AppFramework framework);

// The cached form is the raw value, never the display name.
QJsonValue encodeAppFramework(AppFramework framework);
AppFramework decodeAppFramework(const QJsonValue &value, const QString &key);

} // namespace Quillmarten
