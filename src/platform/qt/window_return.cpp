#include "platform/qt/window_return.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

void returnToWindow(QWidget *window, QWidget *opener)
{
    if (window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    if (opener && opener->isVisible() && opener->isEnabled() && (!window || opener->window() == window))
        opener->setFocus(Qt::OtherFocusReason);
    else if (window && (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window))
        window->setFocus(Qt::OtherFocusReason);
}
