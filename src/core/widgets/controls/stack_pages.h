#pragma once

#include <QtWidgets/QStackedWidget>

// Makes page the stack's current one. A stack is as large as its largest page;
// hidden pages stop counting, so a page never laid out at a real width (a
// word-wrapped text asking for a very tall minimum) cannot stretch the window.
inline void showStackPage(QStackedWidget *stack, QWidget *page)
{
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *each = stack->widget(i);
        const QSizePolicy::Policy policy = each == page ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        each->setSizePolicy(policy, policy);
    }
    stack->setCurrentWidget(page);
}
