/*
 * Declares the controller behind voice input, the settings it starts from and the providers that
 * share it. Opening a session, closing it and reading the current identity come in as functions,
 * so the controller names no session class. Session states enter through acceptSessionState(), and
 * recognized text leaves through a callback given with the start or through an attached listener.
 * Screens read plain getters and learn of changes through addListener(). The waiter for spoken
 * replies and the dispatcher for workbench commands are members held by value, so both live
 * exactly as long as the controller.
 */
#pragma once

#include "core/state/providers.h"
#include "features/llm/data/services/speech_gateways.h"
#include "features/llm/domain/models/voice/voice_models.h"
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"

#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <optional>

class PreferenceStore;

enum class SpeechInputMode { idle, transcribing };

struct SpeechInputSettings
{
    QString wakePhrase = QStringLiteral("你好Orvane");
    QString kwsModelId;
    QString asrModelId;

    // Compares all three fields, so a change of one model id alone makes two settings unequal; a
    // field added later joins the comparison by itself.
    bool operator==(const SpeechInputSettings &) const = default;
};

// Read-only view of the settings: there is a load() but no way to write through it.
class SpeechInputSettingsStore
{
public:
    virtual ~SpeechInputSettingsStore() = default;
    virtual SpeechInputSettings load() const = 0;
};

// Reads the three keys; a missing key gives the default, a stored empty text stays empty.
class PreferencesSpeechInputSettingsStore final : public SpeechInputSettingsStore
{
public:
    // Keeps the bare pointer without taking ownership, so the preference store must outlive this
    // object.
    explicit PreferencesSpeechInputSettingsStore(PreferenceStore *store)
        : m_store(store)
    {
    }
    SpeechInputSettings load() const override;

private:
    PreferenceStore *m_store;
};

struct SpeechTranscriptionAuthority
{
    QString sessionId;
    QString sessionGeneration;
    // Absent is not the same as incomplete: a target can be present while isComplete() is false
    // because one of its ids is empty.
    std::optional<SpeechSessionTarget> target;
    std::optional<ProfileIdentityScope> profile;
    QString userId;
};

// Turns the user's voice into text through a continuous-listening voice
// session at the node agent. Overlapping starts and stops are ordered by a
// start counter: a start that finds it moved gives up.
class SpeechInputController final : public std::enable_shared_from_this<SpeechInputController>
{
public:
    using SessionStarter = std::function<QCoro::Task<VoiceSessionState>(speechpb::VoiceRealtimePurpose,
                                                                        std::optional<SpeechSessionTarget>, bool)>;
    using SessionCloser = std::function<QCoro::Task<>(std::exception_ptr)>;
    using IdentityReader = std::function<std::optional<ProfileIdentityScope>()>;
    using TranscriptFn = std::function<void(const QString &)>;

    // The object must be held by a shared_ptr, since shared_from_this() throws std::bad_weak_ptr
    // otherwise. The service is a bare pointer and must outlive the controller, while the settings
    // store is co-owned.
    SpeechInputController(IdentityReader identity, SessionStarter startSession, SessionCloser closeSession,
                          SpeechInputGrpcService *service, std::shared_ptr<SpeechInputSettingsStore> store);

    QCoro::Task<> initialize();
    void loadSettings();
    // The arguments are taken by value because a coroutine can suspend and resume after the
    // caller's own variables are gone.
    QCoro::Task<> startTranscription(TranscriptFn callback, std::optional<ProfileIdentityScope> profile = std::nullopt,
                                     std::optional<SpeechSessionTarget> target = std::nullopt);
    // A plain stop() means stop(true, false). Both arguments are bool, so a swapped pair still
    // compiles.
    QCoro::Task<> stop(bool cancelPending = true, bool clearTranscript = false);
    void acceptSessionState(const VoiceSessionState &state);
    void deliverTranscript(const QString &text);
    // std::function has no equality between two functions, so the shared_ptr serves as the
    // listener's identity; keep it for the later detach.
    void attachTranscriptListener(std::shared_ptr<TranscriptFn> listener);
    void detachTranscriptListener(const std::shared_ptr<TranscriptFn> &listener);
    void attachWorkbenchCommandListener(SpeechWorkbenchCommandDispatcher::ListenerHandle listener);
    void detachWorkbenchCommandListener(const SpeechWorkbenchCommandDispatcher::ListenerHandle &listener);
    void dispose();

    SpeechInputMode mode() const { return m_mode; }
    const SpeechInputSettings &settings() const { return m_settings; }
    const std::optional<QString> &error() const { return m_error; }
    const QString &transcript() const { return m_transcript; }
    int recognitionActivity() const { return m_recognitionActivity; }
    QList<speechpb::ASRModelInfo> asrModels() const;
    QList<speechpb::KWSModelInfo> kwsModels() const;
    // Refers to a member, so the reference must not be kept longer than the controller.
    SpeechOutputWaiter &outputWaiter() { return m_waiter; }
    SpeechWorkbenchCommandDispatcher &commandDispatcher() { return m_dispatcher; }

    // Listeners run after each change, never after disposal.
    int addListener(std::function<void()> listener);
    void removeListener(int id);

private:
    void notify();
    std::optional<speechpb::ASRModelInfo> selectedASRModel() const;
    void acceptRecognitionActivity(const VoiceSessionState &state);
    void endWithFailure();

    IdentityReader m_identity;
    SessionStarter m_startSession;
    SessionCloser m_closeSession;
    SpeechInputGrpcService *m_service;
    std::shared_ptr<SpeechInputSettingsStore> m_store;

    SpeechInputMode m_mode = SpeechInputMode::idle;
    SpeechInputSettings m_settings;
    speechpb::GetASRCapabilitiesResponse m_asr;
    speechpb::GetKWSCapabilitiesResponse m_kws;
    // No value means no error, which differs from an error with an empty text.
    std::optional<QString> m_error;
    QString m_transcript;
    int m_recognitionActivity = 0;

    bool m_initialized = false;
    bool m_initializedWithProblems = false;
    bool m_settingsLoaded = false;
    bool m_disposed = false;
    quint64 m_startCounter = 0;
    std::shared_ptr<TranscriptFn> m_transcriptListener;
    TranscriptFn m_transcriptCallback;
    QString m_lastFinalInputTurnId;
    std::optional<VoiceFinalTranscript> m_lastFinalTranscript;
    std::optional<SpeechTranscriptionAuthority> m_authority;
    QString m_lastInterimKey;
    std::optional<VoiceSessionPhase> m_lastPhase;
    SpeechWorkbenchCommandDispatcher m_dispatcher;
    SpeechOutputWaiter m_waiter;
    // Keyed by the id that removeListener() takes. A std::map is walked in ascending id order, and
    // erasing one entry leaves iterators to the others valid.
    std::map<int, std::function<void()>> m_listeners;
    int m_nextListener = 0;
};

extern const Provider<SpeechInputGrpcService *> speechInputServiceProvider;
std::shared_ptr<SpeechInputSettingsStore> makePlatformSpeechInputSettingsStore();
extern const Provider<std::shared_ptr<SpeechInputSettingsStore>> speechInputSettingsStoreProvider;

// Hands out shared ownership from the start, as the class needs for shared_from_this().
std::shared_ptr<SpeechInputController> makeSpeechInputController(Ref &ref);
extern const Provider<std::shared_ptr<SpeechInputController>> speechInputControllerProvider;
// The shared controller for a screen; none (logged) when the speech stack
// cannot be built, so the screen stands without voice input.
std::shared_ptr<SpeechInputController> sharedSpeechInput(ProviderContainer &container);
