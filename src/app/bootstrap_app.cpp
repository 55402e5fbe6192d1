#include "app/bootstrap_app.h"

#include <QtWidgets/QMainWindow>

QCoro::Task<> bootstrapApp()
{
    auto *window = new QMainWindow;
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setWindowTitle(QStringLiteral("Orvane"));
    window->setMinimumSize(900, 600);
    window->resize(1280, 850);
    window->show();
    co_return;
}
