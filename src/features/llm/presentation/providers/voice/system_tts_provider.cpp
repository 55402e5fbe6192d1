/*
 * Keeps the state of the system's read-aloud service current for the screens and carries out their
 * requests. State arrives by a one-second poll and as the reply to configure and control calls;
 * each request takes a rising number, so a late reply cannot overwrite a newer one. Beside that
 * runs a playback watch for the current space, thread and voice session, whose events are checked
 * for order but not copied into the state. A generation counter makes callbacks of a replaced
 * watch do nothing. Model downloads report through m_progress, published by setting the held state
 * again.
 */
#include "features/llm/presentation/providers/voice/system_tts_provider.h"

#include "core/async/async_result.h"
#include "core/async/uncaught_error.h"
#include "core/log/log.h"
#include "core/state/timer_factory_provider.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/voice/voice_session_controller.h"
#include "protocol/wire/enum_read.h"

#include <QtCore/QUuid>

namespace speechpb = tessaramundelion::facade::speech;

// Gives a target when space, thread and a ready session with a snapshot are all there, otherwise
// none. The inputs are watched, so a change in one of them leads to a new computation. Ids are
// trimmed first, so a space id of blanks counts as missing.
std::optional<SystemTTSPlaybackTarget> computeSystemTTSPlaybackTarget(Ref &ref)
{
    const QString spaceId = ref.watch(activeSpaceIdProvider).trimmed();
    const auto project = ref.watch(currentProjectProvider);
    // Two checks are needed: the project value may not have loaded, and a loaded value may hold no
    // project.
    const QString threadId = project.valueOrNull() && project.value() ? project.value()->threadId.trimmed() : QString();
    const VoiceSessionState session = ref.watch(voiceSessionProvider);
    if (spaceId.isEmpty() || threadId.isEmpty() || !session.ready() || !session.snapshot)
        return std::nullopt;
    return SystemTTSPlaybackTarget{spaceId, threadId, QString::fromStdString(session.snapshot->session_id()),
                                   QString::fromStdString(session.snapshot->session_generation())};
}

QCoro::Task<speechpb::SystemTTSState> SystemTTSNotifier::build()
{
    // build() can run again on the same notifier; the flag keeps the target listener and the
    // dispose hook from being registered twice.
    if (!m_listenersSetUp) {
        m_listenersSetUp = true;
        m_gateway = ref().read(systemTTSGatewayProvider);
        m_timers = ref().read(timerFactoryProvider);
        ref().listen(
            systemTTSPlaybackTargetProvider,
            [this](const std::optional<SystemTTSPlaybackTarget> *, const std::optional<SystemTTSPlaybackTarget> &next) {
                fireAndForget(onTarget(next));
            },
            true);
        ref().onDispose([this] {
            m_pollTimer.reset();
            m_watch.cancel();
        });
    }
    // Keeps the notifier alive while the coroutine is suspended; the other coroutines here that
    // use members after an await do the same.
    auto self = retain();
    const quint64 sequence = ++m_requestSequence;
    auto inspecting = m_gateway->inspect();
    const speechpb::SystemTTSState state = co_await inspecting;
    // Another request may have published during the await, so the mark must not go back: with this
    // request at 1 and 3 already published, it stays 3.
    m_publishedSequence = std::max(m_publishedSequence, sequence);
    m_enabled = state.configuration().enabled();
    startPolling();
    // A target may have arrived before the enabled flag was known, in which case onTarget() stored
    // it without starting a watch; this starts it.
    if (m_enabled)
        restartWatch();
    co_return state;
}

bool SystemTTSNotifier::modelDownloading() const
{
    if (!m_progress)
        return false;
    // Any stage other than completed or failed counts as running, an unspecified one included.
    const auto stage = readEnum(m_progress->stage());
    return stage != speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED
           && stage != speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED;
}

bool SystemTTSNotifier::publishReply(quint64 sequence, const speechpb::SystemTTSState &state)
{
    // Drops replies overtaken by a newer request. If a poll takes 5 and setEnabled() takes 6 and
    // reply 6 lands first, reply 5 is refused because 5 <= 6. The false result tells the caller
    // that its reply was not used.
    if (!mounted() || sequence <= m_publishedSequence)
        return false;
    m_publishedSequence = sequence;
    m_enabled = state.configuration().enabled();
    setState(AsyncValue<speechpb::SystemTTSState>::data(state));
    return true;
}

void SystemTTSNotifier::publishCopy()
{
    if (!mounted())
        return;
    // Without a held value there is nothing to set again, so a loading or failed state is not
    // disturbed.
    if (const auto *held = state().valueOrNull())
        setState(AsyncValue<speechpb::SystemTTSState>::data(*held));
}

// Replaces the state but leaves the sequence mark alone, so the next newer reply puts data back.
void SystemTTSNotifier::publishError(std::exception_ptr error)
{
    if (mounted())
        setState(AsyncValue<speechpb::SystemTTSState>::error(std::move(error)));
}

