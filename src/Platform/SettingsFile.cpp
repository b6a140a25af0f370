#include "Platform/SettingsFile.h"

#include "Platform/RegularFile.h"
#include "Platform/SettingWords.h"
#include "Platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLockFile>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace Quillmarten {

namespace {

// Another copy of the program holds the lock only for the moment of one read and write; one that
// holds it longer has hung or the disk has, and the change is made without it rather than lost.
constexpr int lockWaitMilliseconds = 5000;
// The notices kept for the next start are small; anything larger is no file of the program's.
constexpr qint64 maxNoticesSize = 1024 * 1024;

// Why `bytes` are no settings; nothing when they are. An empty file holds no settings.
std::optional<QString> decodeStrict(const QByteArray &bytes, QJsonObject &values)
{
    if (bytes.trimmed().isEmpty()) {
        values = {};
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError)
        return error.errorString() + QStringLiteral(" at byte %1").arg(error.offset);
    if (!document.isObject())
        return QStringLiteral("not a JSON object");
    values = document.object();
    return std::nullopt;
}

// Why the settings file cannot be read; nothing when it can, or when there is none. `contents`
// gets what it holds, unless it cannot even be opened. Something that is no regular file is
// never opened, and no more than the largest settings file is read.
std::optional<QString> readFailure(const QString &path, std::optional<QByteArray> &contents,
                                   QJsonObject &values)
{
    values = {};
    // A link to a file that is not there holds no settings, as no file does; they are written
    // through the link, which stays.
    if (!QFileInfo(path).exists())
        return std::nullopt;
    std::variant<QByteArray, RegularFile::ReadFailure> read =
        RegularFile::read(path, SettingsFile::maxFileSize);
    if (const auto *failure = std::get_if<RegularFile::ReadFailure>(&read))
        return failure->reason;
    contents = std::move(std::get<QByteArray>(read));
    return decodeStrict(*contents, values);
}

// The reason of the log for what is amiss in the file, in the window's words, with the settings
// named as the window names them.
QString mistakesReason(const QList<JsonMistake> &mistakes)
{
    QStringList told;
    for (const JsonMistake &mistake : mistakes)
        told.append(jsonMistakeText(mistake, &settingInLogWords));
    return told.join(u"; ");
}

// Why the folder `path` is not there to hold the settings file, when it is not: a missing folder
// is made, and one that may not be made says why in the system's words, where a file in a folder
// that is not there would only say that it is not.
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

// The lock other copies of the program take around their reads and writes of the same file.
class FileLock
{
public:
    explicit FileLock(const QString &path)
        : m_lock(path + QStringLiteral(".lock"))
    {
        // A folder that may not be written takes no lock; the write then fails and says why.
        m_lock.tryLock(lockWaitMilliseconds);
    }

private:
    QLockFile m_lock;
};

QJsonObject mistakeToJson(const JsonMistake &mistake)
{
    QJsonObject object{
        {QStringLiteral("kind"), int(mistake.kind)},    {QStringLiteral("at"), qint64(mistake.at)},
        {QStringLiteral("line"), qint64(mistake.line)}, {QStringLiteral("brace"), int(mistake.brace)},
        {QStringLiteral("word"), mistake.word},         {QStringLiteral("loss"), int(mistake.loss)}};
    if (mistake.member)
        object.insert(QStringLiteral("member"), *mistake.member);
    return object;
}

std::optional<JsonMistake> mistakeFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    const int kind = object.value(QStringLiteral("kind")).toInt(-1);
    const int loss = object.value(QStringLiteral("loss")).toInt(-1);
    if (kind < 0 || kind > int(JsonMistake::Kind::endsEarly) || loss < 0 ||
        loss > int(JsonMistake::Loss::unnamedPart))
        return std::nullopt;
    JsonMistake mistake;
    mistake.kind = JsonMistake::Kind(kind);
    mistake.loss = JsonMistake::Loss(loss);
    mistake.at = object.value(QStringLiteral("at")).toInteger();
    mistake.line = object.value(QStringLiteral("line")).toInteger(1);
    mistake.brace = char(object.value(QStringLiteral("brace")).toInt());
    mistake.word = object.value(QStringLiteral("word")).toString();
    if (object.value(QStringLiteral("member")).isString())
        mistake.member = object.value(QStringLiteral("member")).toString();
    return mistake;
}

