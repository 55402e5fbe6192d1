/*
 * Puts a message form into a modal dialog and sends its contents through the thread collaboration
 * gateway. show() creates the dialog and form, attaches the buttons with makeActions() and waits
 * for the dialog to finish. The form builds its fields synchronously while loadTargets() fills the
 * target list in the background, so the user can type before the list arrives. Edits go into
 * members such as m_target, m_kind and m_triggerTurn, and each edit drops the pending request id.
 * send() validates, locks the controls, awaits the gateway, then either closes the dialog or
 * unlocks the form for another try.
 */
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_dialog.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/log/log.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/data/services/thread_collaboration_gateway.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_collaboration_activity.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_dialog_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "platform/clipboard.h"
#include "platform/platform.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/request_ids.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <optional>

namespace {

// Counted in QString units, that is UTF-16 code units, so a character outside the basic plane,
// such as most emoji, uses two of them.
constexpr int kMessageMaxLength = 16384;

// The order here is the order of the items in the kind box, and buildKind() uses a position in
// this list as a box index. The initial value of m_kind must be in the list, otherwise indexOf()
// gives -1 and the box starts with nothing selected.
const QList<llmpb::AgentMessageKind> kKinds{
    llmpb::AGENT_MESSAGE_KIND_DELEGATION,   llmpb::AGENT_MESSAGE_KIND_FOLLOW_UP,
    llmpb::AGENT_MESSAGE_KIND_PROGRESS,     llmpb::AGENT_MESSAGE_KIND_RESULT,
    llmpb::AGENT_MESSAGE_KIND_BLOCKED,      llmpb::AGENT_MESSAGE_KIND_CANCEL_REQUEST,
    llmpb::AGENT_MESSAGE_KIND_USER_GUIDANCE};

// Starts from the protobuf name of the value and not from the translated label, so the result does
// not change with the interface language.
QString kindSlug(llmpb::AgentMessageKind kind)
{
    return MCPDebugKeys::slug(QString::fromStdString(llmpb::AgentMessageKind_Name(kind)));
}

// The form and its send. The dialog owns it; it goes when the dialog goes.
class CollaborationForm final : public QWidget
{
public:
    // m_currentThreadId is read from m_project and not from the moved-from parameter, which works
    // because m_project is declared before it. build() must come before loadTargets(), since the
    // latter shows, hides and fills widgets that build() creates.
    CollaborationForm(ProviderContainer &container, ChatProject project, ResponsiveDialog *dialog)
        : QWidget(dialog)
        , m_container(container)
        , m_project(std::move(project))
        , m_dialog(dialog)
        , m_currentThreadId(m_project.threadId.trimmed())
    {
        setObjectName(MCPDebugKeys::llmThreadCollaborationForm());
        build();
        fireAndForget(loadTargets());
    }

    // Both stay null until makeActions() runs. updateControls() tests sendButton for this and
    // takes cancelButton to exist whenever sendButton does, so the two must be created together.
    QPushButton *cancelButton = nullptr;
    QPushButton *sendButton = nullptr;

    // Call once, after the form has been constructed. The buttons belong to the dialog and not to
    // the form; the closing updateControls() gives the send button its text, icon and enabled
    // state, none of which are set here.
    void makeActions()
    {
        cancelButton = new QPushButton(
            thread_dialogs::localized(m_container, QStringLiteral("common.cancel"), QStringLiteral("取消")), m_dialog);
        cancelButton->setObjectName(MCPDebugKeys::llmThreadCollaborationCancel());
        connect(cancelButton, &QPushButton::clicked, m_dialog, &QDialog::reject);
        sendButton = new QPushButton(m_dialog);
        sendButton->setObjectName(MCPDebugKeys::llmThreadSend());
        // As the dialog's default button it also reacts to Enter in the single-line id fields,
        // while Enter in the message box inserts a line break.
        sendButton->setDefault(true);
        sendButton->setProperty("variant", QStringLiteral("filled"));
        // The form is the context object, so the connection ends with it and a late click cannot
        // reach a destroyed form.
        connect(sendButton, &QPushButton::clicked, this, [this] { fireAndForget(send()); });
        m_dialog->addAction(cancelButton);
        m_dialog->addAction(sendButton);
        updateControls();
    }

private:
    void build();
    void buildCurrentThread(QWidget *body, QVBoxLayout *column);
    void buildTarget(QWidget *body, QVBoxLayout *column);
    void buildKind(QWidget *body, QVBoxLayout *column);
    void buildMessage(QWidget *body, QVBoxLayout *column);
    void buildTrigger(QWidget *body, QVBoxLayout *column);
    void buildOptionalIds(QWidget *body, QVBoxLayout *column);
    void buildSecurityHint(QWidget *body, QVBoxLayout *column);
    QCoro::Task<> loadTargets();
    QCoro::Task<> send();
    void copyThreadId();
    // The pending id is also the form's "pendingRequestId" property, for automation.
    void setRequestId(std::optional<QString> id)
    {
        m_requestId = std::move(id);
        setProperty("pendingRequestId", m_requestId.value_or(QString()));
    }
    // Each handler for a user's edit calls this, so an id stands for exactly one set of contents.
    // After a failed send an unchanged form goes out again with the same id; after an edit, send()
    // makes a new one. A new input field needs the same call.
    void forgetRequestId() { setRequestId(std::nullopt); }
    bool validate();
    void updateControls();
    QLabel *fieldLabel(const QString &text, QWidget *parent);
    QLabel *errorLabel(const QString &name, QWidget *parent);

