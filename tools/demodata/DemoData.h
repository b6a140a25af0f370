#pragma once

#include "Models/AppArchitecture.h"
#include "Models/AppFramework.h"

#include <QColor>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The data of a local demo run: what the local backend starts with, the files it serves, a folder
// of application bundles that exercises every rule of the inventory, and the program's settings
// that point at both.
namespace Quillmarten::DemoData {

// How an application is meant to find its catalog record.
enum class Match
{
    bundleId,
    name,
    suggestion,
    none,
};

// Where an application's newer version is meant to be found.
enum class UpdateChannel
{
    none,
    feed,     // its appcast feed, served by the backend
    appStore, // the store lookup, answered by the backend
};

struct Application
{
    QString name; // the bundle's name, also its file name
    QString bundleId;
    QString version;
    QString build;
    AppArchitecture architecture = AppArchitecture::unknown;
    AppFramework framework = AppFramework::unknown;
    QColor colour;
    Match match = Match::none;
    // The catalog record (none for Match::none): its name and bundle identifier.
    QString recordName;
    QString recordBundleId;
    QString developer;
    UpdateChannel update = UpdateChannel::none;
    QString newerVersion; // what the update channel offers
};

struct Account
{
    QString uid;
    QString email;
    QString username;
};

QList<Application> applications();
Account account();
// The catalog key of an application's record.
QString recordKey(const Application &application);

// A password made of random lower-case letters and digits, for one run of the backend.
QString newPassword();

// The local backend's seed: the catalog, the account (its password stored hashed) and the
// account's records, one earlier report of the account, and the store lookup answers. The store
// pages and the developers' statements they name are pages of the backend at `baseURL`.
QJsonObject seed(const QString &apiKey, const QString &password, const QUrl &baseURL);

// The appcast feeds of the demo applications and of the program, and the program's download
// pages, for a backend at `baseURL`. Returns an error text, empty on success.
QString writeStaticFiles(const QString &folder, const QUrl &baseURL);
// The bundles, written into `folder`; a bundle already there as it would be written is kept as it
// is, any other by that name replaced. Returns an error text.
QString writeApplications(const QString &folder, const QUrl &baseURL);

// `deployment` (the program's deployment settings) with every service address on `baseURL`.
QJsonObject backendConfig(QJsonObject deployment, const QUrl &baseURL);

// Puts `folder` first among the source folders in `defaultsFile`, keeping the others the user
// added. A settings file that cannot be read is left exactly as it is, for the program. Returns an
// error text, also when the settings cannot be saved.
QString putSourceFolderFirst(const QString &defaultsFile, const QString &folder);

// The program's version as built, and the newer one its feed offers.
QString programVersion();
QString newerProgramVersion();

} // namespace Quillmarten::DemoData
