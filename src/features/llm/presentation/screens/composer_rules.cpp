/*
 * Decides for the chat composer when a message can be sent, which draft a new prompt gives, how a
 * failed send is described and whether a spoken command fits the current workbench. The two speech
 * checks return a failure text, and an empty optional means the check passed. Failures are sorted
 * by unpacking the exception into a public failure kind. The secret part holds the bytes entered
 * for one send, zeroes them when done, and checks and labels the input fields.
 */
#include "features/llm/presentation/screens/composer_rules.h"

#include "core/connection/diagnostics/common_public_failure.h"
#include "protocol/llm/skill_secrets.h"

#include <algorithm>

namespace composer_rules {

namespace {

std::optional<CommonPublicFailureKind> composerFailureKind(const std::exception_ptr &error)
{
    // std::rethrow_exception must not be given a null pointer, so this test has to come first.
    // Rethrowing is how the type behind an exception_ptr is found; other exception types give no
    // kind.
    if (!error)
        return std::nullopt;
    try {
        std::rethrow_exception(error);
    } catch (const CommonPublicFailure &failure) {
        return failure.kind();
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

bool hasActiveRun(const std::optional<QString> &runId)
{
    return runId && !runId->isEmpty();
}

bool hasContent(const QString &draft, int attachmentCount)
{
    return !draft.trimmed().isEmpty() || attachmentCount > 0;
}

bool canSend(const QString &draft, int attachmentCount, bool generating, bool activeRun, bool snapshotLoaded)
{
    if (!hasContent(draft, attachmentCount))
        return false;
    // A loaded snapshot does not help while generating: without an active run the answer is still
    // false.
    return generating ? activeRun : snapshotLoaded;
}

int inputMaxHeight(int availableWidth)
{
    // A width of 900 gives 252, while 500 gives 140 and is raised to 160, and 1200 gives 336 and
    // is held at 300.
    return std::clamp(int(availableWidth * 0.28), 160, 300);
}

std::optional<QString> draftForInitialPrompt(const std::optional<QString> &previous, const std::optional<QString> &next,
                                             const QString &draft)
{
    const QString prompt = next.value_or(QString()).trimmed();
    // Both prompts are compared trimmed, so "plan " after "plan" is no change. A draft of blanks
    // counts as empty and may be replaced.
    if (prompt.isEmpty() || prompt == previous.value_or(QString()).trimmed() || !draft.trimmed().isEmpty())
        return std::nullopt;
    return prompt;
}

AppFeedbackDataState sendFailureDataState(const std::exception_ptr &error)
{
    const std::optional<CommonPublicFailureKind> kind = composerFailureKind(error);
    // An empty kind equals none of these, so unknown exceptions and a null error end as
    // completionUnknown.
    if (kind == CommonPublicFailureKind::authorization || kind == CommonPublicFailureKind::authentication
        || kind == CommonPublicFailureKind::invalidRequest)
        return AppFeedbackDataState::unchanged;
    return AppFeedbackDataState::completionUnknown;
}

bool isInvalidRequest(const std::exception_ptr &error)
{
    return composerFailureKind(error) == CommonPublicFailureKind::invalidRequest;
}

std::optional<QString> speechCommandTargetFailure(const SpeechWorkbenchCommand &command,
                                                  const SpeechCommandContext &context)
{
    // A missing scope fails like a different one, and the account is checked before the target so
    // that a switch is reported as such.
    if (!context.scope || !(*context.scope == command.scope))
        return QStringLiteral("语音命令所属账户已切换");
    const SpeechSessionTarget &target = command.target;
    if (context.activeSpaceId.trimmed() != target.spaceId || !context.project || context.project->id != target.projectId
        || context.project->threadId != target.threadId)
        return QStringLiteral("语音命令目标与当前 AI 工作台不一致");
    return std::nullopt;
}

std::optional<QString> speechCommandSnapshotFailure(const SpeechWorkbenchCommand &command,
                                                    const std::optional<CurrentMessageSnapshot> &snapshot)
{
    // A missing snapshot and one of another project or thread get the same text, since either way
    // the target's messages are not at hand.
    if (!snapshot || snapshot->projectId != command.target.projectId || snapshot->threadId != command.target.threadId)
        return QStringLiteral("语音交互记录尚未加载完成");
    return std::nullopt;
}

int knowledgeBaseCount(const std::optional<ChatProject> &project)
{
    return project ? project->selectedKBToolCount() : 0;
}

int skillCount(const std::optional<ChatProject> &project)
{
    return project ? int(project->selectedSkillIds.size()) : 0;
}

} // namespace composer_rules

SkillSecretValues::~SkillSecretValues()
{
    wipe();
}

// The returned pointer stays valid as more values are added, because a deque does not move its
// elements when it grows at the end; a vector could.
QByteArray *SkillSecretValues::add(QByteArray &bytes)
{
    // A deep copy, so no other array shares (and keeps) the bytes.
    QByteArray &kept = m_values.emplace_back(bytes.constData(), bytes.size());
    zeroBytes(bytes);
    return &kept;
}

void SkillSecretValues::wipe()
{
    // The elements stay in the deque, so pointers from add() do not dangle after a wipe, and the
    // destructor can wipe again.
    for (QByteArray &value : m_values)
        zeroBytes(value);
}

namespace skill_secret_rules {

QString digestText(const QByteArray &digest)
{
    return QString::fromLatin1(digest.toHex());
}

bool canAuthorize(const QList<SkillSecretInputRequirement> &requirements, const QStringList &values, bool confirmed)
{
    if (!confirmed)
        return false;
    for (qsizetype index = 0; index < requirements.size(); ++index) {
        // value() gives an empty string past the end of the list, so a missing entry for a
        // required field refuses instead of reading out of range.
        if (!requirements.at(index).optional && values.value(index).isEmpty())
            return false;
    }
    return true;
}

QString supportingText(const SkillSecretInputRequirement &requirement, const QString &optionalMark)
{
    QStringList parts;
    if (!requirement.sourceText.isEmpty())
        parts.append(requirement.sourceText);
    if (!requirement.targetText.isEmpty())
        parts.append(requirement.targetText);
    QString line = parts.join(QStringLiteral(" → "));
    // With both texts the line reads "source → target · mark"; with neither it is the mark alone,
    // without a separator.
    if (requirement.optional)
        line += (line.isEmpty() ? QString() : QStringLiteral(" · ")) + optionalMark;
    return line;
}

} // namespace skill_secret_rules
