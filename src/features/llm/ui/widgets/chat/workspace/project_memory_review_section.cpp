/*
 * Lists memories awaiting review and lets the user correct, revoke or confirm each one. A click
 * starts a coroutine that marks the memory id as busy, redraws the cards, runs the service call on
 * the current project and redraws again. The set of busy ids is the shared state that ties the
 * buttons to running calls. A successful change does not edit the list here; it invalidates the
 * providers, and fresh data arrives through setMemories(). Since the section may be destroyed
 * during a wait, the coroutines check a QPointer before touching it again.
 */
#include "features/llm/ui/widgets/chat/workspace/project_memory_review_section.h"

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
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QCoro/QCoroSignal>

#include "core/widgets/cards/wrap_layout.h"
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

// Reading the service through a provider rather than calling instance() directly leaves one place
// to override it. The pointer is not owned by the reader.
const Provider<LLMGrpcService *> projectMemoryReviewServiceProvider{[](Ref &) { return &LLMGrpcService::instance(); }};

ProjectMemoryReviewSection::ProjectMemoryReviewSection(ProviderContainer &container, QList<ProjectMemory> memories,
                                                       QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_memories(std::move(memories))
{
    setObjectName(MCPDebugKeys::llmProjectMemoryReview());
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    rebuild();
}

ProjectMemoryReviewSection::~ProjectMemoryReviewSection() = default;

// An equal list returns early, which keeps the existing cards. Busy ids are left alone on a real
// change, so a memory with a call still running is drawn disabled in the new list too.
void ProjectMemoryReviewSection::setMemories(QList<ProjectMemory> memories)
{
    if (memories == m_memories)
        return;
    m_memories = std::move(memories);
    rebuild();
}

// Throws away all cards and builds them again from m_memories and m_busy. Widget state is
// therefore lost on each call, and whatever must survive has to live in those two members.
void ProjectMemoryReviewSection::rebuild()
{
    clearLayout(m_layout);
    const ThemeData &theme = ThemeContextX::of(this);
    m_layout->addWidget(run_workspace::sectionTitle(
        QStringLiteral("fact_check"), run_workspace::text(m_container, "llm.run_workspace.memory_review", "待确认记忆"),
        this));
    for (const ProjectMemory &memory : m_memories) {
        const bool busy = m_busy.contains(memory.id);
        auto *card = new QFrame(this);
        card->setObjectName(MCPDebugKeys::llmProjectMemoryCard(memory.id));
        card->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                                .arg(card->objectName(), theme.colorScheme.outlineVariant.name()));
        auto *column = new QVBoxLayout(card);
        column->setContentsMargins(10, 8, 10, 8);
        column->setSpacing(4);
        auto *content = new QLabel(memory.content, card);
        content->setWordWrap(true);
        column->addWidget(content);
        if (!memory.secondaryText.isEmpty()) {
            QLabel *secondary = run_workspace::smallLabel(
                memory.secondaryText, run_workspace::toneColor(run_workspace::Tone::muted, this), card);
            secondary->setObjectName(MCPDebugKeys::llmProjectMemorySecondary());
            // Limits the secondary text to about three lines: with a line spacing of 16 pixels the
            // maximum is 50. Taller text is clipped; the two extra pixels give the last line some
            // room.
            secondary->setMaximumHeight(secondary->fontMetrics().lineSpacing() * 3 + 2);
            column->addWidget(secondary);
        }
        auto *buttonRow = new QWidget(card);
        auto *buttons = new WrapLayout(buttonRow, 6, 4);
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->setRunAlignment(Qt::AlignRight | Qt::AlignVCenter);
        const auto action = [&](const QString &name, const char *key, const char *fallback, const QString &icon,
                                bool filled) {
            auto *button = new QToolButton(buttonRow);
            button->setText(run_workspace::text(m_container, key, fallback));
            button->setObjectName(name);
            button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            button->setAutoRaise(!filled);
            button->setEnabled(!busy);
            // Busy is tracked per memory, not per action. After a click on revoke, all three
            // buttons are disabled and the ring still appears on the filled confirm button.
            button->setIcon(
                filled && busy
                    ? busyRingIcon(theme.colorScheme.onPrimary, 16)
                    : AppIcons::icon(icon, filled ? theme.colorScheme.onPrimary : theme.colorScheme.primary, 18));
            if (filled)
                button->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 6px;"
                                                     " padding: 3px 10px; } QToolButton:disabled { background: %3; }")
                                          .arg(theme.colorScheme.primary.name(), theme.colorScheme.onPrimary.name(),
                                               ThemeContextX::cssColor(theme.colorScheme.primary, 0.5)));
            buttons->addWidget(button);
            return button;
        };
        QToolButton *correctButton = action(MCPDebugKeys::llmProjectMemoryCorrect(memory.id),
                                            "llm.run_workspace.memory_correct", "更正", QStringLiteral("edit"), false);
        // The handler holds its own copy of the memory, because m_memories can be replaced while
        // the card exists. The busy check backs up the disabled state of the button.
        connect(correctButton, &QToolButton::clicked, this, [this, memory] {
            if (!m_busy.contains(memory.id))
                fireAndForget(correct(memory));
        });
        QToolButton *revoke = action(MCPDebugKeys::llmProjectMemoryRevoke(memory.id), "llm.run_workspace.memory_revoke",
                                     "撤销", QStringLiteral("delete"), false);
        connect(revoke, &QToolButton::clicked, this, [this, memory] {
            if (m_busy.contains(memory.id))
                return;
            // The lambda is not a coroutine: it only returns the service's task. mutate() decides
            // when it runs and supplies the service and the project id.
            fireAndForget(mutate(memory, [memory](LLMGrpcService &service, const QString &projectId) {
                return service.revokeProjectMemory(memory, projectId);
            }));
        });
        QToolButton *confirm = action(MCPDebugKeys::llmProjectMemoryConfirm(memory.id),
                                      "llm.run_workspace.memory_confirm", "确认", QStringLiteral("check"), true);
        connect(confirm, &QToolButton::clicked, this, [this, memory] {
            if (m_busy.contains(memory.id))
                return;
            fireAndForget(mutate(memory, [memory](LLMGrpcService &service, const QString &projectId) {
                return service.setProjectMemoryTrust(memory, projectId);
            }));
        });
        column->addWidget(buttonRow);
        m_layout->addWidget(card);
    }
}

