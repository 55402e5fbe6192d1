/*
 * Checks a realtime voice session from its value mappings up to the controller that runs it. The
 * first class maps protocol states, errors and device evidence without any container. The second
 * drives the device and activation providers, and the third the session controller, with fakes in
 * place of the audio endpoint and the agent. The fakes can hold replies back, so tests decide in
 * which order answers, closes and topology changes arrive. Waiting for a condition before the next
 * step is therefore part of each ordering test.
 */
#include "core/connection/diagnostics/public_error_message.h"
#include "core/connection/node_agent_connection.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/data/services/voice_session_mappers.h"
#include "platform/method_channel.h"
#include "support/app_test.h"
#include "support/wait_for_task.h"
#include "voice_test_fakes.h"

#include <QtTest/QtTest>

// Calls the mapping functions directly with hand-built messages, so no provider container is
// needed.
class TestVoiceSessionMappers final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void phases_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<VoiceSessionPhase>("phase");
        QTest::newRow("created") << int(speechpb::VOICE_REALTIME_SESSION_STATE_CREATED)
                                 << VoiceSessionPhase::negotiating;
        QTest::newRow("listening") << int(speechpb::VOICE_REALTIME_SESSION_STATE_LISTENING)
                                   << VoiceSessionPhase::listening;
        QTest::newRow("closed") << int(speechpb::VOICE_REALTIME_SESSION_STATE_CLOSED) << VoiceSessionPhase::closed;
        // A number outside the named states must end as failed, so a state that is not recognised
        // does not look like a live session.
        QTest::newRow("unknown") << 977 << VoiceSessionPhase::failed;
    }
    void phases()
    {
        QFETCH(int, state);
        QFETCH(VoiceSessionPhase, phase);
        auto snapshot = voiceSnapshot(1);
        // The column holds a plain int so that the unknown number fits in as well, and the setter
        // needs the cast back to the enum.
        snapshot.set_state(static_cast<speechpb::VoiceRealtimeSessionState>(state));
        QCOMPARE(voiceSessionPhaseFor(snapshot), phase);
    }

    // The errors travel as exception pointers, which lets one column carry different exception
    // types. Endpoint errors are mapped by their kind and platform errors by their code. The code
    // EBUSY and the plain state error both end as an internal failure.
    void failureReasons_data()
    {
        QTest::addColumn<std::exception_ptr>("error");
        QTest::addColumn<int>("reason");
        QTest::newRow("permission kind") << std::make_exception_ptr(
            AudioEndpointException(AudioEndpointFailureKind::permissionDenied, "x"))
                                         << int(speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PERMISSION_DENIED);
        QTest::newRow("removed kind") << std::make_exception_ptr(
            AudioEndpointException(AudioEndpointFailureKind::deviceRemoved, "x"))
                                      << int(speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_DEVICE_REMOVED);
        QTest::newRow("internal kind") << std::make_exception_ptr(
            AudioEndpointException(AudioEndpointFailureKind::internal, "x"))
                                       << int(speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_INTERNAL_FAILED);
        QTest::newRow("platform permission") << std::make_exception_ptr(PlatformException("PERMISSION_DENIED", "no"))
                                             << int(speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_PERMISSION_DENIED);
        QTest::newRow("platform other") << std::make_exception_ptr(PlatformException("EBUSY", "busy"))
                                        << int(speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_INTERNAL_FAILED);
        QTest::newRow("state error") << std::make_exception_ptr(StateError("x"))
                                     << int(speechpb::VOICE_REALTIME_ENDPOINT_FAILURE_REASON_INTERNAL_FAILED);
    }
    void failureReasons()
    {
        QFETCH(std::exception_ptr, error);
        QFETCH(int, reason);
        QCOMPARE(int(voiceEndpointFailureReason(error)), reason);
    }

    // A device id counts only in fixed mode and only if something is left after trimming. Blanks
    // give no device, and " mic-2 " gives "mic-2".
    void fixedDevices()
    {
        QVERIFY(!fixedVoiceDevice(std::nullopt));
        speechpb::AudioRouterDeviceSelection selection;
        selection.set_mode(speechpb::AUDIO_ROUTER_SELECTION_MODE_FIXED);
        selection.set_fixed_device_id("   ");
        QVERIFY(!fixedVoiceDevice(selection));
        selection.set_fixed_device_id(" mic-2 ");
        QCOMPARE(fixedVoiceDevice(selection), std::optional<QString>(QStringLiteral("mic-2")));
        // The id from the previous step is still set. It must be ignored as soon as the mode says
        // system default.
        selection.set_mode(speechpb::AUDIO_ROUTER_SELECTION_MODE_SYSTEM_DEFAULT);
        QVERIFY(!fixedVoiceDevice(selection));
    }

    void readyReportAndTopology()
    {
        AudioEndpointEvidence evidence;
        // Generation 3 must appear twice in the report, once for the whole topology and once on
        // the device.
        evidence.topologyGeneration = 3;
        evidence.devices = {endpointDevice("mic", AudioEndpointDeviceKind::input)};
        evidence.inputDeviceId = "mic";
        evidence.captureTrackId = "track-1";
        evidence.processing.echoCancellation = AudioEndpointFeatureState::enabled;
        evidence.processing.fec = AudioEndpointFeatureState::disabled;
        evidence.duplexMode = AudioEndpointDuplexMode::full;
        // The expected revision comes from the snapshot, here 4, and the negotiation id ends up as
        // the generation of the tracks.
        const auto report = buildVoiceEndpointReadyReport(evidence, "neg-1", "req", voiceSnapshot(4));
        QCOMPARE(report.expected_revision(), quint64(4));
        const auto &ready = report.ready();
        QCOMPARE(ready.topology_generation(), quint64(3));
        QCOMPARE(ready.devices(0).device_generation(), quint64(3));
        QCOMPARE(ready.devices(0).kind(), speechpb::AUDIO_ROUTER_DEVICE_KIND_INPUT);
        QCOMPARE(ready.processing().acoustic_echo_cancellation(), speechpb::VOICE_REALTIME_FEATURE_STATE_ENABLED);
        QCOMPARE(ready.processing().in_band_fec(), speechpb::VOICE_REALTIME_FEATURE_STATE_DISABLED);
        // Noise suppression was not set in the evidence, so it is reported as unavailable and not
        // as disabled.
        QCOMPARE(ready.processing().noise_suppression(), speechpb::VOICE_REALTIME_FEATURE_STATE_UNAVAILABLE);
        QCOMPARE(ready.processing().duplex_mode(), speechpb::VOICE_REALTIME_DUPLEX_MODE_FULL_DUPLEX);
        QCOMPARE(ready.tracks().negotiation_generation(), std::string("neg-1"));
        QCOMPARE(ready.tracks().capture_track_id(), std::string("track-1"));

        VoiceDeviceState devices;
        devices.loading = false;
        devices.settings = speechpb::AudioRouterDeviceSettings();
        devices.generation = 3;
        // Both sides are at generation 3, so this call must return without throwing.
        requireEndpointTopologyAccepted(devices, evidence);
        const QString refused = QStringLiteral("Node 尚未接受 endpoint 实际设备拓扑");
        // The agent's state is now one generation behind the evidence, 2 against 3, and the
        // endpoint must be refused.
        devices.generation = 2;
        // The lambda turns the throw into an exception pointer, so the text can be compared. It
        // returns an empty pointer if nothing was thrown.
        QCOMPARE(errorText([&] {
                     try {
                         requireEndpointTopologyAccepted(devices, evidence);
                     } catch (...) {
                         return std::current_exception();
                     }
                     return std::exception_ptr();
                 }()),
                 refused);
    }
};

