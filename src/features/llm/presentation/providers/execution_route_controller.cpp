/*
 * Keeps the route receipts of one run up to date while they move. A change of the run, a regained
 * connection, a reload or the poll timer leads to read(), which awaits the gateway, checks the
 * reply against the receipts shown and then arms the next poll. A generation number ties a reply
 * to the read that asked for it, so an overtaken one changes nothing. The providers at the end
 * derive the current authority and select the controller whose state is shown.
 */
#include "features/llm/presentation/providers/execution_route_controller.h"

#include "core/async/uncaught_error.h"
#include "core/connection/connection_provider.h"
#include "core/state/timer_factory_provider.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_run_list_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QHash>
#include <QtCore/QSet>

bool ExecutionRouteReceiptView::isTerminal() const
{
    switch (state) {
    case RouteReceiptState::succeeded:
    case RouteReceiptState::failed:
    case RouteReceiptState::cancelled:
    case RouteReceiptState::timedOut:
    // An unknown result counts as final too, so such a receipt does not keep the polling alive.
    case RouteReceiptState::resultUnknown:
        return true;
    default:
        return false;
    }
}

bool ExecutionRouteViewState::hasNonTerminal() const
{
    for (const ExecutionRouteReceiptView &receipt : receipts) {
        if (!receipt.isTerminal())
            return true;
    }
    // An empty list ends here as well, which is why scheduleNextPoll() looks at the active run
    // separately.
    return false;
}

ExecutionRouteGateway::~ExecutionRouteGateway() = default;

QCoro::Task<QList<ExecutionRouteReceiptView>> GrpcExecutionRouteGateway::listForRun(ExecutionRouteAuthority authority)
{
    auto call = m_gateway.listForRun(authority);
    co_await call;
    co_return {};
}

std::optional<ExecutionRouteAuthority> selectExecutionRouteAuthority(const std::optional<RunListAuthority> &runList,
                                                                     const QString &runId, qint64 spaceRevision)
{
    // A run id with outer blanks is refused, not trimmed: " r1" gives none. The revision must be
    // tested before the cast below, where -1 would turn into a huge unsigned number.
    if (!runList || runId.isEmpty() || runId != runId.trimmed() || spaceRevision <= 0)
        return std::nullopt;
    return ExecutionRouteAuthority{runId,
                                   runList->profileId,
                                   quint64(runList->profileGeneration),
                                   runList->spaceId,
                                   quint64(spaceRevision),
                                   runList->projectId,
                                   runList->threadId};
}

ExecutionRouteController::ExecutionRouteController(const ExecutionRouteAuthority &authority)
    : m_authority(authority)
{
}

ExecutionRouteController::~ExecutionRouteController() = default;

ExecutionRouteViewState ExecutionRouteController::build()
{
    ref().listen(currentRunWatcherProvider,
                 [this](const AsyncValue<RunWatchSignal> *, const AsyncValue<RunWatchSignal> &next) {
                     // A change of the run may move its receipts.
                     if (next.hasValue() && !next.isLoading())
                         readLater(false);
                 });
    // Read once here so that m_connected has a value before the first change of the status
    // arrives.
    m_connected = ref().read(executionRouteTransportProvider) == NodeAgentConnectionStatus::connected;
    ref().listen(executionRouteTransportProvider,
                 [this](const NodeAgentConnectionStatus *previous, const NodeAgentConnectionStatus &next) {
                     const bool connected = next == NodeAgentConnectionStatus::connected;
                     // No previous status counts as not connected, so a first report of connected
                     // reloads as well.
                     const bool wasConnected = previous && *previous == NodeAgentConnectionStatus::connected;
                     m_connected = connected;
                     if (!connected)
                         dropConnection();
                     else if (!wasConnected && isCurrent())
                         reload();
                 });
    ref().onDispose([this] {
        // Makes a reply that is still awaited count as overtaken.
        ++m_readGeneration;
        m_pollTimer.reset();
    });
    // The first read is queued because read() uses and sets the state, which exists only after
    // build() has returned. Until then the default state shows the loading phase.
    readLater(true);
    return {};
}

void ExecutionRouteController::reload()
{
    fireAndForget(read(true));
}

