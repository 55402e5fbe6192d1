#pragma once

#include "core/async/clock.h"
#include "core/async/stream.h"
#include "core/state/providers.h"
#include "features/lan_sharing/data/services/lan_compute_grpc_service.h"

#include <QCoro/QCoroTask>

#include <chrono>
#include <memory>

// The compute service of these providers; tests override it.
extern const Provider<LanComputeGrpcService *> lanComputeServiceProvider;

// The latest compute status; never an error (every failure gives the default
// status). Each reconnect waits the current delay and doubles the stored one
// up to 60 s; every completed attempt puts it back to 5 s, so an unreachable
// agent is retried after 5 s, 10 s and then every 5 s. One timer at most.
class ComputeStatusNotifier final : public AsyncNotifier<ComputeStatus>
{
public:
    static constexpr std::chrono::milliseconds kInitialDelay{5000};
    static constexpr std::chrono::milliseconds kMaxDelay{60000};

    ~ComputeStatusNotifier() override;
    QCoro::Task<ComputeStatus> build() override;

    std::chrono::milliseconds reconnectDelay() const { return m_reconnectDelay; }

private:
    QCoro::Task<ComputeStatus> init();
    QCoro::Task<> reconnect();
    void scheduleReconnect();
    void dispose();

    StreamSubscription m_subscription;
    std::unique_ptr<Timer> m_reconnectTimer;
    std::chrono::milliseconds m_reconnectDelay = kInitialDelay;
};

// Never disposed while the process runs: retries go on without watchers.
extern const AsyncNotifierProvider<ComputeStatusNotifier> computeStatusProvider;
