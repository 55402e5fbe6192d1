#pragma once

#include "core/async/clock.h"
#include "core/state/providers.h"
#include "features/llm/data/services/speech_gateways.h"
#include "protocol/speech/speech_rules.h"

#include <memory>
#include <optional>

struct SystemTTSPlaybackTarget
{
    QString spaceId;
    QString threadId;
    QString mediaSessionId;
    QString mediaSessionGeneration;

    bool operator==(const SystemTTSPlaybackTarget &) const = default;
};

extern const Provider<SystemTTSGateway *> systemTTSGatewayProvider;

// The conversation spoken answers belong to: the active space, the current
// thread and a ready voice session with its snapshot; none otherwise.
std::optional<SystemTTSPlaybackTarget> computeSystemTTSPlaybackTarget(Ref &ref);
extern const Provider<std::optional<SystemTTSPlaybackTarget>> systemTTSPlaybackTargetProvider;

// The node agent's system speech output: polled once a second, with the
// playback watch bound to the current target. Replies are published only
// when newer than the last published one, and one poll runs at a time, so a
// slow poll never overwrites what an action just published.
class SystemTTSNotifier final : public AsyncNotifier<speechpb::SystemTTSState>
{
public:
    QCoro::Task<speechpb::SystemTTSState> build() override;

    QCoro::Task<> setEnabled(bool enabled);
    QCoro::Task<> pause();
    QCoro::Task<> resume();
    QCoro::Task<> stop();
    QCoro::Task<> downloadModel(QString modelId);
    void clearModelDownloadProgress();

    bool modelDownloading() const;
    const std::optional<speechpb::SystemTTSModelDownloadProgress> &downloadProgress() const { return m_progress; }

private:
    void startPolling();
    QCoro::Task<> poll();
    QCoro::Task<> onTarget(std::optional<SystemTTSPlaybackTarget> target);
    void stopWatch();
    void restartWatch();
    void checkEvent(quint64 generation, const speechpb::SystemTTSPlaybackEvent &event);
    void publishError(std::exception_ptr error);
    // True when the reply of request `sequence` was published.
    bool publishReply(quint64 sequence, const speechpb::SystemTTSState &state);
    void publishCopy();
    QCoro::Task<> control(speechpb::SystemTTSControlAction action);

    SystemTTSGateway *m_gateway = nullptr;
    TimerFactory *m_timers = nullptr;
    std::unique_ptr<Timer> m_pollTimer;
    StreamSubscription m_watch;
    std::optional<SystemTTSPlaybackTarget> m_target;
    quint64 m_watchGeneration = 0;
    SystemTtsPlaybackOrder m_order;
    bool m_enabled = false;
    bool m_listenersSetUp = false;
    bool m_pollInFlight = false;
    quint64 m_requestSequence = 0;
    quint64 m_publishedSequence = 0;
    std::optional<speechpb::SystemTTSModelDownloadProgress> m_progress;
};
extern const AsyncNotifierProvider<SystemTTSNotifier> systemTTSProvider;
