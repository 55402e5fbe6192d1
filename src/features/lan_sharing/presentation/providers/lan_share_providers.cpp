/*
 * Keeps one LAN configuration record in step with the login state, the active space and the user's
 * edits. A login or space change schedules a zero-delay timer that raises the epoch, which makes
 * LanShareNotifier rebuild, count up m_scope and load again. toggle() and enableWithPassword()
 * show the expected result before they call the service, then publish what it stored or undo the
 * switches they set. Code that resumes after a co_await compares its saved scope with m_scope
 * before it touches the state, because a rebuild may have happened while it waited.
 */
#include "features/lan_sharing/presentation/providers/lan_share_providers.h"

#include "core/async/clock.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/log/log.h"
#include "core/state/timer_factory_provider.h"
#include "features/auth/presentation/providers/auth_providers.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <chrono>
#include <memory>

namespace {

using ConfigValue = AsyncValue<LanGlobalConfig>;

} // namespace

const Provider<LanShareConfigLoader> lanShareConfigLoaderProvider{[](Ref &ref) -> LanShareConfigLoader {
    // Watched rather than read, so a replaced service yields a new loader; load() fetches the
    // loader anew on each call and picks it up.
    LanGlobalConfigGrpcService *service = ref.watch(lanGlobalConfigGrpcServiceProvider);
    return [service] { return service->loadConfig(); };
}};

int LanShareScopeEpochNotifier::advance()
{
    const int before = state();
    setState(before + 1);
    return before;
}

const Provider<std::monostate> lanShareScopeSyncProvider{[](Ref &ref) {
    // The listeners hold copies of scheduleRefresh, so the timer slot is shared through a pointer:
    // all of them must replace the same pending timer.
    auto pending = std::make_shared<std::unique_ptr<Timer>>();
    TimerFactory *timers = ref.read(timerFactoryProvider);
    ProviderContainer *container = &ref.container();
    // The timer goes with this provider, so the container outlives it.
    const auto scheduleRefresh = [pending, timers, container] {
        // Dropping the pending timer merges changes: when login and space both change in one turn,
        // the second call discards the first timer and the epoch goes up by 1, not 2.
        pending->reset();
        *pending = timers->singleShot(std::chrono::milliseconds(0),
                                      [container] { container->notifier(lanShareScopeEpochProvider).advance(); });
    };
    ref.listen(isLoggedInProvider, [scheduleRefresh](const bool *previous, const bool &next) {
        if (!previous || *previous != next)
            scheduleRefresh();
    });
    ref.listen(activeSpaceIdProvider, [scheduleRefresh](const QString *previous, const QString &next) {
        if (!previous || *previous != next)
            scheduleRefresh();
    });
    ref.onDispose([pending] { pending->reset(); });
    return std::monostate{};
}};

QCoro::Task<LanGlobalConfig> LanShareNotifier::build()
{
    ref().watch(lanShareScopeSyncProvider);
    ref().watch(lanShareScopeEpochProvider);
    // Counted before the usability check, so a logout also outdates the answers still on their way
    // for the former scope.
    ++m_scope;
    if (!isUsable())
        co_return LanGlobalConfig{};
    auto loading = load();
    co_return co_await loading;
}

bool LanShareNotifier::isUsable()
{
    // Read, not watched: a watch here would rebuild the notifier directly on each login or space
    // change and bypass the merging done by the epoch timer.
    return ref().read(isLoggedInProvider) && !ref().read(activeSpaceIdProvider).trimmed().isEmpty();
}

// Null while loading even if a previous value is still held, so edits made during refresh() do
// nothing. The pointer leads into the current state; callers copy the record before their next
// setState().
const LanGlobalConfig *LanShareNotifier::loadedRecord() const
{
    const ConfigValue &current = state();
    if (current.isLoading() || current.hasError())
        return nullptr;
    return current.valueOrNull();
}

