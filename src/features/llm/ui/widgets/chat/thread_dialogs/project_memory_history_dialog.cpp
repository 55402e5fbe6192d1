/*
 * Builds the dialog that lists a project's memories and lets the user forget one, import a bundle
 * or rebuild the index. The view watches the history provider and redraws its whole body from the
 * value it gets; a successful action doesn't edit the list but invalidates the providers that show
 * memories. The actions are coroutines started by button clicks. They copy what they need out of
 * the view and keep a guarded pointer to it, because the dialog can close while they wait. The
 * bundle's bytes and the import calls come through two interfaces, so a caller can supply its own.
 */
#include "features/llm/ui/widgets/chat/thread_dialogs/project_memory_history_dialog.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/async/clock.h"
#include "core/async/outcome.h"
#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/busy_spinner.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/thread_dialog_rules.h"
#include "features/llm/ui/widgets/chat/thread_dialogs/thread_dialog_support.h"
#include "features/llm/ui/widgets/chat/workspace/project_memory_review_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "platform/file_picker.h"
#include "platform/platform.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

ProjectMemoryImportGateway::~ProjectMemoryImportGateway() = default;
ProjectMemoryImportFileSource::~ProjectMemoryImportFileSource() = default;

// No picker and no chosen path both give an empty result, on which importBundle() ends quietly. A
// bad size or a file that can't be opened throws instead.
QCoro::Task<std::optional<QByteArray>> FilePickerProjectMemoryImportSource::pickBundleBytes()
{
    FilePicker *picker = Platform::instance().filePicker.get();
    if (!picker)
        co_return std::nullopt;
    auto pick = picker->pickFile(FilePickRequest({QStringLiteral("qxmemory"), QStringLiteral("pb")}));
    const std::optional<QString> path = co_await pick;
    if (!path || path->isEmpty())
        co_return std::nullopt;
    // The background job captures its own copy of the path and touches no member, so it needs
    // nothing from this object while it runs.
    const QString file = *path;
    auto read = runInBackground([file]() -> QByteArray {
        // The size first: a file outside the bundle's bounds is never read.
        const qint64 size = QFileInfo(file).size();
        // With the limit of 524,288 bytes, sizes 1 and 524,288 pass while 0 and 524,289 are
        // refused. Qt reports 0 for a file that doesn't exist, so a file removed after picking
        // ends here and not at open().
        if (!thread_dialogs::memoryBundleSizeAccepted(size))
            throw ArgumentError(QStringLiteral("Invalid project memory import file size"));
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            throw FileSystemError(in.errorString(), file);
        // At most one byte past the limit, in case the file grew meanwhile.
        QByteArray bytes = in.read(thread_dialogs::kMemoryBundleMaxBytes + 1);
        // Checks what was really read. A file that has grown to 600,000 bytes yields 524,289 here
        // and is refused; without the extra byte it would be cut at the limit and pass as a whole
        // bundle. A failed read gives an empty array, which is refused too.
        if (!thread_dialogs::memoryBundleSizeAccepted(bytes.size()))
            throw ArgumentError(QStringLiteral("Invalid project memory import file size"));
        return bytes;
    });
    QByteArray bytes = co_await read;
    co_return std::optional<QByteArray>(std::move(bytes));
}