// Covers the providers around the session: the device state, which reports the local topology to
// the agent, and the activation state, which asks for a profile's settings.
class TestVoiceDevices final : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeAudioEndpoint> m_endpoint;
    // The test shares ownership of the fakes with the container, so it can steer them and read
    // their records while the provider is using them.
    std::shared_ptr<FakeVoiceDeviceGateway> m_gateway;

private Q_SLOTS:
    // Qt Test runs this before each test function and data row, so records and held replies do not
    // carry over.
    void init()
    {
        m_endpoint = std::make_shared<FakeAudioEndpoint>();
        m_gateway = std::make_shared<FakeVoiceDeviceGateway>();
    }

    void realGatewayEndsWithChannelError()
    {
        // Only the endpoint is replaced here, so the report goes through the default gateway. The
        // topology is still observed once before the error about the unavailable agent appears.
        ProviderContainer container({voiceAudioEndpointProvider.overrideWithValue(m_endpoint)});
        container.read(voiceDeviceProvider);
        QVERIFY(settleUntil([&] { return !container.read(voiceDeviceProvider).loading; }));
        QCOMPARE(m_endpoint->observations, 1);
        QCOMPARE(errorText(container.read(voiceDeviceProvider).error), kNodeAgentUnavailableText);
    }

    void inputsOnlyNeverReachTheAgent()
    {
        // With its last device removed, the topology no longer has both an input and an output.
        // The provider must stop at a local error and send no report.
        m_endpoint->topology.devices.removeLast();
        ProviderContainer container({voiceAudioEndpointProvider.overrideWithValue(m_endpoint),
                                     voiceDeviceGatewayProvider.overrideWithValue(m_gateway)});
        container.read(voiceDeviceProvider);
        QVERIFY(settleUntil([&] { return !container.read(voiceDeviceProvider).loading; }));
        QCOMPARE(errorText(container.read(voiceDeviceProvider).error), QStringLiteral("本机音频输入或输出设备不可用"));
        QVERIFY(m_gateway->reports.isEmpty());
    }

    void topologyChangeDropsTheOlderReply()
    {
        // Held reports stay unanswered until the test completes them by index, which makes it
        // possible to answer the second before the first.
        m_gateway->holdReports = true;
        ProviderContainer container({voiceAudioEndpointProvider.overrideWithValue(m_endpoint),
                                     voiceDeviceGatewayProvider.overrideWithValue(m_gateway)});
        container.read(voiceDeviceProvider);
        QVERIFY(settleUntil([&] { return m_gateway->reports.size() == 1; }));
        m_endpoint->topology.generation = 2;
        m_endpoint->changes.add(m_endpoint->topology);
        // The change must send its own report although the first is still waiting for a reply.
        QVERIFY(settleUntil([&] { return m_gateway->reports.size() == 2; }));
        // The newer report is accepted first. The refusal for the older one comes afterwards and
        // must change neither the error nor the generation.
        m_gateway->replies.complete(1, FakeVoiceDeviceGateway::accepted(2));
        speechpb::ReportRemoteAudioRouterTopologyResponse refused;
        // Touching the mutable field is enough to mark the error as present, even though the
        // message in it stays empty.
        refused.mutable_error();
        m_gateway->replies.complete(0, refused);
        // The late reply has to be processed before the state is read, or the check would pass
        // without having tested anything.
        settle();
        const VoiceDeviceState state = container.read(voiceDeviceProvider);
        QVERIFY(!state.loading);
        QVERIFY(!state.error);
        QCOMPARE(state.generation, quint64(2));
        QVERIFY(state.settings.has_value());
    }

    // Two different causes must lead to the same result: a record for an older profile generation,
    // and a reply that carries a failure code.
    void activation_data()
    {
        QTest::addColumn<bool>("ttsUnavailable");
        QTest::newRow("older generation") << false;
        QTest::newRow("speech output unavailable") << true;
    }
    void activation()
    {
        QFETCH(bool, ttsUnavailable);
        class Settings final : public VoiceAssistantSettingsGateway
        {
        public:
            QCoro::Task<speechpb::VoiceAssistantSettingsResponse> get(ProfileIdentityScope scope) override
            {
                // The scope is recorded so that the test can count the requests and rebuild the
                // message from it.
                asked << scope;
                const auto copy = reply;
                co_return copy;
            }
            speechpb::VoiceAssistantSettingsResponse reply;
            QList<ProfileIdentityScope> asked;
        };
        auto settings = std::make_shared<Settings>();
        if (ttsUnavailable) {
            settings->reply.set_failure_code(speechpb::VOICE_ASSISTANT_SETTINGS_FAILURE_CODE_TTS_UNAVAILABLE);
        } else {
            settings->reply.set_success(true);
            auto *record = settings->reply.mutable_settings();
            record->mutable_authority()->set_profile_id("p-1");
            // The profile id matches, but the record is for generation 1 while the scope below is
            // at 2. The record says enabled, and that must still not count.
            record->mutable_authority()->set_generation(1);
            record->set_revision(5);
            record->set_enabled(true);
        }
        ProviderContainer container(
            {profileIdentityScopeProvider.overrideWithValue(ProfileIdentityScope(QStringLiteral("p-1"), 2)),
             voiceAssistantSettingsGatewayProvider.overrideWithValue(settings)});
        // The first read starts the request and already returns a state, which is loading until
        // the reply has been handled.
        QCOMPARE(container.read(voiceAssistantActivationProvider).phase, VoiceAssistantActivationPhase::loading);
        QVERIFY(settleUntil([&] {
            return container.read(voiceAssistantActivationProvider).phase != VoiceAssistantActivationPhase::loading;
        }));
        const auto state = container.read(voiceAssistantActivationProvider);
        QCOMPARE(state.phase, VoiceAssistantActivationPhase::unavailable);
        QVERIFY(!state.enabled);
        // One request is enough; the provider must not ask again after an unusable reply. The
        // request carries generation 2 from the scope, not the 1 from the record.
        QCOMPARE(settings->asked.size(), 1);
        QCOMPARE(voiceAssistantSettingsRequest(settings->asked.first()).expected_profile_generation(), quint64(2));
        // Both are shown with the generic public text, never the internal one.
        QCOMPARE(state.error, std::optional<QString>(publicErrorMessage(std::make_exception_ptr(StateError("x")))));
    }

    // Without a scope there is no profile to ask about, so the state stays at loading instead of
    // turning into an error.
    void activationWithoutProfileStaysLoading()
    {
        ProviderContainer container({profileIdentityScopeProvider.overrideWithValue(std::nullopt)});
        settle();
        const auto state = container.read(voiceAssistantActivationProvider);
        QCOMPARE(state.phase, VoiceAssistantActivationPhase::loading);
        QVERIFY(!state.scope);
    }
};

