// The settings file lives in the user's configuration folder, where anything may end up in it.
// Every typed read of every key gives a value of its kind or none, and the stores that keep
// their state there start from it.
#include "Backend/AnalyticsStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/UserDefaults.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    static QTemporaryDir folder;
    static quint64 counter = 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    // A new name each time: the settings layer keeps files it has read in a cache of its own.
    const QString path = folder.filePath(QString::number(++counter) + QStringLiteral(".json"));
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 0;
    }
    {
        UserDefaults defaults(path);
        QStringList keys = QJsonDocument::fromJson(bytes).object().keys();
        keys << QStringLiteral("checkAppUpdates") << QStringLiteral("sourceDirectories");
        for (const QString &key : std::as_const(keys)) {
            (void)defaults.boolValue(key);
            (void)defaults.stringValue(key);
            (void)defaults.integerValue(key);
            (void)defaults.doubleValue(key);
            (void)defaults.stringListValue(key);
            (void)defaults.mapValue(key);
        }
        UserDefaultsAnalyticsStore store(defaults);
        (void)store.firstLaunchRecorded();
        (void)store.reportedOSKeys();
        (void)store.reportedAppVersions();
        if (store.installID().isEmpty())
            __builtin_trap();
        const SourceDirectoryStore folders(defaults);
        for (const QUrl &folder : folders.directories()) {
            if (!folder.isLocalFile())
                __builtin_trap();
        }
    }
    QFile::remove(path);
    return 0;
}
