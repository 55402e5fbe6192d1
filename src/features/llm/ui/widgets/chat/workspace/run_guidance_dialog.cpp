/*
 * Shows a dialog that collects guidance for a run and submits it after the dialog was accepted.
 * The dialog body writes the attachments and the chosen mode into a shared GuidanceDraft, which
 * outlives the widgets, while the text is copied out when the dialog finishes. A check whether
 * both sides are on the same machine starts before the dialog opens. Its answer updates the
 * attachment panel and is awaited again before sending, because it decides how the attachments are
 * turned into messages. Errors during sending end as a feedback notice.
 */
#include "features/llm/ui/widgets/chat/workspace/run_guidance_dialog.h"

#include "base/errors.h"
#include "core/async/async_result.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/chat_attachment_messages.h"
#include "features/llm/presentation/providers/llm_goal_providers.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "features/llm/ui/widgets/chat/attachments/chat_attachment_panel.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// What one opening of the dialog holds.
struct GuidanceDraft
{
    // Lives here and not in the panel, because the panel is thrown away and built anew on each
    // change.
    QList<PendingChatAttachment> attachments;
    // Must match the first entry of the mode box, which is selected without the change handler
    // running.
    RunGuidanceRuntimeMode mode = RunGuidanceRuntimeMode::nextSafeBoundary;
    bool panelOpen = false;
    // Empty until the check has answered. The panel treats that state like false.
    std::optional<bool> sameMachine;
};

// Feeds one answer to two consumers: the draft, which the panel reads, and the result, which the
// submission awaits. The draft is held weakly, so a slow check does not keep a finished dialog's
// data alive.
QCoro::Task<> awaitSameMachine(SameMachineCheck check, AsyncResult<bool> result, std::weak_ptr<GuidanceDraft> draft,
                               std::function<void()> changed)
{
    auto answer = awaitOutcome(check(), {});
    const Outcome<bool> checked = co_await answer;
    // A failed check counts as a different machine, so the flow goes on with the project instead
    // of ending in an error.
    const bool same = checked && *checked;
    if (auto held = draft.lock()) {
        held->sameMachine = same;
        if (changed)
            changed();
    }
    // Resolved even when the draft is gone, since a submission waiting on the result would
    // otherwise never resume.
    result.resolve(same);
}

