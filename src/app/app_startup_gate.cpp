/*
 * Swaps between splash, failure and root pages according to the outcome of an asynchronous load.
 * Each attempt has its own Run; the load and two timers write to it and then ask settle whether it
 * is time to change the page. Callbacks hold the Run weakly and the gate owns it, so replacing
 * m_run makes the late callbacks of an earlier attempt harmless to the new one. The scope must
 * exist before the root view is built and outlive it.
 */
#include "app/app_startup_gate.h"

#include "app/startup_pages.h"
#include "base/errors.h"
#include "core/async/clock.h"
#include "core/debug/keys/app.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/state/providers.h"
#include "features/ad/presentation/providers/promotion_providers.h"
#include "features/ad/ui/region/tool_promotion_override.h"
#include "features/knowledge_base/presentation/providers/knowledge_base_providers.h"

#include <QtCore/QPointer>
#include <QtWidgets/QStackedLayout>

#include <optional>

// One run of the sequence: whichever of result, minimum time and time-out
// comes last settles it.
struct AppStartupGate::Run
{
    bool minimumElapsed = false;
    bool settled = false;
    std::optional<AppBootstrapSnapshot> snapshot;
    std::exception_ptr failure;
    std::unique_ptr<Timer> minimumTimer;
    std::unique_ptr<Timer> timeoutTimer;

    // At most one of the two is set: whoever writes an outcome checks here first, so the first one
    // stands.
    bool hasOutcome() const { return snapshot.has_value() || failure != nullptr; }
};

namespace {

// The arguments are taken by value because they live in the coroutine's frame, which can outlast
// both the gate and the run.
QCoro::Task<> awaitLoad(QCoro::Task<AppBootstrapSnapshot> task, std::weak_ptr<AppStartupGate::Run> weakRun,
                        std::function<void()> onOutcome)
{
    std::optional<AppBootstrapSnapshot> snapshot;
    std::exception_ptr failure;
    try {
        snapshot.emplace(co_await task);
    } catch (...) {
        failure = std::current_exception();
    }
    const std::shared_ptr<AppStartupGate::Run> run = weakRun.lock();
    if (!run || run->hasOutcome())
        co_return; // replaced by a retry, or already timed out
    run->snapshot = std::move(snapshot);
    run->failure = failure;
    onOutcome();
}

} // namespace

AppStartupGate::AppStartupGate(ProviderContainer &root, Loader loader, RootViewFactory rootView, TimerFactory &timers,
                               Options options, QWidget *parent)
    : QWidget(parent)
    , m_root(root)
    , m_loader(std::move(loader))
    , m_rootView(std::move(rootView))
    , m_timers(timers)
    , m_options(options)
    , m_layout(new QStackedLayout(this))
{
    setObjectName(MCPDebugKeys::appStartupGate());
    start();
}

AppStartupGate::~AppStartupGate()
{
    // The root view reads its scope until it goes.
    delete m_page;
    m_page = nullptr;
    // From here on a load still in progress finds its weak pointer empty and drops its result.
    m_run.reset();
    m_scope.reset();
}

void AppStartupGate::retry()
{
    start();
}

void AppStartupGate::start()
{
    auto run = std::make_shared<Run>();
    m_run = run;
    showPage(new StartupSplashPage(this));
    const std::weak_ptr<Run> weak = run;
    QPointer<AppStartupGate> self(this);
    auto check = [self, weak] {
        if (const std::shared_ptr<Run> current = weak.lock(); self && current)
            self->settle(current);
    };
    // The run owns this timer, so the callback captures it weakly; a shared pointer would form a
    // cycle that keeps the run alive.
    run->minimumTimer = m_timers.singleShot(m_options.minimumSplash, [weak, check] {
        if (const std::shared_ptr<Run> current = weak.lock()) {
            current->minimumElapsed = true;
            check();
        }
    });
    // Writes a failure only while there is no outcome. A load that finishes afterwards sees that
    // failure and is ignored.
    run->timeoutTimer = m_timers.singleShot(m_options.timeout, [weak, check] {
        if (const std::shared_ptr<Run> current = weak.lock(); current && !current->hasOutcome()) {
            current->failure = std::make_exception_ptr(StateError(QStringLiteral("应用启动准备超时")));
            check();
        }
    });
    QCoro::Task<AppBootstrapSnapshot> load = [this]() -> QCoro::Task<AppBootstrapSnapshot> {
        // A loader that throws before its first suspension fails the run the same way.
        try {
            return m_loader();
        } catch (...) {
            // This lambda is a coroutine only because of the co_return after the throw. That way
            // the error is kept in the task and surfaces at the co_await in awaitLoad; without it
            // the exception would leave start.
            auto rethrow = [](std::exception_ptr error) -> QCoro::Task<AppBootstrapSnapshot> {
                std::rethrow_exception(error);
                co_return AppBootstrapSnapshot(Language(), I18nService());
            };
            return rethrow(std::current_exception());
        }
    }();
    // Dropping a QCoro task does not stop its coroutine. A load that finishes at once reaches
    // settle from here, before the minimum time is up, and then waits for the timer.
    auto watcher = awaitLoad(std::move(load), weak, check);
    Q_UNUSED(watcher);
}

void AppStartupGate::settle(const std::shared_ptr<Run> &run)
{
    // With the default 420 ms minimum, a load done at 100 ms is shown at 420 ms, and one done at
    // 900 ms is shown at 900 ms. Runs replaced by a retry and runs already settled stop here.
    if (run != m_run || run->settled || !run->minimumElapsed || !run->hasOutcome())
        return;
    // Set before pages change and signals go out, so a call coming back in from there cannot
    // settle the run twice.
    run->settled = true;
    run->timeoutTimer.reset();
    if (run->failure) {
        Log::e(QStringLiteral("应用启动准备失败"), LogError(run->failure, true));
        QPointer<AppStartupGate> self(this);
        showPage(new StartupFailurePage(
            [self] {
                if (self)
                    self->retry();
            },
            this));
        Q_EMIT failed();
        return;
    }
    showRoot(*run->snapshot);
}

void AppStartupGate::showRoot(const AppBootstrapSnapshot &snapshot)
{
    // The scope is a child of the root container and carries the loaded language and tables as
    // overrides, so the pages read them without waiting.
    m_scope = std::make_unique<ProviderContainer>(
        std::vector<Override>{
            promotionGatewayProvider.overrideWith(
                [](Ref &) -> std::shared_ptr<PromotionGateway> { return std::make_shared<JsonPromotionGateway>(); }),
            promotionScopeProvider.overrideWithValue(PromotionScope{0, QStringLiteral("device-local:anonymous")}),
            bootstrapLanguageProvider.overrideWithValue(snapshot.language()),
            bootstrapI18nProvider.overrideWithValue(std::optional<I18nService>(snapshot.i18n())),
            knowledgeBaseChoicesOverride(),
            toolPromotionOverride(),
        },
        &m_root);
    showPage(m_rootView(*m_scope, this));
    Q_EMIT ready();
}

void AppStartupGate::showPage(QWidget *page)
{
    QWidget *old = m_page;
    m_page = page;
    // The new page is current before the old one leaves the layout, so there is no moment without
    // a page.
    m_layout->addWidget(page);
    m_layout->setCurrentWidget(page);
    if (old) {
        m_layout->removeWidget(old);
        // Deferred: a retry comes from a button of the page being replaced.
        old->hide();
        old->deleteLater();
    }
}
