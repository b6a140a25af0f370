/*
 * Implements the report service over a FirebaseDatabaseClient. submit() reads this user's reports
 * on the application's side and on the user's side, reuses a matching id on each side or makes a
 * new one, then writes both records and a server task in a single update. existingReport() and
 * userReports() read only the user's side; userReports() parses each entry with parseUserReport()
 * and sorts them with userReportOrder(). readChildren() is the shared reader: it keeps only
 * children that are objects and treats any other node as empty.
 */
#include "Backend/ReportService.h"

#include "Backend/DatabaseError.h"
#include "Logging/AppLogger.h"
#include "Models/DatabasePaths.h"
#include "Models/MacOSVersionTable.h"
#include "Models/SparkleVersionComparator.h"
#include "Models/UTCDateFormatter.h"

#include <QHash>

#include <algorithm>
#include <cmath>

namespace Quillmarten {

namespace {

// submit() makes the task's new key under this node and writes the task at the same node, so the
// key and the path always match.
const QString queuePath = QStringLiteral("server/queue/tasks");

// The id of the stored report with `key`, else a new id under `path`.
QString reportID(FirebaseDatabaseClient &client, const QJsonObject &stored, const DedupKey &key,
                 const QString &path)
{
    // findExistingReportID matches on the DedupKey; reusing the matched id makes the update
    // overwrite the earlier report rather than add a second one.
    if (std::optional<QString> existing = findExistingReportID(stored, key))
        return *existing;
    return client.newChildKey(path);
}

qsizetype releaseRank(const QString &key)
{
    // Built once, on the first call. A release's rank is its index in
    // MacOSVersionTable::allKeys(), and a smaller rank sorts first in userReportOrder().
    static const QHash<QString, qsizetype> ranks = [] {
        QHash<QString, qsizetype> ranks;
        const QStringList keys = MacOSVersionTable::allKeys();
        for (qsizetype i = 0; i < keys.size(); ++i)
            ranks.insert(keys.at(i), i);
        return ranks;
    }();
    // An unknown key gets the table's size, one past every known rank, so it sorts after all known
    // releases; with 20 keys, for example, an unknown key ranks 20.
    return ranks.value(key, ranks.size());
}

std::optional<CompatibilityStatus> storedStatus(const QJsonObject &record)
{
    const QJsonValue status = record.value(QStringLiteral("status"));
    if (!status.isString())
        return std::nullopt;
    // A text that the conversion does not recognise as a status also gives none.
    return compatibilityStatusFromRawValue(status.toString());
}

std::optional<QString> storedNote(const QJsonObject &record)
{
    const QJsonValue note = record.value(QStringLiteral("note"));
    return note.isString() ? std::optional<QString>(note.toString()) : std::nullopt;
}

// Names the value's JSON type for the warning. userReports() deals with objects and null before it
// calls this, so those never reach the switch.
QString kindOf(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Array:
        return QStringLiteral("list");
    case QJsonValue::String:
        return QStringLiteral("text");
    case QJsonValue::Double:
        return QStringLiteral("number");
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    default:
        return QStringLiteral("value");
    }
}

// The failure of a list of the user's reports that came back as something else; logged once here.
DatabaseError unreadableReports(const QString &slug, const QString &what)
{
    // The slug names the application; the user's name stays out of the log.
    AppLogger(LogCategory::report)
        .warning(QStringLiteral("your reports on %1 unreadable: %2").arg(slug, what));
    return DatabaseError(QStringLiteral("database.unexpectedValue"),
                         QStringLiteral("The database sent something other than your reports."));
}

} // namespace

ReportService::ReportService(std::shared_ptr<FirebaseDatabaseClient> client,
                             std::shared_ptr<const Clock> clock)
    : m_client(std::move(client))
    , m_clock(std::move(clock))
{}

ReportService::~ReportService() = default;

QString ReportService::appReportsPath(const QString &slug)
{
    return QStringLiteral("v3/apps_meta/") + slug + QStringLiteral("/status_reports");
}

QCoro::Task<void> ReportService::submit(StatusReport report, QString slug)
{
    // Nothing of this object is touched after the first wait.
    const auto client = m_client;
    const auto clock = m_clock;

    // Whole seconds since the epoch, rounded down: 1700000000999 ms gives 1700000000. The clock is
    // read before the first wait; the queue task reads it again after both reads.
    const double createdAt = std::floor(double(clock->now().toMSecsSinceEpoch()) / 1000.0);
    const QString appPath = appReportsPath(slug);
    // Only this user's reports on the application, filtered by the database on the "user" child.
    // children() drops any entry that is not an object.
    const QJsonObject appReports = co_await client->children(appPath, QStringLiteral("user"), report.user);

    const DedupKey key{report.platform, report.platformVersion, report.appVersion, report.user};
    const QString appID = reportID(*client, appReports, key, appPath);

    // The user's side is searched on its own, so the two ids can differ when the two sides
    // disagree.
    const QString userPath = DatabasePaths::userReports(report.user, slug);
    const QJsonObject userReports = co_await readChildren(client, userPath);
    const QString userID = reportID(*client, userReports, key, userPath);

    // The task always gets a new key, so every submission queues a task, even one that replaces a
    // report.
    const QString taskID = client->newChildKey(queuePath);
    const QJsonObject record = report.databaseValue(createdAt);
    const QJsonObject update{
        {DatabasePaths::statusReport(slug, appID), record},
        {userPath + u'/' + userID, record},
        {queuePath + u'/' + taskID, queueTask(slug, record, clock->now())},
    };
    // One multi-path update holds both records and the task. Either read above throws before this
    // line, in which case nothing is written.
    co_await client->update(update);
}

