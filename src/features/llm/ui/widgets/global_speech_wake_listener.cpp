/*
 * Wraps the application's content and floats a small voice status card over its top corner.
 * Changes of activation, account, space, application state and the speech controller lead to sync
 * or invalidateAuthority, which stop the controller and choose a phase. setPhase stores it,
 * rebuild turns phase and flags into message and buttons, and the card sends a pressed action back
 * to runAction. The coroutines share flags: m_syncing and m_controlPending prevent overlapping
 * runs, and m_stoppedByUser lets a user's stop outlast later syncs. After a wait they must test
 * the guarded pointer before touching members.
 */
#include "features/llm/ui/widgets/global_speech_wake_listener.h"

#include "base/errors.h"
#include "core/async/next_pass.h"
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
#include "features/identity/presentation/profile_identity_providers.h"
#include "features/llm/presentation/providers/voice/speech_input_controller.h"
#include "features/llm/presentation/providers/voice/voice_device_providers.h"
#include "features/llm/presentation/providers/voice/voice_session_controller.h"

#include <QtCore/QTimer>
#include <QtGui/QAccessible>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QGraphicsDropShadowEffect>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

// Binds the two run controls to the voice session and looks the notifier up at the moment of the
// call. The functions keep the container pointer, so the container must outlive them.
const Provider<GlobalSpeechControls> globalSpeechControlsProvider{[](Ref &ref) -> GlobalSpeechControls {
    ProviderContainer *container = &ref.container();
    GlobalSpeechControls controls;
    controls.cancelRun = [container] { return container->notifier(voiceSessionProvider).cancelRun(); };
    controls.stopPlayback = [container] { return container->notifier(voiceSessionProvider).stopPlayback(); };
    return controls;
}};

namespace {

// Built at the first call and then kept, so no logger is created during static initialisation.
const TaggedLogger &wakeLogger()
{
    static const TaggedLogger log(QStringLiteral("GlobalSpeechWake"));
    return log;
}

constexpr int kCardMargin = 12;
constexpr int kCardMaxWidth = 360;

} // namespace

// Builds the card hidden and with empty buttons. setStatus later supplies their labels and
// meanings, so the click handlers read the stored action at the time of the click.
GlobalSpeechStatus::GlobalSpeechStatus(QWidget *parent)
    : QFrame(parent)
{
    setObjectName(MCPDebugKeys::globalVoiceStatus());
    setAttribute(Qt::WA_StyledBackground);
    setMaximumWidth(kCardMaxWidth);
    auto *shadow = new QGraphicsDropShadowEffect(this);
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 60));
    setGraphicsEffect(shadow);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(14, 10, 10, 8);
    column->setSpacing(6);
    auto *row = new QHBoxLayout;
    row->setSpacing(10);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(20, 20);
    row->addWidget(m_icon, 0, Qt::AlignTop);
    m_message = new QLabel(this);
    m_message->setObjectName(MCPDebugKeys::globalVoiceStatusMessage());
    // The card's width is capped, so a long message has to grow downwards.
    m_message->setWordWrap(true);
    row->addWidget(m_message, 1);
    column->addLayout(row);
    m_actions = new QWidget(this);
    auto *actions = new QHBoxLayout(m_actions);
    actions->setContentsMargins(0, 0, 0, 0);
    actions->setSpacing(4);
    actions->addStretch(1);
    m_main = new QPushButton(m_actions);
    m_main->setObjectName(MCPDebugKeys::globalVoiceAction());
    m_main->setAccessibleDescription(QStringLiteral("global-voice-action"));
    m_main->setFlat(true);
    m_main->setCursor(Qt::PointingHandCursor);
    // An action of none means the button stands for nothing at present; the guard keeps such a
    // click from reaching runAction.
    connect(m_main, &QPushButton::clicked, this, [this] {
        if (m_mainAction != GlobalSpeechAction::none)
            Q_EMIT actionPressed(m_mainAction);
    });
    actions->addWidget(m_main);
    m_secondary = new QPushButton(m_actions);
    m_secondary->setObjectName(MCPDebugKeys::globalVoiceSecondaryAction());
    m_secondary->setFlat(true);
    m_secondary->setCursor(Qt::PointingHandCursor);
    connect(m_secondary, &QPushButton::clicked, this, [this] {
        if (m_secondaryAction != GlobalSpeechAction::none)
            Q_EMIT actionPressed(m_secondaryAction);
    });
    actions->addWidget(m_secondary);
    column->addWidget(m_actions);
    // Being hidden at the start also makes the first visible status count as a change, so it is
    // announced.
    hide();
}

