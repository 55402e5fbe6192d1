/*
 * Shows the login page in a single dialog and lets a coroutine wait until that dialog is gone. A
 * guarded pointer records the open dialog; it is checked before a new one is built and empties
 * itself when the dialog is destroyed. A successful login closes the dialog first, then runs the
 * caller's callback, then shows the notice if asked. A separate function publishes a more detailed
 * notice for callers that turned the built-in one off.
 */
#include "features/auth/ui/widgets/auth_login_dialog.h"

#include "core/debug/keys/auth.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/feedback/scaffold_messenger_x.h"
#include "core/i18n/language_providers.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/auth/ui/pages/login_page.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtWidgets/QVBoxLayout>

#include <coroutine>

namespace {

// The open-dialog record; a dialog that went away clears it by itself.
QPointer<QWidget> &openDialog()
{
    // One record for the whole process. Since it follows destruction, a dialog that is closed but
    // not yet deleted still counts as open.
    static QPointer<QWidget> dialog;
    return dialog;
}

// Resumes on the pass of the event loop after the object was destroyed.
class DestroyedAwaiter final
{
public:
    explicit DestroyedAwaiter(QObject *object)
        : m_object(object)
    {
    }
    // If the object is already gone, the waiting coroutine goes on without suspending.
    bool await_ready() const noexcept { return m_object.isNull(); }
    void await_suspend(std::coroutine_handle<> handle)
    {
        // destroyed is emitted from inside the object's destructor. Queueing the resume on the
        // application object lets that destructor finish before the coroutine continues.
        QObject::connect(m_object, &QObject::destroyed, QCoreApplication::instance(), [handle] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [handle] { handle.resume(); }, Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}

private:
    QPointer<QObject> m_object;
};

} // namespace

bool isAuthLoginDialogOpen()
{
    return !openDialog().isNull();
}

QWidget *openAuthLoginDialog()
{
    return openDialog();
}

QCoro::Task<> showAuthLoginDialog(ProviderContainer &container, QWidget *context, AuthLoginDialogOptions options)
{
    // Nothing is awaited between this check and the recording of the new dialog, so two calls
    // can't both get through.
    if (isAuthLoginDialogOpen())
        co_return;
    auto *dialog = new ResponsiveDialog(context ? context->window() : nullptr, false);
    dialog->setObjectName(MCPDebugKeys::authLoginDialog());
    // The page heads itself with the program's name; the window says what it is for.
    dialog->setWindowTitle(i18n::tr(&container, QStringLiteral("auth.sign_in"), QStringLiteral("登录")));
    dialog->setMaximumHeight(680);
    dialog->layout()->setContentsMargins(24, 20, 16, 16);
    // The success handler uses this guard, as the dialog may be gone by the time the page reports
    // a login.
    QPointer<ResponsiveDialog> guard(dialog);
    ProviderContainer *scope = &container;
    auto *page = new LoginPage(container);
    // options is copied into the handler, but the container is held by pointer and must outlive
    // the page.
    QObject::connect(page, &LoginPage::loginSucceeded, page, [guard, scope, options] {
        if (guard)
            guard->accept();
        if (options.onSuccess)
            options.onSuccess();
        if (options.announceSuccess)
            ScaffoldMessengerX::showSuccess(
                *scope, i18n::tr(scope, QStringLiteral("auth.login_success"), QStringLiteral("登录成功")));
    });
    dialog->setContent(page);
    // Everything in view without scrolling, as far as the dialog's height allows.
    const QMargins margins = dialog->layout()->contentsMargins();
    // With the margins set above, 680 - 20 - 16 leaves 644 pixels for the page.
    page->fitHeightToContent(dialog->maximumHeight() - margins.top() - margins.bottom());
    QObject::connect(page, &LoginPage::closeRequested, dialog, &QDialog::reject);
    openDialog() = dialog;
    dialog->open();
    DestroyedAwaiter closed(dialog);
    // Accepting or rejecting is not enough to end the wait; the dialog has to be destroyed.
    co_await closed;
}

void publishLoginSuccessFeedback(ProviderContainer &container)
{
    // Without a stored result there is nothing to summarise, so a plain success text is used.
    // Otherwise the summary is shown, as a warning if even one space id failed.
    const std::optional<LoginResult> result = container.read(authNotifierProvider).lastLoginResult;
    AppFeedbackNotifier &feedback = container.notifier(appFeedbackProvider);
    if (!result) {
        feedback.success(i18n::tr(&container, QStringLiteral("user_menu.login_success"), QStringLiteral("登录成功")));
        return;
    }
    const QString summary = formatLoginCertificateSummary(*result);
    if (!result->failedSpaceIds.isEmpty())
        feedback.warning(summary);
    else
        feedback.success(summary);
}