namespace {

// Runs the change on the current project, if any, and drops what it outdates.
QCoro::Task<> changeCurrentProjectMemory(ProviderContainer &container,
                                         std::function<QCoro::Task<>(LLMGrpcService &, const QString &)> operation)
{
    auto read = run_workspace::awaitCurrentProject(container);
    const std::optional<ChatProject> project = co_await read;
    if (!project)
        co_return;
    LLMGrpcService *service = container.read(projectMemoryReviewServiceProvider);
    // The operation and the project live in this coroutine's frame until the call ends, so
    // references to the captured memory and to the project id stay valid across the wait.
    auto call = operation(*service, project->id);
    co_await call;
    container.invalidate(currentProjectMemoryCandidatesProvider);
    container.invalidate(currentProjectConceptGraphProvider);
}

} // namespace

// The parameters are taken by value because rebuild() discards the card whose click handler held
// the originals. The id is inserted before the first wait, so a second click on the same memory is
// already refused.
QCoro::Task<> ProjectMemoryReviewSection::mutate(ProjectMemory memory, Operation operation)
{
    QPointer<ProjectMemoryReviewSection> self(this);
    // Bound to a local so that code after the wait can reach the container without going through
    // this.
    ProviderContainer &container = m_container;
    const QString id = memory.id;
    m_busy.insert(id);
    rebuild();
    // Turns a thrown error into a value, so the cleanup below runs after a failure as well as
    // after a success.
    auto changing = awaitOutcome(changeCurrentProjectMemory(container, std::move(operation)), publicFailure);
    const Outcome<void> changed = co_await changing;
    if (!changed && self)
        container.notifier(appFeedbackProvider).error(changed.failure());
    // Removing the id must come before the redraw, or the buttons would stay disabled. If the
    // section is gone there is nothing left to update.
    if (self) {
        self->m_busy.remove(id);
        self->rebuild();
    }
}

