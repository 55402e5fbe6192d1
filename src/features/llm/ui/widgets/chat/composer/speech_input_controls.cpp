/*
 * Drives a round microphone button that toggles dictation on the speech input controller obtained
 * from the container. A click runs toggleMicrophone(), which stops a running transcription or
 * starts a new one; transcripts come back through the attached listener and leave as the
 * transcribed signal. Controller notifications, the activation state and language changes lead to
 * refresh(), which restyles the button from m_enabled and the controller's mode. Callbacks hold a
 * QPointer or a weak reference, because the shared controller and pending coroutines can outlive
 * the button.
 */
#include "features/llm/ui/widgets/chat/composer/speech_input_controls.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/voice/speech_input_controller.h"
#include "features/llm/presentation/providers/voice/voice_device_providers.h"

#include <QtCore/QPointer>

SpeechInputControls::SpeechInputControls(ProviderContainer &container, QWidget *parent)
    : QToolButton(parent)
    , m_container(container)
    , m_watcher(container, this)
{
    setObjectName(MCPDebugKeys::llmSpeechInputMicrophone());
    setFixedSize(36, 36);
    setIconSize(QSize(18, 18));
    setCursor(Qt::PointingHandCursor);
    m_controller = sharedSpeechInput(container);
    QPointer<SpeechInputControls> self(this);
    // Kept in a member because the destructor has to pass this same pointer to
    // detachTranscriptListener().
    m_transcriptListener = std::make_shared<std::function<void(const QString &)>>([self](const QString &transcript) {
        if (self)
            Q_EMIT self->transcribed(transcript);
    });
    if (m_controller) {
        m_controllerListener = m_controller->addListener([self] {
            if (self)
                self->refresh();
        });
        m_controller->attachTranscriptListener(m_transcriptListener);
        // A failed initialisation shows nothing: the activation state keeps the button off.
        fireAndForget([](std::shared_ptr<SpeechInputController> controller) -> QCoro::Task<> {
            // The controller arrives as a parameter because a coroutine frame copies its
            // parameters but not the captures of its lambda, and this closure is a temporary. The
            // copy keeps the controller alive until initialisation ends, even if the button is
            // gone by then.
            auto init = awaitOutcome(controller->initialize(), {});
            const Outcome<void> initialised = co_await init;
            if (!initialised)
                Log::w(QStringLiteral("[Speech] 语音输入未能初始化"), LogError(initialised.error()));
        }(m_controller));
    }
    connect(this, &QToolButton::clicked, this, [this] { fireAndForget(toggleMicrophone()); });
    m_watcher.watch(voiceAssistantActivationProvider, [this](const VoiceAssistantActivationState &state) {
        m_enabled = state.enabled;
        refresh();
    });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { refresh(); });
}

SpeechInputControls::~SpeechInputControls()
{
    // Without a controller the constructor registered no listeners, so there is nothing to undo.
    if (!m_controller)
        return;
    m_controller->detachTranscriptListener(m_transcriptListener);
    m_controller->removeListener(m_controllerListener);
}

void SpeechInputControls::refresh()
{
    const bool transcribing = m_controller && m_controller->mode() == SpeechInputMode::transcribing;
    const ThemeData &theme = ThemeContextX::of(this);
    QColor colour = theme.colorScheme.onSecondaryContainer;
    // Disabled colours are onSurface at 0.38 for the icon here and at 0.12 for the background
    // below.
    if (!m_enabled) {
        colour = theme.colorScheme.onSurface;
        colour.setAlphaF(0.38);
    }
    setIcon(AppIcons::icon(transcribing ? QStringLiteral("stop") : QStringLiteral("mic_none"), colour, 18));
    setToolTip(transcribing
                   ? i18n::tr(&m_container, QStringLiteral("chat.input.speech.stop"), QStringLiteral("停止语音输入"))
                   : i18n::tr(&m_container, QStringLiteral("chat.input.speech.start"), QStringLiteral("开始语音输入")));
    // Reads back the tooltip, so it must follow setToolTip(); otherwise the accessible name would
    // lag one state behind.
    setAccessibleName(toolTip());
    setEnabled(m_enabled);
    // A radius of 18 is half the fixed 36 pixel side, which makes the background a circle.
    setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 18px; }")
                      .arg(m_enabled ? theme.colorScheme.secondaryContainer.name()
                                     : ThemeContextX::cssColor(theme.colorScheme.onSurface, 0.12)));
}

QCoro::Task<> SpeechInputControls::toggleMicrophone()
{
    // The button may be destroyed during an await, so what is needed afterwards is copied into
    // locals first. The shared pointer also keeps the controller alive until the coroutine ends.
    QPointer<SpeechInputControls> self(this);
    ProviderContainer *container = &m_container;
    const std::shared_ptr<SpeechInputController> controller = m_controller;
    if (!controller)
        co_return;
    try {
        if (controller->mode() == SpeechInputMode::transcribing) {
            auto stop = controller->stop();
            co_await std::move(stop);
            co_return;
        }
        // Any mode other than transcribing is ended too, and awaited, before the new transcription
        // starts.
        auto stop = controller->stop();
        co_await std::move(stop);
        // A strong reference in the callback would let the controller keep itself alive for as
        // long as it stored that callback.
        std::weak_ptr<SpeechInputController> weak = controller;
        auto start = controller->startTranscription([weak](const QString &transcript) {
            if (const auto held = weak.lock())
                held->deliverTranscript(transcript);
        });
        co_await std::move(start);
    } catch (...) {
        // A failure in stop() or startTranscription() ends up here; if the button has gone
        // meanwhile, it is dropped without a message.
        const std::exception_ptr error = std::current_exception();
        if (self)
            container->notifier(appFeedbackProvider)
                .error(i18n::tr(container, QStringLiteral("chat.input.speech.error_with_reason"),
                                QStringLiteral("语音输入暂不可用：{reason}"),
                                {{QStringLiteral("reason"), publicErrorMessage(error)}}));
    }
}
