/*
 * Empties layouts by recursion, handing widgets over for deferred deletion while the layout items
 * are freed on the spot.
 */
#include "core/widgets/cards/deferred_delete.h"

#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

void deleteWidgetLater(QWidget *widget)
{
    if (!widget)
        return;
    widget->hide();
    widget->setParent(nullptr);
    widget->deleteLater();
}

void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        if (QWidget *widget = item->widget())
            deleteWidgetLater(widget);
        else if (QLayout *child = item->layout())
            clearLayout(child);
        // takeAt gives up ownership, so the item must be freed here; for a nested layout the item
        // is that layout itself, emptied just before.
        delete item;
    }
}
