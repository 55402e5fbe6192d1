#pragma once

#include "app/app_bootstrap.h"

#include <QtWidgets/QWidget>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

class ProviderContainer;
class QStackedLayout;
class TimerFactory;

// Shows the splash page while the start-up sequence runs (at least the
// minimum splash time), the failure page with a retry when it fails or times
// out, and the root view, in a scope holding the start-up results, once it
// succeeds. A sequence that timed out is not cancelled; its result is ignored.
class AppStartupGate final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AppStartupGate)

public:
    using Loader = std::function<QCoro::Task<AppBootstrapSnapshot>()>;
    using RootViewFactory = std::function<QWidget *(ProviderContainer &scope, QWidget *parent)>;

    struct Options
    {
        std::chrono::milliseconds minimumSplash{420};
        std::chrono::milliseconds timeout{60000};
    };

    AppStartupGate(ProviderContainer &root, Loader loader, RootViewFactory rootView, TimerFactory &timers,
                   Options options, QWidget *parent = nullptr);
    ~AppStartupGate() override;

    // Starts a fresh run of the sequence and shows the splash page again.
    void retry();
    // The scope of the root view, once start-up has succeeded.
    ProviderContainer *scope() const { return m_scope.get(); }
    QWidget *currentPage() const { return m_page; }

    // The state of one run of the sequence.
    struct Run;

Q_SIGNALS:
    void ready();
    void failed();

private:
    void start();
    void settle(const std::shared_ptr<Run> &run);
    void showPage(QWidget *page);
    void showRoot(const AppBootstrapSnapshot &snapshot);

    ProviderContainer &m_root;
    Loader m_loader;
    RootViewFactory m_rootView;
    TimerFactory &m_timers;
    Options m_options;
    QStackedLayout *m_layout = nullptr;
    QWidget *m_page = nullptr;
    std::shared_ptr<Run> m_run;
    std::unique_ptr<ProviderContainer> m_scope;
};
