/*
 * Runs speech input on top of a shared voice session, from loading settings and asking for models
 * to handing on final transcripts. startTranscription() opens a session and records which one it
 * is bound to; acceptSessionState() then takes finals for that session alone and ends the run on
 * an error or a mismatch. A counter raised by a start or a cancelling stop tells a suspended start
 * that it has been superseded. The free functions at the end connect the controller to the
 * provider container.
 */
#include "features/llm/presentation/providers/voice/speech_input_controller.h"

#include "core/log/log.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/state/provider_awaiters.h"
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/voice/voice_device_providers.h"
#include "features/llm/presentation/providers/voice/voice_session_controller.h"
#include "platform/platform.h"
#include "platform/preference_store.h"
#include "protocol/speech/speech_rules.h"

namespace speechpb = tessaramundelion::facade::speech;

SpeechInputSettings PreferencesSpeechInputSettingsStore::load() const
{
    SpeechInputSettings settings;
    if (!m_store)
        return settings;
    // The wake phrase is overwritten only when one is stored, so the default from
    // SpeechInputSettings survives; the model ids fall back to an empty string instead.
    if (const auto phrase = m_store->getString(QStringLiteral("llm.speech.wake_phrase.v1")))
        settings.wakePhrase = *phrase;
    settings.kwsModelId = m_store->getString(QStringLiteral("llm.speech.kws_model_id.v1")).value_or(QString());
    settings.asrModelId = m_store->getString(QStringLiteral("llm.speech.asr_model_id.v1")).value_or(QString());
    return settings;
}

std::shared_ptr<SpeechInputSettingsStore> makePlatformSpeechInputSettingsStore()
{
    return std::make_shared<PreferencesSpeechInputSettingsStore>(Platform::instance().preferences.get());
}

SpeechInputController::SpeechInputController(IdentityReader identity, SessionStarter startSession,
                                             SessionCloser closeSession, SpeechInputGrpcService *service,
                                             std::shared_ptr<SpeechInputSettingsStore> store)
    : m_identity(std::move(identity))
    , m_startSession(std::move(startSession))
    , m_closeSession(std::move(closeSession))
    , m_service(service)
    , m_store(std::move(store))
{
}

int SpeechInputController::addListener(std::function<void()> listener)
{
    const int id = ++m_nextListener;
    m_listeners.emplace(id, std::move(listener));
    return id;
}

void SpeechInputController::removeListener(int id)
{
    m_listeners.erase(id);
}

void SpeechInputController::notify()
{
    if (m_disposed)
        return;
    // Iterates over a copy, so a listener may add or remove listeners while it runs. One removed
    // during the round is still called in that round.
    const auto listeners = m_listeners;
    for (const auto &[id, listener] : listeners)
        listener();
}

QList<speechpb::ASRModelInfo> SpeechInputController::asrModels() const
{
    return QList<speechpb::ASRModelInfo>(m_asr.models().begin(), m_asr.models().end());
}

QList<speechpb::KWSModelInfo> SpeechInputController::kwsModels() const
{
    return QList<speechpb::KWSModelInfo>(m_kws.models().begin(), m_kws.models().end());
}

void SpeechInputController::loadSettings()
{
    if (m_settingsLoaded)
        return;
    m_settingsLoaded = true;
    if (m_store)
        m_settings = m_store->load();
    notify();
}

