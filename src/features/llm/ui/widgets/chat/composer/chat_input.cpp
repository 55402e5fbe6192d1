/*
 * Builds the message composer and keeps it in step with the draft, the attachments and the
 * provider state. Typing, provider changes and finished pickers end in refresh(), which works out
 * the placeholder and the buttons anew from current values. The attachment panel is replaced
 * rather than updated, so code that changes m_attachments or m_panelOpen must also call
 * rebuildPanel(). Work that waits runs in coroutines started with fireAndForget(); they hold a
 * QPointer and test it after waiting, because the widget may be deleted in the meantime.
 */
#include "features/llm/ui/widgets/chat/composer/chat_input.h"

#include "base/errors.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_listener.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/theme/theme_follower.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/chat_attachment_messages.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "features/llm/presentation/providers/voice/speech_input_controller.h"
#include "features/llm/presentation/screens/composer_rules.h"
#include "features/llm/ui/widgets/chat/attachments/chat_attachment_panel.h"
#include "features/llm/ui/widgets/chat/composer/chat_input_parts.h"
#include "features/llm/ui/widgets/chat/composer/composer_context_bar.h"
#include "features/llm/ui/widgets/chat/composer/speech_input_controls.h"
#include "features/llm/ui/widgets/chat/project_config/goal_composer_control.h"
#include "features/llm/ui/widgets/chat/project_config/knowledge_base_picker.h"
#include "features/llm/ui/widgets/chat/project_config/skill_picker.h"

#include <QtCore/QPointer>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <algorithm>

