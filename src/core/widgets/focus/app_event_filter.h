#pragma once

#include <QtCore/QCoreApplication>
#include <QtCore/QString>

// Installs an application-wide event filter once, however often asked. It is
// found again by name: such filters have no meta-object of their own to cast to.
template <typename Filter>
void installApplicationFilterOnce(QCoreApplication *app, const QString &name)
{
    if (!app || app->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
        return;
    auto *filter = new Filter(app);
    filter->setObjectName(name);
    app->installEventFilter(filter);
}
