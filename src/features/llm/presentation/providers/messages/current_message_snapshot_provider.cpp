/*
 * Combines the current project with the loaded message list into one snapshot and offers the tests
 * on it that its users share. The provider watches both sources and yields nullopt until both have
 * a value and the list's loaded scope matches the project's id and thread.
 */
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"

#include "features/llm/presentation/providers/llm_project_provider.h"
#include "features/llm/presentation/providers/llm_providers.h"

bool isCompletedVisibleAssistantAnswer(const ChatMessage &message)
{
    // Content made only of whitespace counts as blank, so an answer of "\n" does not qualify.
    return message.role == MessageRole::assistant && message.status == MessageStatus::completed && !message.isStreaming
           && !message.content.trimmed().isEmpty();
}

bool CurrentMessageSnapshot::hasCompletedAssistantAnswer() const
{
    return std::any_of(messages.cbegin(), messages.cend(), isCompletedVisibleAssistantAnswer);
}

QList<ChatMessage> CurrentMessageSnapshot::exportableMessages() const
{
    QList<ChatMessage> exportable;
    for (const ChatMessage &message : messages) {
        if (message.role == MessageRole::user || isCompletedVisibleAssistantAnswer(message))
            exportable.append(message);
    }
    return exportable;
}

const Provider<std::optional<CurrentMessageSnapshot>> currentMessageSnapshotProvider{
    [](Ref &ref) -> std::optional<CurrentMessageSnapshot> {
        const AsyncValue<std::optional<ChatProject>> current = ref.watch(currentProjectProvider);
        const AsyncValue<QList<ChatMessage>> list = ref.watch(messageListProvider);
        // Two optionals are nested here: the outer one is empty without a loaded value, the inner
        // one without a current project.
        if (current.isLoading() || current.hasError() || !current.valueOrNull() || !*current.valueOrNull())
            return std::nullopt;
        const ChatProject &project = **current.valueOrNull();
        if (project.id.isEmpty() || list.isLoading() || list.hasError() || !list.valueOrNull())
            return std::nullopt;
        // The list's value does not tell which thread it came from. Without this comparison,
        // messages of one thread could be published under the ids of another.
        const std::optional<MessageListScope> loaded = ref.notifier(messageListProvider).loadedScope();
        if (!loaded || loaded->projectId != project.id || loaded->threadId != project.threadId)
            return std::nullopt;
        return CurrentMessageSnapshot{project.id, project.threadId, *list.valueOrNull()};
    },
    {.dependencies = {&currentProjectProvider, &messageListProvider}}};
