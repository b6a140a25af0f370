#include "Platform/UserDefaults.h"

#include "Platform/ForgivingJson.h"
#include "Platform/RegularFile.h"
#include "Platform/SettingWords.h"
#include "Platform/WholeFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <limits>

#include <sys/stat.h>
#include <unistd.h>

namespace Quillmarten {

namespace {

// Why `bytes` are no settings; nothing when they are. An empty file holds no settings.
std::optional<QString> decodeJson(const QByteArray &bytes, QSettings::SettingsMap &map)
{
    if (bytes.trimmed().isEmpty())
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString() + QStringLiteral(" at byte %1").arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    map = document.object().toVariantMap();
    return std::nullopt;
}

bool readJson(QIODevice &device, QSettings::SettingsMap &map)
{
    if (device.size() > UserDefaults::maxFileSize)
        return false;
    return !decodeJson(device.read(UserDefaults::maxFileSize), map);
}

// What the last write of the settings file met, for the object that asked for it: the settings
// object keeps only its first error, and no reason.
struct WriteOutcome
{
    bool attempted = false;
    std::optional<QString> failure;
};
thread_local WriteOutcome lastWrite;

QByteArray encodeJson(const QSettings::SettingsMap &map)
{
    return QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Indented);
}

bool writeJson(QIODevice &device, const QSettings::SettingsMap &map)
{
    lastWrite.attempted = true;
    const QByteArray bytes = encodeJson(map);
    // The settings object puts the new file in place unless this fails, so every byte must be
    // on the disk first: on a full disk it would otherwise replace the settings with a cut-off
    // file.
    if (auto *file = qobject_cast<QFileDevice *>(&device))
        lastWrite.failure = WholeFile::write(*file, bytes);
    else if (device.write(bytes) != bytes.size())
        lastWrite.failure = device.errorString();
    return !lastWrite.failure;
}

QSettings::Format jsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson);
    return format;
}

bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Why the settings file cannot be read; nothing when it can, or when there is none. `contents`
// gets what it holds, unless it cannot even be opened. Something that is no regular file is
// never opened, and no more than the largest settings file is read.
std::optional<QString> readFailure(const QString &path, std::optional<QByteArray> &contents)
{
    // A link to a file that is not there holds no settings, as no file does; they are written
    // through the link, which stays.
    if (!QFileInfo(path).exists())
        return std::nullopt;
    std::variant<QByteArray, RegularFile::ReadFailure> read =
        RegularFile::read(path, UserDefaults::maxFileSize);
    if (const auto *failure = std::get_if<RegularFile::ReadFailure>(&read))
        return failure->reason;
    contents = std::move(std::get<QByteArray>(read));
    QSettings::SettingsMap ignored;
    return decodeJson(*contents, ignored);
}

// The reason of the log for what is amiss in the file, in the window's words, the settings
// named as the windows name them.
QString mistakesReason(const QList<JsonMistake> &mistakes)
{
    QStringList told;
    for (const JsonMistake &mistake : mistakes)
        told.append(jsonMistakeText(mistake, &settingInLogWords));
    return told.join(u"; ");
}

// Why the folder `path` is not there to hold the settings file, when it is not: the settings
// object makes a missing folder, and a folder that may not be made says why in the system's
// words, where a file in a folder that is not there would only say that it is not.
std::optional<QString> folderFailure(const QString &path)
{
    if (QFileInfo(path).isDir())
        return std::nullopt;
    QStringList missing;
    QString existing = QDir::cleanPath(path);
    while (!QFileInfo::exists(existing) && !QFileInfo(existing).isSymLink()) {
        missing.prepend(existing);
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            break;
        existing = parent;
    }
    for (const QString &folder : std::as_const(missing)) {
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0 && errno != EEXIST)
            return qt_error_string(errno);
    }
    if (!QFileInfo(path).isDir())
        return qt_error_string(ENOTDIR);
    return std::nullopt;
}