    ProviderContainer &m_container;
    ChatProject m_project;
    // Guarded because the dialog may already be gone when a signal handler or a resumed coroutine
    // wants to close it.
    QPointer<ResponsiveDialog> m_dialog;
    QString m_currentThreadId;
    // Unset until the user picks an entry; validate() refuses to send without it. It is kept apart
    // from the box's current index and holds the thread id, not the label.
    std::optional<QString> m_target;
    llmpb::AgentMessageKind m_kind = llmpb::AGENT_MESSAGE_KIND_USER_GUIDANCE;
    bool m_triggerTurn = true;
    // Set by send() just before its first attempt, and kept through a failure.
    std::optional<QString> m_requestId;
    bool m_sending = false;
    bool m_targetsLoaded = false;

    QProgressBar *m_targetsLoading = nullptr;
    QComboBox *m_targetBox = nullptr;
    QLabel *m_targetError = nullptr;
    QComboBox *m_kindBox = nullptr;
    QPlainTextEdit *m_message = nullptr;
    QLabel *m_counter = nullptr;
    QLabel *m_messageError = nullptr;
    ToggleSwitch *m_trigger = nullptr;
    QLineEdit *m_correlation = nullptr;
    QLineEdit *m_replyTo = nullptr;
};

QLabel *CollaborationForm::fieldLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(ThemeContextX::of(this).colorScheme.onSurfaceVariant.name()));
    return label;
}

// Made empty and hidden. validate() and loadTargets() set the text and show it, and the handlers
// of the matching field hide it again on the next edit.
QLabel *CollaborationForm::errorLabel(const QString &name, QWidget *parent)
{
    QLabel *label = run_workspace::smallLabel({}, ThemeContextX::of(this).colorScheme.error, parent);
    label->setObjectName(name);
    label->hide();
    return label;
}

// The order of the build calls is the order from top to bottom. All of them must have run before
// updateControls() is called, because it uses the input widgets without null checks.
void CollaborationForm::build()
{
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = responsiveDialogScrollArea(this, 620);
    scroll->setWidgetResizable(true);
    auto *body = new QWidget(scroll);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(10);

    auto *description =
        new QLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.description")), body);
    description->setWordWrap(true);
    column->addWidget(description);

    buildCurrentThread(body, column);
    buildTarget(body, column);
    buildKind(body, column);
    buildMessage(body, column);
    buildTrigger(body, column);
    buildOptionalIds(body, column);
    buildSecurityHint(body, column);
    column->addStretch();
    // Done after the body has its layout and contents, as QScrollArea expects; the scroll area
    // takes ownership of the body.
    scroll->setWidget(body);
    // A long form: as tall as the dialog may be.
    scroll->setMinimumHeight(scroll->maximumHeight());
    outer->addWidget(scroll);
}