namespace {

// Forwards to the assistant's run service.
class ServiceProjectMemoryImportGateway final : public ProjectMemoryImportGateway
{
public:
    // Keeps only a reference, so the service must outlive this gateway and whoever shares it.
    explicit ServiceProjectMemoryImportGateway(LLMGrpcService &service)
        : m_service(service)
    {
    }
    QCoro::Task<ProjectMemoryImportPreview> preview(QByteArray bytes, QString projectId) override
    {
        // Not a coroutine itself: it hands on the service's task, and the caller awaits that.
        return m_service.previewProjectMemoryImport(std::move(bytes), std::move(projectId));
    }
    QCoro::Task<> import(ProjectMemoryImportPreview preview, QString projectId) override
    {
        return m_service.importProjectMemories(std::move(preview), std::move(projectId));
    }

private:
    LLMGrpcService &m_service;
};

// Marks the history, the candidates and the concept graph as stale, since a change to the memories
// can show in each. Only the history is keyed by project id. It uses nothing of the view, so an
// action may call it after the dialog has closed.
void invalidateMemoryViews(ProviderContainer &container, const QString &projectId)
{
    container.invalidate(projectMemoryHistoryProvider(projectId));
    container.invalidate(currentProjectMemoryCandidatesProvider);
    container.invalidate(currentProjectConceptGraphProvider);
}

// The dialog's list and its actions. The container is held by reference and must outlive the view.
class MemoryHistoryView final : public QWidget
{
public:
    MemoryHistoryView(ProviderContainer &container, QString projectId,
                      std::shared_ptr<ProjectMemoryImportGateway> importGateway,
                      std::shared_ptr<ProjectMemoryImportFileSource> fileSource, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_projectId(std::move(projectId))
        , m_importGateway(std::move(importGateway))
        , m_fileSource(std::move(fileSource))
    {
        setObjectName(MCPDebugKeys::llmProjectMemoryHistoryBody());
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        auto *scroll = responsiveDialogScrollArea(this, 560);
        scroll->setWidgetResizable(true);
        auto *list = new QWidget(scroll);
        m_body = new QVBoxLayout(list);
        m_body->setContentsMargins(0, 0, 6, 0);
        m_body->setSpacing(8);
        scroll->setWidget(list);
        // The minimum must not exceed the maximum: with a maximum of 560 the area asks for 360,
        // with a maximum of 300 it asks for 300.
        scroll->setMinimumHeight(std::min(scroll->maximumHeight(), 360));
        column->addWidget(scroll);
        // Watching comes last because the callback draws into m_body, which must exist by then.
        m_watcher = std::make_unique<ProviderWatcher>(container, this);
        m_watcher->watch(projectMemoryHistoryProvider(m_projectId),
                         [this](const AsyncValue<QList<ProjectMemory>> &value) { render(value); });
    }

    QCoro::Task<> importBundle();
    QCoro::Task<> rebuild();

private:
    void render(const AsyncValue<QList<ProjectMemory>> &value);
    QWidget *item(const ProjectMemory &memory);
    QCoro::Task<> forget(ProjectMemory memory);
    LLMGrpcService &service() { return *m_container.read(projectMemoryReviewServiceProvider); }

    ProviderContainer &m_container;
    QString m_projectId;
    std::shared_ptr<ProjectMemoryImportGateway> m_importGateway;
    std::shared_ptr<ProjectMemoryImportFileSource> m_fileSource;
    // Ids of the memories whose forget call is running. It is kept here and not in the buttons
    // because render() throws the buttons away; item() reads it to draw a row as busy.
    QSet<QString> m_forgetting;
    // The list as last drawn. Loading and error redraws leave it as it was.
    QList<ProjectMemory> m_shown;
    QVBoxLayout *m_body = nullptr;
    // Declared last, so it is destroyed before the other members, which its callback uses.
    std::unique_ptr<ProviderWatcher> m_watcher;
};

// Redraws everything for one provider value. The ring appears only while there is no value yet, so
// a reload with an earlier value keeps the list on screen. An error counts only once loading has
// ended, and then it takes the place of the list even if an old value exists.
void MemoryHistoryView::render(const AsyncValue<QList<ProjectMemory>> &value)
{
    clearLayout(m_body);
    QWidget *list = m_body->parentWidget();
    if (value.isLoading() && !value.hasValue()) {
        thread_dialogs::placeLoadingRing(m_body, QStringLiteral("llm_project_memory_history_loading"));
        return;
    }
    if (value.hasError() && !value.isLoading()) {
        QLabel *failure = thread_dialogs::centredNote(publicErrorMessage(value.error()), list);
        failure->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryError());
        m_body->addWidget(failure);
        m_body->addStretch();
        return;
    }
    // A missing value is treated as an empty list and leads to the empty note.
    m_shown = value.valueOrNull() ? *value.valueOrNull() : QList<ProjectMemory>{};
    if (m_shown.isEmpty()) {
        thread_dialogs::placeCentredNote(
            m_body, thread_dialogs::localized(m_container, QStringLiteral("llm.memory_history.empty")),
            QStringLiteral("llm_project_memory_history_empty"));
        return;
    }
    for (const ProjectMemory &memory : std::as_const(m_shown))
        m_body->addWidget(item(memory));
    // Takes up the spare height, so a short list stays at the top.
    m_body->addStretch();
}

// Builds one row from nothing on each redraw. Anything that must survive a redraw belongs in the
// view, not in the card.
QWidget *MemoryHistoryView::item(const ProjectMemory &memory)
{
    const ThemeData &theme = ThemeContextX::of(this);
    const StatusVisualTheme status = ThemeContextX::statusVisual(this);
    auto *card = new QFrame(m_body->parentWidget());
    card->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryItem(memory.id));
    // The rule is tied to the card's object name. A rule for QFrame would also put a border around
    // the labels inside, because QLabel is a QFrame.
    card->setStyleSheet(QStringLiteral("#%1 { border: 1px solid %2; border-radius: 8px; }")
                            .arg(card->objectName(), theme.colorScheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    auto *head = new QWidget(card);
    auto *wrap = new WrapLayout(head, 8, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    // The state is worked out against the clock at drawing time. A memory that expires while the
    // dialog is open keeps its old chip until the next redraw.
    const thread_dialogs::MemoryHistoryState state = thread_dialogs::memoryHistoryState(memory, systemClock().now());
    const QColor dot = state == thread_dialogs::MemoryHistoryState::revoked   ? status.warning
                       : state == thread_dialogs::MemoryHistoryState::expired ? theme.colorScheme.outline
                                                                              : status.success;
    QWidget *stateChip = thread_dialogs::chip(
        thread_dialogs::localized(m_container, thread_dialogs::memoryHistoryStateKey(state)), head, dot);
    stateChip->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryState());
    // Holds the translation key and not the shown text, so its value is the same in every
    // language.
    stateChip->setProperty("state", thread_dialogs::memoryHistoryStateKey(state));
    wrap->addWidget(stateChip);
    const auto labelText = [&](const QString &text) {
        QLabel *label = run_workspace::smallLabel(text, theme.colorScheme.onSurfaceVariant, head);
        // Without wrapping, a label that doesn't fit moves to the next row of the wrap layout as a
        // whole.
        label->setWordWrap(false);
        wrap->addWidget(label);
    };
    labelText(thread_dialogs::localized(m_container, thread_dialogs::memoryTrustKey(memory.trust)));
    // Origins and reasons are the service's words: one without a translation shows as sent.
    labelText(thread_dialogs::localized(m_container, thread_dialogs::memoryOriginKey(memory.origin), memory.origin));
    column->addWidget(head);
    auto *text = new QLabel(memory.content, card);
    text->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryText());
    text->setWordWrap(true);
    column->addWidget(text);
    if (memory.status == ProjectMemoryStatus::revoked) {
        QLabel *reason = run_workspace::smallLabel(
            thread_dialogs::localized(m_container, thread_dialogs::memoryReasonKey(memory.revocationReason),
                                      memory.revocationReason),
            theme.colorScheme.onSurfaceVariant, card);
        reason->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryReason());
        column->addWidget(reason);
    }
    const QString replacement = thread_dialogs::memoryReplacementLine(run_workspace::i18nOf(m_container), memory);
    if (!replacement.isEmpty()) {
        QLabel *line = run_workspace::smallLabel(replacement, theme.colorScheme.onSurfaceVariant, card);
        line->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryReplacement());
        // Room for two lines of text: a line spacing of 16 gives 34 pixels, and longer text is cut
        // off.
        line->setMaximumHeight(line->fontMetrics().lineSpacing() * 2 + 2);
        column->addWidget(line);
    }
    auto *row = new QHBoxLayout;
    row->addStretch();
    const bool busy = m_forgetting.contains(memory.id);
    QToolButton *forgetButton = thread_dialogs::textButton(
        card, thread_dialogs::localized(m_container, QStringLiteral("llm.memory_history.forget")),
        QStringLiteral("delete"), MCPDebugKeys::llmProjectMemoryForget(memory.id));
    if (busy)
        forgetButton->setIcon(busyRingIcon(theme.colorScheme.primary, 16));
    forgetButton->setEnabled(!busy);
    // Captures a copy of the memory, because the reference points into m_shown, which the next
    // redraw may replace.
    connect(forgetButton, &QToolButton::clicked, this, [this, memory] { fireAndForget(forget(memory)); });
    row->addWidget(forgetButton);
    column->addLayout(row);
    return card;
}

