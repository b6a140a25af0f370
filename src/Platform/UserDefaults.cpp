/*
 * Keeps the program's settings as a JSON object in memory and mirrors them to a settings file
 * through a one-thread pool. Reads come straight from m_values; each change edits m_values, is
 * queued in m_pending and asks for a commit, while changes the watcher sees ask for a refresh
 * after a settle delay. Only one step runs at a time: startNextStep prefers commit over refresh
 * over forgetting notices, and takeOutcome applies the result, rewatches the file and starts the
 * next step. Once a step reports inMemory, the file is dropped and values live in memory only.
 */
#include "Platform/UserDefaults.h"

#include "Platform/WholeFile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonValue>
#include <QStandardPaths>
#include <QtConcurrent>

#include <cmath>
#include <limits>

namespace Quillmarten {

namespace {

// Long enough for an editor to finish writing the file, short enough to seem at once.
constexpr int settleMilliseconds = 300;
// An editor that pauses between two writes of the file is given this long to finish.
constexpr int lookAgainMilliseconds = 1000;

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

// The organisation and application names that place the program's settings file.
QString programName()
{
    return QStringLiteral("Quillmarten");
}

void flushStandard()
{
    UserDefaults::standard().flush();
}

} // namespace

UserDefaults::UserDefaults(QObject *parent)
    : UserDefaults(standardFileName(), parent)
{}

UserDefaults::UserDefaults(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_file(std::make_unique<SettingsFile>(filePath))
{
    // A single worker thread runs the steps in the order they were started, so the SettingsFile is
    // never used by two steps at once.
    m_thread.setMaxThreadCount(1);
    m_thread.setObjectName(QStringLiteral("settings file"));
    m_settle.setSingleShot(true);
    m_settle.setInterval(settleMilliseconds);
    // Each file or folder change restarts the timer, so a burst of writes yields one refresh
    // settleMilliseconds after the last of them.
    connect(&m_settle, &QTimer::timeout, this, [this] {
        m_refreshWanted = true;
        startNextStep();
    });
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, &m_settle, qOverload<>(&QTimer::start));
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, &m_settle, qOverload<>(&QTimer::start));

    // The start waits for the settings, before any window could.
    m_untold = m_file->untoldNotices();
    // The file is opened synchronously here, so the first values are in place before anything
    // reads them; noteOutcome treats this as a refresh with no edits sent.
    const SettingsFile::Outcome opened = m_file->open();
    if (opened.unreadable)
        m_unreadableAtStart = opened.unreadable;
    noteOutcome(opened, Step::refresh, 0);
    watchFile();
}

// Without a file, change() copies values straight into m_stored and no step ever starts.
UserDefaults::UserDefaults(QJsonObject values, QObject *parent)
    : QObject(parent)
    , m_stored(values)
    , m_values(std::move(values))
{}

std::unique_ptr<UserDefaults> UserDefaults::inMemory(const QByteArray &fileContents, QObject *parent)
{
    // A document the file reader refuses gives what can still be read of it, as the file does.
    return std::unique_ptr<UserDefaults>(
        new UserDefaults(SettingsFile::decodeForgiving(fileContents), parent));
}

UserDefaults::~UserDefaults()
{
    // Pending changes are written and the pool drained, so no step outlives the SettingsFile it
    // uses.
    flush();
    m_thread.waitForDone();
}

UserDefaults &UserDefaults::standard()
{
    // Created once on first use and never deleted; the post routine runs flush when the
    // application object goes away.
    static UserDefaults *instance = [] {
        auto *made = new UserDefaults;
        // It is never destroyed: what the last windows changed as they closed is written here.
        qAddPostRoutine(flushStandard);
        return made;
    }();
    return *instance;
}

QString UserDefaults::standardFileName()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' + programName() +
           u'/' + programName() + u".json";
}

std::optional<QString> UserDefaults::unreadableReason(const QString &filePath)
{
    return SettingsFile::unreadableReason(filePath);
}

QVariant UserDefaults::value(const QString &key) const
{
    return m_values.value(key).toVariant();
}

bool UserDefaults::contains(const QString &key) const
{
    return m_values.contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString &key) const
{
    const QVariant v = value(key);
    // Only a stored JSON bool counts; a string "true" or a number gives none.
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
        // An unsigned value above the qint64 maximum gives none instead of wrapping negative.
        if (u > qulonglong(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return qint64(u);
    }
    if (v.typeId() == QMetaType::Double) {
        // JSON does not keep the difference between 3 and 3.0.
        const double d = v.toDouble();
        // A double counts only when finite, whole and within the bound; example: 3.0 gives 3,
        // while 3.5 and 1e300 give none.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) <= 9007199254740992.0)
            return qint64(d);
    }
    return std::nullopt;
}

std::optional<double> UserDefaults::doubleValue(const QString &key) const
{
    const QVariant v = value(key);
    // Any numeric type is widened to double; a bool or a string gives none.
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float || isIntegerType(v.typeId()) ||
        v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong)
        return v.toDouble();
    return std::nullopt;
}