bool ExecutionRouteController::isCurrent()
{
    // Tested first, so that a disposed controller does not reach for its ref.
    if (!mounted())
        return false;
    const std::optional<ExecutionRouteAuthority> current =
        ref().container().read(currentExecutionRouteAuthorityProvider);
    return current && *current == m_authority;
}

bool ExecutionRouteController::isConnected()
{
    return m_connected.value_or(false);
}

void ExecutionRouteController::readLater(bool forced)
{
    // The queued call may run after the controller is gone. The weak pointer is locked before this
    // is touched, and a failed lock drops the call.
    std::weak_ptr<NotifierBase> weak = retain();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, this, forced] {
            if (weak.lock())
                fireAndForget(read(forced));
        },
        Qt::QueuedConnection);
}

void ExecutionRouteController::failWith(ExecutionRouteFailureCode code)
{
    // The receipts stay visible in the failed phase, and the next reply is still checked against
    // them.
    const QList<ExecutionRouteReceiptView> receipts = state().receipts;
    setState(ExecutionRouteViewState{ExecutionRoutePhase::failed, receipts, code, false});
}

void ExecutionRouteController::dropConnection()
{
    // The overtaken read no longer clears m_reading, because its generation does not match any
    // more. The flag is therefore reset here; left set, it would make later reads do nothing but
    // note a pending reread.
    ++m_readGeneration;
    m_reading = false;
    m_pollTimer.reset();
    if (isCurrent())
        failWith(ExecutionRouteFailureCode::transport);
}

// Accepts a reply whole or throws. Within the reply, receipts must belong to the run and have
// distinct ids; against the shown list, none may vanish or go back. New receipts are welcome.
QList<ExecutionRouteReceiptView> ExecutionRouteController::acceptReply(const QList<ExecutionRouteReceiptView> &shown,
                                                                       const QList<ExecutionRouteReceiptView> &reply,
                                                                       const QString &runId)
{
    QHash<QString, const ExecutionRouteReceiptView *> previous;
    for (const ExecutionRouteReceiptView &receipt : shown)
        previous.insert(receipt.receiptId, &receipt);
    QSet<QString> seen;
    for (const ExecutionRouteReceiptView &receipt : reply) {
        if (receipt.runId != runId || seen.contains(receipt.receiptId))
            throw ExecutionRouteFailure(ExecutionRouteFailureCode::protocolViolation);
        seen.insert(receipt.receiptId);
        if (const ExecutionRouteReceiptView *before = previous.value(receipt.receiptId)) {
            // With revision 4 shown, revision 3 is refused and 5 accepted; another 4 passes only
            // with the same integrity value.
            if (receipt.revision < before->revision
                || (receipt.revision == before->revision && receipt.integrity != before->integrity))
                throw ExecutionRouteFailure(ExecutionRouteFailureCode::protocolViolation);
        }
    }
    for (auto it = previous.cbegin(); it != previous.cend(); ++it) {
        if (!seen.contains(it.key()))
            throw ExecutionRouteFailure(ExecutionRouteFailureCode::protocolViolation);
    }
    return reply;
}

QCoro::Task<> ExecutionRouteController::read(bool forced)
{
    // Keeps the controller alive across the await below.
    auto self = retain();
    if (!isCurrent())
        co_return;
    // One read runs at a time. Calls that arrive meanwhile collapse into a single follow-up, which
    // is unforced and so leaves the poll count as it is.
    if (m_reading) {
        m_rereadPending = true;
        co_return;
    }
    m_pollTimer.reset();
    // A forced read grants a full new round of polls.
    if (forced)
        m_pollCount = 0;
    if (!isConnected()) {
        failWith(ExecutionRouteFailureCode::transport);
        co_return;
    }
    const quint64 generation = ++m_readGeneration;
    m_reading = true;
    m_rereadPending = false;
    const QList<ExecutionRouteReceiptView> shown = state().receipts;
    setState(ExecutionRouteViewState{shown.isEmpty() ? ExecutionRoutePhase::loading : ExecutionRoutePhase::reconciling,
                                     shown, std::nullopt, false});
    const std::shared_ptr<ExecutionRouteGateway> gateway = ref().read(executionRouteGatewayProvider);
    std::optional<ExecutionRouteFailureCode> failure;
    try {
        auto call = gateway->listForRun(m_authority);
        const QList<ExecutionRouteReceiptView> reply = co_await call;
        if (isCurrent() && generation == m_readGeneration) {
            // A violation thrown here is caught below, so the shown receipts stay and the phase
            // becomes failed.
            const QList<ExecutionRouteReceiptView> accepted = acceptReply(state().receipts, reply, m_authority.runId);
            setState(ExecutionRouteViewState{ExecutionRoutePhase::ready, accepted, std::nullopt, false});
            scheduleNextPoll();
        }
    } catch (const ExecutionRouteFailure &error) {
        failure = error.code();
    } catch (...) {
        failure = ExecutionRouteFailureCode::internal;
    }
    if (!mounted())
        co_return;
    if (failure && isCurrent() && generation == m_readGeneration)
        failWith(*failure);
    // Only the latest read may clear the flag. If read 5 is waiting when the connection drops, the
    // generation becomes 6 and a reload starts read 7; the late reply of 5 must not end 7.
    if (generation == m_readGeneration) {
        m_reading = false;
        if (m_rereadPending && isCurrent() && isConnected())
            readLater(false);
    }
}