// Asks for the ASR and KWS capabilities one after the other. A failure of the first does not keep
// the second from being asked; each adds a line to m_error, so two failures give two lines.
QCoro::Task<> SpeechInputController::initialize()
{
    // Keeps the controller alive across the awaits even if its last outside owner lets go. This
    // requires that the controller is held by a shared_ptr.
    auto self = shared_from_this();
    // A run that left problems runs again, so a start after a reconnect can
    // find its model; a clean run is kept.
    if (m_initialized && !m_initializedWithProblems)
        co_return;
    loadSettings();
    QStringList problems;
    try {
        auto asking = m_service->getASRCapabilities();
        const auto reply = co_await asking;
        // The reply is kept even when it carries an error; it counts as a problem only if it lists
        // no models either.
        m_asr = reply;
        if (reply.has_error() && reply.models_size() == 0)
            problems << QStringLiteral("ASR unavailable");
    } catch (...) {
        problems << publicErrorMessage(std::current_exception());
    }
    try {
        auto asking = m_service->getKWSCapabilities();
        const auto reply = co_await asking;
        m_kws = reply;
        if (reply.has_error() && reply.models_size() == 0)
            problems << QStringLiteral("KWS unavailable");
    } catch (...) {
        problems << publicErrorMessage(std::current_exception());
    }
    m_initialized = true;
    m_initializedWithProblems = !problems.isEmpty();
    // A run without problems also clears the error left by an earlier one.
    m_error = problems.isEmpty() ? std::nullopt : std::optional<QString>(problems.join(u'\n'));
    notify();
}

std::optional<speechpb::ASRModelInfo> SpeechInputController::selectedASRModel() const
{
    return chooseAsrModel(m_asr, m_settings.asrModelId);
}

// Checks the request, loads the models, closes the previous session, opens a new one and verifies
// what it is bound to. A superseded start returns normally instead of throwing, so completion
// alone does not prove that transcription is running.
QCoro::Task<> SpeechInputController::startTranscription(TranscriptFn callback,
                                                        std::optional<ProfileIdentityScope> profile,
                                                        std::optional<SpeechSessionTarget> target)
{
    auto self = shared_from_this();
    // If this start gets 5 and another arrives while it is suspended, the counter becomes 6 and
    // the checks after the awaits end the first. The counter rises before the arguments are
    // checked, so a rejected start supersedes an earlier one too.
    const quint64 start = ++m_startCounter;
    if (target && !target->isComplete())
        throw ArgumentError(QStringLiteral("语音工作区目标不完整"));
    if (target && !profile)
        throw ArgumentError(QStringLiteral("语音工作区会话缺少 Profile authority"));
    if (profile && m_identity() != profile)
        throw StateError(QStringLiteral("当前账户 authority 已变化"));
    auto initializing = initialize();
    co_await initializing;
    if (start != m_startCounter)
        co_return;
    // Must follow initialize(), which fills the model list this choice is made from.
    const auto model = selectedASRModel();
    if (!model || !model->installed() || !model->supports_streaming())
        throw StateError(QStringLiteral("Streaming ASR model is not installed"));
    // Passing false leaves the counter alone; raising it here would make the next check end this
    // very start.
    auto stopping = stop(false);
    co_await stopping;
    if (start != m_startCounter)
        co_return;
    // The mode is set before the session opens because recognition activity is ignored in any
    // other mode. The authority stays empty until the binding is verified, so finals arriving
    // before that are passed over.
    m_mode = SpeechInputMode::transcribing;
    m_transcriptCallback = std::move(callback);
    m_lastFinalTranscript.reset();
    m_lastFinalInputTurnId.clear();
    m_authority.reset();
    m_lastInterimKey.clear();
    m_lastPhase.reset();
    m_error.reset();
    notify();
    const speechpb::VoiceRealtimePurpose purpose = target ? speechpb::VOICE_REALTIME_PURPOSE_VOICE_ASSISTANT
                                                          : speechpb::VOICE_REALTIME_PURPOSE_ASR;

    std::exception_ptr failure;
    try {
        auto starting = m_startSession(purpose, target, true);
        const VoiceSessionState session = co_await starting;
        if (start != m_startCounter) {
            auto closing = m_closeSession(nullptr);
            co_await closing;
            co_return;
        }
        if (!session.ready() || !session.snapshot)
            throw StateError(QStringLiteral("Node 未确认 ASR 持续监听已启动"));
        const auto &snapshot = *session.snapshot;
        // The purpose must match, and a given profile must still be the current one after the
        // awaits. With a target, the user id must not be blank and the space, project and thread
        // must match too: a request for thread "t1" answered with "t2" leaves bound false, and the
        // start fails.
        bool bound = snapshot.purpose() == purpose && (!profile || m_identity() == profile);
        if (bound && target) {
            const auto &authority = snapshot.authority();
            const auto &workspace = snapshot.workspace();
            bound = !QString::fromStdString(authority.user_id()).trimmed().isEmpty()
                    && QString::fromStdString(authority.space_id()) == target->spaceId
                    && QString::fromStdString(workspace.project_id()) == target->projectId
                    && QString::fromStdString(workspace.thread_id()) == target->threadId
                    && QString::fromStdString(workspace.space_id()) == target->spaceId;
        }
        if (!bound)
            throw StateError(QStringLiteral("Node 返回的语音工作区绑定与请求目标不一致"));
        // acceptSessionState() compares later finals with this session id and generation.
        m_authority = SpeechTranscriptionAuthority{QString::fromStdString(snapshot.session_id()),
                                                   QString::fromStdString(snapshot.session_generation()), target,
                                                   profile, QString::fromStdString(snapshot.authority().user_id())};
    } catch (...) {
        // A catch block cannot contain co_await, so the exception is stored and the cleanup runs
        // after it.
        failure = std::current_exception();
    }
    if (!failure)
        co_return;
    try {
        auto stopping = stop();
        co_await stopping;
    } catch (...) {
        // A failing cleanup is only logged, so the caller receives the error that made the start
        // fail.
        Log::w(QStringLiteral("[Speech] 失败后未能停止语音输入"), LogError(std::current_exception()));
    }
    std::rethrow_exception(failure);
}