std::optional<QStringList> UserDefaults::stringListValue(const QString &key) const
{
    // Entries of another kind are left out: one mistake in a hand-edited list must not take the
    // good entries with it.
    return textsOf(m_values.value(key));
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
    // The variant is turned into JSON once, here, so the queued edit replays the same value on
    // every later commit or refresh.
    change([key, value = QJsonValue::fromVariant(value)](QJsonObject &settings) {
        settings.insert(key, value);
    });
}

void UserDefaults::remove(const QString &key)
{
    change([key](QJsonObject &settings) { settings.remove(key); });
}

void UserDefaults::change(Edit edit)
{
    // Applied at once so readers see the change immediately, then kept in m_pending to be replayed
    // over whatever the file holds when the write happens.
    edit(m_values);
    if (m_file) {
        m_pending.append(std::move(edit));
        m_commitWanted = true;
        startNextStep();
    } else {
        m_stored = m_values;
    }
    announceChange();
}

void UserDefaults::flush()
{
    // Loops until nothing is left: a running step is waited for and its outcome applied, which may
    // start another; an idle state with no commit, refresh or notice wanted returns. With no file
    // and no job it returns at once.
    while (m_file || m_job) {
        if (m_job) {
            m_job->watcher->waitForFinished();
            takeOutcome(m_job->id);
            continue;
        }
        if (!m_commitWanted && !m_refreshWanted && m_toldKeptAt.isEmpty())
            return;
        startNextStep();
    }
}

QString UserDefaults::fileName() const
{
    return m_filePath;
}

void UserDefaults::startNextStep()
{
    // At most one step runs; a request arriving meanwhile only sets a flag, and takeOutcome calls
    // back here when the running step ends.
    if (m_job || !m_file)
        return;
    Job job;
    job.id = ++m_nextJob;
    SettingsFile *file = m_file.get();
    QFuture<SettingsFile::Outcome> step;
    if (m_commitWanted) {
        // A change reads the file as it stands anyway.
        m_commitWanted = false;
        m_refreshWanted = false;
        job.step = Step::commit;
        // The count of edits sent lets noteOutcome remove just those, so edits queued during the
        // write stay pending.
        job.editsSent = m_pending.size();
        // The edits and m_stored are copied into the lambda, so the worker never reads members the
        // main thread keeps changing.
        step = QtConcurrent::run(
            &m_thread, [file, edits = m_pending, inUse = m_stored] { return file->commit(edits, inUse); });
    } else if (m_refreshWanted) {
        m_refreshWanted = false;
        job.step = Step::refresh;
        step = QtConcurrent::run(&m_thread, [file, inUse = m_stored] { return file->refresh(inUse); });
    } else if (!m_toldKeptAt.isEmpty()) {
        job.step = Step::forgetNotices;
        // std::exchange hands the list to the step and empties it, so each told path is sent once.
        step = QtConcurrent::run(&m_thread, [file, told = std::exchange(m_toldKeptAt, {})] {
            file->forgetNotices(told);
            return SettingsFile::Outcome{};
        });
    } else {
        return;
    }
    job.watcher = new QFutureWatcher<SettingsFile::Outcome>(this);
    // The id ties the finished signal to this job; if flush has already taken the outcome, the id
    // no longer matches and takeOutcome returns.
    connect(job.watcher, &QFutureWatcherBase::finished, this, [this, id = job.id] { takeOutcome(id); });
    job.watcher->setFuture(step);
    m_job = job;
}

void UserDefaults::takeOutcome(quint64 id)
{
    if (!m_job || m_job->id != id)
        return;
    const Job job = *m_job;
    // m_job is cleared before the outcome is applied so that startNextStep at the end can launch
    // the next step.
    m_job.reset();
    const SettingsFile::Outcome outcome = job.watcher->result();
    job.watcher->deleteLater();
    noteOutcome(outcome, job.step, job.editsSent);
    watchFile();
    startNextStep();
}

