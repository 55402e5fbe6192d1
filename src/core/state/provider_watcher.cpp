/*
 * Holds a widget's subscriptions and drops them together when the widget or the watcher is
 * destroyed.
 */
#include "core/state/provider_watcher.h"

#include <QtWidgets/QWidget>

ProviderWatcher::ProviderWatcher(ProviderContainer &container, QWidget *widget)
    : m_container(container)
    , m_widget(widget)
{
    Q_ASSERT(widget);
    m_destroyed = QObject::connect(widget, &QObject::destroyed, widget, [this] { clear(); });
}

ProviderWatcher::~ProviderWatcher()
{
    // Without this, the widget's later destroyed signal would run clear() on a dead watcher.
    QObject::disconnect(m_destroyed);
    clear();
}

void ProviderWatcher::clear()
{
    auto subscriptions = std::move(m_subscriptions);
    m_subscriptions.clear();
}

void ProviderWatcher::add(Subscription subscription)
{
    m_subscriptions.push_back(std::move(subscription));
}
