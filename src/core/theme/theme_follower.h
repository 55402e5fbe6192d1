#pragma once

#include <QtCore/QObject>

#include <functional>

class QEvent;
class QWidget;

// Re-runs a widget's refresh once on the event loop's next pass after each
// ThemeContextX::apply (all palette events of one apply give one call), and
// whenever schedule() asks, e.g. on a language change. Deferred, so a refresh
// may rebuild the widget's children while Qt still sends palette events.
class ThemeFollower final : public QObject
{
public:
    ThemeFollower(QWidget *widget, std::function<void()> refresh);
    void schedule();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    std::function<void()> m_refresh;
    quint64 m_generation = 0;
    bool m_pending = false;
};
