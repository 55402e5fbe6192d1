/*
 * Keeps at most one login dialog open at a time. A static pointer remembers it,
 * showAuthLoginDialog returns early while that pointer is set, and openAuthLoginDialog hands it
 * out.
 */
#include "features/auth/presentation/widgets/auth_login_dialog.h"

#include "core/widgets/dialogs/app_dialog.h"

#include <QtCore/QPointer>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

namespace {

QPointer<ResponsiveDialog> &openDialog()
{
    // QPointer turns null by itself once the dialog is deleted, so no close handler has to reset
    // it.
    static QPointer<ResponsiveDialog> dialog;
    return dialog;
}

} // namespace

void showAuthLoginDialog(QWidget *context, AuthLoginDialogOptions options)
{
    Q_UNUSED(options);
    if (openDialog())
        return;
    auto *dialog = new ResponsiveDialog(context ? context->window() : nullptr, false);
    dialog->setObjectName(QStringLiteral("auth_login_dialog"));
    // Closing must delete the dialog: a merely hidden one would keep openDialog() set and block
    // the next.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setTitle(QStringLiteral("登录"));
    auto *page = new QLabel(QStringLiteral("AuthLoginPage"), dialog);
    page->setObjectName(QStringLiteral("AuthLoginPage"));
    dialog->setContent(page);
    auto *close = new QPushButton(QStringLiteral("关闭"), dialog);
    close->setProperty("variant", QStringLiteral("text"));
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(close);
    openDialog() = dialog;
    dialog->open();
}

QWidget *openAuthLoginDialog()
{
    return openDialog();
}
