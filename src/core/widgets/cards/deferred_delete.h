#pragma once

class QLayout;
class QWidget;

// Takes a widget out of its parent now and deletes it from the event loop.
// A list rebuilt from a click must not delete the widget whose event is
// still being delivered; this hides it at once and frees it afterwards.
void deleteWidgetLater(QWidget *widget);

// Empties a layout, nested layouts included, its widgets going through
// deleteWidgetLater: the pressed button may be among them.
void clearLayout(QLayout *layout);
