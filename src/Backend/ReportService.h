#pragma once

#include "Backend/FirebaseDatabaseClient.h"
#include "Models/DedupKey.h"
#include "Models/ExistingReport.h"
#include "Models/StatusReport.h"
#include "Models/UserReport.h"
#include "Platform/Clock.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

namespace Quillmarten {

// The signed-in user's compatibility reports. A user holds at most one report per platform,
// release and application version of an application: a new one takes the ids of the earlier one
// on the application's side and on the user's side (each found on its own) and replaces it.
// Every submission also queues a task for the server. Nothing is cached; errors of the database
// client reach the caller unchanged, and data of an unexpected shape reads as missing, except in
// the list of the user's reports, which the user reads as the whole truth.
//
// Reads and writes "v3/apps_meta/<slug>/status_reports/<id>",
// "v3/status_reports_by_user/<user key>/<slug>/<id>" and "server/queue/tasks/<id>".
class ReportService
{
public:
    explicit ReportService(std::shared_ptr<FirebaseDatabaseClient> client,
                           std::shared_ptr<const Clock> clock = Clock::system());
    virtual ~ReportService();

    // Writes the report at both places and queues its task, all in one update; a failed read
    // writes nothing.
    virtual QCoro::Task<void> submit(StatusReport report, QString slug);
    // The status and note of the user's stored report with this key; none when there is none or
    // its status is not one of the three words.
    virtual QCoro::Task<std::optional<ExistingReport>> existingReport(QString slug, DedupKey key);
    // All of the user's valid reports on the application, in userReportOrder(). Fails with
    // "database.unexpectedValue" (and a warning in the log) when the node holds something other
    // than an object, or entries of which none is a report: the user has reported something, but
    // what is not known.
    virtual QCoro::Task<QList<UserReport>> userReports(QString slug, QString user);
    // The children of `path` that are objects, by key; empty when there is no such node.
    virtual QCoro::Task<QJsonObject> fetchChildren(QString path);

    // A stored report as "Your Reports" lists it; none when "status" (one of the three words) or
    // "appVersion" or "platformVersion" is not a text.
    static std::optional<UserReport> parseUserReport(const QString &id, const QJsonValue &value);
    // Newest release first (a release the table lacks comes last), then the newest application
    // version first.
    static bool userReportOrder(const UserReport &a, const UserReport &b);
    // The server's task for a new report; `createdAt` is written in UTC to the second.
    static QJsonObject queueTask(const QString &slug, const QJsonObject &record, const QDateTime &createdAt);

    static QString appReportsPath(const QString &slug);

private:
    static QCoro::Task<QJsonObject> readChildren(std::shared_ptr<FirebaseDatabaseClient> client,
                                                 QString path);

    std::shared_ptr<FirebaseDatabaseClient> m_client;
    std::shared_ptr<const Clock> m_clock;
};

} // namespace Quillmarten