// Closes the voice session and returns to idle. cancelPending makes starts that are still
// suspended give up; clearTranscript also forgets the text and the last accepted turn. m_error is
// left untouched, so a failure stays readable after the stop it caused.
QCoro::Task<> SpeechInputController::stop(bool cancelPending, bool clearTranscript)
{
    auto self = shared_from_this();
    if (cancelPending)
        ++m_startCounter;
    m_waiter.cancel(std::make_exception_ptr(StateError(QStringLiteral("语音会话已关闭"))));
    // Control returns to the event loop here, so the disposed flag has to be read afterwards.
    // dispose() sets it before calling stop(), and that stop therefore ends without closing the
    // session or resetting the fields below.
    co_await NextEventLoopPass();
    // Disposed with its container: the voice session goes with it, and the
    // closer would reach a container that is gone.
    if (m_disposed)
        co_return;
    auto closing = m_closeSession(nullptr);
    co_await closing;
    m_mode = SpeechInputMode::idle;
    m_transcriptCallback = nullptr;
    m_authority.reset();
    m_lastInterimKey.clear();
    m_lastPhase.reset();
    if (clearTranscript) {
        m_transcript.clear();
        m_lastFinalTranscript.reset();
        m_lastFinalInputTurnId.clear();
    }
    notify();
}

// Looks for signs of speech: new interim text, a change to processing, or a final of a new turn.
// However many signs one state carries, the counter rises by one.
void SpeechInputController::acceptRecognitionActivity(const VoiceSessionState &state)
{
    if (m_mode != SpeechInputMode::transcribing || state.error)
        return;
    bool activity = false;
    const QString interim = state.interimTranscript.trimmed();
    // The turn id makes the same words in a new turn count as new. The null character keeps the
    // parts apart: turn "t1" with "12" and turn "t11" with "2" would otherwise both give "t112".
    const QString key = interim.isEmpty() ? QString() : state.interimInputTurnId + QChar(u'\0') + interim;
    if (!key.isEmpty() && key != m_lastInterimKey) {
        activity = true;
        m_lastInterimKey = key;
    }
    // Only the change into processing counts; further states in that phase do not.
    if (state.phase == VoiceSessionPhase::processing && m_lastPhase != VoiceSessionPhase::processing)
        activity = true;
    // The id is compared but not stored here. acceptSessionState() stores it later, so this method
    // has to run first or a new final would look already seen.
    if (!state.finalTranscripts.isEmpty() && state.finalTranscripts.last().inputTurnId != m_lastFinalInputTurnId)
        activity = true;
    m_lastPhase = state.phase;
    if (activity) {
        ++m_recognitionActivity;
        notify();
    }
}