GlobalSpeechStatus::~GlobalSpeechStatus() = default;

QString GlobalSpeechStatus::message() const
{
    return m_message->text();
}

// Puts a phase on the card. A missing action hides its button, and with neither present the whole
// row goes so that it takes no room. Colours are read from the theme at the time of the call, so a
// new theme shows with the next status.
void GlobalSpeechStatus::setStatus(GlobalSpeechPhase phase, const QString &message, std::optional<Action> main,
                                   std::optional<Action> secondary)
{
    // The old message stays in the label, but the actions are cleared so that a late click emits
    // nothing.
    if (phase == GlobalSpeechPhase::hidden) {
        m_mainAction = GlobalSpeechAction::none;
        m_secondaryAction = GlobalSpeechAction::none;
        hide();
        return;
    }
    const ThemeData &theme = ThemeContextX::of(this);
    setStyleSheet(QStringLiteral("#global_voice_status { background: %1; border: 1px solid %2; border-radius: 12px; }"
                                 "QPushButton { color: %3; border: none; padding: 4px 10px; }"
                                 "QPushButton:hover { background: %4; border-radius: 6px; }")
                      .arg(theme.colorScheme.surfaceContainerHigh.name(), theme.colorScheme.outlineVariant.name(),
                           theme.colorScheme.primary.name(), ThemeContextX::cssColor(theme.colorScheme.primary, 0.08)));
    m_message->setStyleSheet(ThemeContextX::textCss(theme.textTheme.bodyMedium, theme.colorScheme.onSurface));
    const QColor iconColour = phase == GlobalSpeechPhase::error ? theme.colorScheme.error : theme.colorScheme.primary;
    m_icon->setPixmap(AppIcons::pixmap(global_speech_rules::phaseIcon(phase), iconColour, 20, devicePixelRatioF()));
    // Must be worked out before the text is set and the card shown, or it would come out false. A
    // hidden card counts as changed, so the same message is announced again when it returns.
    const bool changed = m_message->text() != message || isHidden();
    m_message->setText(message);
    m_mainAction = main ? main->action : GlobalSpeechAction::none;
    m_secondaryAction = secondary ? secondary->action : GlobalSpeechAction::none;
    m_main->setVisible(main.has_value());
    m_main->setText(main ? main->label : QString());
    m_secondary->setVisible(secondary.has_value());
    m_secondary->setText(secondary ? secondary->label : QString());
    m_actions->setVisible(main || secondary);
    // The message is a live region: the icon and label stay out of the tree.
    setAccessibleName(message);
    show();
    adjustSize();
    if (changed) {
        // Sent after the new name is set and the card shown, so that assistive technology asking
        // back reads the new message.
        QAccessibleEvent event(this, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&event);
    }
}

// Sets up the card and the subscriptions. The child goes into the layout while the card stays
// outside it, so that placeStatus can lay it over the child. The subscription callbacks hold a
// guarded pointer, because they may be called from objects that outlive this widget.
GlobalSpeechWakeListener::GlobalSpeechWakeListener(ProviderContainer &container, QWidget *child,
                                                   GlobalSpeechWakeOptions options, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_options(options)
    , m_child(child)
{
    setObjectName(MCPDebugKeys::globalSpeechWakeListener());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child)
        layout->addWidget(child);
    m_status = new GlobalSpeechStatus(this);
    connect(m_status, &GlobalSpeechStatus::actionPressed, this, &GlobalSpeechWakeListener::runAction);

    m_controller = sharedSpeechInput(container);
    QPointer<GlobalSpeechWakeListener> self(this);
    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) { handleLifecycleChange(state); });
    if (m_controller)
        m_controllerListener = m_controller->addListener([self] {
            if (self)
                self->handleControllerChanged();
        });
    m_activation =
        container.listen(voiceAssistantActivationProvider, [self](const VoiceAssistantActivationState *previous,
                                                                  const VoiceAssistantActivationState &next) {
            if (!self)
                return;
            // Without a previous state the scope counts as none, so a first notice that carries a
            // scope is handled as a switch.
            const std::optional<ProfileIdentityScope> before = previous ? previous->scope
                                                                        : std::optional<ProfileIdentityScope>();
            // A new scope or a disabled assistant stops the controller before the sync. A state
            // that stays enabled with the same scope goes straight to the sync.
            if (!(next.scope == before) || !next.enabled) {
                self->invalidateAuthority(QStringLiteral("语音助手已关闭或当前账户已切换"));
                if (const std::shared_ptr<SpeechInputController> controller = self->m_controller)
                    fireAndForget(controller->stop(true, true));
            }
            fireAndForget(self->sync());
        });
    // A notice without a previous value does not count as a switch; the same holds for the space
    // below.
    m_identity =
        container.listen(profileIdentityScopeProvider, [self](const std::optional<ProfileIdentityScope> *previous,
                                                              const std::optional<ProfileIdentityScope> &next) {
            if (self && previous && !(*previous == next))
                self->invalidateAuthority(QStringLiteral("当前账户已切换"));
        });
    m_space = container.listen(activeSpaceIdProvider, [self](const QString *previous, const QString &next) {
        if (self && previous && *previous != next)
            self->invalidateAuthority(QStringLiteral("当前 Space 已切换"));
    });
    // After the first frame.
    QTimer::singleShot(0, this, [this] { fireAndForget(sync()); });
}