namespace {

// The 36 pixel square becomes a circle through the 18 pixel border radius set in applyTheme(), so
// size and radius have to change together.
QToolButton *roundButton(const QString &name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(name);
    button->setFixedSize(36, 36);
    button->setIconSize(QSize(18, 18));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

// A text field that sets its own height from its content. Each document change leads to
// fitHeight(), and the direct call at the end gives an empty field its two-line height before
// anything is typed.
ChatInputField::ChatInputField(QWidget *parent)
    : QPlainTextEdit(parent)
{
    setObjectName(MCPDebugKeys::llmChatInput());
    setFrameShape(QFrame::NoFrame);
    // Tab moves on to the next control instead of putting a tab character into the draft.
    setTabChangesFocus(true);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(document(), &QTextDocument::contentsChanged, this, &ChatInputField::fitHeight);
    fitHeight();
}

ChatInputField::~ChatInputField() = default;

// The limit covers the margins as well as the text lines. ChatInput passes it on every resize, so
// an unchanged value returns before any measuring.
void ChatInputField::setMaximumGrowth(int height)
{
    if (height == m_maxGrowth)
        return;
    m_maxGrowth = height;
    fitHeight();
}

// The height is fixed by fitHeight(), so the hint reports the current one; a different value here
// would make the layout reserve the wrong room.
QSize ChatInputField::sizeHint() const
{
    return {200, height()};
}

QSize ChatInputField::minimumSizeHint() const
{
    return {80, height()};
}

void ChatInputField::keyPressEvent(QKeyEvent *event)
{
    // Qt reports the main key as Key_Return and the one on the keypad as Key_Enter.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->isAutoRepeat()) {
        // Holding Enter neither sends again nor fills the draft with lines.
        event->accept();
        return;
    }
    // There is no return here: the key still reaches QPlainTextEdit, which pastes text as usual,
    // while the signal lets the composer look for a picture.
    if (!event->isAutoRepeat() && event->key() == Qt::Key_V
        && (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        Q_EMIT pasteRequested();
    // While an input method is composing, Enter belongs to the unfinished word and must not send
    // it. Shift+Enter also passes on to the base class, which starts a new line.
    if (enter && !m_composing && !(event->modifiers() & Qt::ShiftModifier)) {
        event->accept();
        Q_EMIT submitRequested();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void ChatInputField::inputMethodEvent(QInputMethodEvent *event)
{
    // An input method that commits or cancels its word sends an event with an empty preedit
    // string, which clears the flag again.
    m_composing = !event->preeditString().isEmpty();
    QPlainTextEdit::inputMethodEvent(event);
}

void ChatInputField::resizeEvent(QResizeEvent *event)
{
    QPlainTextEdit::resizeEvent(event);
    // A new width wraps the text differently. The height set by fitHeight() causes another resize
    // event, but that round ends as soon as the wanted height equals the current one.
    fitHeight();
}

void ChatInputField::fitHeight()
{
    const int line = fontMetrics().lineSpacing();
    const int margins = int(document()->documentMargin() * 2) + contentsMargins().top() + contentsMargins().bottom();
    // The layout of a plain text document gives its height in lines, not pixels, hence the
    // multiplication by the line spacing.
    const int content = int(document()->size().height() * line) + margins;
    // With a line of 20 and margins of 12, one line asks for 32 and gets the minimum of 52, five
    // lines get 112, and ten lines are cut to a limit of 160 and scroll. The inner maximum keeps
    // the upper bound from falling below the lower one, which std::clamp does not allow.
    const int wanted = std::clamp(content, line * 2 + margins, std::max(line * 2 + margins, m_maxGrowth));
    if (wanted != height()) {
        setFixedHeight(wanted);
        updateGeometry();
    }
}

// The order of the calls matters. applyTheme() uses widgets that both build methods create, so it
// comes after them. The initial text is set in buildComposerBox() before connectField() listens,
// so it does not trigger refresh() on a half-built composer.
ChatInput::ChatInput(ProviderContainer &container, std::optional<QString> initialText, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_initialText(std::move(initialText))
{
    setObjectName(MCPDebugKeys::llmChatComposer());
    // A failure notice must leave the typed text readable.
    AppFeedbackListener::keepClearOfNotices(this);
    m_outer = new QVBoxLayout(this);
    m_outer->setContentsMargins(12, 8, 12, 8);
    m_outer->setSpacing(6);
    // Stays in the layout even when empty, so rebuildPanel() can put a panel above the box without
    // searching for its position.
    m_panelPlace = new QVBoxLayout;
    m_panelPlace->setContentsMargins(0, 0, 0, 0);
    m_outer->addLayout(m_panelPlace);

    buildComposerBox();
    buildDisclaimer();
    applyTheme();
    // The composer's colours follow a theme switch.
    new ThemeFollower(this, [this] {
        applyTheme();
        // applyTheme() does not set the icon of the steer button; refresh() does, with the colour
        // of the new theme.
        refresh();
    });

    connectField();
    attachSpeechCommands();
    followState();
    fireAndForget(detectSameMachine());
}

void ChatInput::buildComposerBox()
{
    const ThemeData &theme = ThemeContextX::of(parentWidget());
    m_box = new QFrame(this);
    m_box->setObjectName(MCPDebugKeys::llmComposerBox());
    auto *boxColumn = new QVBoxLayout(m_box);
    boxColumn->setContentsMargins(10, 8, 10, 8);
    boxColumn->setSpacing(6);
    m_contextBar = new ComposerContextBar(m_container, m_box);
    connect(m_contextBar, &ComposerContextBar::attachmentsToggled, this, [this] { toggleAttachments(); });
    connect(m_contextBar, &ComposerContextBar::knowledgeBasePickerRequested, this,
            [this] { showKnowledgeBasePicker(this, m_container); });
    connect(m_contextBar, &ComposerContextBar::skillPickerRequested, this,
            [this] { showSkillPicker(this, m_container); });
    // The capture binds to the container itself and not to this widget, so the factory depends
    // only on the container staying alive.
    m_contextBar->setGoalControlFactory(
        [&container = m_container](bool compact) -> QWidget * { return new GoalComposerControl(container, compact); });
    boxColumn->addWidget(m_contextBar);
    auto *row = new QHBoxLayout;
    row->setSpacing(6);
    m_field = new ChatInputField(m_box);
    if (m_initialText)
        m_field->setPlainText(*m_initialText);
    // As the field grows upwards with more lines, the bottom alignment keeps the buttons beside
    // its last line.
    row->addWidget(m_field, 1, Qt::AlignBottom);
    m_generatingRing = new ProgressRing(theme.colorScheme.primary, 16, 2.0, m_box);
    m_generatingRing->setObjectName(MCPDebugKeys::llmChatInputGenerating());
    m_generatingRing->hide();
    row->addWidget(m_generatingRing, 0, Qt::AlignBottom);
    m_microphone = new SpeechInputControls(m_container, m_box);
    connect(m_microphone, &SpeechInputControls::transcribed, this, &ChatInput::replaceWithSpeechTranscript);
    row->addWidget(m_microphone, 0, Qt::AlignBottom);

    buildSendStop(row);
    boxColumn->addLayout(row);
    m_outer->addWidget(m_box);
}

// Page 0 holds the send button, page 1 steer and stop. refresh() chooses by index, so the order of
// the two addWidget() calls on the stack must stay. Send and steer both run submitComposer().
void ChatInput::buildSendStop(QHBoxLayout *row)
{
    const ThemeData &theme = ThemeContextX::of(parentWidget());
    m_sendStop = new QStackedWidget(m_box);
    m_send = roundButton(QStringLiteral("send"), m_sendStop);
    connect(m_send, &QToolButton::clicked, this, [this] { fireAndForget(submitComposer()); });
    m_sendStop->addWidget(m_send);
    auto *steerAndStop = new QWidget(m_sendStop);
    steerAndStop->setObjectName(MCPDebugKeys::steerAndStop());
    auto *steerRow = new QHBoxLayout(steerAndStop);
    steerRow->setContentsMargins(0, 0, 0, 0);
    steerRow->setSpacing(4);
    m_steer = roundButton(QStringLiteral("steer"), steerAndStop);
    auto *steerLayout = new QHBoxLayout(m_steer);
    // Margins of 9 on each side leave 18 of the 36 pixels, exactly the size of the ring.
    steerLayout->setContentsMargins(9, 9, 9, 9);
    m_steerRing = new ProgressRing(theme.colorScheme.onSecondaryContainer, 18, 2.0, m_steer);
    m_steerRing->hide();
    steerLayout->addWidget(m_steerRing);
    connect(m_steer, &QToolButton::clicked, this, [this] { fireAndForget(submitComposer()); });
    steerRow->addWidget(m_steer);
    m_stop = roundButton(QStringLiteral("stop"), steerAndStop);
    connect(m_stop, &QToolButton::clicked, this, [this] { fireAndForget(stopGeneration()); });
    steerRow->addWidget(m_stop);
    m_sendStop->addWidget(steerAndStop);
    row->addWidget(m_sendStop, 0, Qt::AlignBottom);
}

void ChatInput::buildDisclaimer()
{
    m_disclaimer = new QLabel(this);
    m_disclaimer->setObjectName(MCPDebugKeys::llmChatInputDisclaimer());
    m_disclaimer->setAlignment(Qt::AlignCenter);
    m_disclaimer->setWordWrap(true);
    m_outer->addWidget(m_disclaimer);
}

// refresh() hangs on textChanged, so setting the text from code updates the buttons too.
void ChatInput::connectField()
{
    connect(m_field, &ChatInputField::submitRequested, this, [this] { fireAndForget(submitComposer()); });
    connect(m_field, &ChatInputField::pasteRequested, this, [this] { fireAndForget(pasteClipboardImage()); });
    connect(m_field, &QPlainTextEdit::textChanged, this, [this] { refresh(); });
}

void ChatInput::attachSpeechCommands()
{
    m_speech = sharedSpeechInput(m_container);
    // The dispatcher gets a shared listener that may be held beyond this widget's life. A QPointer
    // turns null when the widget is deleted, where a captured this would dangle.
    QPointer<ChatInput> self(this);
    m_commandListener = std::make_shared<SpeechWorkbenchCommandDispatcher::Listener>(
        [self](SpeechWorkbenchCommand command) -> QCoro::Task<> {
            // The caller gets an error instead of a command that seems to have been carried out.
            if (!self)
                throw StateError(QStringLiteral("AI 工作台已卸载"));
            auto run = self->handleSpeechCommand(std::move(command));
            co_await std::move(run);
        });
    if (m_speech)
        m_speech->attachWorkbenchCommandListener(m_commandListener);
}

// Most callbacks ignore the value they are given, because refresh() reads all providers again.
// Only the project is passed on, to the context bar, and a new language goes through applyTexts().
void ChatInput::followState()
{
    m_watcher.watch(isGeneratingProvider, [this](const bool &) { refresh(); });
    m_watcher.watch(activeExecutionRunIdProvider, [this](const std::optional<QString> &) { refresh(); });
    m_watcher.watch(currentProjectProvider, [this](const AsyncValue<std::optional<ChatProject>> &project) {
        const std::optional<ChatProject> *value = project.valueOrNull();
        // The pointer is null while the project has no value; the bar is then told that there is
        // no project.
        m_contextBar->setProject(value ? *value : std::nullopt);
        refresh();
    });
    m_watcher.watch(currentMessageSnapshotProvider,
                    [this](const std::optional<CurrentMessageSnapshot> &) { refresh(); });
    m_watcher.watch(effectiveI18nProvider, [this](const std::optional<I18nService> &) { applyTexts(); });
}

void ChatInput::applyTheme()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const ColorScheme &scheme = theme.colorScheme;
    // The rule applies only while the object name given to m_box equals the id in this selector.
    // The id also keeps the border from being inherited by the widgets inside the box.
    m_box->setStyleSheet(
        QStringLiteral("#llm_composer_box { background: %1; border: 1px solid %2; border-radius: 16px; }")
            .arg(scheme.surfaceContainerLow.name(), scheme.outlineVariant.name()));
    // The box shows no focus of its own: the field rings itself, in room it keeps.
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; border: 2px solid transparent;"
                                          " border-radius: 8px; }"
                                          "QPlainTextEdit:focus { border-color: %1; }")
                               .arg(scheme.primary.name()));
    m_generatingRing->setColor(scheme.primary);
    m_steerRing->setColor(scheme.onSecondaryContainer);
    const QString disabled = ThemeContextX::cssColor(scheme.onSurface, 0.12);
    m_send->setIcon(AppIcons::icon(QStringLiteral("send"), scheme.onPrimary, 18));
    m_send->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 18px; }"
                                         "QToolButton:disabled { background: %2; }")
                              .arg(scheme.primary.name(), disabled));
    m_steer->setStyleSheet(QStringLiteral("QToolButton { background: %1; border: none; border-radius: 18px; }"
                                          "QToolButton:disabled { background: %2; }")
                               .arg(scheme.secondaryContainer.name(), disabled));
    m_stop->setIcon(AppIcons::icon(QStringLiteral("stop"), scheme.onError, 18));
    m_stop->setStyleSheet(
        QStringLiteral("QToolButton { background: %1; border: none; border-radius: 18px; }").arg(scheme.error.name()));
    m_disclaimer->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelSmall, scheme.onSurfaceVariant));
}

