#pragma once

#include "base/errors.h"
#include "core/async/async_result.h"
#include "features/identity/domain/profile_identity.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "tessaramundelion/facade/speech/voice_realtime.pb.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>
#include <optional>

enum class SpeechOutputFailureKind { cancelled, failed };

// How a spoken reply ended badly.
class SpeechOutputFailure final : public AppException
{
public:
    explicit SpeechOutputFailure(SpeechOutputFailureKind kind);
    SpeechOutputFailureKind kind() const noexcept { return m_kind; }

private:
    SpeechOutputFailureKind m_kind;
};

// Waits for the start and the end of the agent's spoken reply to the last
// final transcript, judged only from output events and their sequences.
class SpeechOutputWaiter final
{
public:
    void begin(quint64 sequence);
    void accept(std::exception_ptr error,
                const std::optional<tessaramundelion::facade::speech::VoiceRealtimeOutputEvent> &output,
                quint64 sequence);
    void cancel(std::exception_ptr error);

    // Arm the waits (or give the armed one); a reply already past that point settles at once.
    AsyncResult<void> startedWait();
    AsyncResult<void> finishedWait();

private:
    void supersede();
    void fail(std::exception_ptr error);

    std::optional<AsyncResult<void>> m_started;
    std::optional<AsyncResult<void>> m_finished;
    quint64 m_beginSequence = 0;
    quint64 m_startedSequence = 0;
    quint64 m_finishedSequence = 0;
    QString m_outputTurnId;
    std::optional<SpeechOutputFailureKind> m_failure;
};

struct SpeechSessionTarget
{
    QString spaceId;
    QString projectId;
    QString threadId;

    // None of the three is empty (not trimmed).
    bool isComplete() const { return !spaceId.isEmpty() && !projectId.isEmpty() && !threadId.isEmpty(); }
    bool operator==(const SpeechSessionTarget &) const = default;
};

struct SpeechWorkbenchCommand
{
    QString transcript;
    RunInputBinding binding;
    SpeechSessionTarget target;
    ProfileIdentityScope scope{QString(), 0};
};

// Hands a spoken command to the chat input on screen; keeps one command
// until such an input attaches.
class SpeechWorkbenchCommandDispatcher final
{
public:
    using Listener = std::function<QCoro::Task<>(SpeechWorkbenchCommand)>;
    using ListenerHandle = std::shared_ptr<Listener>;

    void attach(ListenerHandle listener);
    // Only the attached listener detaches.
    void detach(const ListenerHandle &listener);
    // Settles once the chat input executed the command (or failed to).
    AsyncResult<void> post(SpeechWorkbenchCommand command);

private:
    struct Entry
    {
        SpeechWorkbenchCommand command;
        AsyncResult<void> completion;
    };
    struct State
    {
        ListenerHandle listener;
        std::optional<Entry> pending;
        bool deliveryScheduled = false;
    };
    static QCoro::Task<> dispatch(ListenerHandle listener, Entry entry);

    // Shared with the scheduled delivery, which goes to whoever is attached then.
    std::shared_ptr<State> m_state = std::make_shared<State>();
};
