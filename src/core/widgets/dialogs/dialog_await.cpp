/*
 * Waits on a dialog from a coroutine and arranges where the focus goes once it closes. Dialog,
 * opener and host are held by QPointer, as each may be destroyed before it is used again.
 */
#include "core/widgets/dialogs/dialog_await.h"

#include "platform/qt/window_return.h"

#include <QCoro/QCoroSignal>

#include <QtWidgets/QApplication>
#include <QtWidgets/QDialog>

QCoro::Task<int> awaitDialogFinished(QPointer<QDialog> dialog)
{
    if (!dialog)
        co_return QDialog::Rejected;
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    int code = dialog->result();
    if (dialog->isVisible()) {
        auto finished = qCoro(dialog.data(), &QDialog::finished);
        code = co_await std::move(finished);
    }
    if (dialog)
        dialog->deleteLater();
    co_return code;
}

void returnFocusAfterClose(QDialog *dialog)
{
    QPointer<QWidget> opener = QApplication::focusWidget();
    // A focus widget inside the dialog is not the opener. Hence the call belongs before the dialog
    // takes the focus.
    if (opener && dialog->isAncestorOf(opener))
        opener = nullptr;
    QPointer<QWidget> host = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!host && opener)
        host = opener->window();
    QObject::connect(dialog, &QDialog::finished, dialog, [opener, host] { returnToWindow(host, opener); });
}
