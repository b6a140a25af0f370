#pragma once

#include "Platform/ChangeTimeTrust.h"
#include "Platform/FileIdentity.h"
#include "Platform/InfoDictionary.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace Quillmarten {

// An application bundle: a folder with "Contents/Info.plist" and the main executable in
// "Contents/MacOS". A plain value; opening reads the Info.plist once.
class Bundle
{
public:
    // Info.plist files beyond this size are not read.
    static constexpr qint64 maxInfoPlistBytes = 16 * 1024 * 1024;

    // None unless `path` names a bundle folder (see folder()). A folder without an Info.plist,
    // or with one that does not decode, is still a bundle, with an empty info dictionary; so is
    // one that cannot be read, which readFailure() then tells.
    static std::optional<Bundle> open(const QString &path);

    // What a scan read of a bundle's Info.plist and executable, and from which versions of the
    // files (FileIdentity), so that a later scan need not read them again while they stay.
    struct KnownInfoPlist
    {
        FileIdentity identity;
        InfoDictionary info;

        bool operator==(const KnownInfoPlist &) const = default;
    };
    struct KnownExecutable
    {
        std::optional<FileIdentity> identity; // none when there was no file to read
        QList<quint32> cpuTypes;

        bool operator==(const KnownExecutable &) const = default;
    };
    // As open(), also taking the Info.plist's identity before reading it (infoPlistIdentity());
    // while the file there is still the one `known` was read from, as far as `trust` can tell,
    // its dictionary is taken instead of reading the file again.
    static std::optional<Bundle> openRemembering(const QString &path, const KnownInfoPlist *known,
                                                 const ChangeTimeTrust &trust);
    // A bundle folder that was found but cannot be opened under any path the program can form,
    // such as one whose name is not UTF-8: nothing of it is read, and readFailure() is `reason`.
    static Bundle unreachable(const QString &path, const QString &reason);

    // The folder that the bundle path `path` names: the path itself when it is a folder, or,
    // when it is a symbolic link, the end of its chain of links, provided that is a folder named
    // like an application bundle. A link to anything else (the root folder, a home folder) is
    // no bundle: following it would take the bundle's readers and size walk out of the bundle.
    // None also when nothing is there.
    static std::optional<QString> folder(const QString &path);
    // The modification date of what stands at `path` (symbolic links followed); none when it
    // cannot be looked at.
    static std::optional<QDateTime> modificationDate(const QString &path);

    // The path as given: neither standardised nor resolved.
    const QString &path() const { return m_path; }
    // The last path component ("Foo Bar.app").
    QString fileName() const;
    // The last path component without its extension ("Foo Bar.app" gives "Foo Bar").
    QString nameWithoutExtension() const;
    QString contentsPath() const { return filePath(QStringLiteral("Contents")); }
    // `relativePath` (such as "Contents/_MASReceipt/receipt") inside the bundle.
    QString filePath(const QString &relativePath) const;
    // True when a file or a folder exists at `relativePath` (symbolic links followed).
    bool exists(const QString &relativePath) const;
    // The content of a regular file inside the bundle of at most `maxBytes` bytes.
    std::optional<QByteArray> readFile(const QString &relativePath, qint64 maxBytes) const;

    // Info.plist's top-level dictionary as the file holds it; empty when the file is missing,
    // does not decode, or its root is not a dictionary.
    const InfoDictionary &info() const { return m_info; }
    // Why the bundle could not be read, when its entry cannot be looked at or its Info.plist is
    // there but cannot be read (such as "Contents/Info.plist: Permission denied"). The info
    // dictionary is then empty.
    const std::optional<QString> &readFailure() const { return m_readFailure; }
    // The bundle folder's modification date as it was when the bundle was opened; none when the
    // folder could not be looked at.
    const std::optional<QDateTime> &modificationDate() const { return m_modificationDate; }
    // The Info.plist that info() was decoded from, when openRemembering() took its identity and
    // it decoded; none otherwise.
    const std::optional<FileIdentity> &infoPlistIdentity() const { return m_infoPlistIdentity; }
    // "CFBundleIdentifier" when it is a string.
    std::optional<QString> bundleIdentifier() const;
    // "CFBundleExecutable" when it names a file directly inside "Contents/MacOS" (not empty,
    // no "/", not "." or "..") and that entry is a regular file.
    std::optional<QString> executablePath() const;
    // The processor types of the main executable's Mach-O headers; empty when there is no
    // readable executable or it is not Mach-O.
    QList<quint32> executableArchitectures() const;
    // The same with the identity of the executable read; while the file there is still the one
    // `known` was read from, as far as `trust` can tell, known's types without reading it again.
    KnownExecutable executableArchitecturesRemembering(const KnownExecutable *known,
                                                       const ChangeTimeTrust &trust) const;

    bool operator==(const Bundle &) const = default;

private:
    Bundle(QString path, InfoDictionary info);

    static std::optional<Bundle> open(const QString &path, bool identify, const KnownInfoPlist *known,
                                      const ChangeTimeTrust *trust);

    // Where "CFBundleExecutable" leads, when it names a plain file name; not tested on disk.
    std::optional<QString> executableCandidate() const;

    QString m_path;
    InfoDictionary m_info;
    std::optional<QString> m_readFailure;
    std::optional<QDateTime> m_modificationDate;
    std::optional<FileIdentity> m_infoPlistIdentity;
};

// True for a file name that names an application bundle: one ending in ".app", case as written,
// with something before it.
bool isApplicationBundleName(const QString &fileName);

} // namespace Quillmarten