void SystemTTSNotifier::startPolling()
{
    // Ends an earlier timer first, so that a repeated build() leaves a single one running.
    m_pollTimer.reset();
    // Held weakly, so the timer does not keep the notifier alive. The lock in the callback comes
    // before mounted(), because that call already needs a living object.
    std::weak_ptr<NotifierBase> weak = retain();
    m_pollTimer = m_timers->periodic(std::chrono::seconds(1), [this, weak] {
        if (weak.lock() && mounted())
            fireAndForget(poll());
    });
}

QCoro::Task<> SystemTTSNotifier::poll()
{
    // A tick that finds the previous inspect still running is skipped.
    if (m_pollInFlight)
        co_return;
    auto self = retain();
    m_pollInFlight = true;
    const quint64 sequence = ++m_requestSequence;
    try {
        auto inspecting = m_gateway->inspect();
        const speechpb::SystemTTSState state = co_await inspecting;
        publishReply(sequence, state);
    } catch (...) {
        // A failed poll is logged and the held state stays on screen; the next tick asks again.
        Log::w(QStringLiteral("[TTS] 系统朗读状态查询失败"), LogError(std::current_exception()));
    }
    // Reached after success and failure alike, since the catch above swallows everything; a flag
    // left set would make all later ticks return early.
    m_pollInFlight = false;
}

QCoro::Task<> SystemTTSNotifier::onTarget(std::optional<SystemTTSPlaybackTarget> target)
{
    // An unchanged target returns here, so the running watch is not interrupted.
    if (target == m_target)
        co_return;
    m_target = std::move(target);
    stopWatch();
    if (m_enabled && m_target)
        restartWatch();
}

void SystemTTSNotifier::stopWatch()
{
    // Raised before the cancel, so that a callback still arriving from the old watch finds another
    // generation and returns.
    ++m_watchGeneration;
    StreamSubscription subscription = std::move(m_watch);
    subscription.cancel();
}

void SystemTTSNotifier::restartWatch()
{
    if (!m_enabled || !m_target)
        return;
    stopWatch();
    // Taken after stopWatch(), which has raised the counter itself: from 3 it goes to 4 there and
    // to 5 here. The callbacks compare for equality, so the gap does not matter.
    const quint64 generation = ++m_watchGeneration;
    // Order is judged per watch, so a new stream starts with a fresh checker.
    m_order = SystemTtsPlaybackOrder();
    try {
        auto stream = m_gateway->watchPlayback(SystemTTSWatchRequest(
            m_target->mediaSessionGeneration, m_target->mediaSessionId,
            QUuid::createUuid().toString(QUuid::WithoutBraces), m_target->spaceId, m_target->threadId));
        std::weak_ptr<NotifierBase> weak = retain();
        m_watch = stream.subscribe(
            [this, weak, generation](const speechpb::SystemTTSPlaybackEvent &event) {
                if (weak.lock())
                    checkEvent(generation, event);
            },
            [this, weak, generation](std::exception_ptr error) {
                if (!weak.lock() || generation != m_watchGeneration)
                    return;
                publishError(error);
                // The subscription ends at its first error.
                postToEventLoop([this, weak, generation] {
                    // Another watch may have begun before this posted step runs; the comparison
                    // keeps it from being stopped here.
                    if (weak.lock() && generation == m_watchGeneration)
                        stopWatch();
                });
            });
    } catch (...) {
        if (generation == m_watchGeneration)
            publishError(std::current_exception());
    }
}

// Checks that an event fits the order of its stream; accept() throws when it does not, and the
// error becomes the state.
void SystemTTSNotifier::checkEvent(quint64 generation, const speechpb::SystemTTSPlaybackEvent &event)
{
    if (generation != m_watchGeneration)
        return;
    try {
        m_order.accept(event);
    } catch (...) {
        publishError(std::current_exception());
        std::weak_ptr<NotifierBase> weak = retain();
        // Takes effect at once, so further events of this stream are ignored even before the
        // posted cancel runs.
        ++m_watchGeneration;
        postToEventLoop([this, weak] {
            if (weak.lock())
                m_watch.cancel();
        });
    }
}

QCoro::Task<> SystemTTSNotifier::setEnabled(bool enabled)
{
    auto self = retain();
    // This pointer looks into the current state, so it is used before the await and not after it.
    const auto *held = state().valueOrNull();
    if (!held || !held->available())
        co_return;
    // Starts from a copy of the held configuration, so the other fields are sent back unchanged.
    speechpb::SystemTTSConfiguration configuration = held->configuration();
    configuration.set_enabled(enabled);
    const quint64 sequence = ++m_requestSequence;
    auto configuring = m_gateway->configure(configuration);
    const speechpb::SystemTTSState next = co_await configuring;
    // If a newer reply has already been published, this one has no say over the watch either.
    if (!publishReply(sequence, next))
        co_return;
    // Follows the flag from the service's reply, not the argument, so a refused change does not
    // start or stop the wrong way.
    if (m_enabled)
        restartWatch();
    else
        stopWatch();
}