// Asks for the new text first and hands over to mutate() only when there is one. The memory is not
// marked busy while the dialog is open.
QCoro::Task<> ProjectMemoryReviewSection::correct(ProjectMemory memory)
{
    QPointer<ProjectMemoryReviewSection> self(this);
    auto ask = showProjectMemoryCorrectionDialog(this, m_container, memory.content);
    const std::optional<QString> corrected = co_await ask;
    // The section may have been destroyed while the dialog was open, so it is checked before the
    // member call below. Cancelling ends here with no change.
    if (!self || !corrected)
        co_return;
    const QString textToSend = *corrected;
    auto run = mutate(memory, [memory, textToSend](LLMGrpcService &service, const QString &projectId) {
        return service.correctProjectMemory(textToSend, memory, projectId);
    });
    co_await run;
}

// Returns the corrected text, or nullopt when the dialog closes in any way other than an accepted
// submit. The dialog is held in a QPointer because its parent can delete it during the wait.
QCoro::Task<std::optional<QString>> showProjectMemoryCorrectionDialog(QWidget *context, ProviderContainer &container,
                                                                      QString memoryText)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, false);
    // Deleted after the wait below: a sender deleted on close never resumes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmProjectMemoryCorrectionDialog());
    dialog->setTitle(run_workspace::text(container, "llm.run_workspace.memory_correct_title", "更正记忆"));
    auto *body = new QWidget(dialog);
    auto *column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto *label = new QLabel(run_workspace::text(container, "llm.run_workspace.memory_correct_text", "正确事实"), body);
    column->addWidget(label);
    auto *field = new QPlainTextEdit(body);
    field->setObjectName(MCPDebugKeys::llmProjectMemoryCorrectionText());
    field->setPlainText(memoryText);
    const int line = field->fontMetrics().lineSpacing();
    // Keeps the field between roughly three and eight lines high: a line spacing of 16 pixels
    // gives 64 to 144 pixels. Longer text scrolls.
    field->setMinimumHeight(line * 3 + 16);
    field->setMaximumHeight(line * 8 + 16);
    // The field stops accepting input at the limit.
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field] {
        const QString current = field->toPlainText();
        if (current.size() <= run_workspace::kMemoryCorrectionMaxLength)
            return;
        // setPlainText() would emit textChanged again and re-enter this handler, so signals are
        // blocked meanwhile. It also puts the cursor at the start, hence the move to the end. Text
        // pasted 5 characters over the limit loses its last 5.
        const QSignalBlocker block(field);
        field->setPlainText(current.left(run_workspace::kMemoryCorrectionMaxLength));
        field->moveCursor(QTextCursor::End);
    });
    column->addWidget(field);
    column->addWidget(run_workspace::smallLabel(
        run_workspace::text(container, "llm.run_workspace.memory_correct_notice", "旧记忆会被撤销并保留为审计记录。"),
        run_workspace::toneColor(run_workspace::Tone::muted, body), body));
    dialog->setContent(body);
    auto *cancel = new QPushButton(run_workspace::text(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmProjectMemoryCorrectionCancel());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    auto *submit =
        new QPushButton(run_workspace::text(container, "llm.run_workspace.memory_correct_submit", "保存更正"), dialog);
    submit->setObjectName(MCPDebugKeys::llmProjectMemoryCorrectionSubmit());
    submit->setDefault(true);
    // Shared between the submit handler, which writes it, and this coroutine, which reads it after
    // the dialog has finished.
    auto result = std::make_shared<std::optional<QString>>();
    QObject::connect(submit, &QPushButton::clicked, dialog, [dialog, field, memoryText, result] {
        // An unchanged or blank text leaves the dialog open.
        *result = run_workspace::memoryCorrection(field->toPlainText(), memoryText);
        if (*result && dialog)
            dialog->accept();
    });
    dialog->addAction(submit);
    dialog->open();
    field->setFocus();
    // open() returns at once and no event loop runs between it and this wait, so a finished signal
    // caused by the user cannot be missed.
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int code = co_await std::move(finished);
    // Automatic deletion was switched off above, so the dialog has to be released here. It is
    // deferred because this code may be resumed from within the dialog's own finished signal.
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted)
        co_return std::nullopt;
    const std::optional<QString> corrected = *result;
    co_return corrected;
}
