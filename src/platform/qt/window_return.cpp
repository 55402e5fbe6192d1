#include "platform/qt/window_return.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

void returnToWindow(QWidget *window, QWidget *opener)
{
    if (window) {
        window->activateWindow();
        QApplication::setActiveWindow(window);
    }
    if (opener && opener->isVisible() && (!window || opener->window() == window)) {
        // Qt gives no focus to a disabled widget: a control locked while the
        // work it started runs takes it back all the same, as it held it
        // before the dialog, rather than the window or a control after it.
        const bool locked = !opener->isEnabled() && opener->testAttribute(Qt::WA_Disabled);
        if (locked)
            opener->setAttribute(Qt::WA_Disabled, false);
        opener->setFocus(Qt::OtherFocusReason);
        if (locked)
            opener->setAttribute(Qt::WA_Disabled, true);
    } else if (window && (!QApplication::focusWidget() || QApplication::focusWidget()->window() != window))
        window->setFocus(Qt::OtherFocusReason);
}
