/*
 * Sends a typed or spoken message through the message list and afterwards judges whether it
 * brought a new, readable assistant answer. Both public methods lead to sendWith, which notes the
 * assistant ids present before the send, waits for the outcome, reads the snapshot again and lets
 * decideFirstVisibleAiAnswer compare the two. Only an eligible result marks the onboarding
 * progress; the caller receives the send's outcome either way.
 */
#include "features/llm/presentation/providers/messages/first_visible_ai_answer_sender.h"

#include "base/errors.h"
#include "core/onboarding/first_task_progress.h"

QString enumName(FirstVisibleAiAnswerDecision value)
{
    // Indexed by the enumerator's value, so the names must stay in the enum's order and a new
    // enumerator needs its name at the same position.
    static const char *const names[] = {"eligible", "sendNotCompleted", "sessionNotOwned", "finalAnswerNotSaveable"};
    return QStringLiteral("FirstVisibleAiAnswerDecision.") + QLatin1String(names[int(value)]);
}

FirstVisibleAiAnswerDecision decideFirstVisibleAiAnswer(const FirstVisibleAiAnswerAttempt &attempt,
                                                        const std::optional<CurrentMessageSnapshot> &snapshot,
                                                        MessageSendOutcome outcome)
{
    if (outcome != MessageSendOutcome::completed)
        return FirstVisibleAiAnswerDecision::sendNotCompleted;
    // The project may have been switched while the send ran; the answers now on view then say
    // nothing about this attempt.
    if (!snapshot || snapshot->projectId != attempt.projectId)
        return FirstVisibleAiAnswerDecision::sessionNotOwned;
    // Walks from the newest message back and lets the first unknown assistant message decide
    // alone. With known id a1 and the list a1, u2, a2, where a2 is blank, the result is
    // finalAnswerNotSaveable; a1 is not considered.
    for (qsizetype i = snapshot->messages.size() - 1; i >= 0; --i) {
        const ChatMessage &message = snapshot->messages.at(i);
        if (message.role != MessageRole::assistant || attempt.existingAssistantIds.contains(message.id))
            continue;
        return isCompletedVisibleAssistantAnswer(message) ? FirstVisibleAiAnswerDecision::eligible
                                                          : FirstVisibleAiAnswerDecision::finalAnswerNotSaveable;
    }
    return FirstVisibleAiAnswerDecision::finalAnswerNotSaveable;
}

FirstVisibleAiAnswerSender::FirstVisibleAiAnswerSender(ProviderContainer &container)
    : m_container(container)
{
}

QCoro::Task<MessageSendOutcome> FirstVisibleAiAnswerSender::send(QString text, QString projectId,
                                                                 std::optional<QList<llmpb::Attachment>> attachments,
                                                                 QList<SkillSecretInputFields> skillSecretInputs)
{
    auto run = sendWith(std::move(text), RunInputBinding{}, std::move(projectId), std::move(attachments),
                        std::move(skillSecretInputs));
    co_return co_await run;
}

QCoro::Task<MessageSendOutcome> FirstVisibleAiAnswerSender::sendVoice(QString text, RunInputBinding inputBinding,
                                                                      QString projectId,
                                                                      QList<SkillSecretInputFields> skillSecretInputs)
{
    if (inputBinding.origin != RunInputOrigin::voice || !inputBinding.isValid()) {
        // The refused call never reaches the message list, so the secret values are overwritten
        // here before the exception leaves.
        for (const SkillSecretInputFields &secret : skillSecretInputs) {
            if (secret.value)
                zeroBytes(*secret.value);
        }
        // Thrown inside a coroutine, so the caller meets it when awaiting the returned task.
        throw ArgumentError(QStringLiteral("inputBinding"));
    }
    auto run = sendWith(std::move(text), std::move(inputBinding), std::move(projectId), std::nullopt,
                        std::move(skillSecretInputs));
    co_return co_await run;
}

QCoro::Task<MessageSendOutcome> FirstVisibleAiAnswerSender::sendWith(
    QString text, RunInputBinding binding, QString projectId, std::optional<QList<llmpb::Attachment>> attachments,
    QList<SkillSecretInputFields> secrets)
{
    ProviderContainer &container = m_container;
    const std::optional<CurrentMessageSnapshot> before = container.read(currentMessageSnapshotProvider);
    // Nothing is sent unless the loaded snapshot belongs to the requested project. As in
    // sendVoice, the secrets are wiped on this early way out.
    if (!before || before->projectId != projectId) {
        for (const SkillSecretInputFields &secret : secrets) {
            if (secret.value)
                zeroBytes(*secret.value);
        }
        co_return MessageSendOutcome::notStarted;
    }
    FirstVisibleAiAnswerAttempt attempt{projectId, {}};
    // Ids are taken whatever the message's status, so an older answer that completes during this
    // send does not count as new.
    for (const ChatMessage &message : before->messages) {
        if (message.role == MessageRole::assistant)
            attempt.existingAssistantIds.insert(message.id);
    }
    MessageListNotifier &list = container.notifier(messageListProvider);
    // The run may end after its chat scope closed: the list tells whether the
    // container is still there.
    const auto keepList = list.retain();
    MessageSendOutcome outcome = MessageSendOutcome::notStarted;
    // The default binding from send takes the other branch. Attachments are passed on only there;
    // sendVoice supplies none.
    if (binding.origin == RunInputOrigin::voice) {
        auto call = list.sendVoiceMessage(std::move(text), std::move(binding), std::move(secrets));
        outcome = co_await call;
    } else {
        auto call = list.sendMessage(std::move(text), std::move(attachments), std::move(secrets));
        outcome = co_await call;
    }
    // Has to precede the next use of the container, which may be gone by now. The outcome is still
    // returned, but no progress is marked.
    if (!list.mounted())
        co_return outcome;
    // Read anew rather than reusing the earlier snapshot, which cannot contain the answer.
    const std::optional<CurrentMessageSnapshot> after = container.read(currentMessageSnapshotProvider);
    if (decideFirstVisibleAiAnswer(attempt, after, outcome) == FirstVisibleAiAnswerDecision::eligible) {
        auto mark = container.notifier(firstTaskProgressControllerProvider).markAiAnswerSucceeded();
        co_await mark;
    }
    co_return outcome;
}

const Provider<std::shared_ptr<FirstVisibleAiAnswerSender>> firstVisibleAiAnswerSenderProvider{
    [](Ref &ref) { return std::make_shared<FirstVisibleAiAnswerSender>(ref.container()); },
    {.dependencies = {&currentMessageSnapshotProvider, &messageListProvider, &firstTaskProgressControllerProvider}}};
