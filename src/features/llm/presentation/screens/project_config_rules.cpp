/*
 * Computes what the project configuration screens show and send, as free functions that take plain
 * values and return new ones. No state is kept between calls, so a screen holds its own selection
 * or draft and passes it in again each time. For chat settings, a project is read into a draft,
 * the draft is checked for range errors, and it is then turned into an update request or laid over
 * the project locally. The skill and knowledge base functions work on id lists and keep their
 * order, which makes results predictable for display.
 */
#include "features/llm/presentation/screens/project_config_rules.h"

#include <QtCore/QSet>

#include <algorithm>
#include <cmath>

// The query is matched as one unbroken run of characters, not word by word, so "code review"
// doesn't find a skill that has the two words apart. Matches keep the order of the input list.
QList<SkillInfo> filterSkillsForQuery(const QList<SkillInfo> &skills, const QString &query)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return skills;
    QList<SkillInfo> matched;
    for (const SkillInfo &skill : skills) {
        bool found = skill.name.toLower().contains(q) || skill.summary.toLower().contains(q);
        // Tags are looked at only when the name and summary both miss, and the loop ends at the
        // first hit.
        for (qsizetype i = 0; !found && i < skill.tags.size(); ++i)
            found = skill.tags[i].toLower().contains(q);
        if (found)
            matched.append(skill);
    }
    return matched;
}

