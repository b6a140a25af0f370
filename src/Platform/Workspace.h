#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

namespace Quillmarten {

// What the program hands to the desktop: web pages, files to show and applications to open.
// Nothing here waits for the desktop to finish. Every request that the desktop cannot carry out
// is announced through failed(), so that one place can tell the user, whichever window asked.
class Workspace : public QObject
{
    Q_OBJECT

public:
    // What was asked of the desktop.
    enum class Request
    {
        openPage,
        revealFile,
        openApplication,
    };
    Q_ENUM(Request)

    ~Workspace() override;

    // Opens a web page in the user's browser. Only http and https addresses are opened (see
    // webAddress()); false for anything else or when no browser could be asked.
    bool openURL(const QUrl &url);
    // Shows the file or folder at `path` selected in the file manager, or else opens the folder
    // that holds it. False when `path` is not an absolute path of something that exists.
    bool revealFile(const QString &path);
    // Launches the application bundle at `bundlePath`. Where the system cannot launch it, its
    // folder opens instead. False when the bundle is missing or nothing could be asked to open it.
    bool openApplication(const QString &bundlePath);

    // The address or path as the user would copy it.
    static QString targetText(const QUrl &url);

Q_SIGNALS:
    // The desktop could not carry out `request`: at once (the call returned false), or later, when
    // the desktop answered. `target` is the address or path, as targetText() gives it.
    void failed(Quillmarten::Workspace::Request request, const QString &target);

protected:
    // The requests themselves; false when the desktop cannot carry them out.
    virtual bool tryOpenURL(const QUrl &url) = 0;
    virtual bool tryRevealFile(const QString &path) = 0;
    virtual bool tryOpenApplication(const QString &bundlePath) = 0;

    // For a request that was handed on and failed afterwards.
    void reportFailure(Request request, const QString &target);
};

// The desktop through QDesktopServices and, for revealing, the file manager's
// org.freedesktop.FileManager1 interface on the session bus.
class DesktopWorkspace : public Workspace
{
    Q_OBJECT

public:
    // Opens a URL with the desktop's handler for it.
    using Opener = std::function<bool(const QUrl &)>;

    // The session bus is reached on the first reveal, not before.
    DesktopWorkspace();
    // `opener` stands in for QDesktopServices::openUrl, `bus` for the session bus.
    DesktopWorkspace(Opener opener, QDBusConnection bus,
                     std::chrono::milliseconds revealTimeout = std::chrono::seconds(5));

protected:
    bool tryOpenURL(const QUrl &url) override;
    bool tryRevealFile(const QString &path) override;
    bool tryOpenApplication(const QString &bundlePath) override;

private:
    Opener m_opener;
    std::optional<QDBusConnection> m_bus;
    std::chrono::milliseconds m_revealTimeout;
};

} // namespace Quillmarten
