#pragma once

#include <QObject>
#include <QString>
#include <QUrl>

#include <optional>

namespace Quillmarten {

// What one check for a newer version of the program found, with the sentences to show the user.
struct UpdateCheckResult
{
    enum class Outcome
    {
        upToDate,
        updateAvailable,
        failed,
    };

    Outcome outcome = Outcome::upToDate;
    QString currentVersion;
    // The version offered (updateAvailable only).
    std::optional<QString> availableVersion;
    // The web page of the offered version, an http or https address; absent when the feed names
    // none that may be opened. Nothing is ever downloaded from it by the program.
    std::optional<QUrl> downloadPage;
    QString headline;
    QString message;

    bool operator==(const UpdateCheckResult &) const = default;
};

// The program's own updater: finds out whether a newer version of the program exists and reports
// it; it never downloads or runs anything. Lives on the main thread, where its flag changes.
class UpdateController : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)

public:
    explicit UpdateController(QObject *parent = nullptr);
    ~UpdateController() override;

    // False while a check runs.
    bool canCheckForUpdates() const { return m_canCheckForUpdates; }

    // Starts a check; its end is announced through checkFinished(). Does nothing while another
    // check runs.
    virtual void checkForUpdates() = 0;

Q_SIGNALS:
    void canCheckForUpdatesChanged(bool canCheckForUpdates);
    void checkFinished(const Quillmarten::UpdateCheckResult &result);

protected:
    void setCanCheckForUpdates(bool canCheck);

private:
    bool m_canCheckForUpdates = true;
};

} // namespace Quillmarten