// Detaching needs the same listener object that was attached, which is why it is kept as a member.
ChatInput::~ChatInput()
{
    if (m_speech)
        m_speech->detachWorkbenchCommandListener(m_commandListener);
}

void ChatInput::setInitialText(std::optional<QString> next)
{
    // The rule compares the old prompt, the new one and the current draft, so it has to run before
    // m_initialText is overwritten. An empty result means that the draft stays as it is.
    const std::optional<QString> replacement = composer_rules::draftForInitialPrompt(m_initialText, next, draft());
    m_initialText = std::move(next);
    if (!replacement)
        return;
    m_field->setPlainText(*replacement);
    m_field->moveCursor(QTextCursor::End);
}

QString ChatInput::draft() const
{
    return m_field->toPlainText();
}

bool ChatInput::snapshotLoaded() const
{
    return m_container.read(currentMessageSnapshotProvider).has_value();
}

void ChatInput::applyTexts()
{
    m_send->setToolTip(chat_input_parts::text(m_container, "chat.input.send", "发送"));
    m_steer->setToolTip(chat_input_parts::text(m_container, "chat.input.send_guidance", "发送引导"));
    m_stop->setToolTip(chat_input_parts::text(m_container, "chat.input.stop", "停止"));
    // The accessible names are copied from the tooltips and therefore have to follow them.
    m_send->setAccessibleName(m_send->toolTip());
    m_steer->setAccessibleName(m_steer->toolTip());
    m_stop->setAccessibleName(m_stop->toolTip());
    m_disclaimer->setText(chat_input_parts::text(m_container, "chat.input.disclaimer"));
    m_field->setAccessibleName(chat_input_parts::text(m_container, "chat.input.semantic_label"));
    refresh();
    // An open panel is built anew after a language change instead of having its texts replaced.
    rebuildPanel();
}