void CollaborationForm::buildCurrentThread(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // The current thread.
    column->addWidget(
        fieldLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.current_thread")), body));
    auto *box = new QFrame(body);
    box->setObjectName(MCPDebugKeys::llmThreadCurrentBox());
    // The selector has to equal the object name given to the frame, or the style matches nothing.
    // Selecting by name also keeps the background off the labels and buttons inside the frame.
    box->setStyleSheet(QStringLiteral("#llm_thread_current_box { background: %1; border-radius: 8px; }")
                           .arg(theme.colorScheme.surfaceContainerHighest.name()));
    auto *boxRow = new QHBoxLayout(box);
    boxRow->setContentsMargins(10, 6, 4, 6);
    auto *idLabel = new QLabel(m_currentThreadId, box);
    idLabel->setObjectName(MCPDebugKeys::llmThreadCurrentId());
    idLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    idLabel->setWordWrap(true);
    // Room for two lines plus 2 pixels: with a line spacing of 18 that is 38 pixels. The copy
    // button still gives the whole id when a longer one does not fit.
    idLabel->setMaximumHeight(idLabel->fontMetrics().lineSpacing() * 2 + 2);
    boxRow->addWidget(idLabel, 1);
    QToolButton *copy = thread_dialogs::iconButton(
        box, QStringLiteral("content_copy"),
        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.copy_thread_id")),
        QStringLiteral("llm_thread_copy_id"));
    copy->setEnabled(!m_currentThreadId.isEmpty());
    connect(copy, &QToolButton::clicked, this, [this] { copyThreadId(); });
    boxRow->addWidget(copy, 0, Qt::AlignTop);
    column->addWidget(box);

    // Without a current thread there is no activity to list, so the section is left out;
    // updateControls() keeps the send button disabled in that case too.
    if (!m_currentThreadId.isEmpty()) {
        auto *activity = new ThreadCollaborationActivity(m_container, m_project.id, m_currentThreadId, body);
        connect(activity, &ThreadCollaborationActivity::threadOpened, this, [this] {
            if (m_dialog)
                m_dialog->accept();
        });
        column->addWidget(activity);
    }
}

void CollaborationForm::buildTarget(QWidget *body, QVBoxLayout *column)
{
    // Target.
    column->addWidget(
        fieldLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.target_thread")), body));
    m_targetsLoading = new QProgressBar(body);
    m_targetsLoading->setObjectName(MCPDebugKeys::llmThreadTargetLoading());
    // An empty range makes the bar show endless motion instead of a percentage. It stays in place
    // until loadTargets() hides it and shows the box.
    m_targetsLoading->setRange(0, 0);
    m_targetsLoading->setTextVisible(false);
    m_targetsLoading->setFixedHeight(4);
    column->addWidget(m_targetsLoading);
    m_targetBox = new QComboBox(body);
    m_targetBox->setObjectName(MCPDebugKeys::llmThreadTarget());
    m_targetBox->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_targetBox->setMinimumContentsLength(12);
    m_targetBox->setPlaceholderText(
        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.target_thread")));
    m_targetBox->setCurrentIndex(-1);
    m_targetBox->hide();
    // activated comes only from a user's choice, so the setCurrentIndex(-1) calls here and in
    // loadTargets() neither set m_target nor clear the request id.
    connect(m_targetBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_target = m_targetBox->itemData(index).toString();
        m_targetError->hide();
        forgetRequestId();
    });
    column->addWidget(m_targetBox);
    m_targetError = errorLabel(QStringLiteral("llm_thread_target_error"), body);
    column->addWidget(m_targetError);
}

void CollaborationForm::buildKind(QWidget *body, QVBoxLayout *column)
{
    // Kind.
    column->addWidget(
        fieldLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.message_kind"),
                                             QStringLiteral("协作动作")),
                   body));
    m_kindBox = new QComboBox(body);
    m_kindBox->setObjectName(MCPDebugKeys::llmThreadMessageKind());
    for (llmpb::AgentMessageKind kind : kKinds) {
        m_kindBox->addItem(thread_dialogs::localized(m_container, thread_dialogs::collaborationKindKey(kind)),
                           int(kind));
        // The default role holds the enum number that the handler reads back; the role after it
        // holds a stable name for the item, apart from the translated text.
        m_kindBox->setItemData(m_kindBox->count() - 1, QStringLiteral("llm_thread_message_kind_") + kindSlug(kind),
                               Qt::UserRole + 1);
    }
    // The box was filled in the order of kKinds, so positions agree: user guidance is the seventh
    // entry and gives index 6.
    m_kindBox->setCurrentIndex(int(kKinds.indexOf(m_kind)));
    connect(m_kindBox, &QComboBox::activated, this, [this](int index) {
        if (index < 0)
            return;
        m_kind = llmpb::AgentMessageKind(m_kindBox->itemData(index).toInt());
        forgetRequestId();
    });
    column->addWidget(m_kindBox);
}

