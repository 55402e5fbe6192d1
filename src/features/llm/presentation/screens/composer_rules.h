#pragma once

#include "core/feedback/app_feedback_event.h"
#include "features/identity/domain/profile_identity.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/providers/messages/current_message_snapshot_provider.h"
#include "features/llm/presentation/providers/voice/speech_output_waiter.h"
#include "protocol/llm/skill_secrets.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <deque>
#include <exception>
#include <memory>
#include <optional>

// What the chat composer decides without a widget.
namespace composer_rules {

bool hasActiveRun(const std::optional<QString> &runId);
bool hasContent(const QString &draft, int attachmentCount);
// While generating only with a run to steer; otherwise once the thread's
// messages are loaded.
bool canSend(const QString &draft, int attachmentCount, bool generating, bool activeRun, bool snapshotLoaded);
// 28 % of the available width, within 160..300.
int inputMaxHeight(int availableWidth);
// The draft a new initial prompt gives; none keeps the draft. Only an empty
// draft is replaced, and only by a prompt that changed.
std::optional<QString> draftForInitialPrompt(const std::optional<QString> &previous, const std::optional<QString> &next,
                                             const QString &draft);
// unchanged for authorization, authentication and invalid-request failures.
AppFeedbackDataState sendFailureDataState(const std::exception_ptr &error);
bool isInvalidRequest(const std::exception_ptr &error);

// What the composer knows when a spoken command arrives.
struct SpeechCommandContext
{
    std::optional<ProfileIdentityScope> scope;
    QString activeSpaceId;
    std::optional<ChatProject> project;
};
// The failure text of the account and target checks, none when they pass.
std::optional<QString> speechCommandTargetFailure(const SpeechWorkbenchCommand &command,
                                                  const SpeechCommandContext &context);
// After the list loaded: none when the snapshot is the command's thread.
std::optional<QString> speechCommandSnapshotFailure(const SpeechWorkbenchCommand &command,
                                                    const std::optional<CurrentMessageSnapshot> &snapshot);

int knowledgeBaseCount(const std::optional<ChatProject> &project);
int skillCount(const std::optional<ChatProject> &project);

} // namespace composer_rules

// The byte arrays behind the secret inputs of one send; each value is its own
// unshared array at a stable address, and every byte is zeroed on wipe() and
// when the holder goes.
class SkillSecretValues final
{
public:
    SkillSecretValues() = default;
    ~SkillSecretValues();
    Q_DISABLE_COPY_MOVE(SkillSecretValues)

    // Takes the bytes and zeroes the given array.
    QByteArray *add(QByteArray &bytes);
    void wipe();
    const std::deque<QByteArray> &values() const { return m_values; }

private:
    std::deque<QByteArray> m_values;
};

// What the secret dialog answers: the inputs and the arrays they point into.
struct SkillSecretAnswer
{
    std::shared_ptr<SkillSecretValues> values = std::make_shared<SkillSecretValues>();
    QList<SkillSecretInputFields> inputs;
};

namespace skill_secret_rules {

// Lower-case hexadecimal, two digits per byte.
QString digestText(const QByteArray &digest);
// The box is checked and every required field holds something (blanks count).
bool canAuthorize(const QList<SkillSecretInputRequirement> &requirements, const QStringList &values, bool confirmed);
// The line under a field: the two texts joined by " → ", then the optional mark.
QString supportingText(const SkillSecretInputRequirement &requirement, const QString &optionalMark);

} // namespace skill_secret_rules