// Runs the controller against a fake endpoint and fake gateways. The recorded calls show what was
// sent and in which order, and the phase shows what the user interface would see.
class TestVoiceSessionController final : public QObject
{
    Q_OBJECT

    std::shared_ptr<FakeAudioEndpoint> m_endpoint;
    std::shared_ptr<FakeVoiceSessionGateway> m_gateway;
    std::shared_ptr<FakeVoiceDeviceGateway> m_devices;
    std::unique_ptr<ProviderContainer> m_container;

    // The notifier and the state are looked up again on each call, because a test may replace the
    // container or dispose of it.
    VoiceSessionController &controller() { return m_container->notifier(voiceSessionProvider); }
    VoiceSessionState state() { return m_container->read(voiceSessionProvider); }
    // The project id has blanks around it on purpose: the create request must carry it trimmed.
    QCoro::Task<> start()
    {
        return controller().start(true, QStringLiteral(" project-1 "), speechpb::VOICE_REALTIME_PURPOSE_ASR,
                                  QStringLiteral("thread-1"));
    }
    // Starts and waits until the answer went out; readiness stays pending.
    void startNegotiating()
    {
        // The start does not finish while readiness is pending, so waiting for it here would block
        // the test. It is left running and watched through the gateway's records.
        fireAndForget(start());
        QVERIFY(settleUntil([&] { return m_gateway->answers.size() == 1; }));
        settle();
    }

private Q_SLOTS:
    void init()
    {
        m_endpoint = std::make_shared<FakeAudioEndpoint>();
        m_gateway = std::make_shared<FakeVoiceSessionGateway>();
        m_devices = std::make_shared<FakeVoiceDeviceGateway>();
        // The speech policy loader is replaced too, since a start needs a policy before it can
        // create the session.
        m_container = std::make_unique<ProviderContainer>(
            std::vector<Override>{voiceAudioEndpointProvider.overrideWithValue(m_endpoint),
                                  voiceSessionGatewayProvider.overrideWithValue(m_gateway),
                                  voiceSpeechPolicyLoaderProvider.overrideWithValue(fixedPolicyLoader()),
                                  voiceDeviceGatewayProvider.overrideWithValue(m_devices)});
        QCOMPARE(state().phase, VoiceSessionPhase::idle);
    }
    // Disposing of the container can leave work to finish, such as a pending start. It gets its
    // turn here, while the fakes are still alive, and not in the middle of the next test.
    void cleanup()
    {
        m_container.reset();
        settle();
    }

