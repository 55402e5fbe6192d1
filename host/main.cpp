#include "app/bootstrap_app.h"

#include <QtWidgets/QApplication>

int main(int argc, char *argv[])
{
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Orvane"));
    QApplication::setOrganizationName(QStringLiteral("tessaramundelion"));

    QCoro::Task<> startup = bootstrapApp();
    return QApplication::exec();
}
