/*
 * Builds a fixed-width sign-in sheet over a LoginViewModel: a badge symbol, a title, email and
 * password fields kept equal to the view model in both directions, an error line, links to account
 * pages of the given website, and Sign In and Cancel buttons. showState mirrors the view model's
 * submit state and whether it can submit, and showFocus moves the keyboard focus when the view
 * model asks for a field. Sign In calls submit on the view model; Cancel calls the dismiss
 * callback.
 */
#include "Views/Detail/LoginView.h"

#include "Platform/WebAddress.h"
#include "Platform/Workspace.h"
#include "ViewModels/LoginViewModel.h"
#include "Views/Common/Palette.h"
#include "Views/Common/Symbols.h"
#include "Views/Common/TextStyles.h"
#include "Views/Detail/DetailLabels.h"
#include "Views/Detail/MessageText.h"
#include "Views/Detail/ProgressButton.h"
#include "Views/Detail/SheetButtons.h"
#include "Views/Detail/ToneLabel.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <cmath>

namespace Quillmarten {

namespace {

// Distances in pixels; symbolPoints is the font size whose line height sets the symbol's side.
constexpr int padding = 20;
constexpr int stackSpacing = 16;
constexpr int headerSpacing = 4;
constexpr int fieldSpacing = 8;
constexpr int linkSpacing = 16;
constexpr qreal symbolPoints = 36;

using Kind = LoginViewModel::SubmitState::Kind;

// Keeps a field and a text of the view model equal in both directions.
void bindField(QLineEdit &field, LoginViewModel &viewModel, void (LoginViewModel::*set)(const QString &),
               void (LoginViewModel::*changed)(const QString &))
{
    // textEdited fires only for user edits, not for setText, so text pushed in from the view model
    // is never sent back to it.
    QObject::connect(&field, &QLineEdit::textEdited, &viewModel, set);
    QObject::connect(&viewModel, changed, &field, [&field](const QString &text) {
        // Setting an equal text is skipped, so a field the user is typing in keeps its cursor and
        // selection.
        if (field.text() != text)
            field.setText(text);
    });
}

} // namespace

LoginView::LoginView(LoginViewModel &viewModel, Dismiss dismiss, const QUrl &website, Workspace &workspace,
                     QWidget *parent)
    : QWidget(parent)
    , m_viewModel(&viewModel)
    , m_dismiss(std::move(dismiss))
    , m_workspace(workspace)
    , m_fields(new QWidget(this))
    , m_email(new QLineEdit(m_fields))
    , m_password(new QLineEdit(m_fields))
    , m_error(new MessageText(TextStyles::font(TextStyle::caption), TextTone::failure, this))
{
    setFixedWidth(sheetWidth);
    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(padding, padding, padding, padding);
    stack->setSpacing(stackSpacing);

    auto *symbol = new QLabel(this);
    // The side is the line height of a 36-point system font rounded up, e.g. a height of 43.2
    // gives 44.
    const qreal symbolSide =
        std::ceil(QFontMetricsF(TextStyles::systemFont(symbolPoints, QFont::Normal)).height());
    symbol->setPixmap(Symbols::pixmap(Symbol::personCropCircleBadgeCheckmark, symbolSide,
                                      Palette::accent(palette()), devicePixelRatioF()));
    stack->addWidget(symbol, 0, Qt::AlignHCenter);

    auto *header = new QVBoxLayout;
    header->setSpacing(headerSpacing);
    auto *title = new ToneLabel(tr("Sign in to Quillmarten"),
                                TextStyles::font(TextStyle::title2, QFont::Bold), TextTone::primary);
    title->setAlignment(Qt::AlignHCenter);
    auto *subtitle = new ToneLabel(tr("Contribute compatibility reports for your apps."),
                                   TextStyles::font(TextStyle::callout), TextTone::secondary);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    header->addWidget(title);
    header->addWidget(subtitle);
    stack->addLayout(header);

    auto *fields = new QVBoxLayout(m_fields);
    fields->setContentsMargins(0, 0, 0, 0);
    fields->setSpacing(fieldSpacing);
    m_email->setPlaceholderText(tr("Email"));
    m_email->setInputMethodHints(Qt::ImhNoAutoUppercase | Qt::ImhNoPredictiveText);
    m_email->setAccessibleName(tr("Email"));
    m_password->setPlaceholderText(tr("Password"));
    m_password->setEchoMode(QLineEdit::Password);
    m_password->setAccessibleName(tr("Password"));
    fields->addWidget(m_email);
    fields->addWidget(m_password);
    stack->addWidget(m_fields);

    stack->addWidget(m_error);

    auto *links = new QHBoxLayout;
    links->setSpacing(linkSpacing);
    // A link is added only when the website is a web address, so the row may show fewer links or
    // none.
    addLink(*links, tr("Create an account ↗"), website, u"/register");
    addLink(*links, tr("Forgot password? ↗"), website, u"/forgot-password");
    links->addStretch(1);
    stack->addLayout(links);

    auto *buttons = new SheetButtons(
        tr("Sign In"),
        [this] {
            // The sign-in runs on by itself; closing the sheet does not stop it.
            if (m_viewModel)
                m_viewModel->submit();
        },
        m_dismiss, this);
    // The buttons are kept so that showState can mark Sign In busy and enable or disable it.
    m_cancel = buttons->cancelButton();
    m_signIn = buttons->actionButton();
    stack->addWidget(buttons);

    bindField(*m_email, viewModel, &LoginViewModel::setEmail, &LoginViewModel::emailChanged);
    bindField(*m_password, viewModel, &LoginViewModel::setPassword, &LoginViewModel::passwordChanged);
    // The first texts are set after binding; setText emits no textEdited, so nothing is written
    // back.
    m_email->setText(viewModel.email());
    m_password->setText(viewModel.password());
    // Either signal refreshes the whole state, since the Sign In button depends on both.
    connect(&viewModel, &LoginViewModel::submitStateChanged, this, &LoginView::showState);
    connect(&viewModel, &LoginViewModel::canSubmitChanged, this, &LoginView::showState);
    // The fields are disabled while a sign-in runs, which takes the focus out of them.
    connect(&viewModel, &LoginViewModel::focusFieldChanged, this, &LoginView::showFocus);

    // Shows the state the view model already has.
    showState();
}

std::optional<QUrl> LoginView::websitePage(const QUrl &website, QStringView page)
{
    // Without a web address there is no page, so addLink adds no link.
    if (!isWebAddress(website))
        return std::nullopt;
    QUrl address = website;
    QString path = address.path();
    // Trailing slashes are trimmed before the page is appended, so a path of /app// with /register
    // becomes /app/register and an empty path becomes /register; query and fragment are dropped.
    while (path.endsWith(u'/'))
        path.chop(1);
    address.setPath(path + page);
    address.setQuery(QString());
    address.setFragment(QString());
    if (!address.isValid())
        return std::nullopt;
    return address;
}

void LoginView::addLink(QLayout &row, const QString &title, const QUrl &website, QStringView page)
{
    const std::optional<QUrl> address = websitePage(website, page);
    if (!address)
        return;
    // A button rather than a label's link: it shows when it has the keyboard focus, and Space
    // opens it.
    auto *link = new LinkButton(title, std::nullopt, TextStyles::font(TextStyle::caption), this);
    link->setAccessibleName(title);
    // The address is ours; it is only shown as the target and opened through the workspace.
    link->setToolTip(address->toString());
    connect(link, &QAbstractButton::clicked, this,
            [this, target = *address] { m_workspace.openURL(target); });
    row.addWidget(link);
    m_links.append(link);
}

void LoginView::showState()
{
    if (!m_viewModel)
        return;
    const LoginViewModel::SubmitState &state = m_viewModel->submitState();
    const bool submitting = state.kind == Kind::submitting;
    // Example: while submitting, the fields and Sign In are disabled and Sign In shows busy; on an
    // error the message shows; otherwise Sign In follows canSubmit. The message text is set in
    // every state but shown only for an error.
    m_fields->setEnabled(!submitting);
    m_error->setText(state.message);
    m_error->setVisible(state.kind == Kind::error);
    m_signIn->setBusy(submitting);
    m_signIn->setEnabled(m_viewModel->canSubmit() && !submitting);
}

void LoginView::showFocus()
{
    if (!m_viewModel)
        return;
    using Field = LoginViewModel::FocusField::Field;
    const LoginViewModel::FocusField &focus = m_viewModel->focusField();
    QLineEdit *field = nullptr;
    if (focus.field == Field::email)
        field = m_email;
    else if (focus.field == Field::password)
        field = m_password;
    // A focus request for neither field changes nothing.
    if (!field)
        return;
    field->setFocus(Qt::OtherFocusReason);
    // Either the whole text is selected, or the cursor goes to the end with no selection.
    if (focus.selectsText)
        field->selectAll();
    else
        field->end(false);
}

} // namespace Quillmarten
