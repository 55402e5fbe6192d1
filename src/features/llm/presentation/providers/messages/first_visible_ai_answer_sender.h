#pragma once

#include "core/state/providers.h"
#include "features/llm/presentation/providers/llm_providers.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"

#include <QtCore/QSet>

#include <memory>

// The assistant answers present before a send.
struct FirstVisibleAiAnswerAttempt
{
    QString projectId;
    QSet<QString> existingAssistantIds;
};

enum class FirstVisibleAiAnswerDecision { eligible, sendNotCompleted, sessionNotOwned, finalAnswerNotSaveable };
QString enumName(FirstVisibleAiAnswerDecision value);

FirstVisibleAiAnswerDecision decideFirstVisibleAiAnswer(const FirstVisibleAiAnswerAttempt &attempt,
                                                        const std::optional<CurrentMessageSnapshot> &snapshot,
                                                        MessageSendOutcome outcome);

// The composer's way to send: a completed, visible new answer in the project
// it was sent for marks the onboarding step of the first AI answer.
class FirstVisibleAiAnswerSender final
{
public:
    explicit FirstVisibleAiAnswerSender(ProviderContainer &container);

    QCoro::Task<MessageSendOutcome> send(QString text, QString projectId,
                                         std::optional<QList<llmpb::Attachment>> attachments = std::nullopt,
                                         QList<SkillSecretInputFields> skillSecretInputs = {});
    // ArgumentError "inputBinding" unless the binding is a valid voice binding.
    QCoro::Task<MessageSendOutcome> sendVoice(QString text, RunInputBinding inputBinding, QString projectId,
                                              QList<SkillSecretInputFields> skillSecretInputs = {});

private:
    QCoro::Task<MessageSendOutcome> sendWith(QString text, RunInputBinding binding, QString projectId,
                                             std::optional<QList<llmpb::Attachment>> attachments,
                                             QList<SkillSecretInputFields> secrets);

    ProviderContainer &m_container;
};

extern const Provider<std::shared_ptr<FirstVisibleAiAnswerSender>> firstVisibleAiAnswerSenderProvider;