// Derives the visible state from the fields and providers and changes neither, so it can be called
// at any time after construction and more than once.
void ChatInput::refresh()
{
    const bool generating = m_container.read(isGeneratingProvider);
    const bool activeRun = composer_rules::hasActiveRun(m_container.read(activeExecutionRunIdProvider));
    const bool canSend =
        composer_rules::canSend(draft(), int(m_attachments.size()), generating, activeRun, snapshotLoaded());
    m_field->setPlaceholderText(generating ? chat_input_parts::text(m_container, "chat.input.guidance_hint")
                                           : chat_input_parts::text(m_container, "chat.input.hint"));
    m_field->setAccessibleDescription(generating
                                          ? chat_input_parts::text(m_container, "chat.input.guidance_semantic_hint")
                                          : chat_input_parts::text(m_container, "chat.input.semantic_hint"));
    m_generatingRing->setVisible(generating);
    m_sendStop->setCurrentIndex(generating ? 1 : 0);
    m_send->setEnabled(canSend);
    // Steering needs an active run in addition to something to send. If an answer is being
    // generated without one, page 1 shows with steer disabled and stop still usable. During a
    // submission the button stays off, so a second click cannot send the same guidance again.
    m_steer->setEnabled(activeRun && canSend && !m_submittingGuidance);
    m_steerRing->setVisible(m_submittingGuidance);
    const ThemeData &theme = ThemeContextX::of(this);
    // The ring lies inside the button, so the icon gives way to it while guidance is being
    // submitted.
    m_steer->setIcon(m_submittingGuidance
                         ? QIcon()
                         : AppIcons::icon(QStringLiteral("send"), theme.colorScheme.onSecondaryContainer, 18));
    m_contextBar->setPanelOpen(m_panelOpen);
}