// The controller is shared, so it could keep the callback after this widget is gone.
GlobalSpeechWakeListener::~GlobalSpeechWakeListener()
{
    if (m_controller)
        m_controller->removeListener(m_controllerListener);
}

QString GlobalSpeechWakeListener::text(const GlobalSpeechText &entry) const
{
    return i18n::tr(&m_container, QString::fromUtf8(entry.key), QString::fromUtf8(entry.fallback));
}

void GlobalSpeechWakeListener::handleLifecycleChange(Qt::ApplicationState state)
{
    m_lifecycle = state;
    fireAndForget(sync());
}

// Queued rather than direct, so that the sync starts from the event loop and not inside a
// controller notification or the tail of the sync that asked for it.
void GlobalSpeechWakeListener::scheduleSync()
{
    QPointer<GlobalSpeechWakeListener> self(this);
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self)
                fireAndForget(self->sync());
        },
        Qt::QueuedConnection);
}

// Stops the controller and brings the card to its resting phase. One run is active at a time: a
// request during a run sets m_syncAgain and returns at once, so three requests in that time lead
// to one further run.
QCoro::Task<> GlobalSpeechWakeListener::sync()
{
    if (m_syncing) {
        m_syncAgain = true;
        co_return;
    }
    QPointer<GlobalSpeechWakeListener> self(this);
    m_syncing = true;
    m_syncAgain = false;
    ++m_synchronisations;
    // Held back until the resting phase is set, because that setPhase would otherwise cover the
    // error.
    std::exception_ptr failure;
    // This copy keeps the controller alive through the wait even if the listener is deleted.
    const std::shared_ptr<SpeechInputController> controller = m_controller;
    if (controller) {
        auto stop = awaitOutcome(controller->stop(), {});
        const Outcome<void> stopped = co_await stop;
        if (!stopped)
            failure = stopped.error();
    }
    // A wait always ends in a later pass, also when the stop had nothing to do.
    co_await NextEventLoopPass();
    // m_syncing needs no reset on this path, as it went away with the object.
    if (!self)
        co_return;
    // A stop by the user outlasts syncs from other causes until resumeByUser clears the flag.
    if (m_stoppedByUser)
        setPhase(GlobalSpeechPhase::stopped, text({"llm.voice.status.stopped", "语音助手已停止"}));
    else
        setPhase(GlobalSpeechPhase::hidden, QString());
    if (failure) {
        publishError(failure);
        wakeLogger().w(QStringLiteral("全局语音唤醒初始化失败，稍后重试"), LogError(failure, true));
    }
    // Cleared this late so that handleControllerChanged ignores the changes the stop above causes.
    // A follow-up then runs from the event loop with the flag down.
    m_syncing = false;
    if (m_syncAgain)
        scheduleSync();
}

// Stores the phase and redraws the card. Focus moves to the main button from a timer, and the
// button is tested at that point because another phase may have hidden or disabled it by then.
void GlobalSpeechWakeListener::setPhase(GlobalSpeechPhase phase, const QString &message, bool focusAction)
{
    m_phase = phase;
    m_message = message;
    rebuild();
    if (!focusAction)
        return;
    QPointer<GlobalSpeechWakeListener> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_status->mainAction()->isVisible() && self->m_status->mainAction()->isEnabled())
            self->m_status->mainAction()->setFocus(Qt::OtherFocusReason);
    });
}

