/*
 * Holds the email and password of a sign-in form, tells whether the form can be submitted, and
 * runs the sign-in as a coroutine. submit first publishes the submitting state and then awaits the
 * SignIn closure. On failure it publishes an error message together with the field to focus; on
 * success it publishes idle and then runs the success action, unless the form was cancelled. The
 * second constructor wraps an AuthService in such a closure, so both constructors lead through the
 * same submit.
 */
#include "ViewModels/LoginViewModel.h"

#include "Backend/AuthService.h"
#include "Platform/AuthClientError.h"
#include "ViewModels/FailureMessage.h"

#include <QPointer>

#include <exception>
#include <utility>

namespace Quillmarten {

namespace {

using Field = LoginViewModel::FocusField::Field;

// The refusals of the authentication service that name what was typed wrong.
LoginViewModel::FocusField focusAfter(const std::exception_ptr &failure)
{
    try {
        // Rethrown only to test the exception's type. submit calls this only with a failure that
        // is set.
        std::rethrow_exception(failure);
    } catch (const AuthClientError &error) {
        switch (error.typingMistake()) {
        case AuthClientError::Mistake::email:
            return {Field::email, true};
        case AuthClientError::Mistake::password:
            return {Field::password, true};
        case AuthClientError::Mistake::none:
            break;
        }
    } catch (...) {
        // Nothing typed explains it.
    }
    // Any other failure focuses the password with the flag off.
    return {Field::password, false};
}

QCoro::Task<void> signInThrough(std::shared_ptr<AuthService> auth, QString email, QString password)
{
    co_await auth->signIn(std::move(email), std::move(password));
}

} // namespace

LoginViewModel::LoginViewModel(SignIn signIn, QObject *parent)
    : QObject(parent)
    , m_signIn(std::move(signIn))
{}

LoginViewModel::LoginViewModel(std::shared_ptr<AuthService> auth, QObject *parent)
    : LoginViewModel(
          [auth = std::move(auth)](QString email, QString password) {
              // The shared pointer is copied into the coroutine's frame, so the service stays
              // alive until the sign-in finishes.
              return signInThrough(auth, std::move(email), std::move(password));
          },
          parent)
{}

LoginViewModel::~LoginViewModel() = default;

void LoginViewModel::setEmail(const QString &email)
{
    setField(m_email, email, &LoginViewModel::emailChanged);
}

void LoginViewModel::setPassword(const QString &password)
{
    setField(m_password, password, &LoginViewModel::passwordChanged);
}

void LoginViewModel::setField(QString &field, const QString &value,
                              void (LoginViewModel::*changedSignal)(const QString &))
{
    if (field == value)
        return;
    // Whether the form could be submitted is taken before the change and compared after it, so
    // canSubmitChanged fires only when that answer flips, carrying the new value.
    const bool couldSubmit = canSubmit();
    field = value;
    Q_EMIT(this->*changedSignal)(field);
    if (canSubmit() != couldSubmit)
        Q_EMIT canSubmitChanged(!couldSubmit);
}

bool LoginViewModel::canSubmit() const
{
    return !m_password.isEmpty() && isValidEmail(m_email);
}

void LoginViewModel::setOnSuccess(std::function<void()> onSuccess)
{
    m_onSuccess = std::move(onSuccess);
}

bool LoginViewModel::isValidEmail(QStringView text)
{
    const QStringView trimmed = text.trimmed();
    const qsizetype at = trimmed.indexOf(u'@');
    if (at <= 0)
        return false;
    const QStringView domain = trimmed.sliced(at + 1);
    return domain.contains(u'.') && !domain.startsWith(u'.') && !domain.endsWith(u'.');
}

QCoro::Task<void> LoginViewModel::submit()
{
    if (!canSubmit())
        co_return;
    // Only the email is trimmed; the password is sent exactly as typed.
    const QString email = m_email.trimmed();
    setSubmitState(SubmitState::submitting());
    setFocusField({});

    // The closure is kept in this frame: the view model may go away while the sign-in runs.
    const SignIn signIn = m_signIn;
    QPointer<LoginViewModel> self(this);
    std::exception_ptr failure;
    try {
        co_await signIn(email, m_password);
    } catch (...) {
        failure = std::current_exception();
    }
    // The view model may have been destroyed during the await. Until this check, only the frame's
    // own locals are touched.
    if (!self)
        co_return;
    if (failure) {
        setSubmitState(SubmitState::error(failureMessage(failure)));
        setFocusField(focusAfter(failure));
        co_return;
    }
    setSubmitState(SubmitState::idle());
    // Cancelling suppresses only the success action: the state has already returned to idle.
    if (m_cancelled || !m_onSuccess)
        co_return;
    // The action usually closes the sheet, which may destroy this view model and its copy of
    // the action while it runs.
    const std::function<void()> onSuccess = m_onSuccess;
    onSuccess();
}

void LoginViewModel::cancel()
{
    m_cancelled = true;
}

void LoginViewModel::setSubmitState(SubmitState state)
{
    // An unchanged state emits nothing, so listeners see each state only once.
    if (m_submitState == state)
        return;
    m_submitState = std::move(state);
    Q_EMIT submitStateChanged(m_submitState);
}

void LoginViewModel::setFocusField(FocusField focusField)
{
    if (m_focusField == focusField)
        return;
    m_focusField = focusField;
    Q_EMIT focusFieldChanged(m_focusField);
}

} // namespace Quillmarten