    void realGatewayFailsTheStart()
    {
        // This replaces the container from init and leaves the session gateway at its default. The
        // start must fail before the endpoint is opened.
        m_container = std::make_unique<ProviderContainer>(
            std::vector<Override>{voiceAudioEndpointProvider.overrideWithValue(m_endpoint),
                                  voiceDeviceGatewayProvider.overrideWithValue(m_devices)});
        waitForTask(start());
        QCOMPARE(state().phase, VoiceSessionPhase::failed);
        QCOMPARE(errorText(state().error), kNodeAgentUnavailableText);
        QCOMPARE(m_endpoint->opens, 0);
    }

    void readyPath()
    {
        AudioEndpointEvidence evidence;
        evidence.topologyGeneration = 1;
        evidence.devices = m_endpoint->topology.devices;
        // Readiness is resolved in advance, so the connection state is the one thing that the
        // start still waits for.
        m_endpoint->ready.resolve(evidence);
        auto starting = start();
        // The endpoint has no state callback until it is opened, and calling it earlier would call
        // an empty function.
        QVERIFY(settleUntil([&] { return m_endpoint->onState != nullptr; }));
        m_endpoint->onState(AudioEndpointConnectionState::connected);
        waitForTask(std::move(starting));
        QCOMPARE(state().phase, VoiceSessionPhase::listening);
        QVERIFY(state().ready());
        // The watch begins before the answer is sent, so events that the answer triggers are not
        // missed. The ready report comes last, after the connection is up.
        QCOMPARE(m_gateway->calls, QStringList({"capabilities", "create", "watch", "answer", "report"}));
        QVERIFY(m_gateway->reports.first().has_ready());
        const auto &config = m_gateway->createRequests.first().config();
        QCOMPARE(config.project_id(), std::string("project-1"));
        QCOMPARE(config.speech_policy_ref().policy_digest().size(), size_t(32));
        QVERIFY(config.continuous_listening());
    }