LanGlobalConfigGrpcService &LanShareNotifier::service()
{
    return *ref().read(lanGlobalConfigGrpcServiceProvider);
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::load()
{
    auto self = retain();
    try {
        // The local copy keeps the function object alive across the await, which a loader written
        // as a coroutine lambda needs for its captures.
        const LanShareConfigLoader loader = ref().read(lanShareConfigLoaderProvider);
        auto call = loader();
        co_return co_await call;
    } catch (...) {
        // The defaults hold until a load succeeds.
        Log::w(QStringLiteral("[LAN] 读取共享配置失败"), LogError(std::current_exception()));
        co_return LanGlobalConfig{};
    }
}

QCoro::Task<LanGlobalConfig> LanShareNotifier::updateBoolConfig(LanConfigSwitch which, bool value)
{
    auto self = retain();
    auto call = service().updateConfig(lanConfigChangeFor(which, value));
    co_return co_await call;
}

void LanShareNotifier::restoreSwitches(std::uint64_t scope, const LanGlobalConfig &before,
                                       std::initializer_list<LanConfigSwitch> switches, bool restorePassword)
{
    if (!mounted() || scope != m_scope)
        return;
    const LanGlobalConfig *current = loadedRecord();
    if (!current)
        return;
    // Starts from the record shown now, not from before. If A was switched on, B was switched on
    // meanwhile and A then fails, the result is A off and B on.
    LanGlobalConfig restored = *current;
    for (const LanConfigSwitch which : switches)
        restored = withLanConfigSwitch(restored, which, lanConfigSwitchValue(before, which));
    if (restorePassword)
        restored = restored.copyWith({.hasPassword = before.hasPassword});
    setState(ConfigValue::data(restored));
}

QCoro::Task<> LanShareNotifier::toggle(QString key, bool value)
{
    auto self = retain();
    if (!isUsable())
        co_return;
    const LanGlobalConfig *current = loadedRecord();
    if (!current)
        co_return;
    // An unknown key ends the call before the state or the service is touched.
    const std::optional<LanConfigSwitch> which = lanConfigSwitchForKey(key);
    if (!which)
        co_return;
    // Both are taken before the first await: the copy is what a failure restores, the scope tells
    // whether the answer still belongs to the shown record.
    const LanGlobalConfig before = *current;
    const std::uint64_t scope = m_scope;
    setState(ConfigValue::data(withLanConfigSwitch(before, *which, value)));
    bool failed = false;
    try {
        auto call = updateBoolConfig(*which, value);
        const LanGlobalConfig stored = co_await call;
        if (mounted() && scope == m_scope)
            setState(ConfigValue::data(stored));
    } catch (...) {
        failed = true;
    }
    // Another switch may have changed meanwhile: only this one goes back.
    if (failed)
        restoreSwitches(scope, before, {*which}, false);
}

QCoro::Task<std::optional<QString>> LanShareNotifier::setPassword(QString password)
{
    auto self = retain();
    if (!isUsable())
        co_return std::nullopt;
    const std::uint64_t scope = m_scope;
    std::exception_ptr failure;
    try {
        auto call = service().setPassword(std::move(password));
        co_await call;
    } catch (...) {
        failure = std::current_exception();
    }
    // Nothing was shown in advance here, so a failure leaves the state alone and needs no
    // restoring.
    if (failure)
        co_return publicErrorMessage(failure);
    auto publishing = publishFresh(scope);
    co_await publishing;
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> LanShareNotifier::enableWithPassword(QString password)
{
    auto self = retain();
    if (!isUsable())
        co_return std::nullopt;
    const LanGlobalConfig *current = loadedRecord();
    if (!current)
        co_return std::nullopt;
    const LanGlobalConfig before = *current;
    const std::uint64_t scope = m_scope;
    setState(ConfigValue::data(before.copyWith({.enabled = true, .hasPassword = true})));
    std::exception_ptr failure;
    try {
        // The password goes first: if that call throws, the request to enable sharing is never
        // sent.
        auto passwordCall = service().setPassword(std::move(password));
        co_await passwordCall;
        LanConfigChange open;
        open.enabled = true;
        auto updateCall = service().updateConfig(open);
        co_await updateCall;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        // Both fields set in advance go back together, hence the extra flag for hasPassword, which
        // is not among the switches.
        restoreSwitches(scope, before, {LanConfigSwitch::enabled}, true);
        co_return publicErrorMessage(failure);
    }
    auto publishing = publishFresh(scope);
    co_await publishing;
    co_return std::nullopt;
}

// Needs no error handling of its own, since load() turns a failure into the default record.
QCoro::Task<> LanShareNotifier::publishFresh(std::uint64_t scope)
{
    auto self = retain();
    auto loading = load();
    const LanGlobalConfig fresh = co_await loading;
    if (mounted() && scope == m_scope)
        setState(ConfigValue::data(fresh));
}

QCoro::Task<> LanShareNotifier::refresh()
{
    auto self = retain();
    // Keeps the old record inside the loading state, so watchers can go on showing it during the
    // reload.
    setState(ConfigValue::loading().copyWithPrevious(state()));
    const std::uint64_t scope = m_scope;
    LanGlobalConfig fresh;
    // When the LAN is not usable, no request is made and the default record ends the loading
    // state.
    if (isUsable()) {
        auto loading = load();
        fresh = co_await loading;
    }
    if (mounted() && scope == m_scope)
        setState(ConfigValue::data(fresh));
}

const Provider<LanGlobalConfigGrpcService *> lanGlobalConfigGrpcServiceProvider{
    [](Ref &) { return &LanGlobalConfigGrpcService::instance(); }};
const NotifierProvider<LanShareScopeEpochNotifier> lanShareScopeEpochProvider;
const AsyncNotifierProvider<LanShareNotifier> lanShareConfigProvider;