class GuidanceDialogBody final : public QWidget
{
public:
    GuidanceDialogBody(ProviderContainer &container, std::shared_ptr<GuidanceDraft> draft, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_draft(std::move(draft))
    {
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(8);
        const ThemeData &theme = ThemeContextX::of(parent);
        // A caption that stays above the field, also once text is typed.
        auto *caption = new QLabel(run_workspace::text(container, "llm.guidance.content", "补充说明"), this);
        caption->setObjectName(MCPDebugKeys::llmGuideRunInputLabel());
        caption->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant));
        auto *field = new QVBoxLayout;
        field->setSpacing(4);
        field->addWidget(caption);
        column->addLayout(field);
        m_text = new QPlainTextEdit(this);
        m_text->setObjectName(MCPDebugKeys::llmGuideRunInput());
        m_text->setAccessibleName(caption->text());
        // Tab moves on to the next control instead of being typed into the text.
        m_text->setTabChangesFocus(true);
        caption->setBuddy(m_text);
        const int line = m_text->fontMetrics().lineSpacing();
        // The field is between two and five lines high, with 16 pixels added for the frame and
        // margins. At a line spacing of 18 that is 52 to 106 pixels.
        m_text->setMinimumHeight(line * 2 + 16);
        m_text->setMaximumHeight(line * 5 + 16);
        field->addWidget(m_text);
        m_attach = new QToolButton(this);
        m_attach->setObjectName(MCPDebugKeys::llmGuideRunAttach());
        m_attach->setAutoRaise(true);
        m_attach->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        m_attach->setIcon(
            AppIcons::icon(QStringLiteral("attach_file"), ThemeContextX::of(parent).colorScheme.primary, 18));
        m_attach->setText(run_workspace::text(container, "chat.input.attachment_add", "添加附件"));
        // Hiding the panel with this button keeps the attachments in the draft, unlike the panel's
        // own close request, which clears them.
        connect(m_attach, &QToolButton::clicked, this, [this] {
            m_draft->panelOpen = !m_draft->panelOpen;
            rebuildPanel();
        });
        column->addWidget(m_attach, 0, Qt::AlignLeft);
        m_panelPlace = new QVBoxLayout;
        m_panelPlace->setContentsMargins(0, 0, 0, 0);
        column->addLayout(m_panelPlace);
        m_mode = new QComboBox(this);
        m_mode->setObjectName(MCPDebugKeys::llmGuideRunMode());
        // The enum value travels as item data, so the handler below depends neither on the order
        // of the entries nor on their translated text.
        m_mode->addItem(run_workspace::text(container, "llm.guidance.next_safe", "在下一个安全点采纳"),
                        int(RunGuidanceRuntimeMode::nextSafeBoundary));
        m_mode->addItem(run_workspace::text(container, "llm.guidance.after_step", "当前步骤完成后采纳"),
                        int(RunGuidanceRuntimeMode::afterCurrentStep));
        m_mode->addItem(run_workspace::text(container, "llm.guidance.stop_after_step", "当前步骤完成后停止"),
                        int(RunGuidanceRuntimeMode::stopAfterStep));
        m_mode->addItem(run_workspace::text(container, "llm.guidance.queue_next_run", "留给下一次运行"),
                        int(RunGuidanceRuntimeMode::queueNextRun));
        // Connected after the entries were added, so the automatic selection of the first one does
        // not reach the handler. The draft's default stands for it.
        connect(m_mode, &QComboBox::currentIndexChanged, this,
                [this](int index) { m_draft->mode = RunGuidanceRuntimeMode(m_mode->itemData(index).toInt()); });
        column->addWidget(m_mode);
    }

    QPlainTextEdit *textField() const { return m_text; }

    // Discards the current panel and, if the draft says it is open, builds a new one from the
    // draft. Calling it with the panel closed just leaves the place empty, so the machine check
    // may call it at any time.
    void rebuildPanel()
    {
        clearLayout(m_panelPlace);
        if (!m_draft->panelOpen)
            return;
        // A picker can stay open longer than this dialog, so the pick handlers pass on a guarded
        // pointer.
        QPointer<GuidanceDialogBody> self(this);
        auto *panel =
            new ChatAttachmentPanel(m_container, m_draft->attachments, m_draft->sameMachine.value_or(false), this);
        connect(panel, &ChatAttachmentPanel::pickFilesRequested, this,
                [self] { fireAndForget(pickInto(self, false)); });
        connect(panel, &ChatAttachmentPanel::pickImagesRequested, this,
                [self] { fireAndForget(pickInto(self, true)); });
        connect(panel, &ChatAttachmentPanel::pickFolderRequested, this,
                [self] { fireAndForget(pickFolderInto(self)); });
        // Closing the panel means dropping the attachments: they are removed from the draft and
        // will not be sent.
        connect(panel, &ChatAttachmentPanel::closeRequested, this, [this] {
            m_draft->attachments.clear();
            m_draft->panelOpen = false;
            deferRebuild();
        });
        connect(panel, &ChatAttachmentPanel::removeRequested, this, [this](int index) {
            // The index was valid for the list the panel was built with, and the draft may have
            // changed since, so it is checked again.
            if (index < 0 || index >= m_draft->attachments.size())
                return;
            m_draft->attachments.removeAt(index);
            deferRebuild();
        });
        m_panelPlace->addWidget(panel);
    }

private:
    // The pressed button belongs to the panel being replaced.
    void deferRebuild()
    {
        // The rebuild is queued and runs once the panel's signal handler has returned, so the
        // panel is not replaced while it is still emitting.
        QPointer<GuidanceDialogBody> self(this);
        QMetaObject::invokeMethod(
            this,
            [self] {
                if (self)
                    self->rebuildPanel();
            },
            Qt::QueuedConnection);
    }

    // Static and given a guarded pointer, because the body may be destroyed while the picker is
    // open and the coroutine must not touch it through this.
    static QCoro::Task<> pickInto(QPointer<GuidanceDialogBody> self, bool images)
    {
        auto pick = images ? pickChatImages() : pickChatFiles();
        const QList<PendingChatAttachment> picked = co_await pick;
        // A cancelled pick comes back as an empty list and leaves the panel as it is.
        if (!self || picked.isEmpty())
            co_return;
        // Picks add up: choosing two files and then one image leaves three attachments in the
        // draft.
        self->m_draft->attachments.append(picked);
        self->rebuildPanel();
    }

    static QCoro::Task<> pickFolderInto(QPointer<GuidanceDialogBody> self)
    {
        auto pick = pickChatFolder();
        const std::optional<PendingChatAttachment> folder = co_await pick;
        if (!self || !folder)
            co_return;
        self->m_draft->attachments.append(*folder);
        self->rebuildPanel();
    }

    ProviderContainer &m_container;
    std::shared_ptr<GuidanceDraft> m_draft;
    QPlainTextEdit *m_text = nullptr;
    QToolButton *m_attach = nullptr;
    QVBoxLayout *m_panelPlace = nullptr;
    QComboBox *m_mode = nullptr;
};

} // namespace