void ChatInput::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // A width of 599 gives side margins of 8, and 600 gives 12.
    const int margin = width() < 600 ? 8 : 12;
    m_outer->setContentsMargins(margin, 8, margin, 8);
    m_field->setMaximumGrowth(composer_rules::inputMaxHeight(width()));
}

// Removes the old panel and builds one from the current attachments, panel flag and machine check.
// Without an open panel or attachments the place stays empty.
void ChatInput::rebuildPanel()
{
    while (QLayoutItem *item = m_panelPlace->takeAt(0)) {
        if (QWidget *old = item->widget()) {
            // The pressed chip or button may belong to this panel.
            old->hide();
            // Deletion waits for the event loop, since this method can run inside a signal of that
            // very panel. Until then the hidden widget does not show beside its successor.
            old->deleteLater();
        }
        // Deletes only the layout's item; the widget is not owned by it.
        delete item;
    }
    // Attachments keep the panel in place even when it is closed: with two files and m_panelOpen
    // false it is still built.
    if (!m_panelOpen && m_attachments.isEmpty())
        return;
    auto *panel = new ChatAttachmentPanel(m_container, m_attachments, m_sameMachine, this);
    connect(panel, &ChatAttachmentPanel::pickFilesRequested, this, [this] { fireAndForget(pickFiles(false)); });
    connect(panel, &ChatAttachmentPanel::pickImagesRequested, this, [this] { fireAndForget(pickFiles(true)); });
    connect(panel, &ChatAttachmentPanel::pickFolderRequested, this, [this] { fireAndForget(pickFolder()); });
    connect(panel, &ChatAttachmentPanel::closeRequested, this, &ChatInput::closePanel);
    connect(panel, &ChatAttachmentPanel::removeRequested, this, &ChatInput::removeAttachment);
    m_panelPlace->addWidget(panel);
}

// An empty list returns early, so a picker that yields nothing leaves the panel untouched.
void ChatInput::addAttachments(const QList<PendingChatAttachment> &attachments)
{
    if (attachments.isEmpty())
        return;
    m_attachments.append(attachments);
    rebuildPanel();
    refresh();
}

// Switches the flag only. Attachments survive, unlike in closePanel(), which drops them.
void ChatInput::toggleAttachments()
{
    m_panelOpen = !m_panelOpen;
    rebuildPanel();
    refresh();
}