namespace project_config {

QStringList seedSkillSelection(const AvailableSkillsState &state, const QStringList &projectSkillIds)
{
    // The set is for lookup only. Order comes from walking state.skills, so project ids b, a with
    // listed skills a, b seed a, b; project ids that are not listed or cannot be selected are left
    // out.
    const QSet<QString> wanted(projectSkillIds.cbegin(), projectSkillIds.cend());
    QStringList seeded;
    for (const SkillInfo &skill : state.skills) {
        if (wanted.contains(skill.id) && state.canSelect(skill) && !seeded.contains(skill.id))
            seeded.append(skill.id);
    }
    return seeded;
}

// Ids already in the selection stay first and are kept even if they are not in state.skills; new
// ones follow in list order.
QStringList selectAllSkills(const AvailableSkillsState &state, QStringList selection)
{
    for (const SkillInfo &skill : state.skills) {
        if (state.canSelect(skill) && !selection.contains(skill.id))
            selection.append(skill.id);
    }
    return selection;
}

bool offersSelectAll(const QStringList &listedIds, const QStringList &selection)
{
    // Duplicates are folded before counting: listed ids a, b, b count as 2, so one chosen id still
    // offers the action and two do not. Only the sizes are compared, not which ids they are.
    const QSet<QString> distinct(listedIds.cbegin(), listedIds.cend());
    return selection.size() < distinct.size();
}

QStringList skillIds(const QList<SkillInfo> &skills)
{
    QStringList ids;
    for (const SkillInfo &skill : skills)
        ids.append(skill.id);
    return ids;
}

TokenBudgetView tokenBudgetView(int used)
{
    TokenBudgetView view;
    view.used = used;
    // Exactly 8000 is still within budget; 8001 is over.
    view.overBudget = used > kSkillTokenBudget;
    // Clamping keeps the bar within its track while used holds the real number: 6000 gives 0.75
    // and 75 percent, 10000 gives 1.0 and 100 percent. Since percent is rounded, 7970 also reads
    // 100 without being over budget, so test overBudget rather than percent.
    view.fraction = std::clamp(double(used) / kSkillTokenBudget, 0.0, 1.0);
    view.percent = int(std::lround(view.fraction * 100));
    return view;
}

QList<SkillGroup> groupSkills(const QList<SkillInfo> &filtered)
{
    // This array sets both the order of the groups and which categories appear at all: skills of a
    // category missing here would drop out of the picker, so a new category must be added to it.
    static const SkillCategory kOrder[] = {SkillCategory::role, SkillCategory::domain, SkillCategory::workflow,
                                           SkillCategory::coding, SkillCategory::other};
    QList<SkillGroup> groups;
    for (SkillCategory category : kOrder) {
        SkillGroup group{category, {}};
        for (const SkillInfo &skill : filtered) {
            if (skill.category == category)
                group.skills.append(skill);
        }
        if (!group.skills.isEmpty())
            groups.append(group);
    }
    return groups;
}

std::pair<QString, QString> skillCategoryLabel(SkillCategory category)
{
    switch (category) {
    case SkillCategory::role:
        return {QStringLiteral("skill.picker.category.role"), QStringLiteral("角色设定")};
    case SkillCategory::domain:
        return {QStringLiteral("skill.picker.category.domain"), QStringLiteral("领域知识")};
    case SkillCategory::workflow:
        return {QStringLiteral("skill.picker.category.workflow"), QStringLiteral("流程指引")};
    case SkillCategory::coding:
        return {QStringLiteral("skill.picker.category.coding"), QStringLiteral("编码规范")};
    // Leaves the switch for the final return, which also serves a value that has no case here.
    case SkillCategory::other:
        break;
    }
    return {QStringLiteral("skill.picker.category.other"), QStringLiteral("其他")};
}

QString skillTokenText(int estimate)
{
    return QStringLiteral("~%1 tokens").arg(estimate);
}

SkillPickerBody skillPickerBody(const AvailableSkillsState &state, bool filteredEmpty)
{
    // Loading takes the whole body only while there is nothing to list; a reload with skills
    // present leaves the list on screen. filteredEmpty matters only when the unfiltered list has
    // skills, which tells "no match" apart from "empty".
    if (state.skills.isEmpty() && state.isLoading)
        return SkillPickerBody::loading;
    if (!state.skills.isEmpty())
        return filteredEmpty ? SkillPickerBody::noMatch : SkillPickerBody::list;
    // A failed reload with skills kept shows the list; only an empty one shows the error.
    return state.error ? SkillPickerBody::error : SkillPickerBody::empty;
}

// Repeated ids are kept once, at their first place: "kb/7", "web", "kb/7" gives just "7".
QStringList knowledgeBaseSelection(const QStringList &toolIds)
{
    QStringList ids;
    for (const QString &toolId : toolIds) {
        if (toolId.startsWith(kKnowledgeBaseToolPrefix)) {
            const QString id = toolId.mid(kKnowledgeBaseToolPrefix.size());
            if (!ids.contains(id))
                ids.append(id);
        }
    }
    return ids;
}

// The counterpart of knowledgeBaseSelection. Old knowledge base entries are all dropped and
// rebuilt from chosenIds, so unchecking one removes it: "kb/1", "web" with "2" chosen gives "web",
// "kb/2". chosenIds is appended as given, duplicates included.
QStringList mergeKnowledgeBaseToolIds(const QStringList &toolIds, const QStringList &chosenIds)
{
    QStringList merged;
    for (const QString &toolId : toolIds) {
        if (!toolId.startsWith(kKnowledgeBaseToolPrefix))
            merged.append(toolId);
    }
    for (const QString &id : chosenIds)
        merged.append(kKnowledgeBaseToolPrefix + id);
    return merged;
}

QStringList shownKnowledgeBaseTags(const QStringList &tags)
{
    // mid stops at the end of the list, so fewer than five tags come back whole.
    return tags.mid(0, kShownKnowledgeBaseTags);
}

bool someListedUnselected(const QStringList &listedIds, const QStringList &selection)
{
    // Tests membership of each listed id, unlike offersSelectAll, which compares counts. An empty
    // list gives false.
    return std::any_of(listedIds.cbegin(), listedIds.cend(),
                       [&selection](const QString &id) { return !selection.contains(id); });
}

QStringList selectAllIds(const QStringList &listedIds, QStringList selection)
{
    for (const QString &id : listedIds) {
        if (!selection.contains(id))
            selection.append(id);
    }
    return selection;
}

bool isTerminalGoalStatus(GoalRuntimeStatus status)
{
    return status == GoalRuntimeStatus::completed || status == GoalRuntimeStatus::cancelled;
}

// The status decides which items exist, and a running goal (non-empty activeRunId) only disables
// some. An active goal with a run shows edit, pause, complete, cancel and clear selection, with
// pause, complete and cancel disabled. A completed goal shows complete and cancel, both disabled,
// and clear selection.
QList<GoalActionItem> goalActionItems(const GoalRuntime &goal)
{
    const bool terminal = isTerminalGoalStatus(goal.status);
    const bool busy = !goal.activeRunId.isEmpty();
    const bool active = goal.status == GoalRuntimeStatus::active;
    QList<GoalActionItem> items;
    if (!terminal)
        items.append({GoalAction::edit, true});
    if (active)
        items.append({GoalAction::pause, !busy});
    // Resume and pause exclude each other: every status that is neither active nor terminal gets
    // resume.
    if (!active && !terminal)
        items.append({GoalAction::resume, true});
    items.append({GoalAction::complete, !busy && !terminal});
    items.append({GoalAction::cancel, !busy && !terminal});
    items.append({GoalAction::clearSelection, true});
    return items;
}

QString goalActionKey(GoalAction action)
{
    switch (action) {
    case GoalAction::edit:
        return QStringLiteral("llm.goal.edit");
    case GoalAction::pause:
        return QStringLiteral("llm.goal.pause");
    case GoalAction::resume:
        return QStringLiteral("llm.goal.resume");
    case GoalAction::complete:
        return QStringLiteral("llm.goal.complete");
    case GoalAction::cancel:
        return QStringLiteral("llm.goal.cancel");
    case GoalAction::clearSelection:
        break;
    }
    return QStringLiteral("llm.goal.clear_selection");
}

std::optional<GoalRuntimeStatus> statusForGoalAction(GoalAction action)
{
    switch (action) {
    case GoalAction::pause:
        return GoalRuntimeStatus::paused;
    case GoalAction::resume:
        return GoalRuntimeStatus::active;
    case GoalAction::complete:
        return GoalRuntimeStatus::completed;
    case GoalAction::cancel:
        return GoalRuntimeStatus::cancelled;
    case GoalAction::edit:
    case GoalAction::clearSelection:
        break;
    }
    // An empty result means the action changes no status, so the caller has to handle it in
    // another way.
    return std::nullopt;
}

QString tokenChoiceLabel(int value)
{
    constexpr int kKilo = 1024;
    constexpr int kMega = 1048576;
    if (value < kKilo)
        return QString::number(value);
    // Whole division rounds down: 204800 gives 200K, and 1536 gives 1K.
    if (value < kMega)
        return QString::number(value / kKilo) + QLatin1Char('K');
    // Exact multiples go without a decimal, so 1048576 reads 1M and 1572864 falls through to 1.5M.
    if (value % kMega == 0)
        return QString::number(value / kMega) + QLatin1Char('M');
    return QString::number(double(value) / kMega, 'f', 1) + QLatin1Char('M');
}

QList<int> choicesWithCurrent(const QList<int> &choices, int current)
{
    QList<int> result = choices;
    // Adding the stored value lets a selector show it even when it is no preset; the list is not
    // sorted again.
    if (!result.contains(current))
        result.append(current);
    return result;
}

int sliderPosition(double value, double maximum, int divisions)
{
    // Guards the division below and the clamp, whose upper bound must not be less than 0.
    if (maximum <= 0 || divisions <= 0)
        return 0;
    // Picks the nearest step: 0.7 of 2 with 20 divisions is position 7. Values outside the range
    // land on the first or last step.
    return std::clamp(int(std::lround(value / maximum * divisions)), 0, divisions);
}

double sliderValue(int position, double maximum, int divisions)
{
    if (divisions <= 0)
        return 0;
    // Rounded to the step so 0.05 steps never read as 0.15000000000000002.
    const double raw = maximum * std::clamp(position, 0, divisions) / divisions;
    // Three decimals are kept, so a step finer than 0.001 would not survive the rounding.
    return std::round(raw * 1000) / 1000;
}

QString sliderValueText(double value)
{
    return QString::number(value, 'f', 1);
}

ChatSettingsDraft ChatSettingsDraft::fromProject(const ChatProject &project)
{
    ChatSettingsDraft draft;
    // Only temperature, tokens and retention are brought into range here. The other numbers are
    // copied as stored, so chatSettingsRangeErrors can still report them on a draft nobody has
    // edited.
    draft.temperature = std::clamp(project.settings.temperature, 0.0, 2.0);
    // Raises a low value, such as 1000 to 4096, but sets no upper limit.
    draft.maxTokens = std::max(project.settings.maxTokens, 4096);
    draft.topP = project.settings.topP;
    draft.frequencyPenalty = project.settings.frequencyPenalty;
    draft.candidateMemoryTtlDays = std::clamp(project.settings.candidateMemoryTtlDays, 1, 365);
    draft.systemPrompt = project.systemPrompt;
    draft.agentMode = project.agentMode;
    draft.agentMaxSteps = project.agentConfig.maxSteps;
    draft.requireStepApproval = project.agentConfig.requireStepApproval;
    draft.summaryStyle = project.agentConfig.summaryStyle;
    draft.codingEnabled = project.agentConfig.codingEnabled;
    const ApprovalReviewerConfig &reviewer = project.approvalReviewer;
    // Both the mode and a provider id are needed. Otherwise the draft's id stays empty, which
    // chatSettingsUpdate and applyChatSettings read as reviewer off.
    if (reviewer.mode == ApprovalReviewerMode::loopbackOllama && !reviewer.providerId.isEmpty())
        draft.approvalReviewerProviderId = reviewer.providerId;
    return draft;
}

// An empty result means the draft can be saved. Each condition is written as "in range", so a NaN
// fails its comparison and is reported too.
QList<RangeMessage> chatSettingsRangeErrors(const ChatSettingsDraft &draft)
{
    QList<RangeMessage> messages;
    const auto check = [&messages](bool inRange, const char *key, const char *fallback) {
        // Keys are plain ASCII, but the fallbacks hold Chinese text and must be decoded as UTF-8.
        if (!inRange)
            messages.append({QString::fromLatin1(key), QString::fromUtf8(fallback)});
    };
    check(draft.temperature >= 0 && draft.temperature <= 2, "llm.settings.error.temperature_range",
          "Temperature 需在 0 ~ 2 之间");
    check(draft.maxTokens >= 1 && draft.maxTokens <= 1048576, "llm.settings.error.max_tokens_range",
          "Max Tokens 需在 1 ~ 1048576 之间");
    check(draft.topP >= 0 && draft.topP <= 1, "llm.settings.error.top_p_range", "Top-P 需在 0 ~ 1 之间");
    check(draft.frequencyPenalty >= -2 && draft.frequencyPenalty <= 2, "llm.settings.error.frequency_penalty_range",
          "Frequency Penalty 需在 -2 ~ 2 之间");
    check(draft.candidateMemoryTtlDays >= 1 && draft.candidateMemoryTtlDays <= 365,
          "llm.settings.error.candidate_memory_ttl_range", "候选记忆保留期需在 1 ~ 365 天之间");
    // A chat project's steps are not used; a stored 0 must not block its save.
    if (draft.agentMode == AgentMode::agent)
        check(draft.agentMaxSteps >= 1 && draft.agentMaxSteps <= 50, "llm.settings.error.max_steps_range",
              "Agent 最大步数需在 1 ~ 50 之间");
    return messages;
}

// Does no checking of its own, so call chatSettingsRangeErrors first. All groups are filled in,
// whether or not the user changed them.
ProjectUpdate chatSettingsUpdate(const ChatSettingsDraft &draft)
{
    ProjectUpdate update;
    update.systemPrompt = draft.systemPrompt;
    llmpb::ProjectSettings settings;
    settings.set_temperature(float(draft.temperature));
    settings.set_max_tokens(draft.maxTokens);
    settings.set_top_p(float(draft.topP));
    settings.set_frequency_penalty(float(draft.frequencyPenalty));
    // The cast is sound only for a value that is not negative: -1 would become 4294967295. The 1
    // to 365 range check rules that out.
    settings.set_candidate_memory_ttl_days(quint32(draft.candidateMemoryTtlDays));
    update.settings = settings;
    update.agentMode = draft.agentMode == AgentMode::agent ? llmpb::AGENT_MODE_AGENT : llmpb::AGENT_MODE_CHAT;
    llmpb::AgentConfig config;
    config.set_max_steps(draft.agentMaxSteps);
    config.set_planning_provider_id(std::string());
    config.set_require_step_approval(draft.requireStepApproval);
    config.set_summary_style(draft.summaryStyle.toStdString());
    config.set_coding_enabled(draft.codingEnabled);
    update.agentConfig = config;
    llmpb::ApprovalReviewerConfig reviewer;
    // The draft has no separate on/off flag for the reviewer; the provider id alone decides the
    // mode, and it is sent only when the reviewer is on.
    if (draft.approvalReviewerProviderId.isEmpty()) {
        reviewer.set_mode(llmpb::APPROVAL_REVIEWER_MODE_DISABLED);
    } else {
        reviewer.set_mode(llmpb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
        reviewer.set_provider_id(draft.approvalReviewerProviderId.toStdString());
    }
    update.approvalReviewer = reviewer;
    return update;
}

ChatProject applyChatSettings(const ChatProject &project, const ChatSettingsDraft &draft)
{
    // Starts from the project's own settings so that fields the draft does not carry keep their
    // values.
    ProjectSettings settings = project.settings;
    settings.temperature = draft.temperature;
    settings.maxTokens = draft.maxTokens;
    settings.topP = draft.topP;
    settings.frequencyPenalty = draft.frequencyPenalty;
    settings.candidateMemoryTtlDays = draft.candidateMemoryTtlDays;
    // Unlike settings, the agent configuration and the reviewer start from defaults, as the
    // messages in chatSettingsUpdate do, so nothing of the project's earlier values carries over
    // except through the draft.
    AgentConfig config;
    config.maxSteps = draft.agentMaxSteps;
    config.requireStepApproval = draft.requireStepApproval;
    config.summaryStyle = draft.summaryStyle;
    config.codingEnabled = draft.codingEnabled;
    ApprovalReviewerConfig reviewer;
    if (!draft.approvalReviewerProviderId.isEmpty()) {
        reviewer.mode = ApprovalReviewerMode::loopbackOllama;
        reviewer.providerId = draft.approvalReviewerProviderId;
    }
    return project.copyWith({.agentConfig = config,
                             .agentMode = draft.agentMode,
                             .approvalReviewer = reviewer,
                             .settings = settings,
                             .systemPrompt = draft.systemPrompt});
}

} // namespace project_config
