/*
 * Shows one sub-agent as a tile whose buttons interrupt it or send it guidance, and provides the
 * dialog that collects the guidance text. The visible state is drawn by rebuild(), which discards
 * the layout's content and creates it again from the agent, the run version and the two busy
 * flags. Each action raises its flag, rebuilds, awaits the gateway, reports the outcome through
 * the feedback notifier, then lowers the flag and rebuilds again. The tile may be deleted while a
 * call is pending, so after a wait its members are reached only through a guarded pointer.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_sub_agent_tile.h"

#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"
#include "protocol/wire/request_ids.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// Compared with QString::size(), so it counts UTF-16 units: a character outside the basic plane
// uses two of the 16000.
constexpr int kGuidanceMaxLength = 16000;

// A plain text field that refuses input beyond a length.
class LimitedTextEdit final : public QPlainTextEdit
{
public:
    // The limit is enforced after each change, which covers typing, pasting and dropping alike.
    // The cut is made at the end of the text, not at the cursor: with a limit of 16000, a paste in
    // the middle that makes 16010 units drops the last 10.
    LimitedTextEdit(int limit, QWidget *parent)
        : QPlainTextEdit(parent)
        , m_limit(limit)
    {
        connect(this, &QPlainTextEdit::textChanged, this, [this] {
            const QString current = toPlainText();
            if (current.size() <= m_limit)
                return;
            // setPlainText() emits textChanged as well, which would run this handler again from
            // inside itself.
            const QSignalBlocker block(this);
            setPlainText(current.left(m_limit));
            // setPlainText() puts the cursor back at the start; without this, further typing would
            // go in before the existing text.
            moveCursor(QTextCursor::End);
        });
    }

private:
    int m_limit;
};

} // namespace

// Both request ids exist before any click, so a first attempt and its retries after a failure
// carry the same one.
RunWorkspaceSubAgentTile::RunWorkspaceSubAgentTile(ProviderContainer &container, RunSubAgent agent, qint64 runVersion,
                                                   QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_agent(std::move(agent))
    , m_runVersion(runVersion)
    , m_interruptRequestId(newRequestId())
    , m_guidanceRequestId(newRequestId())
{
    setObjectName(MCPDebugKeys::llmRunSubAgentTile());
    // Must exist before rebuild(), which clears and refills it.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
}

RunWorkspaceSubAgentTile::~RunWorkspaceSubAgentTile() = default;

// Takes a newer snapshot of the same sub-agent. Busy flags and request ids are left alone, so a
// refresh that arrives during a request still draws the button as busy and does not change the id
// in use.
void RunWorkspaceSubAgentTile::setSubAgent(RunSubAgent agent, qint64 runVersion)
{
    // The run version counts too, because it helps decide whether guidance is offered. Equal data
    // returns early and keeps the present buttons, with their focus.
    if (agent == m_agent && runVersion == m_runVersion)
        return;
    m_agent = std::move(agent);
    m_runVersion = runVersion;
    rebuild();
}

// Replaces the whole content. interrupt() reaches this from inside the click of a button being
// replaced, as a QCoro task runs at once up to its first wait, so the old buttons have to outlive
// that click.
void RunWorkspaceSubAgentTile::rebuild()
{
    clearLayout(m_layout);
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    QList<QWidget *> actions;
    // Creates a button without a parent and queues it in actions; the tile built below adopts it.
    // A busy button stays visible but is disabled and shows a ring in place of its icon.
    const auto button = [&](const QString &name, const char *key, const char *fallback, const char *icon, bool busy) {
        auto *action = new QToolButton;
        action->setObjectName(name);
        action->setAutoRaise(true);
        action->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        action->setText(run_workspace::text(m_container, key, fallback));
        action->setIcon(busy ? busyRingIcon(theme.colorScheme.primary, 16)
                             : AppIcons::icon(QString::fromLatin1(icon), theme.colorScheme.primary, 18));
        action->setEnabled(!busy);
        actions.append(action);
        return action;
    };
    if (run_workspace::subAgentCanGuide(m_agent, m_runVersion)) {
        QToolButton *guideButton = button(MCPDebugKeys::llmGuideSubAgent(m_agent.id),
                                          "llm.run_workspace.guide_sub_agent", "追加引导", "add_comment", m_guiding);
        connect(guideButton, &QToolButton::clicked, this, [this] {
            if (!m_guiding)
                fireAndForget(guide());
        });
    }
    if (run_workspace::subAgentActive(m_agent)) {
        QToolButton *stop = button(MCPDebugKeys::llmInterruptSubAgent(m_agent.id),
                                   "llm.run_workspace.interrupt_sub_agent", "中断此子任务", "stop_circle",
                                   m_interrupting);
        connect(stop, &QToolButton::clicked, this, [this] {
            if (!m_interrupting)
                fireAndForget(interrupt());
        });
    }
    // The tile moves the buttons into its own row and so becomes their owner. With an empty list
    // it creates no row.
    m_layout->addWidget(new RunWorkspaceTile(m_container, QStringLiteral("hub"),
                                             run_workspace::subAgentTitle(i18n, m_agent),
                                             run_workspace::subAgentSummary(i18n, m_agent),
                                             run_workspace::subAgentStatusLabel(i18n, m_agent), actions, this));
}

// Sends the interrupt and shows its outcome. If the tile is deleted during the wait, neither a
// message nor a refresh follows.
QCoro::Task<> RunWorkspaceSubAgentTile::interrupt()
{
    QPointer<RunWorkspaceSubAgentTile> self(this);
    // Kept in the coroutine frame because m_container cannot be read through a deleted tile after
    // the wait.
    ProviderContainer &container = m_container;
    m_interrupting = true;
    rebuild();
    // The outcome carries a failure as a value, so the code after the wait runs for success and
    // failure alike and the busy flag is lowered in both cases.
    auto call = awaitOutcome(container.read(runSubAgentControlGatewayProvider)
                                 ->interruptRunSubAgent(m_interruptRequestId, m_agent.runId, m_agent.id),
                             publicFailure);
    const auto interrupted = co_await call;
    if (self && !interrupted) {
        container.notifier(appFeedbackProvider).error(interrupted.failure());
    } else if (self) {
        // Renewed only after success. After a failure the old id stays, so another click repeats
        // the same request instead of starting a new one.
        self->m_interruptRequestId = newRequestId();
        container.invalidate(currentRunWorkspaceProvider);
        container.notifier(appFeedbackProvider)
            .success(run_workspace::text(container, "llm.run_workspace.sub_agent_interrupted", "子任务已中断"));
    }
    // Tested again, since invalidating the provider or notifying may run code that removes the
    // tile.
    if (self) {
        self->m_interrupting = false;
        self->rebuild();
    }
}

// Asks for the text first and turns busy only once there is something to send, so cancelling the
// dialog changes nothing on the tile.
QCoro::Task<> RunWorkspaceSubAgentTile::guide()
{
    QPointer<RunWorkspaceSubAgentTile> self(this);
    ProviderContainer &container = m_container;
    auto ask = showRunSubAgentGuidanceDialog(this, container);
    const std::optional<QString> content = co_await ask;
    // No content means cancelled or blank. The members used next are safe to touch directly
    // because nothing suspends between this test and the next wait.
    if (!self || !content)
        co_return;
    m_guiding = true;
    rebuild();
    // m_runVersion is read here, after the dialog, so a version that arrived through setSubAgent()
    // while the user was typing is the one sent.
    auto call =
        awaitOutcome(container.read(runSubAgentControlGatewayProvider)
                         ->guideRunSubAgent(*content, m_runVersion, m_guidanceRequestId, m_agent.runId, m_agent.id),
                     publicFailure);
    const auto guided = co_await call;
    if (self && !guided) {
        container.notifier(appFeedbackProvider).error(guided.failure());
    } else if (self) {
        self->m_guidanceRequestId = newRequestId();
        container.invalidate(currentRunWorkspaceProvider);
        container.notifier(appFeedbackProvider)
            .success(run_workspace::text(container, "llm.run_workspace.sub_agent_guidance_sent", "追加引导已发送"));
    }
    if (self) {
        self->m_guiding = false;
        self->rebuild();
    }
}

// Only an accepted dialog with visible text gives a result: "  check tests " comes back as "check
// tests", while a field of spaces counts the same as cancelling.
QCoro::Task<std::optional<QString>> showRunSubAgentGuidanceDialog(QWidget *context, ProviderContainer &container)
{
    // Guarded because the dialog can be destroyed together with its context during the wait.
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    // Deleted after the wait below: a sender deleted on close never resumes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmGuideSubAgentDialog());
    dialog->setTitle(run_workspace::text(container, "llm.run_workspace.sub_agent_guidance_title", "向子任务追加引导"));
    auto *field = new LimitedTextEdit(kGuidanceMaxLength, dialog);
    field->setObjectName(MCPDebugKeys::llmGuideSubAgentInput());
    field->setPlaceholderText(run_workspace::text(container, "llm.run_workspace.sub_agent_guidance_content",
                                                  "补充目标、约束或需要关注的信息"));
    // Room for three to seven lines plus 16 pixels: with a line spacing of 18 the height stays
    // between 70 and 142, and longer text scrolls.
    const int line = field->fontMetrics().lineSpacing();
    field->setMinimumHeight(line * 3 + 16);
    field->setMaximumHeight(line * 7 + 16);
    dialog->setContent(field);
    auto *cancel = new QPushButton(run_workspace::text(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmGuideSubAgentCancel());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    auto *send = new QPushButton(run_workspace::text(container, "llm.run_workspace.send_guidance", "发送"), dialog);
    send->setObjectName(MCPDebugKeys::llmGuideSubAgentSubmit());
    send->setDefault(true);
    QObject::connect(send, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(send);
    // The text is captured while the dialog finishes, because the field may be gone when the
    // coroutine resumes. Sharing the string keeps it alive for both the handler and the coroutine;
    // if the field is already gone it stays empty and the result is none.
    auto typed = std::make_shared<QString>();
    QPointer<QPlainTextEdit> fieldGuard(field);
    QObject::connect(dialog, &QDialog::finished, dialog, [typed, fieldGuard](int) {
        if (fieldGuard)
            *typed = fieldGuard->toPlainText();
    });
    // open() returns at once, and control does not go back to the event loop before the wait is
    // set up, so no click can finish the dialog too early.
    dialog->open();
    field->setFocus();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    // Deferred, because the coroutine may be resuming from within the dialog's own finished
    // signal.
    if (dialog)
        dialog->deleteLater();
    const QString trimmed = typed->trimmed();
    if (result != QDialog::Accepted || trimmed.isEmpty())
        co_return std::nullopt;
    co_return trimmed;
}