void ExecutionRouteController::scheduleNextPoll()
{
    const ExecutionRouteViewState current = state();
    // An active run without receipts is polled too, since its first receipt may still come. Once
    // receipts exist, only their own states decide.
    const bool runActive = current.receipts.isEmpty() && ref().container().read(currentRunIsActiveProvider);
    if (!isCurrent() || !isConnected())
        return;
    if (!current.hasNonTerminal() && !runActive)
        return;
    const ExecutionRoutePollPolicy policy = ref().container().read(executionRoutePollPolicyProvider);
    // The count spans all unforced reads since the last forced one. With the default policy, 12
    // timers of 2000 ms give about 24 seconds of waiting; after that no timer is armed and the
    // state is marked as exhausted.
    if (m_pollCount < policy.maxPolls) {
        ++m_pollCount;
        TimerFactory *timers = ref().container().read(timerFactoryProvider);
        std::weak_ptr<NotifierBase> weak = retain();
        m_pollTimer = timers->singleShot(policy.interval, [weak, this] {
            if (weak.lock() && isCurrent() && isConnected())
                fireAndForget(read(false));
        });
        return;
    }
    setState(ExecutionRouteViewState{ExecutionRoutePhase::ready, current.receipts, std::nullopt, true});
}

const Provider<std::optional<ExecutionRouteAuthority>> currentExecutionRouteAuthorityProvider{
    [](Ref &ref) -> std::optional<ExecutionRouteAuthority> {
        const std::optional<RunListAuthority> runList = ref.watch(currentRunListAuthorityProvider);
        const std::optional<QString> runId = ref.watch(currentRunIdProvider);
        const qint64 revision = ref.watch(activeSpaceRevisionProvider);
        // Trimming happens here because the selection refuses untrimmed ids. A missing run becomes
        // an empty id and so gives no authority.
        return selectExecutionRouteAuthority(runList, runId ? runId->trimmed() : QString(), revision);
    }};

// Keyed by the whole authority, so a new space revision or thread gets its own controller and
// starts without the receipts of the former one.
const NotifierProviderFamily<ExecutionRouteController, ExecutionRouteAuthority> executionRouteControllerProvider{
    {.autoDispose = true}};

const Provider<std::optional<ExecutionRouteViewState>> currentExecutionRouteStateProvider{
    [](Ref &ref) -> std::optional<ExecutionRouteViewState> {
        const std::optional<ExecutionRouteAuthority> authority = ref.watch(currentExecutionRouteAuthorityProvider);
        if (!authority)
            return std::nullopt;
        return ref.watch(executionRouteControllerProvider(*authority));
    }};

const Provider<std::shared_ptr<ExecutionRouteGateway>> executionRouteGatewayProvider{
    [](Ref &) -> std::shared_ptr<ExecutionRouteGateway> { return std::make_shared<GrpcExecutionRouteGateway>(); }};

const Provider<NodeAgentConnectionStatus> executionRouteTransportProvider{
    [](Ref &ref) { return ref.watch(connectionNotifierProvider).status; }};

const Provider<ExecutionRoutePollPolicy> executionRoutePollPolicyProvider{
    [](Ref &) { return ExecutionRoutePollPolicy{}; }};
