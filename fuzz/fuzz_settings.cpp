// The settings file lives in the user's configuration folder, where anything may end up in it.
// Every typed read of every key gives a value of its kind or none, and the stores that keep
// their state there start from it. The bytes are read as the file is, into settings held in
// memory, so that no file is written for each input; a file with a mistake gives what the
// forgiving reader can still read of it, which is checked against the strict reader.
#include "Backend/AnalyticsStore.h"
#include "Inventory/SourceDirectoryStore.h"
#include "Platform/ForgivingJson.h"
#include "Platform/UserDefaults.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace Quillmarten;
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));

    // No name is both read and lost, and every mistake told of is within the text, on the line
    // that holds it, a brace too many where it stands.
    const RecoveredObject recovered = readObjectForgiving(bytes);
    for (const QString &name : recovered.lostNames) {
        if (recovered.members.contains(name))
            __builtin_trap();
    }
    for (const JsonMistake &mistake : recovered.mistakes) {
        if (mistake.at < 0 || mistake.at > bytes.size() ||
            mistake.line != bytes.left(mistake.at).count('\n') + 1 ||
            (mistake.kind == JsonMistake::Kind::extraBrace && bytes.at(mistake.at) != mistake.brace))
            __builtin_trap();
    }
    // Any object the strict reader takes, written out as the program writes it, reads the same
    // forgivingly as strictly, and whole.
    if (const QJsonDocument strict = QJsonDocument::fromJson(bytes); strict.isObject()) {
        for (const QJsonDocument::JsonFormat format : {QJsonDocument::Indented, QJsonDocument::Compact}) {
            const QByteArray written = strict.toJson(format);
            const RecoveredObject again = readObjectForgiving(written);
            if (again.members != QJsonDocument::fromJson(written).object() || !again.lostNames.isEmpty() ||
                again.lostUnnamed || again.endsEarlyAt || !again.mistakes.isEmpty())
                __builtin_trap();
        }
    }
    const std::unique_ptr<UserDefaults> defaults = UserDefaults::inMemory(bytes);
    QStringList keys = QJsonDocument::fromJson(bytes).object().keys();
    keys << QStringLiteral("checkAppUpdates") << QStringLiteral("sourceDirectories");
    for (const QString &key : std::as_const(keys)) {
        (void)defaults->boolValue(key);
        (void)defaults->stringValue(key);
        (void)defaults->integerValue(key);
        (void)defaults->doubleValue(key);
        (void)defaults->stringListValue(key);
        (void)defaults->mapValue(key);
    }
    UserDefaultsAnalyticsStore store(*defaults);
    (void)store.firstLaunchRecorded();
    (void)store.reportedOSKeys();
    (void)store.reportedAppVersions();
    if (store.installID().isEmpty())
        __builtin_trap();
    const SourceDirectoryStore folders(*defaults);
    // A stored empty path gives the empty address, which the scanner passes over.
    for (const QUrl &folder : folders.directories()) {
        if (!folder.isLocalFile() && !folder.isEmpty())
            __builtin_trap();
    }
    // An entry of another kind costs only itself: every text of a stored list stays a folder.
    const std::optional<QStringList> storedFolders =
        defaults->stringListValue(SourceDirectoryStore::settingsKey());
    if (storedFolders && !storedFolders->isEmpty() && folders.directories().size() != storedFolders->size())
        __builtin_trap();
    // A folder added and removed again is made to the list as the settings hold it, whatever they
    // hold: the settings' list and the store's agree afterwards, and the folder is gone from both.
    SourceDirectoryStore changing(*defaults);
    const QUrl added = QUrl::fromLocalFile(QStringLiteral("/Volumes/Fuzz/Applications"));
    changing.add({added});
    const std::optional<QStringList> afterAdding =
        defaults->stringListValue(SourceDirectoryStore::settingsKey());
    if (!afterAdding || changing.directories().size() != afterAdding->size())
        __builtin_trap();
    changing.remove(added);
    if (changing.directories().contains(added) ||
        defaults->stringListValue(SourceDirectoryStore::settingsKey())
            ->contains(QStringLiteral("/Volumes/Fuzz/Applications")))
        __builtin_trap();
    return 0;
}
