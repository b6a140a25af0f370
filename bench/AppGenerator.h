#pragma once

#include "Models/InstalledApp.h"

#include <QString>
#include <QUrl>

namespace Quillmarten {

// "Nimbus Notes 0", "Quartz Notes 1", …: realistic, distinct names in a mixed order.
inline QString generatedAppName(int i)
{
    static const char *const first[] = {"Nimbus", "Quartz", "Harbor", "Lumen",  "Vector", "Orbit",  "Cedar",
                                        "Pixel",  "Atlas",  "Ember",  "Solace", "Drift",  "Kestrel"};
    static const char *const second[] = {"Notes", "Mail", "Studio", "Draw", "Sync", "Player", "Reader"};
    return QString::fromLatin1(first[i % 13]) + u' ' + QString::fromLatin1(second[(i / 13) % 7]) +
           QStringLiteral(" %1").arg(i);
}

// The i-th installed application of a generated library, version 1.0, in /Applications.
inline InstalledApp generatedApp(int i, const QString &name)
{
    InstalledApp app;
    app.name = name;
    app.bundleId = QStringLiteral("com.example.app%1").arg(i);
    app.id = *app.bundleId;
    app.version = QStringLiteral("1.0");
    app.path = QUrl::fromLocalFile(QStringLiteral("/Applications/App %1.app").arg(i));
    return app;
}

} // namespace Quillmarten
