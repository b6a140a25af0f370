#pragma once

#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPushButton;

namespace Quillmarten {

class LinkButton;
class LoginViewModel;
class MessageText;
class ProgressButton;
class ToneLabel;
class Workspace;

// The sign-in form of a sheet: e-mail, password, the error of the last attempt, links to the
// web site's account pages, "Cancel" and "Sign In". Everything it shows lives in the view model;
// the form only binds to it. It never closes itself after a success: the presenter's success
// action does that.
class LoginView : public QWidget
{
    Q_OBJECT

public:
    // Closes the sheet that shows the form.
    using Dismiss = std::function<void()>;

    static constexpr int sheetWidth = 360;

    // `viewModel` must outlive the form. The account links lead to `website` followed by
    // "/register" and "/forgot-password"; a link whose address is not a web address is left out.
    LoginView(LoginViewModel &viewModel, Dismiss dismiss, const QUrl &website, Workspace &workspace,
              QWidget *parent = nullptr);

    QLineEdit *emailField() const { return m_email; }
    QLineEdit *passwordField() const { return m_password; }
    ProgressButton *signInButton() const { return m_signIn; }
    QPushButton *cancelButton() const { return m_cancel; }
    MessageText *errorLine() const { return m_error; }
    // The account links that were built, in their order.
    QList<LinkButton *> accountLinks() const { return m_links; }

    // The address of a page of the web site; none when it is not a web address.
    static std::optional<QUrl> websitePage(const QUrl &website, QStringView page);

private:
    void showState();
    void showFocus();
    void addLink(QLayout &row, const QString &title, const QUrl &website, QStringView page);

    QPointer<LoginViewModel> m_viewModel;
    Dismiss m_dismiss;
    Workspace &m_workspace;
    QWidget *m_fields;
    QLineEdit *m_email;
    QLineEdit *m_password;
    MessageText *m_error;
    QList<LinkButton *> m_links;
    QPushButton *m_cancel;
    ProgressButton *m_signIn;
};

} // namespace Quillmarten