QJsonObject noticeToJson(const UnreadableSettingsFile &file)
{
    QJsonArray mistakes;
    for (const JsonMistake &mistake : file.mistakes)
        mistakes.append(mistakeToJson(mistake));
    QJsonObject object{{QStringLiteral("path"), file.path},
                       {QStringLiteral("reason"), file.reason},
                       {QStringLiteral("lostNames"), QJsonArray::fromStringList(file.lostNames)},
                       {QStringLiteral("lostUnnamed"), file.lostUnnamed},
                       {QStringLiteral("unopened"), file.unopened},
                       {QStringLiteral("mistakes"), mistakes},
                       {QStringLiteral("whileRunning"), file.whileRunning},
                       {QStringLiteral("carried"), QJsonArray::fromStringList(file.carried)},
                       {QStringLiteral("turnedOff"), QJsonArray::fromStringList(file.turnedOff)}};
    if (file.keptAt)
        object.insert(QStringLiteral("keptAt"), *file.keptAt);
    if (file.endsEarlyAt)
        object.insert(QStringLiteral("endsEarlyAt"), qint64(*file.endsEarlyAt));
    return object;
}

std::optional<UnreadableSettingsFile> noticeFromJson(const QJsonValue &value)
{
    const QJsonObject object = value.toObject();
    if (!object.value(QStringLiteral("path")).isString() ||
        !object.value(QStringLiteral("keptAt")).isString())
        return std::nullopt;
    UnreadableSettingsFile file;
    file.path = object.value(QStringLiteral("path")).toString();
    file.reason = object.value(QStringLiteral("reason")).toString();
    file.keptAt = object.value(QStringLiteral("keptAt")).toString();
    file.lostNames = SettingsFile::textsOf(object.value(QStringLiteral("lostNames"))).value_or(QStringList());
    file.lostUnnamed = object.value(QStringLiteral("lostUnnamed")).toBool();
    file.unopened = object.value(QStringLiteral("unopened")).toBool();
    for (const QJsonValue &item : object.value(QStringLiteral("mistakes")).toArray()) {
        if (const std::optional<JsonMistake> mistake = mistakeFromJson(item))
            file.mistakes.append(*mistake);
    }
    if (object.value(QStringLiteral("endsEarlyAt")).isDouble())
        file.endsEarlyAt = object.value(QStringLiteral("endsEarlyAt")).toInteger();
    file.whileRunning = object.value(QStringLiteral("whileRunning")).toBool();
    file.carried = SettingsFile::textsOf(object.value(QStringLiteral("carried"))).value_or(QStringList());
    file.turnedOff = SettingsFile::textsOf(object.value(QStringLiteral("turnedOff"))).value_or(QStringList());
    return file;
}

} // namespace

bool UnreadableSettingsFile::mayHaveLost(const QString &key) const
{
    return !carried.contains(key) && (lostNames.contains(key) || lostUnnamed || endsEarlyAt);
}

SettingsFile::SettingsFile(QString path)
    : m_path(std::move(path))
{}

SettingsFile::Outcome SettingsFile::open()
{
    Outcome outcome;
    QJsonObject values;
    bool mustWrite = false;
    if (read(true, {}, values, mustWrite, outcome, false) && mustWrite) {
        // On the disk before anything else happens, also when nothing could be carried over. The
        // new file takes the original's place in one step once it is whole, so that a start cut
        // short finds either of them there, never no file.
        write(values, outcome, {});
    }
    outcome.values = values;
    return outcome;
}

SettingsFile::Outcome SettingsFile::refresh(const QJsonObject &inUse)
{
    Outcome outcome;
    outcome.values = inUse;
    // A write of the program's own, or a look at a file that has not changed since, reads nothing.
    if (m_seen && !m_lookingAgain && FileIdentity::of(m_path) == m_identity)
        return outcome;
    const FileLock lock(m_path);
    QJsonObject values;
    bool mustWrite = false;
    const bool writable = read(false, inUse, values, mustWrite, outcome, true);
    if (outcome.lookAgain)
        return outcome;
    if (writable && mustWrite)
        write(values, outcome, {});
    outcome.values = values;
    return outcome;
}

