#include "core/widgets/dialogs/dialog_await.h"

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
    if (opener && dialog->isAncestorOf(opener))
        opener = nullptr;
    QPointer<QWidget> host = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr;
    if (!host && opener)
        host = opener->window();
    QObject::connect(dialog, &QDialog::finished, dialog, [opener, host] {
        if (host) {
            host->activateWindow();
            QApplication::setActiveWindow(host);
        }
        if (opener && opener->isVisible() && opener->isEnabled() && opener->window() == host)
            opener->setFocus(Qt::OtherFocusReason);
        else if (host && (!QApplication::focusWidget() || QApplication::focusWidget()->window() != host))
            host->setFocus(Qt::OtherFocusReason);
    });
}
