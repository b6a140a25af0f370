#pragma once

#include <QDBusConnection>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace Quillmarten {

// What the program hands to the desktop: web pages, files to show and applications to open.
// Nothing here waits for the desktop to finish.
class Workspace
{
public:
    virtual ~Workspace();

    // Opens a web page in the user's browser. Only http and https addresses are opened (see
    // webAddress()); false for anything else or when no browser could be asked.
    virtual bool openURL(const QUrl &url) = 0;
    // Shows the file or folder at `path` selected in the file manager, or else opens the folder
    // that holds it. False when `path` is not an absolute path of something that exists.
    virtual bool revealFile(const QString &path) = 0;
    // Launches the application bundle at `bundlePath`. Where the system cannot launch it, its
    // folder opens instead. False when the bundle is missing or nothing could be asked to open it.
    virtual bool openApplication(const QString &bundlePath) = 0;
};

// The desktop through QDesktopServices and, for revealing, the file manager's
// org.freedesktop.FileManager1 interface on the session bus.
class DesktopWorkspace : public Workspace
{
public:
    // Opens a URL with the desktop's handler for it.
    using Opener = std::function<bool(const QUrl &)>;

    // The session bus is reached on the first reveal, not before.
    DesktopWorkspace();
    // `opener` stands in for QDesktopServices::openUrl, `bus` for the session bus.
    DesktopWorkspace(Opener opener, QDBusConnection bus,
                     std::chrono::milliseconds revealTimeout = std::chrono::seconds(5));

    bool openURL(const QUrl &url) override;
    bool revealFile(const QString &path) override;
    bool openApplication(const QString &bundlePath) override;

private:
    Opener m_opener;
    std::optional<QDBusConnection> m_bus;
    std::chrono::milliseconds m_revealTimeout;
};

} // namespace Quillmarten
