#pragma once

#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QDialog;
class QWidget;

namespace Quillmarten {

class LoginView;
class LoginViewModel;
class ReportFlowCoordinator;
class ReportSheet;
class ReportViewModel;
class Sleeper;
class Workspace;

// Presents a window's sheets over it: window-modal dialogs that macOS draws as sheets. It follows
// the state that asks for a sheet (a sign-in flag, a coordinator's report target), shows one
// sheet at a time in the order the sources were added, owns the sign-in form while its sheet is
// up, and runs one close path however a sheet closes: "Cancel", Escape, the window's close
// button, a successful sign-in, the timed close after a report, or the state letting go of it.
//
// Closing a sign-in sheet writes false back to its flag and cancels its form, so that a sign-in
// that succeeds later does nothing more; whenever the flag falls, its after-close action runs on
// the next turn of the event loop (after a success action that lowered the flag has carried out
// what it remembered). Closing a report sheet tells the coordinator, which raises its refresh
// token. Main thread only.
class SheetPresenter : public QObject
{
    Q_OBJECT

public:
    // A fresh sign-in form whose success runs `onSuccess`.
    using LoginFormFactory = std::function<std::unique_ptr<LoginViewModel>(std::function<void()> onSuccess)>;

    struct Environment
    {
        LoginFormFactory makeLoginForm;
        // Opens the sign-in sheet's account links.
        std::shared_ptr<Workspace> workspace;
        // The web site the account links lead to.
        QUrl website;
        // Times the report sheet's close after a success.
        std::shared_ptr<Sleeper> sleeper;
    };

    // The sheets are shown over `host`'s window; the presenter is `host`'s child.
    SheetPresenter(QWidget *host, Environment environment);
    // A sheet still up runs its close path.
    ~SheetPresenter() override;

    // The coordinator's sign-in sheet (its success carries out the remembered request; its
    // closing drops what is still remembered), then its report sheet.
    void presentSheetsOf(ReportFlowCoordinator *coordinator);

    // A sign-in sheet shown while `owner`'s flag is true, such as the authentication service's
    // showLoginSheet. `onSuccess` runs after a successful sign-in and must lower the flag;
    // `afterClose` runs whenever the flag falls.
    template<typename Owner>
    void presentSignInSheet(Owner *owner, bool (Owner::*isShown)() const, void (Owner::*setShown)(bool),
                            void (Owner::*shownChanged)(bool), std::function<void()> onSuccess,
                            std::function<void()> afterClose = {})
    {
        SignInFlag flag;
        flag.owner = owner;
        flag.isShown = [owner, isShown] { return (owner->*isShown)(); };
        flag.hide = [owner, setShown] { (owner->*setShown)(false); };
        flag.onSuccess = std::move(onSuccess);
        flag.afterClose = std::move(afterClose);
        const std::size_t index = addSignInFlag(std::move(flag));
        connect(owner, shownChanged, this, [this, index] { signInFlagChanged(index); });
    }

    // What is up now; null when nothing is.
    QDialog *sheet() const;
    LoginView *loginView() const;
    ReportSheet *reportSheet() const;
    LoginViewModel *loginForm() const;

private:
    struct SignInFlag
    {
        QPointer<QObject> owner;
        std::function<bool()> isShown;
        std::function<void()> hide;
        std::function<void()> onSuccess;
        std::function<void()> afterClose;
        bool wasShown = false;
    };

    // One source of sheets, in the order they were added: a sign-in flag or a coordinator's
    // report target.
    struct Source
    {
        std::optional<SignInFlag> signIn;
        QPointer<ReportFlowCoordinator> reports;
    };

    struct Presented;

    enum class CloseReason
    {
        dismissed,    // by the user or the sheet itself: the state is written back
        stateChanged, // the state let go of the sheet already
    };

    std::size_t addSignInFlag(SignInFlag flag);
    void signInFlagChanged(std::size_t index);
    bool wants(const Source &source) const;
    void update();
    void present(std::size_t index);
    void showDialog(QWidget *content);
    void close(CloseReason reason);
    // The dismiss action handed to the view of the sheet in `dialog`.
    std::function<void()> dismissAction(QDialog *dialog);

    QPointer<QWidget> m_host;
    Environment m_environment;
    std::vector<Source> m_sources;
    std::unique_ptr<Presented> m_presented;
    bool m_tearingDown = false;
};

} // namespace Quillmarten
