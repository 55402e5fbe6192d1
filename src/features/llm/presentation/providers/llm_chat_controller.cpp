/*
 * Carries out the chat actions: creating a session, switching a project's provider, clearing
 * messages and exporting a conversation or a diagnostic report. The actions hold the notifier with
 * retain() while they await, keep an exception in a pointer and report it through fail() after the
 * catch block, provided the notifier is still mounted. Results go to other notifiers, such as the
 * project list and the message list; the controller's own state stays as build() returned it.
 */
#include "features/llm/presentation/providers/llm_chat_controller.h"

#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/i18n/language_providers.h"
#include "core/onboarding/first_task_progress.h"
#include "features/llm/data/services/conversation_export_service.h"
#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "protocol/llm/wire_text.h"
#include "protocol/wire/enum_read.h"

namespace {

// Stricter than valueOrNull(): an older value that is still held during a reload or beside an
// error does not count.
template <typename T>
std::optional<T> settledValue(const AsyncValue<T> &value)
{
    if (value.isLoading() || value.hasError() || !value.valueOrNull())
        return std::nullopt;
    return *value.valueOrNull();
}

} // namespace

// Writes a title, the export time in local time and one section for each user or assistant
// message. Messages of other roles are left out together with their separator. The lookup supplies
// the translated words, so the function itself needs no container.
QString buildConversationMarkdown(const QString &title, const QList<ChatMessage> &messages, const QDateTime &exportedAt,
                                  const ExportTextLookup &text)
{
    QString out;
    out += QStringLiteral("# ") + title + QStringLiteral("\n\n");
    out += QStringLiteral("> ") + text(QStringLiteral("llm.export.exported_at")) + QStringLiteral(": ")
           + exportedAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("\n\n");
    for (const ChatMessage &message : messages) {
        if (message.role == MessageRole::user)
            out += QStringLiteral("## 👤 ") + text(QStringLiteral("llm.export.role.user")) + QStringLiteral("\n\n");
        else if (message.role == MessageRole::assistant)
            out +=
                QStringLiteral("## 🤖 ") + text(QStringLiteral("llm.export.role.assistant")) + QStringLiteral("\n\n");
        else
            continue;
        out += message.content + QLatin1Char('\n');
        const qint64 tokens = exportTokenCount(message);
        // A count of 0 writes no token line; 1 is the smallest that is shown.
        if (tokens >= 1) {
            out += QStringLiteral("\n*") + text(QStringLiteral("llm.export.tokens")) + QStringLiteral(": ")
                   + QString::number(tokens) + QStringLiteral("*\n");
        }
        out += QStringLiteral("\n---\n\n");
    }
    return out;
}

LLMChatControllerState LLMChatController::build()
{
    return {};
}

// The error text fills the placeholder "error" of the translation; without one, no argument is
// passed.
QString LLMChatController::tr(const QString &key, const std::optional<QString> &error) const
{
    TrArgs args;
    if (error)
        args.emplace_back(QStringLiteral("error"), *error);
    return i18n::tr(&ref().container(), key, {}, args);
}

// Stores the text in exportErrorProvider for every kind of failure, not just exports. With notify
// it also appears as app feedback, which creating a session and exporting a conversation ask for.
void LLMChatController::fail(const QString &text, bool notify)
{
    ProviderContainer &container = ref().container();
    container.notifier(exportErrorProvider).set(text);
    if (notify)
        container.notifier(appFeedbackProvider).error(text);
}

// Creates a project with the first provider of the loaded list. Without a usable list nothing is
// created, and the list is invalidated so that a later try can find a fresh one.
QCoro::Task<> LLMChatController::createNewSession(QString workspacePath, QString workspaceName)
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    const AsyncValue<QList<ProviderDetail>> providers = container.read(llmProviderListProvider);
    // Only a settled error is reported. An error with a reload under way falls through to the next
    // check, which ends without a message.
    if (providers.hasError() && !providers.isLoading()) {
        // The user learns why nothing happened; the list loads again.
        fail(tr(QStringLiteral("llm.project.create_failed"), publicErrorMessage(providers.error())), true);
        container.invalidate(llmProviderListProvider);
        co_return;
    }
    const std::optional<QList<ProviderDetail>> list = settledValue(providers);
    if (!list || list->isEmpty()) {
        container.invalidate(llmProviderListProvider);
        co_return;
    }
    std::exception_ptr failure;
    try {
        auto create = container.notifier(projectListProvider)
                          .createProject(list->first().id, std::move(workspacePath), std::move(workspaceName));
        co_await create;
    } catch (...) {
        failure = std::current_exception();
    }
    // The notifier may have been disposed during the await, and fail() needs its ref.
    if (failure && mounted())
        fail(tr(QStringLiteral("llm.project.create_failed"), publicErrorMessage(failure)), true);
}