// Shows one text both on the card and as a notice. answerGenerated picks the wording for a failure
// that came after an answer existed, and makes the notice say that existing results are preserved
// rather than that data is unchanged.
void GlobalSpeechWakeListener::publishError(const std::exception_ptr &error, bool answerGenerated)
{
    // Only the wake path raises the configuration failure.
    m_configurationRequired = false;
    const QString message = answerGenerated ? text(global_speech_rules::answerFailureText(error))
                                            : publicErrorMessage(error);
    // invalidateAuthority reads this and leaves a published error in place. stopByUser and
    // resumeByUser clear it.
    m_errorPublished = true;
    setPhase(GlobalSpeechPhase::error, message, true);
    AppFeedbackErrorOptions options;
    options.dataState = answerGenerated ? AppFeedbackDataState::existingResultsPreserved
                                        : AppFeedbackDataState::unchanged;
    options.retryState = AppFeedbackRetryState::userRetryAvailable;
    m_container.notifier(appFeedbackProvider).error(message, options);
}

// Ends a recognition whose account, space or activation no longer holds. The reason is shown
// before the stop is started, unless an error has already been published.
void GlobalSpeechWakeListener::invalidateAuthority(const QString &reason)
{
    // Only a wake-triggered recognition has an authority to lose.
    if (!m_recognitionActive)
        return;
    if (!m_errorPublished)
        publishError(std::make_exception_ptr(StateError(reason)));
    if (m_controller)
        fireAndForget(m_controller->stop(true, true));
}

// Asks for a sync when the controller falls idle. Notices during a sync are skipped, since sync
// itself calls stop and could otherwise set itself off again.
void GlobalSpeechWakeListener::handleControllerChanged()
{
    if (m_syncing || m_recognitionActive || !m_controller)
        return;
    if (m_controller->mode() == SpeechInputMode::idle)
        scheduleSync();
}

QCoro::Task<> GlobalSpeechWakeListener::stopByUser()
{
    QPointer<GlobalSpeechWakeListener> self(this);
    // Taken first, because the phase change may hide the button that has the focus.
    m_rememberedFocus = QApplication::focusWidget();
    // Set before the wait, so a sync that finishes meanwhile shows the stopped phase instead of
    // hiding the card.
    m_stoppedByUser = true;
    m_errorPublished = false;
    const std::shared_ptr<SpeechInputController> controller = m_controller;
    std::exception_ptr failure;
    if (controller) {
        auto stop = awaitOutcome(controller->stop(), {});
        const Outcome<void> stopped = co_await stop;
        if (!stopped)
            failure = stopped.error();
    }
    if (!self)
        co_return;
    // The card says stopped even if the stop failed; the error then replaces it. The error's focus
    // request runs from a timer, so it comes after restoreFocus and its button can end up with the
    // focus.
    setPhase(GlobalSpeechPhase::stopped, text({"llm.voice.status.stopped", "语音助手已停止"}));
    if (failure)
        publishError(failure);
    restoreFocus();
}

// Clearing m_stoppedByUser before the sync lets it end with a hidden card. If a sync is already
// running, the call below returns at once, and the restoring phase stands until the running one
// sets its own.
QCoro::Task<> GlobalSpeechWakeListener::resumeByUser()
{
    QPointer<GlobalSpeechWakeListener> self(this);
    m_rememberedFocus = QApplication::focusWidget();
    m_stoppedByUser = false;
    m_errorPublished = false;
    setPhase(GlobalSpeechPhase::restoring, text({"llm.voice.status.restoring", "正在恢复唤醒"}));
    auto run = sync();
    co_await std::move(run);
    if (self)
        restoreFocus();
}

// Navigation is left to whoever handles the signal. The stop flag makes later syncs show the
// stopped phase until the user resumes.
void GlobalSpeechWakeListener::openConfiguration()
{
    m_rememberedFocus = QApplication::focusWidget();
    m_stoppedByUser = true;
    Q_EMIT navigationRequested(QStringLiteral("/settings"));
    restoreFocus();
}