// The settings object says only that it could not start a new file, when its lock file or the
// new file cannot be made. A trial file of the same bytes beside it finds the system's reason,
// such as a full disk or a folder that may not be written.
QString unwrittenReason(const QString &path, const QByteArray &bytes)
{
    const QFileInfo info(path);
    // The settings object opens the file it replaces for writing first.
    if (QFile file(path); info.exists() && !file.open(QIODevice::ReadWrite))
        return file.errorString();
    if (const std::optional<QString> failure = folderFailure(info.absolutePath()))
        return *failure;
    QTemporaryFile trial(info.dir().filePath(info.fileName() + QStringLiteral(".XXXXXX")));
    if (!trial.open())
        return trial.errorString();
    if (const std::optional<QString> failure = WholeFile::write(trial, bytes))
        return *failure;
    return QStringLiteral("could not be written");
}

// Keeps the file beside itself under a dated name nobody uses yet, and gives that name's path.
// The file stays where it is too, so that its place never stands empty: only a new file that is
// whole takes it.
std::optional<QString> keepAside(const QString &path, QString &failure)
{
    const QFileInfo info(path);
    const QString stamp = QDateTime::currentDateTime().toString(u"yyyy-MM-dd-HHmmss");
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    constexpr int attempts = 100;
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        const QString name = info.completeBaseName() + u"-unreadable-" + stamp +
                             (attempt == 1 ? QString() : u'-' + QString::number(attempt)) + suffix;
        const QString target = info.dir().filePath(name);
        // A second name for the same bytes appears whole in one step, and takes no room.
        if (::link(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0)
            return target;
        if (errno == EEXIST)
            continue;
        // A folder that may not be written, a full disk: a copy would fail the same way.
        if (errno != EPERM && errno != EXDEV && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) {
            failure = qt_error_string(errno);
            return std::nullopt;
        }
        // A file system without hard links gets a copy, which appears whole too.
        const QFileInfo taken(target);
        if (taken.exists() || taken.isSymLink())
            continue;
        QFile file(path);
        if (file.copy(target))
            return target;
        failure = file.errorString();
        return std::nullopt;
    }
    failure = QStringLiteral("no free name");
    return std::nullopt;
}

// The organisation and application names that place the program's settings file.
QString programName()
{
    return QStringLiteral("Quillmarten");
}

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : UserDefaults(standardFileName(), parent)
{}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
{
    // The settings object opens the file and reads it to its end: a named pipe would block that
    // open, and a device would never end.
    if (const std::optional<QString> reason = RegularFile::whyNotRegularFile(filePath)) {
        leaveUnopened({}, *reason, true);
        return;
    }
    m_settings.emplace(filePath, jsonFormat());
    setAsideIfUnreadable(true);
}

UserDefaults::UserDefaults(QSettings::SettingsMap values, QObject *parent)
    : QObject(parent)
    , m_memory(std::move(values))
{}

std::unique_ptr<UserDefaults> UserDefaults::inMemory(const QByteArray &fileContents, QObject *parent)
{
    // A document the file reader refuses gives what can still be read of it, as the file does.
    QSettings::SettingsMap values;
    if (decodeJson(fileContents, values))
        values = readObjectForgiving(fileContents).members.toVariantMap();
    return std::unique_ptr<UserDefaults>(new UserDefaults(std::move(values), parent));
}

UserDefaults::~UserDefaults() = default;

UserDefaults &UserDefaults::standard()
{
    static UserDefaults *instance = new UserDefaults;
    return *instance;
}

QString UserDefaults::standardFileName()
{
    // Where a settings object of the program's name in the user's scope keeps them, found without
    // making one: it would open the file at once, whatever stands there.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + programName() +
           u'/' + programName() + u".json";
}

std::optional<QString> UserDefaults::unreadableReason(const QString &filePath)
{
    std::optional<QByteArray> contents;
    return readFailure(filePath, contents);
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_memory ? m_memory->value(key) : m_settings->value(key);
}

bool UserDefaults::contains(const QString &key) const
{
    return m_memory ? m_memory->contains(key) : m_settings->contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::Bool)
        return std::nullopt;
    return v.toBool();
}

std::optional<QString> UserDefaults::stringValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QString)
        return std::nullopt;
    return v.toString();
}

std::optional<qint64> UserDefaults::integerValue(const QString &key) const
{
    return integerOf(value(key));
}

std::optional<qint64> UserDefaults::integerOf(const QVariant &v)
{
    if (isIntegerType(v.typeId()))
        return v.toLongLong();
    if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
        const qulonglong u = v.toULongLong();
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.typeId() == QMetaType::Double) {
        // JSON does not keep the difference between 3 and 3.0.
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegerType(v.typeId()) ||
        v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return v.toDouble();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    // Entries of another kind are left out: one mistake in a hand-edited list must not take the
    // good entries with it.
    QStringList list;
    for (const QVariant &item : v.toList()) {
        if (item.typeId() == QMetaType::QString)
            list.append(item.toString());
    }
    return list;
}