void UserDefaults::noteOutcome(const SettingsFile::Outcome &outcome, Step step, qsizetype editsSent)
{
    // Everything else in a lookAgain outcome is ignored; a refresh is asked for after
    // lookAgainMilliseconds instead.
    if (outcome.lookAgain) {
        QTimer::singleShot(lookAgainMilliseconds, this, [this] {
            m_refreshWanted = true;
            startNextStep();
        });
        return;
    }
    for (const QString &line : outcome.lines)
        tell(line);
    // Only a file found unreadable while running is added to m_untold and announced, and the
    // signal is queued so listeners run after this outcome is applied.
    if (outcome.unreadable && outcome.unreadable->whileRunning) {
        m_untold.append(*outcome.unreadable);
        QMetaObject::invokeMethod(
            this, [this, file = *outcome.unreadable] { Q_EMIT unreadableFileRead(file); },
            Qt::QueuedConnection);
    }
    if (step == Step::forgetNotices)
        return;
    // Saved needs a write that was attempted and did not fail; an outcome with nothing written
    // leaves an earlier failure standing.
    const bool saved = outcome.attempted && !outcome.saveFailure;
    // A change the file holds now, or that it needed no write for, is done; one whose write
    // failed is made again with the next change.
    if (step == Step::commit && (outcome.inMemory || !outcome.saveFailure))
        m_pending.remove(0, editsSent);
    // Only the first failure of a run is reported; m_saveFailure is cleared by the next successful
    // save, so a later failure is reported again.
    if (outcome.saveFailure && !m_saveFailure) {
        // In memory the failure goes out only as a signal, with no trouble line.
        if (!outcome.inMemory)
            tell(WholeFile::failureLine(m_filePath, *outcome.saveFailure));
        announceSaveFailure(*outcome.saveFailure);
    }
    if (outcome.saveFailure)
        m_saveFailure = outcome.saveFailure;
    else if (saved)
        m_saveFailure.reset();
    // Runs for refresh and commit alike, rebasing the pending edits on what the file now holds.
    takeValues(outcome.values);
    if (outcome.inMemory)
        stayInMemory();
}

void UserDefaults::takeValues(QJsonObject stored)
{
    // Example: the file gives {a:1} and a pending edit sets b to 2; m_values becomes {a:1, b:2},
    // and changed is announced only if that differs from the values readers already saw.
    m_stored = std::move(stored);
    QJsonObject values = m_stored;
    for (const Edit &edit : std::as_const(m_pending))
        edit(values);
    if (values == m_values)
        return;
    m_values = std::move(values);
    announceChange();
}

void UserDefaults::stayInMemory()
{
    // From here change() takes the no-file path; the current values, pending edits included,
    // become the stored ones and the watcher is emptied so no refresh can start.
    m_file.reset();
    m_stored = m_values;
    m_pending.clear();
    m_commitWanted = m_refreshWanted = false;
    m_settle.stop();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    if (!watched.isEmpty())
        m_watcher.removePaths(watched);
}

void UserDefaults::announceSaveFailure(const QString &reason)
{
    // Queued, so listeners run from the event loop and not inside the step that found the failure.
    QMetaObject::invokeMethod(
        this, [this, reason] { Q_EMIT saveFailed(reason); }, Qt::QueuedConnection);
}

void UserDefaults::watchFile()
{
    if (!m_file)
        return;
    // The file is replaced whole, so its folder is watched as well as the file; a file behind a
    // link is watched where it is too.
    QStringList places{m_filePath, QFileInfo(m_filePath).absolutePath()};
    // canonicalFilePath is empty when the file does not exist, and then only the path and its
    // folder are tried.
    const QString target = QFileInfo(m_filePath).canonicalFilePath();
    if (!target.isEmpty() && target != m_filePath)
        places << target << QFileInfo(target).absolutePath();
    const QStringList watched = m_watcher.files() + m_watcher.directories();
    for (const QString &place : std::as_const(places)) {
        // Paths already watched or not existing are skipped; watchFile runs after every step, so a
        // file that appears later is picked up then.
        if (!watched.contains(place) && QFileInfo::exists(place))
            m_watcher.addPath(place);
    }
}

void UserDefaults::noticeTold(const UnreadableFile &file)
{
    // Every equal notice is removed, duplicates included.
    m_untold.removeIf([&](const UnreadableFile &untold) { return untold == file; });
    // Only a notice with a kept copy, and only while a file is in use, needs a step to forget it.
    if (!file.keptAt || !m_file)
        return;
    m_toldKeptAt.append(*file.keptAt);
    startNextStep();
}

bool UserDefaults::keepOffIfLost(const QString &key)
{
    if (!m_unreadableAtStart)
        return false;
    UnreadableFile &unreadable = *m_unreadableAtStart;
    // A key turned off once keeps returning true on later calls without anything being written
    // again.
    if (unreadable.turnedOff.contains(key))
        return true;
    // A key present in the settings, or one the unreadable file could not have held, is left
    // alone; any other is stored as false and remembered in turnedOff.
    if (contains(key) || !unreadable.mayHaveLost(key))
        return false;
    unreadable.turnedOff.append(key);
    setValue(key, false);
    return true;
}

void UserDefaults::tell(const QString &line)
{
    // Queued like the other signals, so a trouble line found during a step reaches listeners from
    // the event loop.
    QMetaObject::invokeMethod(
        this, [this, line] { Q_EMIT fileTrouble(line); }, Qt::QueuedConnection);
}

void UserDefaults::announceChange()
{
    // Each call posts its own queued changed signal, delivered after the caller returns to the
    // event loop.
    QMetaObject::invokeMethod(this, &UserDefaults::changed, Qt::QueuedConnection);
}

} // namespace Quillmarten