SettingsFile::Outcome SettingsFile::commit(const QList<Edit> &edits, const QJsonObject &inUse)
{
    Outcome outcome;
    const FileLock lock(m_path);
    QJsonObject values;
    // An editor takes no lock: a file it saved while the change was made, up to the moment the
    // new file would take its place, is read again, so that the change is made to what it saved.
    constexpr int attempts = 3;
    for (int attempt = 1;; ++attempt) {
        bool mustWrite = false;
        const bool writable = read(false, inUse, values, mustWrite, outcome, false);
        const QJsonObject before = values;
        for (const Edit &edit : edits)
            edit(values);
        if (!writable || (!mustWrite && values == before))
            break;
        bool savedMeanwhile = false;
        write(values, outcome, [&] {
            savedMeanwhile = attempt < attempts && FileIdentity::of(m_path) != m_identity;
            return !savedMeanwhile;
        });
        if (!savedMeanwhile)
            break;
    }
    outcome.values = values;
    return outcome;
}

bool SettingsFile::read(bool atStart, const QJsonObject &inUse, QJsonObject &values, bool &mustWrite,
                        Outcome &outcome, bool confirmUnreadable)
{
    // A file behind a link is read and set aside where it is; the link stays.
    const QString resolved = QFileInfo(m_path).canonicalFilePath();
    const QString path = resolved.isEmpty() ? m_path : resolved;
    // A named pipe would block the open, and a device would never end; neither is opened, and
    // nothing is written over them.
    if (const std::optional<QString> reason = RegularFile::whyNotRegularFile(path)) {
        if (atStart) {
            UnreadableSettingsFile unreadable;
            unreadable.path = m_path;
            unreadable.reason = *reason;
            unreadable.unopened = true;
            // It may stand in for a file that held anything.
            unreadable.lostUnnamed = true;
            outcome.unreadable = std::move(unreadable);
        }
        values = inUse;
        outcome.lines.append(
            unreadableLine(*reason) +
            u" and was left where it is; changes to the settings last only until the program "
            u"quits");
        outcome.inMemory = true;
        outcome.saveFailure = *reason;
        return false;
    }

    std::optional<QByteArray> contents;
    std::optional<QString> reason;
    // A file read while someone writes it may look cut short; one that changed while it was read
    // is read again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        const std::optional<FileIdentity> before = FileIdentity::of(path);
        contents.reset();
        reason = readFailure(path, contents, values);
        m_identity = FileIdentity::of(path);
        if (before == m_identity)
            break;
    }
    m_seen = true;
    if (!reason) {
        m_lookingAgain = false;
        return true;
    }
    // A hand edit is read once the file stands still, but an editor may pause between two writes
    // of it: a file that reads as broken is taken as such only when a second look finds it as it
    // was.
    if (confirmUnreadable && !(m_lookingAgain && m_suspect == m_identity)) {
        m_lookingAgain = true;
        m_suspect = m_identity;
        outcome.lookAgain = true;
        values = inUse;
        return false;
    }
    m_lookingAgain = false;

    UnreadableSettingsFile unreadable;
    unreadable.path = m_path;
    unreadable.reason = *reason;
    unreadable.whileRunning = !atStart;
    // What stands whole in it is carried over. A file that cannot be opened may have held
    // anything.
    RecoveredObject recovered;
    recovered.lostUnnamed = true;
    if (contents)
        recovered = readObjectForgiving(*contents);
    values = recovered.members;
    unreadable.lostNames = std::move(recovered.lostNames);
    unreadable.lostUnnamed = recovered.lostUnnamed;
    unreadable.unopened = !contents;
    unreadable.endsEarlyAt = recovered.endsEarlyAt;
    unreadable.mistakes = std::move(recovered.mistakes);
    unreadable.carried = values.keys();
    // The strict reader's reason speaks of its own state at a byte; the log says what is amiss in
    // the window's words.
    if (!unreadable.mistakes.isEmpty())
        unreadable.reason = mistakesReason(unreadable.mistakes);
    // Read while running: what the edit may have lost keeps the value in use; a setting it
    // plainly took out goes.
    for (auto setting = inUse.constBegin(); setting != inUse.constEnd(); ++setting) {
        if (!values.contains(setting.key()) && unreadable.mayHaveLost(setting.key()))
            values.insert(setting.key(), setting.value());
    }
    mustWrite = true;

    const QFileInfo info(path);
    // Kept and told already: what it carries is written in its place once a write succeeds.
    if (m_kept && m_kept->size == info.size() && m_kept->modified == info.lastModified() &&
        m_kept->contents == contents && QFileInfo::exists(m_kept->path))
        return true;
    QString failure;
    unreadable.keptAt = keepAside(path, failure);
    if (!unreadable.keptAt) {
        outcome.lines.append(unreadableLine(unreadable.reason) + u" nor kept aside (" + failure +
                             u"); changes to the settings last only until the program quits");
        outcome.unreadable = std::move(unreadable);
        outcome.inMemory = true;
        outcome.saveFailure = failure;
        mustWrite = false;
        return false;
    }
    m_kept = KeptFile{*unreadable.keptAt, info.size(), info.lastModified(), contents};
    outcome.lines.append(
        unreadableLine(unreadable.reason) + u"; kept it as " + QFileInfo(*unreadable.keptAt).fileName() +
        u" beside it and " +
        (atStart ? u"started from what could still be read of it"
                 : u"took what could still be read of it, keeping the values in use for the rest"));
    // The program may quit before a window could tell of it: the next start tells.
    if (!atStart)
        keepNotice(unreadable);
    outcome.unreadable = std::move(unreadable);
    return true;
}