// Asks first, then marks the row as busy, calls the service and refreshes. The memory is taken by
// value because the coroutine goes on after the click handler has returned. Closing the dialog
// during the question cancels; closing it during the call doesn't.
QCoro::Task<> MemoryHistoryView::forget(ProjectMemory memory)
{
    if (m_forgetting.contains(memory.id))
        co_return;
    // The container and the project id are copied out as well: after a wait the view may be gone,
    // and its members with it.
    QPointer<MemoryHistoryView> self(this);
    ProviderContainer &container = m_container;
    const QString projectId = m_projectId;
    auto ask = thread_dialogs::askConfirmation(
        this, container, QStringLiteral("llm.memory_history.forget_title"),
        thread_dialogs::localized(container, QStringLiteral("llm.memory_history.forget_message")),
        QStringLiteral("llm.memory_history.forget_confirm"), MCPDebugKeys::llmProjectMemoryForgetConfirm(), true);
    const bool confirmed = co_await ask;
    if (!confirmed || !self)
        co_return;
    // The id goes in before the redraw, which is what shows the ring and disables the button.
    m_forgetting.insert(memory.id);
    render(container.read(projectMemoryHistoryProvider(projectId)));
    auto call = awaitOutcome(service().forgetProjectMemory(memory, projectId), publicFailure);
    const auto forgotten = co_await call;
    // A success is passed on even if the view has gone, since other views show the same memories.
    // A failure is reported only while the dialog is there.
    if (forgotten)
        invalidateMemoryViews(container, projectId);
    else if (self)
        container.notifier(appFeedbackProvider).error(forgotten.failure());
    if (self) {
        // Runs after success and failure alike. A failure doesn't change the provider, so without
        // this redraw the button would stay disabled.
        m_forgetting.remove(memory.id);
        render(container.read(projectMemoryHistoryProvider(projectId)));
    }
}

