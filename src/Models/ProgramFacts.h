#pragma once

#include <QString>
#include <QVariant>

#include <optional>

namespace Quillmarten {

class SystemFacts;

// The program's own version: the application object's version text, "0" when there is none.
QString appShortVersion();
// The rule behind appShortVersion(): a text as it is (even empty), anything else "0".
QString appShortVersion(const QVariant &declaredVersion);

// The system's version as three decimal numbers joined by ".", e.g. "14.0.0".
QString osVersionString(const SystemFacts &facts);
QString osVersionString();

// The running system as texts name it where it is not macOS: its own name and its version,
// "Debian GNU/Linux 12 (bookworm) · 6.1.0" (the version alone when it has no name); none on
// macOS, which the texts name themselves.
std::optional<QString> otherSystemDescription(const SystemFacts &facts);

// The release-table key of the running macOS; none on other systems and for a release the table
// does not hold.
std::optional<QString> runningReleaseKey(const SystemFacts &facts);
std::optional<QString> runningReleaseKey();

// The machine as the system names its model: a Mac's model identifier ("Mac" when it cannot be
// read), elsewhere the product name the firmware gives ("Computer" without one).
QString hardwareModel(const SystemFacts &facts);
QString hardwareModel();

// The line the program logs once at start-up: "launch v<version> macOS <system version> <model>";
// on another system its description stands in place of "macOS <system version>".
QString launchLine(const SystemFacts &facts);
QString launchLine();

} // namespace Quillmarten
