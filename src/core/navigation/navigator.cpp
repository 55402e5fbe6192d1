#include "core/navigation/navigator.h"

Navigator::Navigator(QWidget *parent)
    : QStackedWidget(parent)
{
}

void Navigator::setRoot(QWidget *page)
{
    while (count() > 0) {
        QWidget *old = widget(count() - 1);
        removeWidget(old);
        old->deleteLater();
    }
    addWidget(page);
    setCurrentWidget(page);
    Q_EMIT stackChanged();
}

void Navigator::push(QWidget *page)
{
    addWidget(page);
    setCurrentWidget(page);
    page->setFocus(Qt::OtherFocusReason);
    Q_EMIT stackChanged();
}

bool Navigator::pop()
{
    if (!canPop())
        return false;
    QWidget *old = widget(count() - 1);
    removeWidget(old);
    // Deferred: pop is often called from a handler of the page itself.
    old->deleteLater();
    setCurrentIndex(count() - 1);
    Q_EMIT stackChanged();
    return true;
}

void Navigator::popToRoot()
{
    bool changed = false;
    while (count() > 1) {
        QWidget *old = widget(count() - 1);
        removeWidget(old);
        old->deleteLater();
        changed = true;
    }
    if (changed) {
        setCurrentIndex(0);
        Q_EMIT stackChanged();
    }
}

bool Navigator::canPop() const
{
    return count() > 1;
}

int Navigator::depth() const
{
    return count();
}

QWidget *Navigator::top() const
{
    return count() > 0 ? widget(count() - 1) : nullptr;
}

Navigator *Navigator::of(const QWidget *widget)
{
    for (QWidget *w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget()) {
        if (auto *navigator = qobject_cast<Navigator *>(w))
            return navigator;
    }
    return nullptr;
}

bool Navigator::pushFrom(const QWidget *from, QWidget *page)
{
    Navigator *navigator = of(from);
    if (!navigator) {
        delete page;
        return false;
    }
    navigator->push(page);
    return true;
}

bool Navigator::go(const QWidget *from, const QString &location)
{
    Navigator *navigator = of(from);
    if (!navigator)
        return false;
    Q_EMIT navigator->locationRequested(location);
    return true;
}