// Picks a file, fetches the plan, asks, then imports. Up to the question, closing the dialog stops
// the flow with nothing imported. Once the import has started it runs on, and a success refreshes
// the providers and is announced even without the view.
QCoro::Task<> MemoryHistoryView::importBundle()
{
    QPointer<MemoryHistoryView> self(this);
    ProviderContainer &container = m_container;
    const QString projectId = m_projectId;
    // Shared copies keep both objects alive through the waits, even if the view that held them is
    // destroyed.
    const std::shared_ptr<ProjectMemoryImportGateway> gateway = m_importGateway;
    const std::shared_ptr<ProjectMemoryImportFileSource> source = m_fileSource;
    try {
        auto pick = source->pickBundleBytes();
        const std::optional<QByteArray> bytes = co_await pick;
        if (!bytes || !self)
            co_return;
        auto previewCall = gateway->preview(*bytes, projectId);
        const ProjectMemoryImportPreview preview = co_await previewCall;
        if (!self)
            co_return;
        // Refers into preview, which lives in the coroutine's frame and so stays valid across the
        // question.
        const ProjectMemoryImportPlan &plan = preview.plan;
        const QString message = thread_dialogs::localized(container,
                                                          QStringLiteral("llm.memory_import.confirm_message"), {},
                                                          {{QStringLiteral("total"), plan.totalCount},
                                                           {QStringLiteral("new"), plan.newCount},
                                                           {QStringLiteral("duplicate"), plan.duplicateCount},
                                                           {QStringLiteral("digest"), plan.digest},
                                                           {QStringLiteral("days"), plan.retentionDays}});
        auto ask = thread_dialogs::askConfirmation(this, container, QStringLiteral("llm.memory_import.confirm_title"),
                                                   message, QStringLiteral("llm.memory_import.confirm"),
                                                   MCPDebugKeys::llmProjectMemoryImportConfirm());
        const bool confirmed = co_await ask;
        if (!confirmed || !self)
            co_return;
        // Sends the same preview whose plan the user has just confirmed, not the raw bytes again.
        auto importCall = gateway->import(preview, projectId);
        co_await importCall;
        invalidateMemoryViews(container, projectId);
        container.notifier(appFeedbackProvider)
            .success(thread_dialogs::localized(container, QStringLiteral("llm.memory_import.succeeded")));
    } catch (const std::exception &error) {
        // Errors from the picker, the preview and the import all arrive here. They are dropped
        // when the dialog has closed.
        if (self)
            container.notifier(appFeedbackProvider).error(publicErrorMessage(error));
    }
}