std::optional<QVariantMap> UserDefaults::mapValue(const QString &key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    return v.toMap();
}

void UserDefaults::setValue(const QString &key, const QVariant &value)
{
    // Before the settings object holds a change: one that holds a change it has not saved reads
    // the file again when it goes, whatever stands there by then.
    if (m_settings)
        setAsideIfUnreadable(false);
    if (m_memory)
        m_memory->insert(key, value);
    else
        m_settings->setValue(key, value);
    didWrite(true);
}

void UserDefaults::remove(const QString &key)
{
    if (m_settings)
        setAsideIfUnreadable(false);
    // Removing a key that is not there changes nothing, and there is nothing to write.
    const bool present = contains(key);
    if (m_memory)
        m_memory->remove(key);
    else
        m_settings->remove(key);
    didWrite(present);
}

QString UserDefaults::fileName() const
{
    return m_filePath;
}

void UserDefaults::didWrite(bool changed)
{
    m_unsaved = m_unsaved || changed;
    // Written through at once, so a crash loses no setting.
    if (m_settings && m_unsaved)
        writeThrough();
    QMetaObject::invokeMethod(this, &UserDefaults::changed, Qt::QueuedConnection);
}

void UserDefaults::writeThrough()
{
    lastWrite = {};
    m_settings->sync();
    std::optional<QString> failure = lastWrite.failure;
    // Not attempted: the settings object could not even start the new file.
    if (!lastWrite.attempted)
        failure = unwrittenReason(m_filePath, encodeJson(currentValues()));
    noteSave(failure);
}

void UserDefaults::noteSave(const std::optional<QString> &failure)
{
    if (failure && !m_saveFailure) {
        tell(WholeFile::failureLine(m_filePath, *failure));
        announceSaveFailure(*failure);
    }
    m_saveFailure = failure;
    m_unsaved = failure.has_value();
}

void UserDefaults::announceSaveFailure(const QString &reason)
{
    QMetaObject::invokeMethod(
        this, [this, reason] { Q_EMIT saveFailed(reason); }, Qt::QueuedConnection);
}

void UserDefaults::stayInMemory(QSettings::SettingsMap values, const QString &line, const QString &reason)
{
    // A settings object that goes saves what it holds unsaved; the caller saw to it that it
    // holds nothing.
    m_settings.reset();
    m_memory = std::move(values);
    tell(line + u"; changes to the settings last only until the program quits");
    if (!m_saveFailure)
        announceSaveFailure(reason);
    m_saveFailure = reason;
}

QString UserDefaults::unreadableLine(const QString &reason) const
{
    return u"settings file " + QFileInfo(m_filePath).fileName() + u" could not be read (" + reason + u')';
}

void UserDefaults::leaveUnopened(QSettings::SettingsMap values, const QString &reason, bool atStart)
{
    if (atStart) {
        UnreadableFile unreadable;
        unreadable.path = m_filePath;
        unreadable.reason = reason;
        unreadable.unopened = true;
        // It may stand in for a file that held anything.
        unreadable.lostUnnamed = true;
        m_unreadableAtStart = std::move(unreadable);
    }
    stayInMemory(std::move(values), unreadableLine(reason) + u" and was left where it is", reason);
}

