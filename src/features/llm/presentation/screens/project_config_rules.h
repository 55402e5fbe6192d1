#pragma once

#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/domain/models/chat/chat_project.h"
#include "features/llm/presentation/providers/llm_skill_tool_providers.h"
#include "protocol/llm/project_requests.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <optional>

// The skills matching a search: the query trimmed and lower-cased is looked
// for in the name, the short description and every keyword; blank shows all.
QList<SkillInfo> filterSkillsForQuery(const QList<SkillInfo> &skills, const QString &query);

// What the project configuration screens (skill and knowledge base pickers,
// goal control, chat settings) decide without a widget.
namespace project_config {

// ---- Skill picker

inline constexpr int kSkillTokenBudget = 8000;

// The selectable skills the project already uses, in the list's order.
QStringList seedSkillSelection(const AvailableSkillsState &state, const QStringList &projectSkillIds);
// Adds every selectable skill of the whole list that is not chosen yet.
QStringList selectAllSkills(const AvailableSkillsState &state, QStringList selection);
// Fewer chosen ids than distinct ids in the whole list.
bool offersSelectAll(const QStringList &listedIds, const QStringList &selection);
QStringList skillIds(const QList<SkillInfo> &skills);

struct TokenBudgetView
{
    int used = 0;
    int maximum = kSkillTokenBudget;
    bool overBudget = false;
    double fraction = 0;
    int percent = 0;

    bool operator==(const TokenBudgetView &) const = default;
};
TokenBudgetView tokenBudgetView(int used);

struct SkillGroup
{
    SkillCategory category = SkillCategory::other;
    QList<SkillInfo> skills;
};
// Role, domain, workflow, coding, then skills of no named category; empty groups left out.
QList<SkillGroup> groupSkills(const QList<SkillInfo> &filtered);
// "skill.picker.category.<name>" and its fallback.
std::pair<QString, QString> skillCategoryLabel(SkillCategory category);
// "~1200 tokens".
QString skillTokenText(int estimate);

enum class SkillPickerBody { loading, empty, list, noMatch, error };
SkillPickerBody skillPickerBody(const AvailableSkillsState &state, bool filteredEmpty);

// ---- Knowledge base picker

inline const QString kKnowledgeBaseToolPrefix = QStringLiteral("kb/");
inline constexpr int kShownKnowledgeBaseTags = 5;

// The ids of the "kb/" tool ids, prefix removed, in order.
QStringList knowledgeBaseSelection(const QStringList &toolIds);
// The other tool ids in their order, then "kb/" and each chosen id.
QStringList mergeKnowledgeBaseToolIds(const QStringList &toolIds, const QStringList &chosenIds);
QStringList shownKnowledgeBaseTags(const QStringList &tags);
// Some listed id is not chosen (ids no longer listed do not count).
bool someListedUnselected(const QStringList &listedIds, const QStringList &selection);
// Adds the listed ids not chosen yet.
QStringList selectAllIds(const QStringList &listedIds, QStringList selection);

// ---- Goal control

enum class GoalAction { edit, pause, resume, complete, cancel, clearSelection };

struct GoalActionItem
{
    GoalAction action = GoalAction::edit;
    bool enabled = true;

    bool operator==(const GoalActionItem &) const = default;
};
QList<GoalActionItem> goalActionItems(const GoalRuntime &goal);
// "llm.goal.<word>".
QString goalActionKey(GoalAction action);
// The status an action sets; none for edit and clear selection.
std::optional<GoalRuntimeStatus> statusForGoalAction(GoalAction action);
bool isTerminalGoalStatus(GoalRuntimeStatus status);

// ---- Chat settings

inline const QList<int> kMaxTokenChoices{4096, 8192, 16384, 32768, 65536, 131072, 204800, 524288, 1048576};
inline const QList<int> kCandidateMemoryTtlChoices{7, 30, 90, 180, 365};
inline const QList<int> kAgentMaxStepChoices{1, 3, 5, 8, 10, 15, 20, 30, 40, 50};
inline const QStringList kSummaryStyles{QString(), QStringLiteral("concise"), QStringLiteral("detailed"),
                                        QStringLiteral("structured")};

// 1000, 1K, 512K, 1M, 1.5M.
QString tokenChoiceLabel(int value);
// The choices, and the current value last when it is not one of them.
QList<int> choicesWithCurrent(const QList<int> &choices, int current);

// A slider over [0, maximum] in steps of maximum / divisions.
int sliderPosition(double value, double maximum, int divisions);
double sliderValue(int position, double maximum, int divisions);
// One decimal.
QString sliderValueText(double value);

// The dialog's working copy.
struct ChatSettingsDraft
{
    double temperature = 0;
    int maxTokens = 4096;
    double topP = 0;
    double frequencyPenalty = 0;
    int candidateMemoryTtlDays = 1;
    QString systemPrompt;
    AgentMode agentMode = AgentMode::chat;
    int agentMaxSteps = 0;
    bool requireStepApproval = false;
    QString summaryStyle;
    bool codingEnabled = false;
    QString approvalReviewerProviderId;

    // Temperature clamped to 0..2, tokens at least 4096, retention 1..365;
    // the reviewer only when it is enabled.
    static ChatSettingsDraft fromProject(const ChatProject &project);
    bool operator==(const ChatSettingsDraft &) const = default;
};

struct RangeMessage
{
    QString key;
    QString fallback;

    bool operator==(const RangeMessage &) const = default;
};
// Every value outside its range, in a fixed order; the steps only in agent mode.
QList<RangeMessage> chatSettingsRangeErrors(const ChatSettingsDraft &draft);
ProjectUpdate chatSettingsUpdate(const ChatSettingsDraft &draft);
// The project as the draft changes it, when the answer brings no project.
ChatProject applyChatSettings(const ChatProject &project, const ChatSettingsDraft &draft);

} // namespace project_config