// Asks, then has the service rebuild the index. No row is marked as busy, because the work belongs
// to no single memory.
QCoro::Task<> MemoryHistoryView::rebuild()
{
    QPointer<MemoryHistoryView> self(this);
    ProviderContainer &container = m_container;
    const QString projectId = m_projectId;
    auto ask = thread_dialogs::askConfirmation(
        this, container, QStringLiteral("llm.memory_rebuild.confirm_title"),
        thread_dialogs::localized(container, QStringLiteral("llm.memory_rebuild.confirm_message")),
        QStringLiteral("llm.memory_rebuild.confirm"), MCPDebugKeys::llmProjectMemoryRebuildConfirm());
    const bool confirmed = co_await ask;
    if (!confirmed || !self)
        co_return;
    auto call = awaitOutcome(service().rebuildProjectMemoryIndex(projectId), publicFailure);
    const Outcome<ProjectMemoryIndexRebuildReport> report = co_await call;
    if (!report) {
        if (self)
            container.notifier(appFeedbackProvider).error(report.failure());
        co_return;
    }
    // From here on only the container and local copies are used, so a finished rebuild is reported
    // after the dialog has closed too.
    invalidateMemoryViews(container, projectId);
    container.notifier(appFeedbackProvider)
        .success(thread_dialogs::localized(
            container, QStringLiteral("llm.memory_rebuild.succeeded"), {},
            {{QStringLiteral("scanned"), report->scannedCount}, {QStringLiteral("repaired"), report->repairedCount}}));
}

} // namespace

// Supplies the service gateway and the file picker, then waits for the other overload, so both end
// at the same moment.
QCoro::Task<> ProjectMemoryHistoryDialog::show(QWidget *context, ProviderContainer &container, QString projectId)
{
    LLMGrpcService *service = container.read(projectMemoryReviewServiceProvider);
    auto run = show(context, container, std::move(projectId),
                    std::make_shared<ServiceProjectMemoryImportGateway>(*service),
                    std::make_shared<FilePickerProjectMemoryImportSource>());
    co_await run;
}

QCoro::Task<> ProjectMemoryHistoryDialog::show(QWidget *context, ProviderContainer &container, QString projectId,
                                               std::shared_ptr<ProjectMemoryImportGateway> importGateway,
                                               std::shared_ptr<ProjectMemoryImportFileSource> fileSource)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    dialog->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryDialog());
    dialog->setTitle(thread_dialogs::localized(container, QStringLiteral("llm.memory_history.title")));
    auto *view =
        new MemoryHistoryView(container, std::move(projectId), std::move(importGateway), std::move(fileSource), dialog);
    dialog->setContent(view);
    // Fixes the current width with 620 as the upper bound: 900 becomes 620, 480 stays.
    view->setFixedWidth(std::min(620, view->width()));
    QToolButton *rebuildButton = thread_dialogs::textButton(
        dialog, thread_dialogs::localized(container, QStringLiteral("llm.memory_rebuild.action")),
        QStringLiteral("refresh"), QStringLiteral("llm_project_memory_rebuild"));
    // The view is the connection's context object, so the connection goes when the view is
    // destroyed and the captured pointer is not used after that.
    QObject::connect(rebuildButton, &QToolButton::clicked, view, [view] { fireAndForget(view->rebuild()); });
    dialog->addAction(rebuildButton);
    QToolButton *importButton = thread_dialogs::textButton(
        dialog, thread_dialogs::localized(container, QStringLiteral("llm.memory_import.action")),
        QStringLiteral("upload"), QStringLiteral("llm_project_memory_import"));
    QObject::connect(importButton, &QToolButton::clicked, view, [view] { fireAndForget(view->importBundle()); });
    dialog->addAction(importButton);
    auto *close = new QPushButton(
        thread_dialogs::localized(container, QStringLiteral("common.close"), QStringLiteral("关闭")), dialog);
    close->setObjectName(MCPDebugKeys::llmProjectMemoryHistoryClose());
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(close);
    auto run = thread_dialogs::runDialog(dialog);
    co_await run;
}