    void secondStartWhileCreatingReturnsAtOnce()
    {
        // With the create reply held, the session stays in the creating phase for as long as the
        // test needs.
        m_gateway->holdCreate = true;
        fireAndForget(start());
        QVERIFY(settleUntil([&] { return m_gateway->createRequests.size() == 1; }));
        QCOMPARE(state().phase, VoiceSessionPhase::creating);
        // The second start must return although the first is still waiting, and must not send
        // another create request.
        waitForTask(start());
        QCOMPARE(m_gateway->createRequests.size(), 1);
        // The failure belongs to the first start. Its text reaches the state unchanged, and the
        // phase leaves creating.
        m_gateway->createReplies.fail(0, std::make_exception_ptr(StateError("down")));
        QVERIFY(settleUntil([&] { return state().phase == VoiceSessionPhase::failed; }));
        QCOMPARE(errorText(state().error), QStringLiteral("down"));
    }

    void closeDuringCreateClosesTheCreatedSession()
    {
        m_gateway->holdCreate = true;
        auto starting = start();
        QVERIFY(settleUntil([&] { return m_gateway->createRequests.size() == 1; }));
        // The close must complete without the create reply. There is no session id yet, so nothing
        // can be closed at the agent at this point.
        waitForTask(controller().close());
        QCOMPARE(state().phase, VoiceSessionPhase::closed);
        // The reply arrives after the close. The pending start now learns the id and must close
        // that session itself, or it would stay open at the agent.
        m_gateway->createReplies.complete(0, m_gateway->created);
        waitForTask(std::move(starting));
        QCOMPARE(m_gateway->closes.size(), 1);
        QCOMPARE(m_gateway->closes.first().session_id(), std::string("session-1"));
        // The revision comes from the create reply, the only snapshot known for this session.
        QCOMPARE(m_gateway->closes.first().expected_revision(), quint64(1));
        QCOMPARE(state().phase, VoiceSessionPhase::closed);
        QCOMPARE(m_endpoint->opens, 0);
    }