void CollaborationForm::buildMessage(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Message.
    column->addWidget(
        fieldLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.message")), body));
    m_message = new QPlainTextEdit(body);
    m_message->setObjectName(MCPDebugKeys::llmThreadMessage());
    m_message->setPlaceholderText(
        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.message_hint")));
    const int line = m_message->fontMetrics().lineSpacing();
    // Grows from three to eight text lines, with 16 pixels added for the frame and margins. A line
    // spacing of 20 gives a range of 76 to 176 pixels; longer text scrolls.
    m_message->setMinimumHeight(line * 3 + 16);
    m_message->setMaximumHeight(line * 8 + 16);
    m_counter = run_workspace::smallLabel({}, theme.colorScheme.onSurfaceVariant, body);
    m_counter->setObjectName(MCPDebugKeys::llmThreadMessageCounter());
    m_counter->setAlignment(Qt::AlignRight);
    m_counter->setText(QStringLiteral("0 / %1").arg(kMessageMaxLength));
    connect(m_message, &QPlainTextEdit::textChanged, this, [this] {
        const QString current = m_message->toPlainText();
        if (current.size() > kMessageMaxLength) {
            // Without the blocker, setPlainText() would emit textChanged and run this handler
            // inside itself. It covers just this block, and the lines below still run once for the
            // shortened text.
            const QSignalBlocker block(m_message);
            m_message->setPlainText(current.left(kMessageMaxLength));
            // setPlainText() puts the cursor at the start, so it is moved back to the end where
            // typing can go on.
            m_message->moveCursor(QTextCursor::End);
        }
        // Reads the text again because it may have been cut just now: pasting 20000 units into an
        // empty box leaves 16384, and the counter shows 16384 / 16384.
        m_counter->setText(QStringLiteral("%1 / %2").arg(m_message->toPlainText().size()).arg(kMessageMaxLength));
        m_messageError->hide();
        forgetRequestId();
    });
    column->addWidget(m_message);
    m_messageError = errorLabel(QStringLiteral("llm_thread_message_error"), body);
    auto *under = new QHBoxLayout;
    under->addWidget(m_messageError, 1);
    under->addWidget(m_counter);
    column->addLayout(under);
}

void CollaborationForm::buildTrigger(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Trigger turn.
    auto *triggerRow = new QHBoxLayout;
    auto *triggerTexts = new QVBoxLayout;
    triggerTexts->setSpacing(2);
    auto *triggerTitle =
        new QLabel(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.trigger_turn"),
                                             QStringLiteral("唤醒并继续目标会话")),
                   body);
    triggerTitle->setWordWrap(true);
    triggerTexts->addWidget(triggerTitle);
    triggerTexts->addWidget(run_workspace::smallLabel(
        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.trigger_turn_hint"),
                                  QStringLiteral("关闭时仅投递消息，不启动新的运行")),
        theme.colorScheme.onSurfaceVariant, body));
    triggerRow->addLayout(triggerTexts, 1);
    m_trigger = new ToggleSwitch(body);
    m_trigger->setObjectName(MCPDebugKeys::llmThreadTriggerTurn());
    // Set before the signal is connected. The handler calls updateControls(), which uses the two
    // id fields, and buildOptionalIds() creates those only after this method.
    m_trigger->setChecked(m_triggerTurn);
    m_trigger->setAccessibleName(triggerTitle->text());
    connect(m_trigger, &ToggleSwitch::toggled, this, [this](bool on) {
        m_triggerTurn = on;
        forgetRequestId();
        // The label of the send button depends on the switch, so it has to be refreshed here.
        updateControls();
    });
    triggerRow->addWidget(m_trigger, 0, Qt::AlignVCenter);
    column->addLayout(triggerRow);
}

