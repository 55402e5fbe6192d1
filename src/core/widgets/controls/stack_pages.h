#pragma once

#include <QtWidgets/QStackedWidget>

// A stack is as large as its largest page. These size it by the shown page
// instead: hidden pages stop counting, so a page never laid out at a real
// width (a tall loading placeholder, a word-wrapped text asking for a very
// tall minimum) cannot make a short page scroll or stretch the window.
inline void fitStackPoliciesToCurrent(QStackedWidget *stack)
{
    QWidget *current = stack->currentWidget();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *each = stack->widget(i);
        const QSizePolicy::Policy policy = each == current ? QSizePolicy::Preferred : QSizePolicy::Ignored;
        each->setSizePolicy(policy, policy);
    }
    stack->updateGeometry();
}

// Makes page the stack's current one, sized as above.
inline void showStackPage(QStackedWidget *stack, QWidget *page)
{
    stack->setCurrentWidget(page);
    fitStackPoliciesToCurrent(stack);
}

// Keeps the stack sized by its current page from now on. Call it once the
// pages are added.
inline void fitStackToCurrent(QStackedWidget *stack)
{
    fitStackPoliciesToCurrent(stack);
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, [stack] { fitStackPoliciesToCurrent(stack); });
}
