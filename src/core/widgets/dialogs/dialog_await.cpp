#include "core/widgets/dialogs/dialog_await.h"

#include <QCoro/QCoroSignal>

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