QCoro::Task<> GlobalSpeechWakeListener::cancelRun()
{
    auto run = control(false);
    co_await std::move(run);
}

QCoro::Task<> GlobalSpeechWakeListener::stopPlayback()
{
    auto run = control(true);
    co_await std::move(run);
}

// Shared by cancelRun and stopPlayback. One pending flag covers both, so while one waits a press
// of either is dropped.
QCoro::Task<> GlobalSpeechWakeListener::control(bool playback)
{
    if (m_controlPending)
        co_return;
    QPointer<GlobalSpeechWakeListener> self(this);
    m_controlPending = true;
    // Passes the pending flag to actionsFor before the wait, so the card can reflect it.
    rebuild();
    const GlobalSpeechControls controls = m_container.read(globalSpeechControlsProvider);
    // The conditional calls just the chosen control. controls stays in this frame, so its
    // functions live through the wait.
    auto call = awaitOutcome(playback ? controls.stopPlayback() : controls.cancelRun(), {});
    const Outcome<void> stopped = co_await call;
    // A failed stop of the spoken answer still had an answer generated.
    if (!stopped && self)
        publishError(stopped.error(), playback);
    if (!self)
        co_return;
    // A rebuild made by publishError ran with the flag still set, so the card is rebuilt once more
    // after it falls.
    m_controlPending = false;
    rebuild();
}

// A remembered widget that is now hidden or disabled is passed over and the focus stays where it
// is, for example when a card button vanished with the new phase.
void GlobalSpeechWakeListener::restoreFocus()
{
    if (m_rememberedFocus && m_rememberedFocus->isVisible() && m_rememberedFocus->isEnabled())
        m_rememberedFocus->setFocus(Qt::OtherFocusReason);
}

// Recomputes the buttons from the phase and two flags, so it must follow a change to one of them.
// An action of none becomes an empty optional, which makes setStatus hide that button. Placement
// comes last, since a new message can change the card's height.
void GlobalSpeechWakeListener::rebuild()
{
    const GlobalSpeechActions actions =
        global_speech_rules::actionsFor(m_phase, m_controlPending, m_configurationRequired);
    const auto actionFor = [&](GlobalSpeechAction action) -> std::optional<GlobalSpeechStatus::Action> {
        if (action == GlobalSpeechAction::none)
            return std::nullopt;
        return GlobalSpeechStatus::Action{text(global_speech_rules::actionText(action)), action};
    };
    m_status->setStatus(m_phase, m_message, actionFor(actions.main), actionFor(actions.secondary));
    placeStatus();
}

// The slot does not wait: coroutines are started and left to run. stopSession and stop share one
// path.
void GlobalSpeechWakeListener::runAction(GlobalSpeechAction action)
{
    switch (action) {
    case GlobalSpeechAction::stopPlayback:
        fireAndForget(stopPlayback());
        break;
    case GlobalSpeechAction::stopSession:
    case GlobalSpeechAction::stop:
        fireAndForget(stopByUser());
        break;
    case GlobalSpeechAction::cancelRun:
        fireAndForget(cancelRun());
        break;
    case GlobalSpeechAction::openSettings:
        openConfiguration();
        break;
    case GlobalSpeechAction::resume:
        fireAndForget(resumeByUser());
        break;
    case GlobalSpeechAction::none:
        break;
    }
}

// The card is outside the layout, so it has to be moved by hand after a resize.
void GlobalSpeechWakeListener::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeStatus();
}

void GlobalSpeechWakeListener::placeStatus()
{
    // isHidden tells that the card itself was hidden; isVisible would also be false while the
    // window is not yet shown.
    if (m_status->isHidden())
        return;
    // Leaves a 12 pixel margin on both sides and holds the width between 160 and 360: a listener
    // 300 wide gives 276, 1000 gives 360 and 150 gives 160.
    const int width = std::min(kCardMaxWidth, std::max(160, this->width() - 2 * kCardMargin));
    m_status->setFixedWidth(width);
    // The width must be fixed first, so that the height is worked out for the wrapped message.
    m_status->adjustSize();
    // With a listener 1000 wide and a card of 360, x is 628; in a right-to-left layout it is 12.
    const int x = layoutDirection() == Qt::RightToLeft ? kCardMargin : this->width() - width - kCardMargin;
    m_status->move(x, kCardMargin);
    // Keeps the card above the child, which has the same parent.
    m_status->raise();
}
