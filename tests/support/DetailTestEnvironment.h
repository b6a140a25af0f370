#pragma once

#include "FakeSystemFacts.h"
#include "FakeWorkspace.h"
#include "Platform/BackendConfig.h"
#include "Views/Detail/DetailEnvironment.h"

#include <QString>

namespace Quillmarten {

// What the detail views take from around them, with a desktop that records what it was asked
// to open, a machine on macOS 14 (Sonoma), and formatters whose texts show what they were given.
struct DetailTestEnvironment
{
    FakeWorkspace workspace;
    FakeSystemFacts machine;

    static QString byteCount(qint64 bytes) { return QString::number(bytes) + QStringLiteral(" bytes"); }

    static QString updateStatus(const UpdateAvailability &availability,
                                const std::optional<UpdateSource> &source)
    {
        QString text;
        switch (availability.kind) {
        case UpdateAvailability::Kind::available:
            text = QStringLiteral("available ") + availability.version;
            break;
        case UpdateAvailability::Kind::upToDate:
            text = QStringLiteral("up to date");
            break;
        case UpdateAvailability::Kind::unknown:
            text = QStringLiteral("unknown");
            break;
        }
        if (source)
            text += source->kind == UpdateSource::Kind::sparkle ? QStringLiteral(" via feed")
                                                                : QStringLiteral(" via store");
        return text;
    }

    // The catalog's web site at "https://quillmarten.example", for the page links; once per test
    // program, before anything reads the settings.
    static bool installWebsite()
    {
        BackendConfig config;
        config.websiteURL = QUrl(QStringLiteral("https://quillmarten.example"));
        return BackendConfig::installShared(config);
    }

    DetailEnvironment environment() { return {&byteCount, &updateStatus, &workspace, &machine}; }
};

} // namespace Quillmarten