// Goes idle at once because stop() resets the mode only after suspending, and states arriving in
// between should no longer count as activity. The stop also raises the start counter, so a start
// still waiting gives up.
void SpeechInputController::endWithFailure()
{
    m_mode = SpeechInputMode::idle;
    notify();
    fireAndForget(stop(true, true));
}

void SpeechInputController::acceptSessionState(const VoiceSessionState &state)
{
    if (m_disposed)
        return;
    // The waiter sees the state before the error branch can return, so it receives failures as
    // well.
    m_waiter.accept(state.error, state.output, state.lastEventSequence);
    acceptRecognitionActivity(state);
    if (state.error) {
        m_error = publicErrorMessage(state.error);
        endWithFailure();
        return;
    }
    // No authority means that no start has been verified yet or that a stop has cleared it.
    if (!m_authority || state.finalTranscripts.isEmpty())
        return;
    const VoiceFinalTranscript last = state.finalTranscripts.last();
    // Both the snapshot and the final itself must name the bound session and generation. A final
    // of generation "1" under an authority of generation "2" is refused even if the session id is
    // equal, and the mismatch ends the run instead of being skipped.
    const bool accepted =
        state.snapshot && (!m_authority->profile || m_identity() == m_authority->profile)
        && QString::fromStdString(state.snapshot->session_id()) == m_authority->sessionId
        && QString::fromStdString(state.snapshot->session_generation()) == m_authority->sessionGeneration
        && last.sessionId == m_authority->sessionId && last.sessionGeneration == m_authority->sessionGeneration;
    if (!accepted) {
        m_error = QStringLiteral("Node final transcript 会话身份不一致");
        endWithFailure();
        return;
    }
    const QString text = last.text.trimmed();
    // The same final can still be last in the list when the next state arrives, so its turn id
    // filters the repeat. Blank text or a missing turn id is skipped without an error.
    if (last.inputTurnId.isEmpty() || last.inputTurnId == m_lastFinalInputTurnId || text.isEmpty())
        return;
    // Stored before the callback runs, so a state that arrives from within the callback finds this
    // turn already handled.
    m_lastFinalInputTurnId = last.inputTurnId;
    m_waiter.begin(state.lastEventSequence);
    m_lastFinalTranscript = last;
    m_transcript = text;
    if (m_transcriptCallback)
        m_transcriptCallback(text);
    notify();
}

// Goes to the attached listener, not to the callback given to startTranscription(). The text is
// stored even with no listener, and attachTranscriptListener() replays it.
void SpeechInputController::deliverTranscript(const QString &text)
{
    m_transcript = text;
    if (m_transcriptListener)
        (*m_transcriptListener)(text);
}

// Replaces the previous listener. If a transcript is already there, the new one is called with it
// before this returns.
void SpeechInputController::attachTranscriptListener(std::shared_ptr<TranscriptFn> listener)
{
    m_transcriptListener = std::move(listener);
    if (m_transcriptListener && !m_transcript.isEmpty())
        (*m_transcriptListener)(m_transcript);
}

void SpeechInputController::detachTranscriptListener(const std::shared_ptr<TranscriptFn> &listener)
{
    // Only the current listener can detach itself: if B has replaced A, a late detach by A leaves
    // B in place.
    if (listener && listener == m_transcriptListener)
        m_transcriptListener.reset();
}

void SpeechInputController::attachWorkbenchCommandListener(SpeechWorkbenchCommandDispatcher::ListenerHandle listener)
{
    m_dispatcher.attach(std::move(listener));
}

void SpeechInputController::detachWorkbenchCommandListener(
    const SpeechWorkbenchCommandDispatcher::ListenerHandle &listener)
{
    m_dispatcher.detach(listener);
}

