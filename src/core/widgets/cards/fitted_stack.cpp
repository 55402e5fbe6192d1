/*
 * Makes a stack's size hint follow its current page: every other page gets an Ignored policy,
 * which the stack's hint leaves out, at the start and on each page change.
 */
#include "core/widgets/cards/fitted_stack.h"

#include <QtWidgets/QStackedWidget>

namespace {

void applyPolicies(QStackedWidget *stack)
{
    QWidget *current = stack->currentWidget();
    for (int i = 0; i < stack->count(); ++i) {
        QWidget *page = stack->widget(i);
        page->setSizePolicy(page == current ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred)
                                            : QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored));
    }
    // Tells the parent layout to ask for the size hint again.
    stack->updateGeometry();
}

} // namespace

void fitStackToCurrent(QStackedWidget *stack)
{
    applyPolicies(stack);
    QObject::connect(stack, &QStackedWidget::currentChanged, stack, [stack] { applyPolicies(stack); });
}