// Shared path of pause, resume and stop. A failed call throws to the caller and leaves the state
// as it was.
QCoro::Task<> SystemTTSNotifier::control(speechpb::SystemTTSControlAction action)
{
    auto self = retain();
    const quint64 sequence = ++m_requestSequence;
    auto controlling = m_gateway->control(action);
    const speechpb::SystemTTSState next = co_await controlling;
    publishReply(sequence, next);
}

QCoro::Task<> SystemTTSNotifier::pause()
{
    return control(speechpb::SYSTEM_TTS_CONTROL_ACTION_PAUSE);
}

QCoro::Task<> SystemTTSNotifier::resume()
{
    return control(speechpb::SYSTEM_TTS_CONTROL_ACTION_RESUME);
}

QCoro::Task<> SystemTTSNotifier::stop()
{
    return control(speechpb::SYSTEM_TTS_CONTROL_ACTION_STOP);
}

// Runs a download to its end, then asks for the state again so that the new model shows up. Errors
// from the stream, from a progress message or from that last query are collected and thrown after
// the clean-up.
QCoro::Task<> SystemTTSNotifier::downloadModel(QString modelId)
{
    auto self = retain();
    if (modelDownloading())
        throw StateError(QStringLiteral("System TTS model download is already active"));
    const auto *held = state().valueOrNull();
    const std::string id = modelId.toStdString();
    // The model must be listed in the held state and not yet installed; with no held state nothing
    // can be downloaded.
    const bool downloadable = held && std::any_of(held->models().begin(), held->models().end(), [&](const auto &m) {
                                  return m.model_id() == id && !m.installed();
                              });
    if (!downloadable)
        throw StateError(QStringLiteral("System TTS model is not downloadable"));

    std::exception_ptr failure;
    // Copies share one result, so the callbacks can end the wait below from whichever side
    // finishes first.
    AsyncResult<void> ended;
    StreamSubscription reading;
    try {
        auto stream = m_gateway->downloadModel(modelId);
        reading = stream.subscribe(
            [this, &failure, ended](const speechpb::SystemTTSModelDownloadProgress &progress) mutable {
                // After a failure, later progress is ignored, so the stage kept for display is the
                // one that came with it.
                if (failure || !mounted())
                    return;
                m_progress = progress;
                // A copy of the state held now, so watchers rebuild and read the progress.
                publishCopy();
                if (progress.has_error()
                    || readEnum(progress.stage()) == speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED) {
                    failure = std::make_exception_ptr(StateError(QStringLiteral("System TTS model download failed")));
                    ended.resolve();
                }
            },
            [&failure, ended](std::exception_ptr error) mutable {
                // The first failure wins; a stream error that follows a failed progress message
                // does not replace it.
                if (!failure)
                    failure = error;
                ended.resolve();
            },
            [ended]() mutable { ended.resolve(); });
    } catch (...) {
        failure = std::current_exception();
        // Without this, a download that could not be started would leave the await below waiting
        // forever.
        ended.resolve();
    }
    co_await ended;
    // The callbacks hold a reference to the local failure, so the subscription is ended before
    // this coroutine goes on and its frame goes away.
    reading.cancel();
    if (!failure) {
        try {
            const quint64 sequence = ++m_requestSequence;
            auto inspecting = m_gateway->inspect();
            const speechpb::SystemTTSState next = co_await inspecting;
            publishReply(sequence, next);
        } catch (...) {
            failure = std::current_exception();
        }
    }
    const auto stage = m_progress ? readEnum(m_progress->stage())
                                  : speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_UNSPECIFIED;
    // A completed stage stays visible even if the query after it failed, and a failed stage stays
    // with its error. A stream that breaks off halfway has its progress dropped, so
    // modelDownloading() turns false and a new attempt is allowed.
    const bool keep = stage == speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED
                      || (failure && stage == speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED);
    if (!keep)
        m_progress.reset();
    if (failure)
        std::rethrow_exception(failure);
}

void SystemTTSNotifier::clearModelDownloadProgress()
{
    // Progress of a running download is kept, because downloadModel() relies on it to refuse a
    // second one.
    if (modelDownloading())
        return;
    m_progress.reset();
    publishCopy();
}

// Hands out the service's shared instance as a bare pointer; users of the provider do not own it.
const Provider<SystemTTSGateway *> systemTTSGatewayProvider{
    [](Ref &) -> SystemTTSGateway * { return &SystemTTSGrpcService::instance(); }};
const Provider<std::optional<SystemTTSPlaybackTarget>> systemTTSPlaybackTargetProvider{
    [](Ref &ref) { return computeSystemTTSPlaybackTarget(ref); }};
const AsyncNotifierProvider<SystemTTSNotifier> systemTTSProvider;