// Sends an update that sets just the provider id, then reads the project back, so the list
// receives what the server holds and not what was asked for.
QCoro::Task<> LLMChatController::switchProvider(QString projectId, QString providerId)
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    ProjectGateway *gateway = container.read(projectGatewayProvider);
    std::exception_ptr failure;
    try {
        ProjectUpdate update;
        update.providerId = providerId;
        auto call = gateway->updateProject(projectId, update);
        co_await call;
        auto read = gateway->getProject(projectId);
        const llmpb::GetProjectResponse reply = co_await read;
        if (mounted() && reply.success() && reply.has_project()) {
            ProjectListNotifier &projects = container.notifier(projectListProvider);
            // Looked up after the awaits, since the current project may have changed meanwhile.
            // The thread id is carried over only when the updated project is still the current
            // one; otherwise it is empty.
            const std::optional<ChatProject> current = currentProjectOf(container);
            const QString threadId = current && current->id == projectId ? current->threadId : QString();
            projects.upsertProject(ProjectListNotifier::mapProtoProject(reply.project(), threadId));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && mounted())
        fail(tr(QStringLiteral("llm.provider.switch_failed"), publicErrorMessage(failure)), false);
}

// Unknown actions do nothing. The outcome of an export is dropped here, as exportConversation()
// reports success and failure itself.
QCoro::Task<> LLMChatController::handleMenuAction(QString action)
{
    auto self = retain();
    if (action == QStringLiteral("clear")) {
        if (currentProjectOf(ref().container())) {
            auto clear = clearCurrentMessages();
            co_await clear;
        }
    } else if (action == QStringLiteral("export")) {
        auto run = exportConversation();
        co_await run;
    }
}

// Clears the thread on the server first and the local list afterwards, so a failed call leaves the
// messages on screen.
QCoro::Task<> LLMChatController::clearCurrentMessages()
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    const std::optional<ChatProject> project = currentProjectOf(container);
    if (!project)
        co_return;
    std::exception_ptr failure;
    try {
        ThreadGateway *threads = container.read(threadGatewayProvider);
        // The clear request needs the thread's version, so the tree is listed to find the entry of
        // the current thread. If it is not there, nothing is sent.
        auto tree = threads->listThreadTree(project->id);
        const QList<llmpb::Thread> list = co_await tree;
        std::optional<llmpb::Thread> thread;
        for (const llmpb::Thread &candidate : list) {
            if (fromWire(candidate.thread_id()) == project->threadId) {
                thread = candidate;
                break;
            }
        }
        if (!thread)
            co_return;
        auto clear = threads->clearThreadMessages(thread->version(), freshRequestId(), project->threadId);
        const llmpb::ClearThreadMessagesResult result = co_await clear;
        // Any status other than completed leaves the local messages in place.
        if (mounted() && readEnum(result.status()) == llmpb::THREAD_CLEAR_STATUS_COMPLETED)
            container.notifier(messageListProvider).clearMessages();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && mounted())
        fail(tr(QStringLiteral("llm.chat.clear_failed"), publicErrorMessage(failure)), false);
}