QCoro::Task<std::optional<ExistingReport>> ReportService::existingReport(QString slug, DedupKey key)
{
    const QJsonObject stored = co_await readChildren(m_client, DatabasePaths::userReports(key.user, slug));
    const std::optional<QString> id = findExistingReportID(stored, key);
    if (!id)
        co_return std::nullopt;
    const QJsonObject record = stored.value(*id).toObject();
    const std::optional<CompatibilityStatus> status = storedStatus(record);
    // A matched record without a readable status counts as no report.
    if (!status)
        co_return std::nullopt;
    co_return ExistingReport{*status, storedNote(record)};
}

QCoro::Task<QList<UserReport>> ReportService::userReports(QString slug, QString user)
{
    const std::optional<QJsonValue> value = co_await m_client->value(DatabasePaths::userReports(user, slug));
    // A missing or null node means the user has no reports here, which gives an empty list rather
    // than an error.
    if (!value || value->isNull())
        co_return QList<UserReport>();
    // Something other than reports where the user's reports belong says nothing about whether
    // the user has reported: the list is not known, and the card says so instead of "none".
    if (!value->isObject())
        throw unreadableReports(slug, QStringLiteral("a %1 where the reports belong").arg(kindOf(*value)));
    const QJsonObject stored = value->toObject();
    QList<UserReport> reports;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        if (std::optional<UserReport> report = parseUserReport(it.key(), it.value()))
            reports.append(std::move(*report));
    }
    // Entries exist but none of them parsed; three entries that all lack a text "appVersion", for
    // example, throw instead of showing an empty list.
    if (reports.isEmpty() && !stored.isEmpty())
        throw unreadableReports(slug,
                                QStringLiteral("none of its %1 entries is a report").arg(stored.size()));
    // stable_sort keeps the object's key order among reports with the same release rank and
    // versions.
    std::stable_sort(reports.begin(), reports.end(), userReportOrder);
    co_return reports;
}

QCoro::Task<QJsonObject> ReportService::fetchChildren(QString path)
{
    // Passes the task straight through without awaiting it; the shared client is handed over, so
    // the task does not depend on this object.
    return readChildren(m_client, std::move(path));
}

QCoro::Task<QJsonObject> ReportService::readChildren(std::shared_ptr<FirebaseDatabaseClient> client,
                                                     QString path)
{
    const std::optional<QJsonValue> value = co_await client->value(path);
    QJsonObject children;
    // A missing node, or a node that is not an object, reads as empty.
    if (!value || !value->isObject())
        co_return children;
    const QJsonObject node = value->toObject();
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (it.value().isObject())
            children.insert(it.key(), it.value());
    }
    co_return children;
}

std::optional<UserReport> ReportService::parseUserReport(const QString &id, const QJsonValue &value)
{
    const QJsonObject record = value.toObject();
    const QJsonValue release = record.value(QStringLiteral("platformVersion"));
    const QJsonValue appVersion = record.value(QStringLiteral("appVersion"));
    const std::optional<CompatibilityStatus> status = storedStatus(record);
    // toObject() of a non-object gives an empty object, so the lookups above cannot fail; this
    // check then rejects the entry.
    if (!value.isObject() || !release.isString() || !appVersion.isString() || !status)
        return std::nullopt;
    return UserReport{id, release.toString(), *status, appVersion.toString(), storedNote(record)};
}

bool ReportService::userReportOrder(const UserReport &a, const UserReport &b)
{
    const qsizetype rankA = releaseRank(a.platformVersionKey);
    const qsizetype rankB = releaseRank(b.platformVersionKey);
    if (rankA != rankB)
        return rankA < rankB;
    // A positive result means a is the newer version, so on the same release 2.1 sorts before 2.0.
    return SparkleVersionComparator::compare(a.appVersion, b.appVersion) > 0;
}

QJsonObject ReportService::queueTask(const QString &slug, const QJsonObject &record,
                                     const QDateTime &createdAt)
{
    // created_at is formatted by internetDateTimeString(); submit() passes the time it reads after
    // both reads.
    return QJsonObject{
        {QStringLiteral("_state"), QStringLiteral("app_new_status")},
        {QStringLiteral("slug"), slug},
        {QStringLiteral("statusReport"), record},
        {QStringLiteral("created_at"), internetDateTimeString(createdAt)},
    };
}

} // namespace Quillmarten
