/*
 * Brings a focused control, or a rectangle inside one, into view by scrolling the areas around it.
 * An application-wide event filter handles focus that arrives by Tab or Shift+Tab, while showArea
 * is called directly when focus moves within a control. Both climb the parent chain and act on
 * each QScrollArea whose content holds the control.
 */
#include "core/widgets/focus/scroll_to_focus.h"

#include "core/widgets/focus/app_event_filter.h"

#include <QtGui/QFocusEvent>
#include <QtWidgets/QScrollArea>

namespace {

class ScrollToFocusFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::FocusIn || !watched->isWidgetType())
            return false;
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason)
            return false;
        auto *focused = static_cast<QWidget *>(watched);
        // Innermost first: an outer area then scrolls to where the inner one put it.
        for (QWidget *up = focused->parentWidget(); up; up = up->parentWidget()) {
            auto *area = qobject_cast<QScrollArea *>(up);
            // isAncestorOf is false for the content widget itself, so focus on it scrolls nothing.
            if (area && area->widget() && area->widget()->isAncestorOf(focused))
                area->ensureWidgetVisible(focused);
        }
        return false;
    }
};

} // namespace

void ScrollToFocus::showArea(QWidget *control, const QRect &area)
{
    for (QWidget *up = control->parentWidget(); up; up = up->parentWidget()) {
        auto *scroll = qobject_cast<QScrollArea *>(up);
        if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(control))
            continue;
        const QRect inContent(control->mapTo(scroll->widget(), area.topLeft()), area.size());
        // ensureVisible takes a point and margins, so half the size plus 8 covers the rectangle
        // with a rim: 100 by 60 gives margins of 58 and 38.
        scroll->ensureVisible(inContent.center().x(), inContent.center().y(), inContent.width() / 2 + 8,
                              inContent.height() / 2 + 8);
    }
}

void ScrollToFocus::install(QCoreApplication *app)
{
    installApplicationFilterOnce<ScrollToFocusFilter>(app, QStringLiteral("scroll_to_focus"));
}