QCoro::Task<ConversationExportActionOutcome> LLMChatController::exportConversation()
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    const std::optional<CurrentMessageSnapshot> snapshot = container.read(currentMessageSnapshotProvider);
    const std::optional<ChatProject> project = currentProjectOf(container);
    // Snapshot and project come from different providers and may briefly disagree. Comparing the
    // ids keeps one project's title from heading another's messages. At least one completed
    // assistant answer is required too.
    if (!snapshot || !snapshot->hasCompletedAssistantAnswer() || !project || project->id != snapshot->projectId)
        co_return ConversationExportActionOutcome::noContent;
    const QString title = project->title.isEmpty() ? tr(QStringLiteral("llm.export.default_title")) : project->title;
    // The lambda may capture this because buildConversationMarkdown() calls it before returning
    // and does not keep it.
    const QString markdown = buildConversationMarkdown(title, snapshot->exportableMessages(),
                                                       QDateTime::currentDateTime(),
                                                       [this](const QString &key) { return tr(key); });
    const std::shared_ptr<ConversationExportService> service = container.read(conversationExportServiceProvider);
    std::exception_ptr failure;
    try {
        auto save = service->saveMarkdown(markdown, tr(QStringLiteral("llm.export")),
                                          exportFileName(title, QStringLiteral(".md")));
        const ConversationSaveOutcome outcome = co_await save;
        // Cancelling is no failure: an earlier error text stays and no feedback is given.
        if (outcome == ConversationSaveOutcome::cancelled)
            co_return ConversationExportActionOutcome::cancelled;
        // The file is already written, so the outcome is saved even when the notifier is gone;
        // only the steps that need the container are skipped.
        if (!mounted())
            co_return ConversationExportActionOutcome::saved;
        auto mark = container.notifier(firstTaskProgressControllerProvider).markResultSaved();
        co_await mark;
        if (!mounted())
            co_return ConversationExportActionOutcome::saved;
        container.notifier(exportErrorProvider).clear();
        container.notifier(appFeedbackProvider).success(tr(QStringLiteral("llm.export.succeeded")));
        co_return ConversationExportActionOutcome::saved;
    } catch (...) {
        failure = std::current_exception();
    }
    if (mounted())
        fail(tr(QStringLiteral("llm.export.failed")), true);
    // Reached only through the catch block, since each path through the try block returns.
    co_return ConversationExportActionOutcome::failed;
}

// Builds a report from the messages, the project and whatever run data is at hand, and offers it
// for saving. Run data that is missing is passed as none and does not stop the export. Success is
// silent here, and a failure is stored without app feedback.
QCoro::Task<> LLMChatController::exportDiagnostic(DiagnosticExportOptions options)
{
    auto self = retain();
    ProviderContainer &container = ref().container();
    const AsyncValue<QList<ChatMessage>> list = container.read(messageListProvider);
    const AsyncValue<std::optional<ChatProject>> current = container.read(currentProjectProvider);
    // The project sits in two layers: the value may be absent, and a present value may hold no
    // project. Both are tested before the double dereference below.
    if (!list.valueOrNull() || !current.valueOrNull() || !*current.valueOrNull() || !options.any())
        co_return;
    const ChatProject project = **current.valueOrNull();
    // Only values already there: the export never waits for a load.
    auto readNow = [&container](const auto &provider) {
        // Unlike settledValue(), this accepts an older value while a reload runs. The pointer
        // inside decltype is not evaluated; it only yields the value type for the empty optional.
        const auto value = container.read(provider);
        using T = std::remove_cvref_t<decltype(*value.valueOrNull())>;
        return value.hasError() || !value.valueOrNull() ? std::optional<T>() : std::optional<T>(*value.valueOrNull());
    };
    const std::optional<RunWorkspace> workspace = readNow(currentRunWorkspaceProvider);
    const std::optional<RunExecutionTiming> timing = workspace && workspace->run ? workspace->run->executionTiming
                                                                                 : std::nullopt;
    const QString report = buildDiagnosticExport(readNow(currentRunCostSummaryProvider), timing, *list.valueOrNull(),
                                                 options, project.id, project.title,
                                                 readNow(currentProjectRuntimeMetricsProvider));
    const std::shared_ptr<ConversationExportService> service = container.read(conversationExportServiceProvider);
    std::exception_ptr failure;
    try {
        auto save = service->saveMarkdown(report, tr(QStringLiteral("llm.diagnostic_export.title")),
                                          exportFileName(project.title, QStringLiteral("_diagnostic.md")));
        const ConversationSaveOutcome outcome = co_await save;
        // A cancelled save keeps the earlier error text.
        if (outcome == ConversationSaveOutcome::saved && mounted())
            container.notifier(exportErrorProvider).clear();
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !mounted())
        co_return;
    // Rethrown to sort the failure by type: a file system error shows its own message, anything
    // else goes through publicErrorMessage().
    try {
        std::rethrow_exception(failure);
    } catch (const FileSystemError &error) {
        fail(tr(QStringLiteral("llm.export.failed_file_system"), error.message()), false);
    } catch (...) {
        fail(tr(QStringLiteral("llm.export.failed"), publicErrorMessage(failure)), false);
    }
}

const NotifierProvider<LLMChatController> llmChatControllerProvider{
    {.dependencies = {&effectiveI18nProvider, &currentMessageSnapshotProvider, &firstTaskProgressControllerProvider}}};

// Holds the last text given to fail(); a saved export clears it.
const NotifierProvider<ErrorNotifier> exportErrorProvider;
