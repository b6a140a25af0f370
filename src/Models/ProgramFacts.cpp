/*
 * Builds the facts the program reports about itself and the machine it runs on: its own version,
 * the system's version and description, the macOS release key, the hardware model, and the
 * start-up log line that joins them. The queries that read the system take a SystemFacts, and all
 * but otherSystemDescription also have an overload that reads SystemFacts::live(). launchLine()
 * calls the others, so their fallbacks ("0", "Mac", "Computer") show through in the logged line.
 */
#include "Models/ProgramFacts.h"

#include "Models/MacOSVersionTable.h"
#include "Platform/SystemFacts.h"

#include <QCoreApplication>

namespace Quillmarten {

QString appShortVersion()
{
    // The application object stands in for the bundle's declared version; it is read anew on
    // every call, like the bundle.
    if (!QCoreApplication::instance())
        return appShortVersion(QVariant());
    const QString version = QCoreApplication::applicationVersion();
    // An empty application version is treated like none, so it gives "0" here even though the
    // QVariant overload would return an empty text as it is.
    return appShortVersion(version.isEmpty() ? QVariant() : QVariant(version));
}

QString appShortVersion(const QVariant &declaredVersion)
{
    // Only a string variant counts; an invalid QVariant or a value of any other type gives "0".
    if (declaredVersion.typeId() != QMetaType::QString)
        return QStringLiteral("0");
    return declaredVersion.toString();
}

QString osVersionString(const SystemFacts &facts)
{
    const OSVersion version = facts.osVersion();
    // Example: major 14, minor 5, patch 0 gives "14.5.0".
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion)
        .arg(version.minorVersion)
        .arg(version.patchVersion);
}

QString osVersionString()
{
    return osVersionString(SystemFacts::live());
}

std::optional<QString> otherSystemDescription(const SystemFacts &facts)
{
    // A known macOS major version means the texts name the system themselves, so there is nothing
    // to describe.
    if (facts.runningMacOSMajorVersion())
        return std::nullopt;
    const QString name = facts.systemName().trimmed();
    if (name.isEmpty())
        return osVersionString(facts);
    return name + u" \u00b7 " + osVersionString(facts);
}

std::optional<QString> runningReleaseKey(const SystemFacts &facts)
{
    const std::optional<int> major = facts.runningMacOSMajorVersion();
    if (!major)
        return std::nullopt;
    return MacOSVersionTable::keyForMajor(*major);
}

std::optional<QString> runningReleaseKey()
{
    return runningReleaseKey(SystemFacts::live());
}

QString hardwareModel(const SystemFacts &facts)
{
    if (std::optional<QString> model = facts.hardwareModel())
        return *std::move(model);
    // Only a Mac may be called one.
    return facts.runningMacOSMajorVersion() ? QStringLiteral("Mac") : QStringLiteral("Computer");
}

QString hardwareModel()
{
    return hardwareModel(SystemFacts::live());
}

QString launchLine(const SystemFacts &facts)
{
    // Anywhere else than on a Mac, "macOS" before the kernel's version would be false.
    const std::optional<QString> other = otherSystemDescription(facts);
    const QString system = other ? *other : u"macOS " + osVersionString(facts);
    // Example: version "2.1", macOS 14.5.0 and model "Mac" give "launch v2.1 macOS 14.5.0 Mac".
    return u"launch v" + appShortVersion() + u' ' + system + u' ' + hardwareModel(facts);
}

QString launchLine()
{
    return launchLine(SystemFacts::live());
}

} // namespace Quillmarten