// Runs in two stages. The first waits for the dialog and leaves unless it was accepted with
// something to send. The second resolves where the attachments go, builds their messages and
// submits them for the run. By then the widgets may be gone, so it works only from the draft, the
// copied text and the container, which has to outlive the whole task.
QCoro::Task<> showRunGuidanceDialog(QWidget *context, ProviderContainer &container, QString runId)
{
    QPointer<QWidget> guard(context);
    auto draft = std::make_shared<GuidanceDraft>();
    // Shared with the check started below, so the submission can wait for an answer that arrives
    // after the dialog has closed.
    AsyncResult<bool> sameMachine;
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    // Deleted after the wait below: a sender deleted on close never resumes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmGuideRunDialog());
    dialog->setTitle(run_workspace::text(container, "llm.guidance.title", "补充或纠正计划"));
    auto *body = new GuidanceDialogBody(container, draft, dialog);
    QPointer<GuidanceDialogBody> bodyGuard(body);
    // Asked before the dialog shows; the folder button waits for a true answer.
    fireAndForget(awaitSameMachine(container.read(sameMachineCheckProvider), sameMachine, draft, [bodyGuard] {
        if (bodyGuard)
            bodyGuard->rebuildPanel();
    }));
    dialog->setContent(body);
    auto *cancel = new QPushButton(run_workspace::text(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(MCPDebugKeys::llmGuideRunCancel());
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    auto *submit = new QPushButton(run_workspace::text(container, "llm.guidance.submit", "提交"), dialog);
    submit->setObjectName(MCPDebugKeys::llmGuideRunSubmit());
    submit->setDefault(true);
    QObject::connect(submit, &QPushButton::clicked, dialog, &QDialog::accept);
    // The default button takes Enter in the dialog, while the text field uses Enter for a new
    // line.
    dialog->addAction(submit);
    // The text is read when the dialog closes, before it is deleted.
    auto typed = std::make_shared<QString>();
    // Connected before the wait on the same signal is set up, so the text has been copied by the
    // time the coroutine goes on. If the body is already gone, the text stays empty.
    QObject::connect(dialog, &QDialog::finished, dialog, [typed, bodyGuard](int) {
        if (bodyGuard)
            *typed = bodyGuard->textField()->toPlainText();
    });
    dialog->open();
    body->textField()->setFocus();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    const int result = co_await std::move(finished);
    // The dialog no longer deletes itself on close, so it is released here for accepted and
    // rejected results alike, before the early return.
    if (dialog)
        dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return;
    const QString content = *typed;
    const QList<PendingChatAttachment> attachments = draft->attachments;
    const RunGuidanceRuntimeMode mode = draft->mode;
    // The mode is part of this decision, so whether an empty text may be sent depends on more than
    // the text and the number of attachments.
    if (!run_workspace::guidanceSends(content, int(attachments.size()), mode))
        co_return;
    try {
        // Usually answered while the dialog was open. Otherwise the submission waits here, because
        // the next steps depend on it.
        const bool same = co_await sameMachine;
        auto projectRead = run_workspace::awaitCurrentProject(container);
        const std::optional<ChatProject> project = co_await projectRead;
        // On the same machine a missing project is accepted and an empty id is passed on. On a
        // different machine the upload needs a project, so the submission stops with an error that
        // the handler below reports.
        if (!same && !project)
            throw StateError(QStringLiteral("The current project is not ready"));
        auto build = buildAttachmentMessages(attachments, same, project ? project->id : QString(),
                                             container.read(runAttachmentUploadProvider));
        const QList<llmpb::Attachment> messages = co_await build;
        const RunGuidanceSubmitter submitter = container.read(runGuidanceSubmitterProvider);
        auto submit = submitter(messages, content, mode, runId);
        co_await submit;
        // Reached only after the submission succeeded, so the guidance shown for the run is read
        // again with the new entry.
        container.invalidate(activeRunGuidanceProvider);
        container.notifier(appFeedbackProvider)
            .info(run_workspace::text(container, "llm.guidance.accepted", "指导已提交"));
    } catch (const std::exception &error) {
        // Covers the machine check, the project, the attachments and the submission alike. The
        // dialog is closed by now, so the typed text is not offered again.
        container.notifier(appFeedbackProvider).error(publicErrorMessage(error));
    }
}
