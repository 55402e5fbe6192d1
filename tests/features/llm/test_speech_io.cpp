/*
 * Exercises waiting for speech output, handing over voice commands, the speech input controller
 * and the system TTS provider, largely against fakes, so the test decides when replies, events and
 * timer ticks arrive. A task is often started and left open, then a reply, event or clock step
 * lets it finish. waitForTask, settle and settleUntil run the coroutines before results are
 * compared, whereas the output waiter reacts within the call itself. The controller and TTS
 * fixtures are rebuilt before each test and released afterwards, because the tests change their
 * counters, replies and states.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "core/state/timer_factory_provider.h"
#include "features/llm/presentation/providers/voice/speech_input_controller.h"
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"
#include "features/llm/presentation/providers/voice/system_tts_provider.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/fake_platform.h"
#include "support/wait_for_task.h"
#include "voice_test_fakes.h"

#include <QtTest/QtTest>

namespace {

// Builds one output event for a turn. The event sequence is not part of it; accept takes that as a
// separate argument.
std::optional<speechpb::VoiceRealtimeOutputEvent> output(const char *turn, speechpb::VoiceRealtimeOutputState state)
{
    speechpb::VoiceRealtimeOutputEvent event;
    event.set_output_turn_id(turn);
    event.set_state(state);
    return event;
}

} // namespace

// The number given to begin is a base sequence: accept reacts to later events and ignores those at
// or below it. No event loop runs in the waiter tests, so a wait has to change state before
// accept, begin or cancel returns.
class TestSpeechOutputWaiter final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void beginSupersedesBothWaits()
    {
        SpeechOutputWaiter waiter;
        waiter.begin(0);
        // Both waits are taken before the second begin, so they belong to the first round and have
        // to fail when it is replaced. Otherwise their callers would hang on a turn that is over.
        const auto started = waiter.startedWait();
        const auto finished = waiter.finishedWait();
        waiter.begin(4);
        const QString superseded = QStringLiteral("语音输出等待已被新一轮交互替换");
        QCOMPARE(errorText(started.error()), superseded);
        QCOMPARE(errorText(finished.error()), superseded);
        // Events of the turn before the last begin are ignored.
        const auto again = waiter.startedWait();
        // Sequence 4 equals the base given to begin(4), so this shows that the base itself is
        // excluded.
        waiter.accept(nullptr, output("t1", speechpb::VOICE_REALTIME_OUTPUT_STATE_STARTED), 4);
        QVERIFY(!again.isDone());
    }

    // A completion counts if it names the started turn and has a later sequence than the start.
    // With t1 started at 3, t2 completed at 4 is the wrong turn, t1 completed at 3 is not later,
    // and t1 completed at 5 ends the wait.
    void completionMustFollowTheStart()
    {
        SpeechOutputWaiter waiter;
        waiter.begin(1);
        const auto finished = waiter.finishedWait();
        waiter.accept(nullptr, output("t1", speechpb::VOICE_REALTIME_OUTPUT_STATE_STARTED), 3);
        waiter.accept(nullptr, output("t2", speechpb::VOICE_REALTIME_OUTPUT_STATE_COMPLETED), 4);
        QVERIFY(!finished.isDone());
        waiter.accept(nullptr, output("t1", speechpb::VOICE_REALTIME_OUTPUT_STATE_COMPLETED), 3);
        QVERIFY(!finished.isDone());
        waiter.accept(nullptr, output("t1", speechpb::VOICE_REALTIME_OUTPUT_STATE_COMPLETED), 5);
        QVERIFY(finished.isDone());
        QVERIFY(!finished.error());
    }

    // Cancelling after the start leaves the started wait successful and fails just the finished
    // one.
    void cancelledReply()
    {
        SpeechOutputWaiter waiter;
        waiter.begin(0);
        const auto started = waiter.startedWait();
        const auto finished = waiter.finishedWait();
        waiter.accept(nullptr, output("t1", speechpb::VOICE_REALTIME_OUTPUT_STATE_STARTED), 1);
        waiter.accept(nullptr, output("t1", speechpb::VOICE_REALTIME_OUTPUT_STATE_CANCELLED), 2);
        QVERIFY(started.isDone());
        QVERIFY(!started.error());
        QVERIFY(finished.isDone());
        try {
            // An exception_ptr does not reveal its type, so it is thrown again to reach the
            // failure kind.
            std::rethrow_exception(finished.error());
        } catch (const SpeechOutputFailure &failure) {
            QCOMPARE(failure.kind(), SpeechOutputFailureKind::cancelled);
        } catch (...) {
            QFAIL("not a speech output failure");
        }
        // A completed wait is never touched again.
        waiter.cancel(std::make_exception_ptr(StateError("语音会话已关闭")));
        QVERIFY(!started.error());
    }

    void sessionErrorFailsPendingWaits()
    {
        SpeechOutputWaiter waiter;
        waiter.begin(0);
        const auto finished = waiter.finishedWait();
        // A session error needs no event with it. Its text reaches the pending wait unchanged.
        waiter.accept(std::make_exception_ptr(StateError("gone")), std::nullopt, 1);
        QCOMPARE(errorText(finished.error()), QStringLiteral("gone"));
    }

    void pendingCommandGoesToTheAttachedListener()
    {
        SpeechWorkbenchCommandDispatcher dispatcher;
        QStringList first;
        QStringList second;
        // Listeners are shared pointers, and detach is given the same pointer that was attached.
        // Two separate objects let the test tell who received a command.
        auto one = std::make_shared<SpeechWorkbenchCommandDispatcher::Listener>(
            [&first](SpeechWorkbenchCommand command) -> QCoro::Task<> {
                first << command.transcript;
                co_return;
            });
        auto two = std::make_shared<SpeechWorkbenchCommandDispatcher::Listener>(
            [&second](SpeechWorkbenchCommand command) -> QCoro::Task<> {
                second << command.transcript;
                co_return;
            });
        dispatcher.attach(one);
        // Leaves the dispatcher without a listener, so the command posted next has to be kept
        // until one attaches.
        dispatcher.detach(one);
        SpeechWorkbenchCommand command;
        command.transcript = QStringLiteral("打开报告");
        const auto completion = dispatcher.post(command);
        QVERIFY(!completion.isDone());
        // Both listeners attach before the event loop runs again. The second takes the place of
        // the first, and the waiting command goes to the one attached at delivery time.
        dispatcher.attach(one);
        dispatcher.attach(two);
        QVERIFY(settleUntil([&] { return completion.isDone(); }));
        QVERIFY(!completion.error());
        QCOMPARE(second, QStringList{QStringLiteral("打开报告")});
        QVERIFY(first.isEmpty());

        dispatcher.detach(one); // not attached: changes nothing
        command.transcript = QStringLiteral("下一步");
        const auto next = dispatcher.post(command);
        QVERIFY(settleUntil([&] { return next.isDone(); }));
        // The second command also reaches the second listener, which shows that detaching the
        // other one did not clear it.
        QCOMPARE(second.size(), 2);
    }
};

namespace {

// Answers capability requests in one of three ways: it fails once, holds the reply until the test
// completes it, or returns the prepared response at once.
class FakeSpeechInputService final : public SpeechInputGrpcService
{
public:
    QCoro::Task<speechpb::GetASRCapabilitiesResponse> getASRCapabilities() override
    {
        // Counted before the failure check, so failed requests are included.
        // failedInitializationAsksAgain relies on this.
        ++asrCalls;
        if (failNext) {
            // Cleared before throwing, so one failure is followed by normal replies without help
            // from the test.
            failNext = false;
            throw StateError("down");
        }
        if (holdAsr) {
            // The coroutine stops here until the test completes the entry in asrReplies, which
            // leaves room to act while the request is under way.
            auto waiting = asrReplies.wait();
            const auto reply = co_await waiting;
            co_return reply;
        }
        const auto copy = asr;
        co_return copy;
    }
    QCoro::Task<speechpb::GetKWSCapabilitiesResponse> getKWSCapabilities() override
    {
        // An empty response carries no error, so wake word support adds nothing to the
        // controller's error text.
        co_return speechpb::GetKWSCapabilitiesResponse();
    }

    speechpb::GetASRCapabilitiesResponse asr;
    bool failNext = false;
    bool holdAsr = false;
    PendingReplies<speechpb::GetASRCapabilitiesResponse> asrReplies;
    int asrCalls = 0;
};

// load returns whatever the public member holds at that moment, so a test can change the settings
// through its shared pointer before starting.
class FixedSettingsStore final : public SpeechInputSettingsStore
{
public:
    SpeechInputSettings load() const override { return settings; }
    SpeechInputSettings settings;
};

// Describes a session that is already listening on a connected endpoint. The fake opener returns
// it, so startTranscription can finish without further session events.
VoiceSessionState readySession(speechpb::VoiceRealtimePurpose purpose = speechpb::VOICE_REALTIME_PURPOSE_ASR)
{
    VoiceSessionState state;
    state.phase = VoiceSessionPhase::listening;
    state.endpointState = AudioEndpointConnectionState::connected;
    auto snapshot = voiceSnapshot(3, speechpb::VOICE_REALTIME_SESSION_STATE_LISTENING);
    snapshot.set_purpose(purpose);
    state.snapshot = snapshot;
    return state;
}

} // namespace

class TestSpeechInputController final : public QObject
{
    Q_OBJECT

    FakeSpeechInputService m_service;
    std::shared_ptr<FixedSettingsStore> m_store;
    // Built with the address of m_service, which is declared earlier and so outlives it.
    std::shared_ptr<SpeechInputController> m_controller;
    int m_starts = 0;
    int m_closes = 0;
    // What the fake opener returns, and the base on which withFinal builds its updates.
    VoiceSessionState m_session;

    // Models keep the order of the calls, which matters because the controller picks the first
    // suitable one.
    void addModel(const char *id, bool installed, bool streaming)
    {
        auto *model = m_service.asr.add_models();
        model->set_model_id(id);
        model->set_installed(installed);
        model->set_supports_streaming(streaming);
    }

    // Copies the stored session and adds one final transcript, leaving m_session unchanged. Two
    // calls with equal arguments therefore give equal states, which is how oneDeliveryPerInputTurn
    // repeats an event.
    VoiceSessionState withFinal(const QString &generation, const QString &turn, const QString &text)
    {
        VoiceSessionState state = m_session;
        state.finalTranscripts << VoiceFinalTranscript{"session-1", generation, turn, text};
        state.lastEventSequence = 7;
        return state;
    }

private Q_SLOTS:
    // Qt runs this before each test on the same object, so the counters and the fake's switches
    // have to be put back by hand.
    void init()
    {
        m_service.asr.Clear();
        m_service.failNext = false;
        m_service.holdAsr = false;
        m_service.asrCalls = 0;
        m_service.asrReplies = {};
        m_starts = 0;
        m_closes = 0;
        m_session = readySession();
        m_store = std::make_shared<FixedSettingsStore>();
        // The arguments are the profile scope, the session opener, the session closer, the service
        // and the settings store. Opener and closer just count their calls.
        m_controller = std::make_shared<SpeechInputController>(
            [] { return std::optional<ProfileIdentityScope>(ProfileIdentityScope(QStringLiteral("p-1"), 1)); },
            [this](speechpb::VoiceRealtimePurpose, std::optional<SpeechSessionTarget>,
                   bool) -> QCoro::Task<VoiceSessionState> {
                ++m_starts;
                const VoiceSessionState copy = m_session;
                co_return copy;
            },
            [this](std::exception_ptr) -> QCoro::Task<> {
                ++m_closes;
                co_return;
            },
            &m_service, m_store);
        // The unsuitable model comes first, so taking the head of the list without checking would
        // pick the wrong one.
        addModel("plain", false, false);
        addModel("streaming", true, true);
    }
    void cleanup()
    {
        // The controller goes first, then the loop runs so that leftover coroutines end before the
        // next test resets the service.
        m_controller.reset();
        settle();
    }

    void incompleteTargetFailsFirst()
    {
        // The middle part of the target is empty. The check comes before any request, so both
        // counters stay at 0.
        SpeechSessionTarget target{QStringLiteral("space"), QString(), QStringLiteral("thread")};
        QCOMPARE(failureOf(m_controller->startTranscription({}, std::nullopt, target)),
                 QStringLiteral("语音工作区目标不完整"));
        QCOMPARE(m_service.asrCalls, 0);
        QCOMPARE(m_starts, 0);
    }

    void unmatchedSettingPicksTheFirstStreamingModel()
    {
        // This id is in no model entry, so the controller falls back to the model that is
        // installed and supports streaming.
        m_store->settings.asrModelId = QStringLiteral("gone");
        waitForTask(m_controller->startTranscription({}));
        QCOMPARE(m_starts, 1);
        QCOMPARE(m_controller->mode(), SpeechInputMode::transcribing);
        // The test sets no wake phrase, so this is the default.
        QCOMPARE(m_controller->settings().wakePhrase, QStringLiteral("你好Orvane"));

        // This id does exist but its model is not installed. The controller keeps to the named
        // model and fails instead of falling back. A second controller is used because the first
        // one is already transcribing.
        m_store->settings.asrModelId = QStringLiteral("plain");
        auto other = std::make_shared<SpeechInputController>(
            [] { return std::optional<ProfileIdentityScope>(); },
            [](speechpb::VoiceRealtimePurpose, std::optional<SpeechSessionTarget>,
               bool) -> QCoro::Task<VoiceSessionState> { co_return VoiceSessionState(); },
            [](std::exception_ptr) -> QCoro::Task<> { co_return; }, &m_service, m_store);
        QCOMPARE(failureOf(other->startTranscription({})), QStringLiteral("Streaming ASR model is not installed"));
    }

    void oneDeliveryPerInputTurn()
    {
        QStringList delivered;
        waitForTask(m_controller->startTranscription([&](const QString &text) { delivered << text; }));
        m_controller->acceptSessionState(withFinal("gen-1", "turn-1", " 你好 "));
        // The same generation and turn arrive again, as happens when a session state is published
        // repeatedly. The text is delivered once, with its outer blanks removed.
        m_controller->acceptSessionState(withFinal("gen-1", "turn-1", " 你好 "));
        QCOMPARE(delivered, QStringList{QStringLiteral("你好")});
        QCOMPARE(m_controller->transcript(), QStringLiteral("你好"));
        QVERIFY(!m_controller->error());
    }

    void foreignGenerationStopsTheController()
    {
        QStringList delivered;
        waitForTask(m_controller->startTranscription([&](const QString &text) { delivered << text; }));
        m_controller->acceptSessionState(withFinal("gen-1", "turn-1", "第一句"));
        // The first transcript came from gen-1, so one from gen-2 is treated as foreign: its text
        // is not delivered and the controller goes idle with an error.
        m_controller->acceptSessionState(withFinal("gen-2", "turn-2", "第二句"));
        QCOMPARE(m_controller->error(), std::optional<QString>(QStringLiteral("Node final transcript 会话身份不一致")));
        QCOMPARE(m_controller->mode(), SpeechInputMode::idle);
        // Mode and error change within the call, while the transcript is cleared later by
        // asynchronous work, so this check has to wait.
        QVERIFY(settleUntil([&] { return m_controller->transcript().isEmpty(); }));
        QCOMPARE(delivered, QStringList{QStringLiteral("第一句")});
    }

    void stopDuringInitializationOpensNoSession()
    {
        m_service.holdAsr = true;
        auto starting = m_controller->startTranscription({});
        // Waits until the request is really parked in the service. Stopping earlier would not test
        // the gap between asking for models and opening a session.
        QVERIFY(settleUntil([&] { return m_service.asrReplies.count() == 1; }));
        auto stopping = m_controller->stop();
        // The reply comes after stop and names a usable model, so a session would open if the
        // controller did not notice the stop once it resumes.
        m_service.asrReplies.complete(0, m_service.asr);
        waitForTask(std::move(starting));
        waitForTask(std::move(stopping));
        QCOMPARE(m_starts, 0);
        QCOMPARE(m_controller->mode(), SpeechInputMode::idle);
    }

    void failedInitializationAsksAgain()
    {
        m_service.failNext = true;
        waitForTask(m_controller->initialize());
        QVERIFY(m_controller->error().has_value());
        QCOMPARE(m_service.asrCalls, 1);
        // A failed attempt is not remembered as done: this call asks again, clears the error and
        // brings the count to 2. The third call reuses the result, so the count stays at 2.
        waitForTask(m_controller->initialize());
        QCOMPARE(m_service.asrCalls, 2);
        QVERIFY(!m_controller->error());
        waitForTask(m_controller->initialize());
        QCOMPARE(m_service.asrCalls, 2);
    }

    // Uses the real service instance in place of the fake. Both capability requests fail with the
    // same text, so the error holds that text twice with a line break between, and without models
    // the start fails as well.
    void agentChannelFailsBothLists()
    {
        auto lite = std::make_shared<SpeechInputController>(
            [] { return std::optional<ProfileIdentityScope>(); },
            [](speechpb::VoiceRealtimePurpose, std::optional<SpeechSessionTarget>,
               bool) -> QCoro::Task<VoiceSessionState> { co_return VoiceSessionState(); },
            [](std::exception_ptr) -> QCoro::Task<> { co_return; }, &SpeechInputGrpcService::instance(), m_store);
        QCOMPARE(failureOf(lite->startTranscription({})), QStringLiteral("Streaming ASR model is not installed"));
        const QString text = publicErrorMessage(std::make_exception_ptr(StateError(kNodeAgentUnavailableText)));
        QCOMPARE(lite->error(), std::optional<QString>(text + u'\n' + text));
    }

    void asrErrorWithoutModels()
    {
        m_service.asr.Clear();
        // Calling the mutable accessor is enough to make the error field present, with an empty
        // message. The controller then falls back to its own text.
        m_service.asr.mutable_error();
        waitForTask(m_controller->initialize());
        QCOMPARE(m_controller->error(), std::optional<QString>(QStringLiteral("ASR unavailable")));
    }
};

namespace {

// Starts without a playback target and gives the test a public way to set one.
class TestTargetNotifier final : public Notifier<std::optional<SystemTTSPlaybackTarget>>
{
public:
    std::optional<SystemTTSPlaybackTarget> build() override { return std::nullopt; }
    void set(std::optional<SystemTTSPlaybackTarget> target) { setState(std::move(target)); }
};
// The container override watches this provider, so a target set on its notifier reaches the TTS
// provider as a dependency change.
const NotifierProvider<TestTargetNotifier> testTargetProvider;

// Two numberings are in play: the event's own place in the stream and the number of the utterance
// that ended. terminalEvent(3, 2) is the third event and ends the second utterance.
speechpb::SystemTTSPlaybackEvent terminalEvent(qint64 sequence, qint64 utterance)
{
    speechpb::SystemTTSPlaybackEvent event;
    event.set_sequence(sequence);
    event.mutable_terminal()->set_sequence(utterance);
    event.mutable_terminal()->set_status(speechpb::SYSTEM_TTS_UTTERANCE_STATUS_COMPLETED);
    return event;
}

// Takes a place in the event numbering without ending an utterance.
speechpb::SystemTTSPlaybackEvent boundaryEvent(qint64 sequence)
{
    speechpb::SystemTTSPlaybackEvent event;
    event.set_sequence(sequence);
    event.mutable_boundary()->set_reason(speechpb::SYSTEM_TTS_PLAYBACK_BOUNDARY_REASON_STARTED);
    return event;
}

} // namespace

class TestSystemTTS final : public QObject
{
    Q_OBJECT

    FakeSystemTTS *m_tts = nullptr;
    // Both fakes are raw pointers owned by the fixture; the container borrows them through value
    // overrides.
    FakeClock *m_clock = nullptr;
    std::unique_ptr<ProviderContainer> m_container;

    SystemTTSNotifier &notifier() { return m_container->notifier(systemTTSProvider); }
    // Reads the provider afresh on each call, so a condition in settleUntil sees the latest state.
    AsyncValue<speechpb::SystemTTSState> value() { return m_container->read(systemTTSProvider); }
    // The first read starts the provider. Tests that need a special initial state have to change
    // the fake before calling this.
    void load()
    {
        m_container->read(systemTTSProvider);
        QVERIFY(settleUntil([&] { return value().hasValue(); }));
    }
    void target(const char *session)
    {
        m_container->notifier(testTargetProvider)
            .set(SystemTTSPlaybackTarget{"space-1", "thread-1", QString::fromLatin1(session), "g-1"});
        // Lets the change reach the provider and open the new watch before the test adds events to
        // it.
        settle();
    }

private Q_SLOTS:
    void init()
    {
        m_tts = new FakeSystemTTS;
        m_clock = new FakeClock;
        m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
            systemTTSGatewayProvider.overrideWithValue(m_tts), timerFactoryProvider.overrideWithValue(m_clock),
            systemTTSPlaybackTargetProvider.overrideWith([](Ref &ref) { return ref.watch(testTargetProvider); })});
    }
    // The container goes first because it uses both fakes, and the loop runs once more so that
    // remaining work ends before they are deleted.
    void cleanup()
    {
        m_container.reset();
        settle();
        delete m_clock;
        delete m_tts;
    }

    void playbackOrder()
    {
        load();
        QVERIFY(m_tts->watches.isEmpty()); // no target yet
        target("media-1");
        QCOMPARE(m_tts->watches, QStringList{"media-1"});
        // Event numbers 1, 2, 3 are consecutive, and the utterance numbers 1 and 2 advance apart
        // from them, with a boundary event in between.
        m_tts->playback.add(terminalEvent(1, 1));
        m_tts->playback.add(boundaryEvent(2));
        m_tts->playback.add(terminalEvent(3, 2));
        QVERIFY(!value().hasError());

        // A new target restarts the sequence at 0.
        target("media-2");
        QCOMPARE(m_tts->watches.size(), 2);
        // The old target had reached 3, so accepting 1 here proves that the count started over.
        m_tts->playback.add(boundaryEvent(1));
        QVERIFY(!value().hasError());
        // The last event was 1, so 3 leaves out 2. A gap is an error even though the number is
        // rising.
        m_tts->playback.add(boundaryEvent(3));
        QVERIFY(value().hasError());
        QCOMPARE(errorText(value().error()), QStringLiteral("System TTS playback event is out of order"));
        // Polling publishes data again.
        m_clock->advance(std::chrono::seconds(1));
        QVERIFY(settleUntil([&] { return !value().hasError(); }));
    }

    void agentChannelLeavesTheProviderInError()
    {
        // Replaces the container from init and leaves out the gateway override, so the provider
        // talks to the real gateway.
        m_container = std::make_unique<ProviderContainer>(std::vector<Override>{
            timerFactoryProvider.overrideWithValue(m_clock),
            systemTTSPlaybackTargetProvider.overrideWith([](Ref &ref) { return ref.watch(testTargetProvider); })});
        m_container->read(systemTTSProvider);
        // Waits for loading to end, not for a value, because the first request fails and no value
        // arrives.
        QVERIFY(settleUntil([&] { return !value().isLoading(); }));
        QCOMPARE(errorText(value().error()), kNodeAgentUnavailableText);
        QCOMPARE(m_clock->pendingTimerCount(), 0); // no polling without a first state
    }

    void setEnabledNeedsAvailability()
    {
        // Set before load, since the provider takes availability from the state it fetches.
        // Without availability setEnabled ends quietly and sends no configuration.
        m_tts->state.set_available(false);
        load();
        waitForTask(notifier().setEnabled(false));
        QCOMPARE(m_tts->configures, 0);
    }

    void downloads()
    {
        load();
        // A known refusal is needed for both ids: they fail with the same message before a
        // download starts.
        QCOMPARE(failureOf(notifier().downloadModel("voice-b")),
                 QStringLiteral("System TTS model is not downloadable"));
        QCOMPARE(failureOf(notifier().downloadModel("nope")), QStringLiteral("System TTS model is not downloadable"));

        // The task is kept and not awaited, so the checks below run while the download is active.
        auto downloading = notifier().downloadModel("voice-a");
        m_tts->download.add(progress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_DOWNLOADING));
        QVERIFY(notifier().modelDownloading());
        // One download at a time: a second request fails and leaves the first one running.
        QCOMPARE(failureOf(notifier().downloadModel("voice-a")),
                 QStringLiteral("System TTS model download is already active"));
        notifier().clearModelDownloadProgress(); // ignored while downloading
        QVERIFY(notifier().downloadProgress().has_value());
        m_tts->download.add(progress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED));
        // The task finishes when the stream is closed, so it is awaited after this.
        m_tts->download.close();
        waitForTask(std::move(downloading));
        // The last progress stays readable after the download ends, until it is cleared.
        QCOMPARE(notifier().downloadProgress()->stage(), speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_COMPLETED);
        QVERIFY(!notifier().modelDownloading());
        notifier().clearModelDownloadProgress();
        QVERIFY(!notifier().downloadProgress());

        auto failing = notifier().downloadModel("voice-a");
        m_tts->download.add(progress(speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED));
        // The failed stage ends the task with an error without the stream being closed, and the
        // failed progress is kept as well.
        QCOMPARE(failureOf(std::move(failing)), QStringLiteral("System TTS model download failed"));
        QCOMPARE(notifier().downloadProgress()->stage(), speechpb::SYSTEM_TTS_MODEL_DOWNLOAD_STAGE_FAILED);
    }

    void slowPollNeverOverwritesAnAction()
    {
        m_tts->state.mutable_configuration()->set_enabled(false);
        load();
        // Set after load, because a held first inspection would keep the initial value from
        // arriving.
        m_tts->holdInspects = true;
        m_clock->advance(std::chrono::seconds(1));
        QVERIFY(settleUntil([&] { return m_tts->inspectReplies.count() == 1; }));
        // One poll at a time: the next tick finds it running.
        m_clock->advance(std::chrono::seconds(1));
        settle();
        QCOMPARE(m_tts->inspectReplies.count(), 1);

        // The action finishes while the poll that began before it is still waiting, so the poll's
        // answer is older than the state shown now.
        waitForTask(notifier().setEnabled(true));
        QVERIFY(value().value().configuration().enabled());
        m_tts->inspectReplies.complete(0, m_tts->state); // still says disabled
        settle();
        // The late reply has to be dropped; applying it would switch the setting back to disabled.
        QVERIFY(value().value().configuration().enabled());
    }
};

APP_TEST(TestSpeechOutputWaiter)
APP_TEST(TestSpeechInputController)
APP_TEST(TestSystemTTS)
#include "test_speech_io.moc"
