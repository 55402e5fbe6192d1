#pragma once

#include "core/feedback/app_feedback_event.h"
#include "core/state/provider_container.h"
#include "core/widgets/snack_bar/app_snack_bar.h"

#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

#include <memory>
#include <optional>

class Timer;
class TimerFactory;

// Shows every new feedback event as a notice bar over its child, and is the
// host of those bars. Install it once around the routed content:
//
//     auto *listener = new AppFeedbackListener(container, content, shell);
//     router.onLocationChanged([listener](const QString &l) { listener->locationChanged(l); });
//     listener->setContentLeftInset(metrics.contentLeftInset);
//
// Events are applied after the current pass of the event loop, so of several
// events published at once only the last is shown. A location change (path
// and query) hides the bar. Bars without an action go after their time,
// counted on timers (the system's unless tests pass fake ones).
class AppFeedbackListener final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppFeedbackListener)

public:
    AppFeedbackListener(ProviderContainer &container, QWidget *child, QWidget *parent = nullptr,
                        const QString &initialLocation = {}, TimerFactory *timers = nullptr);
    ~AppFeedbackListener() override;

    QWidget *child() const { return m_child; }
    QString location() const { return m_location; }
    // The left edge of the shell's content panel: bars sit right of it.
    void setContentLeftInset(double inset);
    double contentLeftInset() const { return m_contentLeftInset; }

    // The host side: one bar at a time.
    AppSnackBar *currentSnackBar() const { return m_bar; }
    void showSnackBar(AppSnackBar *bar);
    void hideCurrentSnackBar();

    // The bar that an event is shown in, with the margin for this host.
    AppSnackBar *buildSnackBar(const AppFeedbackEvent &event) const;

    // Marks a control a bar must never cover (a composer at the foot of a
    // page, a tool page's run button and result): while it shows where the
    // bar would be, the bar sits above it, and it moves when the control does.
    static void keepClearOfNotices(QWidget *control);
    // Marks an area whose texts a bar must never cover (a settings row: its
    // title and description), where the rest of it may lie under a bar: the
    // bar keeps beside the texts it would meet while it stays 360 wide, else
    // it sits above them.
    static void keepTextClearOfNotices(QWidget *area);

public Q_SLOTS:
    // The router's location (path and query) after each navigation.
    void locationChanged(const QString &location);
    // Places the shown bar again, clear of every marked control.
    void placeCurrentBar();
    // The same after the current pass of the event loop, once however often asked.
    void placeCurrentBarLater();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void onEvent(const std::optional<AppFeedbackEvent> *previous, const std::optional<AppFeedbackEvent> &next);
    void placeBar();

    ProviderContainer &m_container;
    TimerFactory &m_timers;
    QPointer<QWidget> m_child;
    QString m_location;
    std::optional<int> m_waitingId;
    bool m_placeQueued = false;
    double m_contentLeftInset = 0;
    QPointer<AppSnackBar> m_bar;
    std::unique_ptr<Timer> m_barTimer;
    Subscription m_subscription;
};
