#include "Platform/Workspace.h"

#include "Platform/WebAddress.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>

namespace Quillmarten {

namespace {

// A path the desktop can act on: absolute and present, with trailing slashes dropped so that the
// folder that holds it is its real parent.
QString existingPath(const QString &path)
{
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return {};
    QString clean = QDir::cleanPath(path);
    if (!QFileInfo::exists(clean))
        return {};
    return clean;
}

} // namespace

Workspace::~Workspace() = default;

bool Workspace::openURL(const QUrl &url)
{
    if (tryOpenURL(url))
        return true;
    reportFailure(Request::openPage, targetText(url));
    return false;
}

bool Workspace::revealFile(const QString &path)
{
    if (tryRevealFile(path))
        return true;
    reportFailure(Request::revealFile, QDir::toNativeSeparators(path));
    return false;
}

bool Workspace::openApplication(const QString &bundlePath)
{
    if (tryOpenApplication(bundlePath))
        return true;
    reportFailure(Request::openApplication, QDir::toNativeSeparators(bundlePath));
    return false;
}

QString Workspace::targetText(const QUrl &url)
{
    // Encoded, so that what is shown is exactly what a browser is given, whatever the address
    // holds.
    return url.toString(QUrl::FullyEncoded);
}

void Workspace::reportFailure(Request request, const QString &target)
{
    Q_EMIT failed(request, target);
}

DesktopWorkspace::DesktopWorkspace()
    : m_opener([](const QUrl &url) { return QDesktopServices::openUrl(url); })
    , m_revealTimeout(std::chrono::seconds(5))
{}

DesktopWorkspace::DesktopWorkspace(Opener opener, QDBusConnection bus,
                                   std::chrono::milliseconds revealTimeout)
    : m_opener(std::move(opener))
    , m_bus(std::move(bus))
    , m_revealTimeout(revealTimeout)
{}

bool DesktopWorkspace::tryOpenURL(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    return m_opener(url);
}

bool DesktopWorkspace::tryRevealFile(const QString &path)
{
    const QString file = existingPath(path);
    if (file.isEmpty())
        return false;
    const QUrl parentFolder = QUrl::fromLocalFile(QFileInfo(file).absolutePath());
    if (!m_bus)
        m_bus = QDBusConnection::sessionBus();
    if (!m_bus->isConnected())
        return m_opener(parentFolder);

    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    call << QStringList{QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded)} << QString();
    // Asked without waiting: a file manager that is slow to start must not stop the window. When
    // none answers, the folder opens instead, and when that fails too the user is told.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, int(m_revealTimeout.count())), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, parentFolder, file](QDBusPendingCallWatcher *finished) {
                finished->deleteLater();
                if (finished->isError() && !m_opener(parentFolder))
                    reportFailure(Request::revealFile, QDir::toNativeSeparators(file));
            });
    return true;
}

bool DesktopWorkspace::tryOpenApplication(const QString &bundlePath)
{
    const QString bundle = existingPath(bundlePath);
    if (bundle.isEmpty())
        return false;
    // The desktop launches a bundle where it can run one; elsewhere a bundle is a folder, and
    // the same request shows it in the file manager.
    return m_opener(QUrl::fromLocalFile(bundle));
}

} // namespace Quillmarten