void CollaborationForm::buildOptionalIds(QWidget *body, QVBoxLayout *column)
{
    // Optional ids.
    const auto optionalField = [&](const QString &key, const QString &fallback, const QString &name) {
        column->addWidget(fieldLabel(thread_dialogs::localized(m_container, key, fallback), body));
        auto *field = new QLineEdit(body);
        field->setObjectName(name);
        // textEdited reports changes made by the user and not those made with setText(), so
        // filling a field from code would leave the request id as it is.
        connect(field, &QLineEdit::textEdited, this, [this] { forgetRequestId(); });
        column->addWidget(field);
        return field;
    };
    m_correlation = optionalField(QStringLiteral("llm.collaboration.correlation"), QStringLiteral("关联 ID（可选）"),
                                  QStringLiteral("llm_thread_correlation"));
    m_replyTo = optionalField(QStringLiteral("llm.collaboration.reply_to"), QStringLiteral("回复消息 ID（可选）"),
                              QStringLiteral("llm_thread_reply_to"));
}

void CollaborationForm::buildSecurityHint(QWidget *body, QVBoxLayout *column)
{
    const ThemeData &theme = ThemeContextX::of(this);
    // Security hint.
    auto *hint = new QHBoxLayout;
    hint->setSpacing(6);
    auto *shield = new QLabel(body);
    // Drawn for the pixel ratio at the time of building, so the icon is sharp on a scaled display.
    shield->setPixmap(AppIcons::pixmap(QStringLiteral("shield"), theme.colorScheme.primary, 18, devicePixelRatioF()));
    hint->addWidget(shield, 0, Qt::AlignTop);
    hint->addWidget(run_workspace::smallLabel(
                        thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.security_hint")),
                        theme.colorScheme.onSurfaceVariant, body),
                    1);
    column->addLayout(hint);
}

// Runs detached from the constructor and may finish after the form is gone or, if the gateway
// answers at once, before makeActions() has run. The first case is caught by the self check after
// the await, the second by the null test in updateControls().
QCoro::Task<> CollaborationForm::loadTargets()
{
    QPointer<CollaborationForm> self(this);
    ThreadGateway *threads = m_container.read(threadGatewayProvider);
    auto call = awaitOutcome(threads->listProjectThreads(m_project.id, llmpb::THREAD_LIFECYCLE_FILTER_UNSPECIFIED), {});
    const Outcome<QList<llmpb::Thread>> listed = co_await call;
    // Logged before the self check, so a failure is recorded even when the form has been closed in
    // the meantime.
    if (!listed)
        Log::w(QStringLiteral("[LLM] 项目线程列表读取失败"), LogError(listed.error()));
    if (!self)
        co_return;
    m_targetsLoaded = true;
    m_targetsLoading->hide();
    m_targetBox->show();
    if (!listed) {
        // The box is shown but stays empty, so m_target cannot be set; a later press of send
        // replaces this text with the one that asks for a target.
        m_targetError->setText(thread_dialogs::localized(
            m_container, QStringLiteral("llm.collaboration.target_load_failed"), QStringLiteral("无法加载项目会话")));
        m_targetError->show();
    } else {
        const I18nService i18n = run_workspace::i18nOf(m_container);
        for (const llmpb::Thread &thread : thread_dialogs::collaborationTargets(*listed, m_currentThreadId)) {
            const QString id = fromWire(thread.thread_id());
            const QString label = thread_dialogs::threadLabel(i18n, thread);
            // The visible text is cut to 440 pixels to bound the width, and the tooltip below
            // carries the full label. The id is stored as item data, which is what the handler in
            // buildTarget() copies into m_target.
            m_targetBox->addItem(m_targetBox->fontMetrics().elidedText(label, Qt::ElideRight, 440), id);
            const int index = m_targetBox->count() - 1;
            m_targetBox->setItemData(index, label, Qt::ToolTipRole);
            m_targetBox->setItemData(index, QStringLiteral("llm_thread_target_") + MCPDebugKeys::slug(id),
                                     Qt::UserRole + 1);
        }
    }
    // Clears any selection that came from adding items, so the box does not display a thread while
    // m_target is still unset.
    m_targetBox->setCurrentIndex(-1);
    updateControls();
}

