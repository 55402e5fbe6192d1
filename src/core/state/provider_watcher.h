#pragma once

#include "core/state/provider_container.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <vector>

class QWidget;

// Lets a widget follow providers: each callback runs now with the current
// value and again on every real change. Keep it as a member of the widget; the
// subscriptions end when the watcher or the widget goes, whichever is first.
class ProviderWatcher final
{
public:
    ProviderWatcher(ProviderContainer &container, QWidget *widget);
    ~ProviderWatcher();
    Q_DISABLE_COPY_MOVE(ProviderWatcher)

    ProviderContainer &container() const { return m_container; }

    // onValue(const S &value)
    template <typename S, typename Fn>
    void watch(const ProviderOf<S> &provider, Fn onValue)
    {
        QPointer<QWidget> widget = m_widget;
        add(m_container.listen(
            provider,
            [widget, onValue](const S *, const S &next) {
                if (widget)
                    onValue(next);
            },
            true));
    }
    template <typename S, typename R, typename Fn>
    void watch(const Selection<S, R> &selection, Fn onValue)
    {
        QPointer<QWidget> widget = m_widget;
        add(m_container.listen(
            selection,
            [widget, onValue](const R *, const R &next) {
                if (widget)
                    onValue(next);
            },
            true));
    }

    // Ends every watch.
    void clear();

private:
    void add(Subscription subscription);

    ProviderContainer &m_container;
    QPointer<QWidget> m_widget;
    QMetaObject::Connection m_destroyed;
    std::vector<Subscription> m_subscriptions;
};
