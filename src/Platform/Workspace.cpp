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

bool DesktopWorkspace::openURL(const QUrl &url)
{
    if (!isWebAddress(url))
        return false;
    return m_opener(url);
}

bool DesktopWorkspace::revealFile(const QString &path)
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
    // none answers, the folder opens instead.
    auto *watcher = new QDBusPendingCallWatcher(m_bus->asyncCall(call, int(m_revealTimeout.count())));
    Opener opener = m_opener;
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [opener, parentFolder](QDBusPendingCallWatcher *finished) {
                         finished->deleteLater();
                         if (finished->isError())
                             opener(parentFolder);
                     });
    return true;
}

bool DesktopWorkspace::openApplication(const QString &bundlePath)
{
    const QString bundle = existingPath(bundlePath);
    if (bundle.isEmpty())
        return false;
    // The desktop launches a bundle where it can run one; elsewhere a bundle is a folder, and
    // the same request shows it in the file manager.
    return m_opener(QUrl::fromLocalFile(bundle));
}

} // namespace Quillmarten