void SpeechInputController::dispose()
{
    if (m_disposed)
        return;
    // Has to be set before stop() starts: it silences notify() and makes the stop return before it
    // reaches the closer. The running stop holds its own reference, so the controller outlives
    // this call if needed.
    m_disposed = true;
    fireAndForget(stop());
    m_listeners.clear();
}

namespace {

// An explicit target takes precedence over the current project; with neither, both ids are empty.
// If the start fails, the session is closed with that failure as the reason and the error is
// rethrown.
QCoro::Task<VoiceSessionState> startVoiceSession(ProviderContainer *container, speechpb::VoiceRealtimePurpose purpose,
                                                 std::optional<SpeechSessionTarget> target, bool continuous)
{
    const auto project = container->read(currentProjectProvider);
    // Points into the local project, which lives until the coroutine ends, so the pointer holds
    // across the awaits.
    const ChatProject *current = project.valueOrNull() && project.value() ? &*project.value() : nullptr;
    const QString projectId = target ? target->projectId : (current ? current->id : QString());
    const QString threadId = target ? target->threadId : (current ? current->threadId : QString());
    auto &session = container->notifier(voiceSessionProvider);
    std::exception_ptr failure;
    try {
        auto starting = session.start(continuous, projectId, purpose, threadId);
        co_await starting;
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        auto closing = container->notifier(voiceSessionProvider).close(failure);
        co_await closing;
        std::rethrow_exception(failure);
    }
    co_return container->read(voiceSessionProvider);
}

} // namespace

// Returns null when the controller cannot be created, so callers must check the result.
std::shared_ptr<SpeechInputController> sharedSpeechInput(ProviderContainer &container)
{
    try {
        return container.read(speechInputControllerProvider);
    } catch (const std::exception &error) {
        Log::w(QStringLiteral("语音输入不可用"), LogError(error));
        return nullptr;
    }
}

std::shared_ptr<SpeechInputController> makeSpeechInputController(Ref &ref)
{
    ProviderContainer *container = &ref.container();
    ref.read(voiceSessionProvider);
    // The lambdas hold a bare container pointer and must not run once the container is gone, which
    // is why stop() checks for disposal before closing.
    auto controller = std::make_shared<SpeechInputController>(
        [container] { return container->read(profileIdentityScopeProvider); },
        [container](speechpb::VoiceRealtimePurpose purpose, std::optional<SpeechSessionTarget> target,
                    bool continuous) { return startVoiceSession(container, purpose, std::move(target), continuous); },
        [container](std::exception_ptr reason) { return container->notifier(voiceSessionProvider).close(reason); },
        ref.read(speechInputServiceProvider), ref.read(speechInputSettingsStoreProvider));
    // The listeners hold weak references and do nothing once the controller is gone. The dispose
    // hook holds a strong one, so dispose() has a live object to work on.
    std::weak_ptr<SpeechInputController> weak = controller;
    ref.listen(voiceSessionProvider, [weak](const VoiceSessionState *, const VoiceSessionState &next) {
        if (auto c = weak.lock())
            c->acceptSessionState(next);
    });
    // Turning the voice assistant off cancels a pending start and clears the transcript; states
    // with it enabled have no effect here.
    ref.listen(voiceAssistantActivationProvider,
               [weak](const VoiceAssistantActivationState *, const VoiceAssistantActivationState &next) {
                   if (auto c = weak.lock(); c && !next.enabled)
                       fireAndForget(c->stop(true, true));
               });
    ref.onDispose([controller] { controller->dispose(); });
    return controller;
}

const Provider<SpeechInputGrpcService *> speechInputServiceProvider{
    [](Ref &) { return &SpeechInputGrpcService::instance(); }};
const Provider<std::shared_ptr<SpeechInputSettingsStore>> speechInputSettingsStoreProvider{
    [](Ref &) { return makePlatformSpeechInputSettingsStore(); }};
const Provider<std::shared_ptr<SpeechInputController>> speechInputControllerProvider{
    [](Ref &ref) { return makeSpeechInputController(ref); }};
