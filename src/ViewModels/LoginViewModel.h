#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>

namespace Quillmarten {

class AuthService;

// The sign-in form: the e-mail and password fields, whether they may be sent, the sign-in with
// its progress and error, and the action its presenter wants after a success. The sign-in itself
// is a closure, so the form knows nothing of accounts or windows. Main thread only.
//
// A sign-in keeps running when its sheet closes, and still signs the user in. The sheet calls
// cancel() when it closes, so that a late success does not act on whatever sheet or waiting
// request exists by then; destroying the view model has the same effect.
class LoginViewModel : public QObject
{
    Q_OBJECT

public:
    struct SubmitState
    {
        enum class Kind
        {
            idle, // also after a success
            submitting,
            error, // carries `message`
        };

        Kind kind = Kind::idle;
        QString message;

        static SubmitState idle() { return {Kind::idle, {}}; }
        static SubmitState submitting() { return {Kind::submitting, {}}; }
        static SubmitState error(const QString &message) { return {Kind::error, message}; }

        bool operator==(const SubmitState &) const = default;
    };

    // Where the keyboard focus belongs once a sign-in has failed: in the field that puts the
    // failure right, its text chosen when it is to be typed anew.
    struct FocusField
    {
        enum class Field
        {
            none, // nothing failed
            email,
            password,
        };

        Field field = Field::none;
        bool selectsText = false;

        bool operator==(const FocusField &) const = default;
    };

    // Throws when the sign-in is refused or the account cannot be loaded.
    using SignIn = std::function<QCoro::Task<void>(QString email, QString password)>;

private:
    Q_PROPERTY(QString email READ email WRITE setEmail NOTIFY emailChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(
        Quillmarten::LoginViewModel::SubmitState submitState READ submitState NOTIFY submitStateChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY canSubmitChanged)
    Q_PROPERTY(Quillmarten::LoginViewModel::FocusField focusField READ focusField NOTIFY focusFieldChanged)

public:
    explicit LoginViewModel(SignIn signIn, QObject *parent = nullptr);
    // Signs in through the authentication service, which also loads the account.
    explicit LoginViewModel(std::shared_ptr<AuthService> auth, QObject *parent = nullptr);
    ~LoginViewModel() override;

    const QString &email() const { return m_email; }
    void setEmail(const QString &email);
    const QString &password() const { return m_password; }
    void setPassword(const QString &password);
    const SubmitState &submitState() const { return m_submitState; }
    // Follows the last failure: a refused e-mail address goes back to its field, refused
    // credentials to the password with its text chosen; a failure no field explains (no
    // connection, a locked account) to the password as typed, where Return tries again. None
    // from the next submission on.
    const FocusField &focusField() const { return m_focusField; }

    // A non-empty password (spaces count) and an e-mail of a plausible shape. The sheet also
    // keeps its button disabled while a sign-in runs.
    bool canSubmit() const;

    // Runs after a successful sign-in, once the state is back to idle. Does nothing until set.
    void setOnSuccess(std::function<void()> onSuccess);

    // An "@" that is not the first character, and after the first "@" a part that holds a "."
    // and neither begins nor ends with one; white space and line breaks at both ends are
    // ignored. Nothing else is checked.
    static bool isValidEmail(QStringView text);

    // Signs in with the e-mail trimmed and the password as typed. Does nothing while
    // canSubmit() is false. Never throws: a failure becomes the error state.
    QCoro::Task<void> submit();

    // The sheet has closed: a sign-in that succeeds from now on runs no success action.
    void cancel();
    bool isCancelled() const { return m_cancelled; }

Q_SIGNALS:
    void emailChanged(const QString &email);
    void passwordChanged(const QString &password);
    void submitStateChanged(const Quillmarten::LoginViewModel::SubmitState &submitState);
    void canSubmitChanged(bool canSubmit);
    // After the state it follows has been announced.
    void focusFieldChanged(const Quillmarten::LoginViewModel::FocusField &focusField);

private:
    void setSubmitState(SubmitState state);
    void setFocusField(FocusField focusField);
    // Sets a field and announces it and a changed canSubmit().
    void setField(QString &field, const QString &value,
                  void (LoginViewModel::*changedSignal)(const QString &));

    QString m_email;
    QString m_password;
    SubmitState m_submitState;
    FocusField m_focusField;
    std::function<void()> m_onSuccess;
    SignIn m_signIn;
    bool m_cancelled = false;
};

} // namespace Quillmarten