void ChatInput::closePanel()
{
    // Pictures the host wrote for a paste go with the chips that are dropped.
    for (const PendingChatAttachment &attachment : std::as_const(m_attachments))
        discardUnsentClipboardImage(attachment);
    m_attachments.clear();
    m_panelOpen = false;
    rebuildPanel();
    refresh();
}

void ChatInput::removeAttachment(int index)
{
    // The index comes from a signal of the panel, so it is checked against the current list: with
    // three attachments only 0 to 2 pass.
    if (index < 0 || index >= m_attachments.size())
        return;
    discardUnsentClipboardImage(m_attachments.takeAt(index));
    rebuildPanel();
    refresh();
}

// Puts a whole draft back, replacing both text and attachments. Setting the text already triggers
// refresh() while the old attachments are in place, so the call at the end is needed for the right
// button state.
void ChatInput::restoreComposer(const QString &draftText, const QList<PendingChatAttachment> &attachments)
{
    m_field->setPlainText(draftText);
    m_field->moveCursor(QTextCursor::End);
    m_attachments = attachments;
    m_field->setFocus();
    rebuildPanel();
    refresh();
}

// In contrast to closePanel(), the attachments are dropped from the list without
// discardUnsentClipboardImage(), so pictures written for a paste are left alone.
void ChatInput::clearComposer()
{
    m_field->clear();
    m_attachments.clear();
    m_panelOpen = false;
    m_field->setFocus();
    rebuildPanel();
    refresh();
}

// The transcript replaces the whole draft instead of being added to it; attachments stay.
void ChatInput::replaceWithSpeechTranscript(const QString &transcript)
{
    m_field->setPlainText(transcript);
    m_field->moveCursor(QTextCursor::End);
    m_field->setFocus();
    refresh();
}

QCoro::Task<> ChatInput::detectSameMachine()
{
    QPointer<ChatInput> self(this);
    // The local copy stays in the coroutine's frame, so the callable outlives the task it returns.
    const SameMachineCheck check = m_container.read(sameMachineCheckProvider);
    auto answer = awaitOutcome(check(), {});
    const Outcome<bool> same = co_await answer;
    // The order of the tests matters: the answer is read only if the check succeeded, and the
    // member only if the widget still exists. A failed check leaves the earlier value, and an
    // equal one spares the rebuild.
    if (!same || !self || *same == self->m_sameMachine)
        co_return;
    self->m_sameMachine = *same;
    self->rebuildPanel();
}

QCoro::Task<> ChatInput::pickFiles(bool images)
{
    // The widget can be deleted while the user is still choosing; the result is then dropped.
    QPointer<ChatInput> self(this);
    auto pick = images ? pickChatImages() : pickChatFiles();
    const QList<PendingChatAttachment> picked = co_await pick;
    if (self)
        self->addAttachments(picked);
}

QCoro::Task<> ChatInput::pickFolder()
{
    QPointer<ChatInput> self(this);
    auto pick = pickChatFolder();
    const std::optional<PendingChatAttachment> folder = co_await pick;
    if (self && folder)
        self->addAttachments({*folder});
}

QCoro::Task<> ChatInput::pasteClipboardImage()
{
    // A further paste during a running read is ignored, otherwise the same picture could be
    // attached twice.
    if (m_pasting)
        co_return;
    QPointer<ChatInput> self(this);
    m_pasting = true;
    auto read = awaitOutcome(m_clipboardImageReader.readImage(), {});
    const Outcome<std::optional<PendingChatAttachment>> image = co_await read;
    if (!image) {
        // The flag must be cleared before the error is passed on, or no later paste would be read.
        // The error is thrown even if the widget is gone.
        if (self)
            self->m_pasting = false;
        std::rethrow_exception(image.error());
    }
    if (!self)
        co_return;
    self->m_pasting = false;
    // A successful read without a picture is the normal case for copied text, which the field has
    // pasted by itself.
    if (!*image)
        co_return;
    // Set before addAttachments(), whose rebuild and refresh then already see the open panel. The
    // double dereference below unwraps first the outcome and then the optional.
    self->m_panelOpen = true;
    self->addAttachments({**image});
}