    void candidatesFollowTheAnswer()
    {
        // The endpoint hands out its candidates while opening, which is before the answer has been
        // sent. The controller has to keep them back until then.
        m_endpoint->candidatesOnOpen = {{QStringLiteral("candidate:1 udp"), QStringLiteral("0"), 0, false},
                                        AudioEndpointIceCandidate::endMarker()};
        startNegotiating();
        QVERIFY(settleUntil([&] { return m_gateway->candidates.size() == 2; }));
        // indexOf finds the first entry of each name, so this says that the first candidate
        // directly follows the answer.
        QCOMPARE(m_gateway->calls.indexOf("answer"), m_gateway->calls.indexOf("candidate") - 1);
        const auto &first = m_gateway->candidates.at(0).candidate();
        const auto &last = m_gateway->candidates.at(1).candidate();
        QCOMPARE(first.candidate_revision(), quint64(1));
        QCOMPARE(first.ice_generation(), std::string("neg-1"));
        // Revisions count up from 1 within a negotiation, and the end marker takes a number of its
        // own.
        QCOMPARE(last.candidate_revision(), quint64(2));
        QVERIFY(last.end_of_candidates());
        QCOMPARE(state().phase, VoiceSessionPhase::negotiating);

        // Nothing may follow the end marker.
        m_endpoint->onCandidate({QStringLiteral("candidate:2 udp"), QStringLiteral("0"), 0, false});
        QVERIFY(settleUntil([&] { return state().phase == VoiceSessionPhase::failed; }));
        QCOMPARE(errorText(state().error), QStringLiteral("本地 ICE candidate 格式或顺序无效"));
        // The extra candidate was not forwarded, so the count stays at 2. The session is closed
        // once at the agent.
        QCOMPARE(m_gateway->candidates.size(), 2);
        QCOMPARE(m_gateway->closes.size(), 1);
        // The endpoint may be closed more than once on the way down, so only a lower limit is
        // checked.
        QVERIFY(m_endpoint->closes >= 1);
    }

    void firstCloseReasonWins()
    {
        startNegotiating();
        // Both closes are started before either is awaited, so the second meets one already in
        // progress. A close with an error ends in failed, where a close without one ends in
        // closed.
        auto first = controller().close(std::make_exception_ptr(StateError("A")));
        auto second = controller().close(std::make_exception_ptr(StateError("B")));
        // Waiting for the second one first shows that it finishes as well, although its reason B
        // is dropped.
        waitForTask(std::move(second));
        waitForTask(std::move(first));
        QCOMPARE(state().phase, VoiceSessionPhase::failed);
        QCOMPARE(errorText(state().error), QStringLiteral("A"));
        QVERIFY(!state().snapshot);
    }

    void cancelRunWithoutRunKeepsTheSession()
    {
        // A run id made of blanks counts as no run at all.
        m_gateway->runId = "   ";
        startNegotiating();
        // The refusal goes to the caller alone. The session keeps its phase and snapshot, and
        // neither a control nor a close is sent.
        QCOMPARE(failureOf(controller().cancelRun()), QStringLiteral("当前没有可取消的 Agent 任务"));
        QCOMPARE(state().phase, VoiceSessionPhase::negotiating);
        QVERIFY(state().snapshot.has_value());
        QVERIFY(m_gateway->controls.isEmpty());
        QVERIFY(m_gateway->closes.isEmpty());

        m_gateway->runId = "run-7";
        // The next snapshot carries the run once the agent reports it.
        m_gateway->events.add([&] {
            speechpb::VoiceRealtimeSessionEvent event;
            event.set_sequence(1);
            *event.mutable_snapshot() = m_gateway->next();
            return event;
        }());
        waitForTask(controller().cancelRun());
        QCOMPARE(m_gateway->controls.size(), 1);
        // The id comes from the snapshot that arrived through the event stream, so cancelling
        // follows the latest state and not the one from the start.
        QCOMPARE(m_gateway->controls.first().cancel_run().run_id(), std::string("run-7"));
    }

    // Disposes of the container while the create request is open. The start still has to run to
    // its end without the provider that began it.
    void disposingDuringStartStopsPublishing()
    {
        m_gateway->holdCreate = true;
        int published = 0;
        auto subscription = m_container->listen(
            voiceSessionProvider, [&](const VoiceSessionState *, const VoiceSessionState &) { ++published; });
        auto starting = start();
        QVERIFY(settleUntil([&] { return m_gateway->createRequests.size() == 1; }));
        // The listener refers to a local counter and to the container, so it is dropped before the
        // container goes away.
        subscription = {};
        m_container.reset();
        // The reply comes after the disposal. The task must still accept it, because only the
        // reply tells which session has to be closed.
        m_gateway->createReplies.complete(0, m_gateway->created);
        waitForTask(std::move(starting));
        settle();
        // The created session is closed at the agent; nothing was opened.
        QCOMPARE(m_gateway->closes.size(), 1);
        QCOMPARE(m_endpoint->opens, 0);
        // Shows that the listener was really attached and saw the start before it was dropped.
        QVERIFY(published > 0);
    }
};

// As the classes are declared in this source file, their moc code is included after them.
APP_TEST(TestVoiceSessionMappers)
APP_TEST(TestVoiceDevices)
APP_TEST(TestVoiceSessionController)
#include "test_voice_session.moc"