void SettingsFile::write(const QJsonObject &values, Outcome &outcome,
                         const std::function<bool()> &mayPutInPlace)
{
    outcome.attempted = true;
    std::optional<QString> failure = folderFailure(QFileInfo(m_path).absolutePath());
    // The person may have linked the file elsewhere; a link to what is no file is refused.
    if (!failure)
        failure = WholeFile::replace(m_path, encode(values), WholeFile::Owner::person, mayPutInPlace);
    outcome.saveFailure = failure;
    if (!failure) {
        m_identity = FileIdentity::of(m_path);
        m_seen = true;
    }
}

QString SettingsFile::unreadableLine(const QString &reason) const
{
    return u"settings file " + QFileInfo(m_path).fileName() + u" could not be read (" + reason + u')';
}

QString SettingsFile::noticesPath() const
{
    const QFileInfo info(m_path);
    return info.dir().filePath(info.completeBaseName() + QStringLiteral("-notices.json"));
}

QList<UnreadableSettingsFile> SettingsFile::untoldNotices() const
{
    QList<UnreadableSettingsFile> notices;
    const std::optional<QByteArray> bytes = RegularFile::readAll(noticesPath(), maxNoticesSize);
    if (!bytes)
        return notices;
    for (const QJsonValue &item : QJsonDocument::fromJson(*bytes).array()) {
        if (std::optional<UnreadableSettingsFile> notice = noticeFromJson(item))
            notices.append(std::move(*notice));
    }
    return notices;
}

void SettingsFile::keepNotice(const UnreadableSettingsFile &file)
{
    QJsonArray notices;
    for (const UnreadableSettingsFile &notice : untoldNotices())
        notices.append(noticeToJson(notice));
    notices.append(noticeToJson(file));
    // Best effort: the notice is still shown in this run.
    WholeFile::replace(noticesPath(), QJsonDocument(notices).toJson(QJsonDocument::Indented),
                       WholeFile::Owner::program);
}

void SettingsFile::forgetNotices(const QStringList &keptAt)
{
    const QList<UnreadableSettingsFile> kept = untoldNotices();
    QJsonArray notices;
    for (const UnreadableSettingsFile &notice : kept) {
        if (!keptAt.contains(notice.keptAt.value_or(QString())))
            notices.append(noticeToJson(notice));
    }
    if (notices.size() == kept.size())
        return;
    if (notices.isEmpty())
        QFile::remove(noticesPath());
    else
        WholeFile::replace(noticesPath(), QJsonDocument(notices).toJson(QJsonDocument::Indented),
                           WholeFile::Owner::program);
}

std::optional<QStringList> SettingsFile::textsOf(const QJsonValue &value)
{
    if (!value.isArray())
        return std::nullopt;
    QStringList texts;
    for (const QJsonValue &item : value.toArray()) {
        if (item.isString())
            texts.append(item.toString());
    }
    return texts;
}

std::optional<QString> SettingsFile::unreadableReason(const QString &path)
{
    std::optional<QByteArray> contents;
    QJsonObject values;
    return readFailure(path, contents, values);
}

QByteArray SettingsFile::encode(const QJsonObject &settings)
{
    return QJsonDocument(settings).toJson(QJsonDocument::Indented);
}

QJsonObject SettingsFile::decodeForgiving(const QByteArray &bytes)
{
    QJsonObject values;
    if (decodeStrict(bytes, values))
        values = readObjectForgiving(bytes).members;
    return values;
}

} // namespace Quillmarten
