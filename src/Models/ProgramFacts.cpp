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
    return appShortVersion(version.isEmpty() ? QVariant() : QVariant(version));
}

QString appShortVersion(const QVariant &declaredVersion)
{
    if (declaredVersion.typeId() != QMetaType::QString)
        return QStringLiteral("0");
    return declaredVersion.toString();
}

QString osVersionString(const SystemFacts &facts)
{
    const OSVersion version = facts.osVersion();
    return QStringLiteral("%1.%2.%3")
        .arg(version.majorVersion)
        .arg(version.minorVersion)
        .arg(version.patchVersion);
}

QString osVersionString()
{
    return osVersionString(SystemFacts::live());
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
    return facts.hardwareModel();
}

QString hardwareModel()
{
    return hardwareModel(SystemFacts::live());
}

QString launchLine(const SystemFacts &facts)
{
    return u"launch v" + appShortVersion() + u" macOS " + osVersionString(facts) + u' ' +
           hardwareModel(facts);
}

QString launchLine()
{
    return launchLine(SystemFacts::live());
}

} // namespace Quillmarten
