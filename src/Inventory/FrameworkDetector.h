#pragma once

#include "Models/AppFramework.h"

#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>

namespace Quillmarten {

// Lists the linked-library names of an executable file.
using LinkedLibrariesFunction = std::function<QSet<QString>(const QUrl &executableURL)>;

// The user-interface framework of the bundle at `bundleURL`. Telltale folders and files inside the
// bundle decide first; only when none does is the main executable read, through
// `linkedLibraries`. Unknown when no rule holds. Keeps no state; safe on any thread.
AppFramework detectFramework(const QUrl &bundleURL, const LinkedLibrariesFunction &linkedLibraries);
// The same, reading the executable with the Mach-O reader.
AppFramework detectFramework(const QUrl &bundleURL);

// A name in Contents/PlugIns ends with ".jre" (case as written).
bool hasJavaPlugIn(const QUrl &contentsURL);
// Contents/MonoBundle exists, or a name in Contents/MacOS ends with ".dll" in any case.
bool looksLikeDotNet(const QUrl &contentsURL);
// WebKit linked, SwiftUI not, an executable of 1 to 14,999,999 bytes, and a name in
// Contents/Resources ending with ".html" in any case.
bool looksLikeTauri(const QSet<QString> &libraries, const QUrl &executableURL, const QUrl &contentsURL);

} // namespace Quillmarten
