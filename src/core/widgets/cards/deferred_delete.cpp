#include "core/widgets/cards/deferred_delete.h"

#include <QtWidgets/QWidget>

void deleteWidgetLater(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}