// Both checks run without an early return, so a form lacking target and message shows both errors
// at once. Trimming serves the test alone: a message of spaces and line breaks is refused, but
// send() passes on the text exactly as typed.
bool CollaborationForm::validate()
{
    bool valid = true;
    if (!m_target) {
        m_targetError->setText(
            thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.target_required")));
        m_targetError->show();
        valid = false;
    }
    if (m_message->toPlainText().trimmed().isEmpty()) {
        m_messageError->setText(
            thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.message_required")));
        m_messageError->show();
        valid = false;
    }
    return valid;
}

// Derives the state of the controls from m_sending, m_triggerTurn and m_currentThreadId. Call it
// after changing m_sending or m_triggerTurn, since nothing else refreshes the buttons.
void CollaborationForm::updateControls()
{
    const bool editable = !m_sending;
    m_targetBox->setEnabled(editable);
    m_kindBox->setEnabled(editable);
    m_message->setEnabled(editable);
    m_trigger->setEnabled(editable);
    m_correlation->setEnabled(editable);
    m_replyTo->setEnabled(editable);
    // loadTargets() can get here before makeActions() has created the buttons; makeActions() then
    // calls this method again.
    if (!sendButton)
        return;
    cancelButton->setEnabled(!m_sending);
    sendButton->setEnabled(!m_sending && !m_currentThreadId.isEmpty());
    sendButton->setText(m_triggerTurn
                            ? thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.send"),
                                                        QStringLiteral("发送并继续目标会话"))
                            : thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.deliver_only"),
                                                        QStringLiteral("仅投递消息")));
    const QColor onButton = ThemeContextX::of(this).colorScheme.onPrimary;
    sendButton->setIcon(m_sending ? busyRingIcon(onButton, 16) : AppIcons::icon(QStringLiteral("send"), onButton, 18));
}

void CollaborationForm::copyThreadId()
{
    if (Clipboard *clipboard = Platform::instance().clipboard.get())
        clipboard->setText(m_currentThreadId);
    m_container.notifier(appFeedbackProvider)
        .success(thread_dialogs::localized(m_container, QStringLiteral("llm.collaboration.copied")));
}

// The m_sending test stops a second send while one is under way. The flag and the locked controls
// are set before the await, so the fields cannot be edited by the user during the call.
QCoro::Task<> CollaborationForm::send()
{
    if (m_sending || !validate())
        co_return;
    QPointer<CollaborationForm> self(this);
    ProviderContainer &container = m_container;
    m_sending = true;
    updateControls();
    // Created only if none is left from an earlier failed attempt, so a plain retry repeats its
    // id.
    if (!m_requestId)
        setRequestId(newRequestId());
    // Copied before the await, so the success text below describes the mode that was really sent.
    const bool triggerTurn = m_triggerTurn;
    ThreadCollaborationGateway *gateway = container.read(threadCollaborationGatewayProvider);
    auto call = awaitOutcome(gateway->sendThreadMessage(m_message->toPlainText(), m_correlation->text(), m_kind,
                                                        m_project.id, *m_requestId, m_project.threadId,
                                                        m_target.value_or(QString()), triggerTurn),
                             publicFailure);
    const auto sent = co_await call;
    // If the form was closed during the call, neither outcome is reported. On failure the form is
    // unlocked with its contents and request id intact; on success it stays locked, because the
    // dialog is closing.
    if (!sent) {
        if (!self)
            co_return;
        container.notifier(appFeedbackProvider)
            .error(thread_dialogs::localized(container, QStringLiteral("llm.collaboration.failed"), {},
                                             {{QStringLiteral("error"), sent.failure()}}));
        m_sending = false;
        updateControls();
        co_return;
    }
    if (!self)
        co_return;
    container.notifier(appFeedbackProvider)
        .success(thread_dialogs::localized(container, triggerTurn ? QStringLiteral("llm.collaboration.sent_and_started")
                                                                  : QStringLiteral("llm.collaboration.sent")));
    if (m_dialog)
        m_dialog->accept();
}

} // namespace

// The form keeps a reference to the container, so the container must live until the dialog has
// gone. makeActions() is a separate step after the form is set as content, since it adds the
// buttons to the dialog itself.
QCoro::Task<> ThreadCollaborationDialog::show(QWidget *context, ProviderContainer &container, ChatProject project)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    dialog->setObjectName(MCPDebugKeys::llmThreadCollaborationDialog());
    dialog->setTitle(thread_dialogs::localized(container, QStringLiteral("llm.collaboration.title")));
    auto *form = new CollaborationForm(container, std::move(project), dialog);
    dialog->setContent(form);
    form->makeActions();
    auto run = thread_dialogs::runDialog(dialog);
    co_await run;
}
