#pragma once

#include "features/shell/presentation/models/route_location.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>

class ProviderContainer;
class QWidget;

using PageBuilder = std::function<QWidget *(ProviderContainer &, const RouteLocation &, QWidget *parent)>;
using PageUpdater = std::function<void(QWidget *page, const RouteLocation &)>;

// One route: full path, name, branch and how its page is made.
struct RouteDefinition
{
    QString path;
    QString name;
    int branch = 0;
    PageBuilder build;
    // A page built once is kept when its route is opened again (only a page
    // made anew per visit, such as the task monitor, is replaced).
    bool keepPage = true;
    // For kept pages whose arguments come from the query.
    PageUpdater update;
};

// Every route of the application, branch by branch.
const QList<RouteDefinition> &appRouteTable();