void UserDefaults::setAsideIfUnreadable(bool atStart)
{
    // The settings object writes through a link, so a file behind a link is set aside where it
    // is, and the link stays.
    const QString file = m_filePath;
    const QString resolved = QFileInfo(file).canonicalFilePath();
    const QString path = resolved.isEmpty() ? file : resolved;
    if (const std::optional<QString> reason = RegularFile::whyNotRegularFile(path)) {
        leaveUnopened(currentValues(), *reason, atStart);
        return;
    }
    std::optional<QByteArray> contents;
    const std::optional<QString> reason = readFailure(path, contents);
    if (!reason)
        return;
    const QFileInfo info(path);
    // Kept already: the settings in use are saved in its place once a save succeeds.
    if (m_kept && m_kept->size == info.size() && m_kept->modified == info.lastModified() &&
        m_kept->contents == contents && QFileInfo::exists(m_kept->path))
        return;
    UnreadableFile unreadable;
    unreadable.path = file;
    unreadable.reason = *reason;
    unreadable.whileRunning = !atStart;
    // A hand edit read while the program runs takes the road of one read at the start: what
    // stands whole in it is carried over. A file that cannot be opened may have held anything.
    RecoveredObject recovered;
    recovered.lostUnnamed = true;
    if (contents)
        recovered = readObjectForgiving(*contents);
    const QSettings::SettingsMap read = recovered.members.toVariantMap();
    unreadable.lostNames = std::move(recovered.lostNames);
    unreadable.lostUnnamed = recovered.lostUnnamed;
    unreadable.unopened = !contents;
    unreadable.endsEarlyAt = recovered.endsEarlyAt;
    unreadable.mistakes = std::move(recovered.mistakes);
    unreadable.carried = read.keys();
    // The strict reader's reason speaks of its own state at a byte; the log says what is amiss
    // in the window's words.
    if (!unreadable.mistakes.isEmpty())
        unreadable.reason = mistakesReason(unreadable.mistakes);
    QSettings::SettingsMap values = read;
    // The settings in use, when the file was read while running: what the edit may have lost
    // keeps the value in use; a setting it plainly took out goes.
    QStringList takenOut;
    if (!atStart) {
        const QSettings::SettingsMap inUse = currentValues();
        for (auto setting = inUse.cbegin(); setting != inUse.cend(); ++setting) {
            if (values.contains(setting.key()))
                continue;
            if (unreadable.mayHaveLost(setting.key()))
                values.insert(setting.key(), setting.value());
            else
                takenOut.append(setting.key());
        }
    }
    QString failure;
    unreadable.keptAt = keepAside(path, failure);
    // Told before a failure to save what follows, so that the window tells both at once.
    if (!atStart)
        QMetaObject::invokeMethod(
            this, [this, unreadable] { Q_EMIT unreadableFileRead(unreadable); }, Qt::QueuedConnection);
    if (unreadable.keptAt) {
        m_kept = KeptFile{*unreadable.keptAt, info.size(), info.lastModified(), contents};
        // Only now that the original is safe may the settings object hold changes it would write.
        for (const QString &key : std::as_const(takenOut))
            m_settings->remove(key);
        for (auto value = values.cbegin(); value != values.cend(); ++value)
            m_settings->setValue(value.key(), value.value());
        tell(unreadableLine(unreadable.reason) + u"; kept it as " + QFileInfo(*unreadable.keptAt).fileName() +
             u" beside it and " +
             (atStart ? u"started from what could still be read of it"
                      : u"took what could still be read of it, keeping the values in use for the rest"));
        // On the disk before anything else happens, also when nothing could be carried over. The
        // new file takes the original's place in one step once it is whole, so that a start cut
        // short finds either of them there, never no file.
        noteSave(WholeFile::replace(path, encodeJson(values)));
    } else {
        // Nothing may write over the file.
        stayInMemory(values, unreadableLine(unreadable.reason) + u" nor kept aside (" + failure + u')',
                     failure);
    }
    if (atStart)
        m_unreadableAtStart = std::move(unreadable);
}

bool UserDefaults::UnreadableFile::mayHaveLost(const QString &key) const
{
    return !carried.contains(key) && (lostNames.contains(key) || lostUnnamed || endsEarlyAt);
}

bool UserDefaults::keepOffIfLost(const QString &key)
{
    if (!m_unreadableAtStart)
        return false;
    UnreadableFile &unreadable = *m_unreadableAtStart;
    if (unreadable.turnedOff.contains(key))
        return true;
    if (contains(key) || !unreadable.mayHaveLost(key))
        return false;
    unreadable.turnedOff.append(key);
    setValue(key, false);
    return true;
}

void UserDefaults::tell(const QString &line)
{
    QMetaObject::invokeMethod(
        this, [this, line] { Q_EMIT fileTrouble(line); }, Qt::QueuedConnection);
}

QSettings::SettingsMap UserDefaults::currentValues() const
{
    QSettings::SettingsMap values;
    for (const QString &key : m_settings->allKeys())
        values.insert(key, m_settings->value(key));
    return values;
}

} // namespace Quillmarten
