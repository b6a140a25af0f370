#include "Views/Detail/SheetPresenter.h"

#include "ViewModels/LoginViewModel.h"
#include "ViewModels/ReportFlowCoordinator.h"
#include "Views/Detail/LoginView.h"
#include "Views/Detail/ReportSheet.h"

#include <QDialog>
#include <QVBoxLayout>

namespace Quillmarten {

struct SheetPresenter::Presented
{
    std::size_t source = 0;
    QPointer<QDialog> dialog;
    // A child of the presenter while the sheet is up.
    QPointer<LoginViewModel> loginForm;
    // The coordinator's; the sheet is up for exactly this form.
    QPointer<ReportViewModel> reportForm;
    QPointer<LoginView> loginView;
    QPointer<ReportSheet> reportSheet;
};

SheetPresenter::SheetPresenter(QWidget *host, Environment environment)
    : QObject(host)
    , m_host(host)
    , m_environment(std::move(environment))
{}

SheetPresenter::~SheetPresenter()
{
    // What the close path writes back must not bring up another sheet now.
    m_tearingDown = true;
    for (const Source &source : m_sources) {
        if (source.signIn && source.signIn->owner)
            disconnect(source.signIn->owner, nullptr, this, nullptr);
        if (source.reports)
            disconnect(source.reports, nullptr, this, nullptr);
    }
    if (!m_presented)
        return;
    const std::size_t index = m_presented->source;
    const bool signInFlagWasUp = m_sources[index].signIn && m_sources[index].signIn->wasShown;
    close(CloseReason::dismissed);
    // Nobody follows the flag any more: run what its fall asks for now.
    const std::optional<SignInFlag> &flag = m_sources[index].signIn;
    if (signInFlagWasUp && flag->owner && flag->afterClose)
        flag->afterClose();
}

void SheetPresenter::presentSheetsOf(ReportFlowCoordinator *coordinator)
{
    const QPointer<ReportFlowCoordinator> guarded(coordinator);
    presentSignInSheet(
        coordinator, &ReportFlowCoordinator::showLoginSheet, &ReportFlowCoordinator::setShowLoginSheet,
        &ReportFlowCoordinator::showLoginSheetChanged,
        [guarded] {
            if (guarded)
                guarded->resumeAfterLogin();
        },
        [guarded] {
            if (guarded)
                guarded->cancelPendingActions();
        });
    Source source;
    source.reports = coordinator;
    m_sources.push_back(std::move(source));
    connect(coordinator, &ReportFlowCoordinator::reportTargetChanged, this, &SheetPresenter::update);
    update();
}

std::size_t SheetPresenter::addSignInFlag(SignInFlag flag)
{
    flag.wasShown = flag.isShown();
    Source source;
    source.signIn = std::move(flag);
    m_sources.push_back(std::move(source));
    // Shown at once when the flag is up already; deferred, so the caller finishes wiring first.
    QMetaObject::invokeMethod(this, &SheetPresenter::update, Qt::QueuedConnection);
    return m_sources.size() - 1;
}

void SheetPresenter::signInFlagChanged(std::size_t index)
{
    SignInFlag &flag = *m_sources[index].signIn;
    const bool shown = flag.isShown();
    if (flag.wasShown && !shown && flag.afterClose) {
        // Later, not now: a success action lowers the flag before it carries out the request
        // that this would drop.
        QMetaObject::invokeMethod(flag.owner, flag.afterClose, Qt::QueuedConnection);
    }
    flag.wasShown = shown;
    update();
}

bool SheetPresenter::wants(const Source &source) const
{
    if (source.signIn)
        return source.signIn->owner && source.signIn->isShown();
    // The coordinator never sets a target without a form, so no empty sheet is ever shown.
    return source.reports && source.reports->reportViewModel();
}

void SheetPresenter::update()
{
    if (m_tearingDown)
        return;
    if (m_presented) {
        const Source &source = m_sources[m_presented->source];
        const bool stillWanted = source.signIn
                                     ? wants(source)
                                     : source.reports && m_presented->reportForm &&
                                           source.reports->reportViewModel() == m_presented->reportForm;
        if (stillWanted)
            return;
        close(CloseReason::stateChanged);
    }
    // One sheet at a time: the first source that asks comes up; the others wait their turn.
    for (std::size_t index = 0; index < m_sources.size(); ++index) {
        if (wants(m_sources[index])) {
            present(index);
            return;
        }
    }
}

void SheetPresenter::present(std::size_t index)
{
    const Source &source = m_sources[index];
    auto presented = std::make_unique<Presented>();
    presented->source = index;
    if (source.signIn) {
        std::unique_ptr<LoginViewModel> form = m_environment.makeLoginForm(source.signIn->onSuccess);
        if (!form) {
            // Nothing to show: the sheet counts as closed at once.
            source.signIn->hide();
            return;
        }
        form->setParent(this);
        presented->loginForm = form.release();
    } else {
        presented->reportForm = source.reports->reportViewModel();
    }
    m_presented = std::move(presented);

    auto *dialog = new QDialog(m_host, Qt::Sheet);
    m_presented->dialog = dialog;
    if (source.signIn) {
        auto *view = new LoginView(*m_presented->loginForm, dismissAction(dialog), m_environment.website,
                                   *m_environment.workspace);
        m_presented->loginView = view;
        dialog->setLayout(new QVBoxLayout);
        dialog->layout()->addWidget(view);
    } else {
        auto *view = new ReportSheet(*m_presented->reportForm, dismissAction(dialog),
                                     source.reports->reportTarget()->installed.path, m_environment.sleeper);
        m_presented->reportSheet = view;
        dialog->setLayout(new QVBoxLayout);
        dialog->layout()->addWidget(view);
    }
    dialog->layout()->setContentsMargins(0, 0, 0, 0);
    // The sheet's width is fixed and its height follows its content, also when lines come and go.
    dialog->layout()->setSizeConstraint(QLayout::SetFixedSize);
    // Escape and the window's close button both reject.
    connect(dialog, &QDialog::rejected, this, dismissAction(dialog));
    dialog->setWindowModality(Qt::WindowModal);
    dialog->show();
}

std::function<void()> SheetPresenter::dismissAction(QDialog *dialog)
{
    return [this, dialog = QPointer<QDialog>(dialog)] {
        // A sheet that has closed already, by any path, closes only once.
        if (dialog && m_presented && m_presented->dialog == dialog)
            close(CloseReason::dismissed);
    };
}

void SheetPresenter::close(CloseReason reason)
{
    std::unique_ptr<Presented> presented = std::move(m_presented);
    if (presented->dialog) {
        presented->dialog->disconnect(this);
        presented->dialog->hide();
        // Later: the close may come from within the sheet's own button or form.
        presented->dialog->deleteLater();
    }
    const Source &source = m_sources[presented->source];
    if (source.signIn) {
        if (presented->loginForm) {
            presented->loginForm->cancel();
            // The form goes with its sheet, the typed password with it; a sign-in still under
            // way finishes without it.
            presented->loginForm->deleteLater();
        }
        if (reason == CloseReason::dismissed && source.signIn->owner)
            source.signIn->hide();
    } else if (reason == CloseReason::dismissed && source.reports) {
        source.reports->reportSheetDidClose();
    }
    update();
}

QDialog *SheetPresenter::sheet() const
{
    return m_presented ? m_presented->dialog.data() : nullptr;
}

LoginView *SheetPresenter::loginView() const
{
    return m_presented ? m_presented->loginView.data() : nullptr;
}

ReportSheet *SheetPresenter::reportSheet() const
{
    return m_presented ? m_presented->reportSheet.data() : nullptr;
}

LoginViewModel *SheetPresenter::loginForm() const
{
    return m_presented ? m_presented->loginForm.data() : nullptr;
}

} // namespace Quillmarten
