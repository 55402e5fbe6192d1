/*
 * Relinks the Tab chain of marked areas to follow their layouts. keepTabChainInLayoutOrder
 * installs one application filter and marks the area with a property. On a Tab key press the
 * filter climbs from the receiving widget to the nearest marked one, LayoutOrder collects the
 * controls there, and the chain is relinked if it differs. The filter returns false, so the key
 * goes on to Qt, which moves focus along the updated chain.
 */
#include "core/widgets/focus/tab_reading_order.h"

#include "core/widgets/focus/app_event_filter.h"

#include <QtCore/QSet>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLayout>
#include <QtWidgets/QWidget>

namespace {

constexpr char kLayoutOrderProperty[] = "orvaneTabChainInLayoutOrder";

// A widget with a focus proxy hands its focus on, so it is no stop of its own. StrongFocus and
// WheelFocus contain the TabFocus bit and pass too.
bool takesTab(const QWidget *widget)
{
    return !widget->focusProxy() && (widget->focusPolicy() & Qt::TabFocus) == Qt::TabFocus;
}

class LayoutOrder
{
public:
    explicit LayoutOrder(QWidget *area) { visit(area); }
    QList<QWidget *> controls;

private:
    void visit(QWidget *widget)
    {
        if (m_seen.contains(widget))
            return;
        m_seen.insert(widget);
        if (takesTab(widget))
            controls << widget;
        // A compound control (a tab widget) is reached through its proxy, at its own place.
        if (QWidget *proxy = widget->focusProxy(); proxy && widget->isAncestorOf(proxy))
            visit(proxy);
        if (QLayout *layout = widget->layout())
            visitLayout(widget, layout);
        // Children already reached through a layout or proxy return at once because of m_seen, so
        // this pass adds the remaining ones. Child windows are left out with their content.
        for (QObject *child : widget->children()) {
            auto *part = qobject_cast<QWidget *>(child);
            if (part && !part->isWindow())
                visit(part);
        }
    }

    void visitLayout(QWidget *owner, QLayout *layout)
    {
        for (int i = 0; i < layout->count(); ++i) {
            QLayoutItem *item = layout->itemAt(i);
            if (QWidget *part = item->widget(); part && part->parentWidget() == owner)
                visit(part);
            else if (QLayout *inner = item->layout())
                visitLayout(owner, inner);
        }
    }

    QSet<QWidget *> m_seen;
};

// The area's controls in the order the chain holds them now.
QList<QWidget *> chainedControls(QWidget *area)
{
    QList<QWidget *> chained;
    // The focus chain is a ring that also runs through widgets outside the area, so the walk ends
    // on coming back to the area.
    for (QWidget *next = area->nextInFocusChain(); next && next != area; next = next->nextInFocusChain()) {
        if (area->isAncestorOf(next) && takesTab(next))
            chained << next;
    }
    return chained;
}

void putInLayoutOrder(QWidget *area)
{
    const QList<QWidget *> wanted = LayoutOrder(area).controls;
    if (chainedControls(area) == wanted)
        return;
    // Each call puts the second control behind the first, so the pairs must go front to back: a,
    // b, c is linked as (a, b), then (b, c).
    for (qsizetype i = 1; i < wanted.size(); ++i)
        QWidget::setTabOrder(wanted.at(i - 1), wanted.at(i));
}

class TabOrderFilter final : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key != Qt::Key_Tab && key != Qt::Key_Backtab)
            return false;
        for (QWidget *up = static_cast<QWidget *>(watched); up; up = up->parentWidget()) {
            if (up->property(kLayoutOrderProperty).toBool()) {
                putInLayoutOrder(up);
                break;
            }
        }
        return false;
    }
};

} // namespace

void keepTabChainInLayoutOrder(QWidget *area)
{
    installApplicationFilterOnce<TabOrderFilter>(QCoreApplication::instance(), QStringLiteral("tab_layout_order"));
    area->setProperty(kLayoutOrderProperty, true);
}
