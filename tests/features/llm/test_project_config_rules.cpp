/*
 * Checks the rules behind the skill picker, the knowledge base picker, the goal menu and the chat
 * settings form without opening a window. The tests build small skill, goal, project or draft
 * values, pass them to free functions and compare the lists, flags, labels or messages that come
 * back. Where many inputs share a rule, a slot ending in _data adds named rows and Qt Test runs
 * the slot with the matching base name once per row. The settings tests follow one path: a stored
 * project opens as a draft, the draft is range-checked, then it becomes a server update and a
 * local copy.
 */
#include "features/llm/presentation/screens/project_config_rules.h"
#include "support/app_test.h"

#include <QtTest/QtTest>

namespace {

// The id drives the texts the search tests rely on: id "b" gives the name "Skill B" and the
// summary "about b". The category stays at its default, which skillGroupsAndBody depends on for
// its third group.
SkillInfo configRuleSkill(const QString &id, int tokens = 0, QStringList tags = {},
                          QList<SkillRequirement> requirements = {})
{
    SkillInfo info;
    info.id = id;
    info.name = QStringLiteral("Skill ") + id.toUpper();
    info.summary = QStringLiteral("about ") + id;
    info.tags = std::move(tags);
    info.tokenEstimate = tokens;
    info.requirements = std::move(requirements);
    return info;
}

// A non-empty runId is what makes a goal count as busy in the goalMenu rows. Without one,
// activeRunId is an empty string.
GoalRuntime goal(GoalRuntimeStatus status, const QString &runId = {})
{
    GoalRuntime value;
    value.id = QStringLiteral("g");
    value.status = status;
    value.activeRunId = runId;
    return value;
}

} // namespace

using GoalItems = QList<project_config::GoalActionItem>;
// Qt Test stores column values by meta-type, so these declarations let the values travel from the
// _data slots to QFETCH.
Q_DECLARE_METATYPE(GoalItems)
Q_DECLARE_METATYPE(GoalRuntime)
Q_DECLARE_METATYPE(project_config::ChatSettingsDraft)

class TestProjectConfigRules final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row's ids are the expected result in list order, searched over the three skills a, b
    // and c that skillSearch builds.
    void skillSearch_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<QStringList>("ids");
        // clang-format off
        QTest::newRow("blanks show all") << QStringLiteral("   ") << QStringList{"a", "b", "c"};
        // The query carries outer spaces and lower case. It has to be trimmed and compared without
        // case, or it would not be found inside "Skill B".
        QTest::newRow("name, any case") << QStringLiteral(" skill b ") << QStringList{"b"};
        // Only the summary "about c" contains this text, so the row fails if the search looks at
        // names alone.
        QTest::newRow("summary") << QStringLiteral("ABOUT C") << QStringList{"c"};
        // Skill a has the tag "Refactoring", and neither its name nor its summary contains the
        // query. The row therefore needs tags to be searched, by part of the word and without
        // case.
        QTest::newRow("keyword only") << QStringLiteral("refactor") << QStringList{"a"};
        QTest::newRow("nothing") << QStringLiteral("zzz") << QStringList{};
        // clang-format on
    }
    void skillSearch()
    {
        QFETCH(QString, query);
        QFETCH(QStringList, ids);
        const QList<SkillInfo> skills{configRuleSkill("a", 0, {"Refactoring"}), configRuleSkill("b"),
                                      configRuleSkill("c")};
        QCOMPARE(project_config::skillIds(filterSkillsForQuery(skills, query)), ids);
    }

    void skillSeedingAndSelectAll()
    {
        // The list order is a, locked, b. The skill "locked" has a requirement and no inspection
        // yet, which makes it unselectable until an inspection is inserted further down.
        AvailableSkillsState state;
        state.skills = {configRuleSkill("a"), configRuleSkill("locked", 0, {}, {SkillRequirement{"secret", "KEY"}}),
                        configRuleSkill("b")};
        // Only selectable, listed ids; the list's order.
        QCOMPARE(project_config::seedSkillSelection(state, {"b", "gone", "locked", "a"}), (QStringList{"a", "b"}));
        // Select all keeps what is already chosen in its place and appends the missing selectable
        // ids in list order: {"b"} becomes {"b", "a"}, with "locked" left out.
        const QStringList all = project_config::selectAllSkills(state, {"b"});
        QCOMPARE(all, (QStringList{"b", "a"}));
        // The unselectable skill keeps select all offered, and pressing it again changes nothing.
        QVERIFY(project_config::offersSelectAll(project_config::skillIds(state.skills), all));
        QCOMPARE(project_config::selectAllSkills(state, all), all);
        // A positive inspection turns "locked" into a selectable skill. Select all now adds it to
        // {"b", "a"}, all three listed ids are chosen, and the offer goes away.
        state.inspections.insert("locked", SkillDependencyInspection{"locked", true});
        QVERIFY(!project_config::offersSelectAll(project_config::skillIds(state.skills),
                                                 project_config::selectAllSkills(state, all)));
        // Duplicate listed ids count once.
        QVERIFY(!project_config::offersSelectAll({"a", "a"}, {"a"}));
    }

    void tokenBudget_data()
    {
        QTest::addColumn<int>("used");
        QTest::addColumn<bool>("over");
        QTest::addColumn<int>("percent");
        QTest::newRow("none") << 0 << false << 0;
        QTest::newRow("half") << 4000 << false << 50;
        // The budget is inclusive: 8000 of 8000 is full but not over.
        QTest::newRow("exactly the budget") << 8000 << false << 100;
        // One token past the budget sets the flag, while the percentage is capped. 8001 / 8000
        // would be slightly above 100, yet the view reports 100.
        QTest::newRow("one more") << 8001 << true << 100;
    }
    void tokenBudget()
    {
        QFETCH(int, used);
        QFETCH(bool, over);
        QFETCH(int, percent);
        const project_config::TokenBudgetView view = project_config::tokenBudgetView(used);
        QCOMPARE(view.overBudget, over);
        QCOMPARE(view.percent, percent);
        QCOMPARE(view.maximum, 8000);
        // The fraction has to stay within 0 and 1 even for the 8001 row, so a bar drawn from it
        // cannot run past its end.
        QVERIFY(view.fraction >= 0 && view.fraction <= 1);
    }

    void skillGroupsAndBody()
    {
        SkillInfo coding = configRuleSkill("c");
        coding.category = SkillCategory::coding;
        SkillInfo role = configRuleSkill("r");
        role.category = SkillCategory::role;
        // The category is left untouched here, so the check on the third group also pins the
        // default category of SkillInfo to other.
        SkillInfo other = configRuleSkill("o");
        // The input order is coding, other, role and the result order is role, coding, other, so
        // groups follow a fixed category order and not the order of the skills. Categories without
        // a skill get no group: domain and workflow are absent from the three.
        const QList<project_config::SkillGroup> groups = project_config::groupSkills({coding, other, role});
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].category, SkillCategory::role);
        QCOMPARE(groups[1].category, SkillCategory::coding);
        QCOMPARE(groups[2].category, SkillCategory::other);
        QCOMPARE(project_config::skillTokenText(1200), QStringLiteral("~1200 tokens"));

        AvailableSkillsState state;
        state.isLoading = true;
        // The second argument says whether the filtered list is empty. Loading is checked before
        // it matters: an empty state that is loading shows the spinner and not the empty page.
        QCOMPARE(project_config::skillPickerBody(state, true), project_config::SkillPickerBody::loading);
        state.isLoading = false;
        QCOMPARE(project_config::skillPickerBody(state, true), project_config::SkillPickerBody::empty);
        // With no skills to show, an error wins over the empty page. The error text stays set for
        // the remaining checks, so they prove that a filled list takes precedence over it.
        state.error = QStringLiteral("x");
        QCOMPARE(project_config::skillPickerBody(state, true), project_config::SkillPickerBody::error);
        // A failed reload keeps the list and shows no error.
        state.skills = {role};
        QCOMPARE(project_config::skillPickerBody(state, false), project_config::SkillPickerBody::list);
        // Skills exist but the filter leaves none, which must read as a search without a match and
        // not as an empty catalogue or a failure.
        QCOMPARE(project_config::skillPickerBody(state, true), project_config::SkillPickerBody::noMatch);
    }

    void knowledgeBaseToolIds_data()
    {
        // The column toolIds is the project's stored mix, chosen holds the ids ticked in the
        // picker, seeded is what the picker starts with, and merged is what gets saved.
        QTest::addColumn<QStringList>("toolIds");
        QTest::addColumn<QStringList>("chosen");
        QTest::addColumn<QStringList>("seeded");
        QTest::addColumn<QStringList>("merged");
        // Seeding strips "kb/" and skips the other tools, giving x and y. Merging keeps t1 and t2
        // in their order, drops the old kb/ entries and appends the chosen ids with the prefix. As
        // x was not chosen it disappears, and the new z arrives as "kb/z".
        QTest::newRow("others first") << QStringList{"kb/x", "t1", "kb/y", "t2"} << QStringList{"y", "z"}
                                      << QStringList{"x", "y"} << QStringList{"t1", "t2", "kb/y", "kb/z"};
        // "web_search" has no kb/ prefix, so it is handled like another tool: it is never offered
        // as a knowledge base and survives the merge.
        QTest::newRow("web search") << QStringList{"web_search", "kb/a", "kb/b"} << QStringList{"b", "c"}
                                    << QStringList{"a", "b"} << QStringList{"web_search", "kb/b", "kb/c"};
        // Neither function is told which knowledge bases exist, so an id that is no longer listed
        // survives a seed and merge as long as it stays chosen.
        QTest::newRow("stale kept") << QStringList{"kb/q"} << QStringList{"q"} << QStringList{"q"}
                                    << QStringList{"kb/q"};
        // "KB/a" does not count as a knowledge base id. It seeds nothing and is kept like a
        // foreign tool id, even with nothing chosen.
        QTest::newRow("prefix is case-sensitive")
            << QStringList{"KB/a"} << QStringList{} << QStringList{} << QStringList{"KB/a"};
    }
    void knowledgeBaseToolIds()
    {
        QFETCH(QStringList, toolIds);
        QFETCH(QStringList, chosen);
        QFETCH(QStringList, seeded);
        QFETCH(QStringList, merged);
        QCOMPARE(project_config::knowledgeBaseSelection(toolIds), seeded);
        QCOMPARE(project_config::mergeKnowledgeBaseToolIds(toolIds, chosen), merged);
    }

    void knowledgeBaseTagsAndSelectAll()
    {
        // At most five tags are shown, taken from the front. An empty list gives an empty list.
        QCOMPARE(project_config::shownKnowledgeBaseTags({"1", "2", "3", "4", "5", "6", "7"}),
                 (QStringList{"1", "2", "3", "4", "5"}));
        QCOMPARE(project_config::shownKnowledgeBaseTags({}), QStringList());
        // As with skills, the current choice comes first, unlisted ids included, and only missing
        // listed ids are appended.
        QCOMPARE(project_config::selectAllIds({"a", "b"}, {"stale", "b"}), (QStringList{"stale", "b", "a"}));
        // A stale id does not hide select all while a listed one is missing.
        QVERIFY(project_config::someListedUnselected({"a", "b"}, {"stale", "b"}));
        // Only listed ids are looked up in the selection, so the extra "stale" does not count
        // against a complete choice.
        QVERIFY(!project_config::someListedUnselected({"a", "b"}, {"stale", "b", "a"}));
        // With nothing listed there is nothing left to select, whatever the selection holds.
        QVERIFY(!project_config::someListedUnselected({}, {"stale"}));
    }

    void goalMenu_data()
    {
        // Each expected item is an action and whether it is enabled. The order of the items is
        // part of the check.
        QTest::addColumn<GoalRuntime>("goal");
        QTest::addColumn<GoalItems>("items");
        using A = project_config::GoalAction;
        QTest::newRow("active") << goal(GoalRuntimeStatus::active)
                                << GoalItems{{A::edit, true},
                                             {A::pause, true},
                                             {A::complete, true},
                                             {A::cancel, true},
                                             {A::clearSelection, true}};
        // A run in progress disables the actions that would change the goal's status, but the
        // items stay in the menu. Edit and clear selection remain available.
        QTest::newRow("active and busy") << goal(GoalRuntimeStatus::active, "run")
                                         << GoalItems{{A::edit, true},
                                                      {A::pause, false},
                                                      {A::complete, false},
                                                      {A::cancel, false},
                                                      {A::clearSelection, true}};
        QTest::newRow("paused") << goal(GoalRuntimeStatus::paused)
                                << GoalItems{{A::edit, true},
                                             {A::resume, true},
                                             {A::complete, true},
                                             {A::cancel, true},
                                             {A::clearSelection, true}};
        // Unlike pause in the active case, resume stays enabled while a run is in progress.
        // Complete and cancel are disabled.
        QTest::newRow("paused and busy") << goal(GoalRuntimeStatus::paused, "run")
                                         << GoalItems{{A::edit, true},
                                                      {A::resume, true},
                                                      {A::complete, false},
                                                      {A::cancel, false},
                                                      {A::clearSelection, true}};
        // A finished goal loses edit, pause and resume altogether. Complete and cancel remain
        // visible but disabled, so clearing the selection is the one thing left to do.
        QTest::newRow("completed") << goal(GoalRuntimeStatus::completed)
                                   << GoalItems{{A::complete, false}, {A::cancel, false}, {A::clearSelection, true}};
        QTest::newRow("cancelled") << goal(GoalRuntimeStatus::cancelled)
                                   << GoalItems{{A::complete, false}, {A::cancel, false}, {A::clearSelection, true}};
    }
    void goalMenu()
    {
        QFETCH(GoalRuntime, goal);
        QFETCH(GoalItems, items);
        QCOMPARE(project_config::goalActionItems(goal), items);
    }

    void goalActionStatuses()
    {
        QCOMPARE(project_config::statusForGoalAction(project_config::GoalAction::pause), GoalRuntimeStatus::paused);
        QCOMPARE(project_config::statusForGoalAction(project_config::GoalAction::resume), GoalRuntimeStatus::active);
        QCOMPARE(project_config::statusForGoalAction(project_config::GoalAction::complete),
                 GoalRuntimeStatus::completed);
        QCOMPARE(project_config::statusForGoalAction(project_config::GoalAction::cancel), GoalRuntimeStatus::cancelled);
        // Edit opens the editor and does not move the goal to another status, so the lookup has to
        // come back empty.
        QVERIFY(!project_config::statusForGoalAction(project_config::GoalAction::edit));
        QCOMPARE(project_config::goalActionKey(project_config::GoalAction::clearSelection),
                 QStringLiteral("llm.goal.clear_selection"));
    }

    void tokenLabels_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("label");
        // Values below 1024 are printed as they are, so 1000 is not shortened.
        QTest::newRow("1000") << 1000 << "1000";
        // The K form drops the fraction: 1536 / 1024 = 1.5 gives "1K".
        QTest::newRow("1536") << 1536 << "1K";
        QTest::newRow("8192") << 8192 << "8K";
        QTest::newRow("204800") << 204800 << "200K";
        QTest::newRow("524288") << 524288 << "512K";
        QTest::newRow("1048576") << 1048576 << "1M";
        // The M form keeps a fraction where the K form does not: 1572864 / 1048576 = 1.5 gives
        // "1.5M", while exactly 1048576 gives "1M" without a decimal.
        QTest::newRow("1572864") << 1572864 << "1.5M";
        // Small numbers such as a retention in days go through the same function and must come out
        // unchanged.
        QTest::newRow("retention 7") << 7 << "7";
    }
    void tokenLabels()
    {
        QFETCH(int, value);
        QFETCH(QString, label);
        QCOMPARE(project_config::tokenChoiceLabel(value), label);
    }

    void choicesAddTheCurrentValueLast()
    {
        // 12 is not one of the step choices, so it is appended. 10 already is, so the list comes
        // back as it was and gains no duplicate.
        QCOMPARE(project_config::choicesWithCurrent(project_config::kAgentMaxStepChoices, 12).last(), 12);
        QCOMPARE(project_config::choicesWithCurrent(project_config::kAgentMaxStepChoices, 10),
                 project_config::kAgentMaxStepChoices);
        QCOMPARE(project_config::choicesWithCurrent(project_config::kMaxTokenChoices, 100000).size(),
                 project_config::kMaxTokenChoices.size() + 1);
    }

    void sliderSteps()
    {
        // The arguments are the value, the top of the span and the number of steps. 0.7 of 1 over
        // 20 steps is position 14; in the other direction, position 3 gives 3 / 20 = 0.15.
        QCOMPARE(project_config::sliderPosition(0.7, 1, 20), 14);
        QCOMPARE(project_config::sliderValue(3, 1, 20), 0.15);
        QCOMPARE(project_config::sliderValue(40, 2, 40), 2.0);
        // A stored value outside the span sits at the end; the value itself stays the caller's.
        QCOMPARE(project_config::sliderPosition(1.5, 1, 20), 20);
        // The lower end clamps in the same way: -1 would lie below the first step, so the handle
        // sits at 0.
        QCOMPARE(project_config::sliderPosition(-1, 2, 40), 0);
        QCOMPARE(project_config::sliderValueText(1.5), QStringLiteral("1.5"));
    }

    void draftOpening_data()
    {
        QTest::addColumn<double>("temperature");
        QTest::addColumn<int>("maxTokens");
        QTest::addColumn<int>("ttl");
        QTest::addColumn<double>("openTemperature");
        QTest::addColumn<int>("openTokens");
        QTest::addColumn<int>("openTtl");
        // Values outside the form's limits are pulled in on opening: temperature 3.0 to 2.0, 2000
        // tokens up to 4096, and 400 days down to 365.
        QTest::newRow("high") << 3.0 << 2000 << 400 << 2.0 << 4096 << 365;
        QTest::newRow("low") << -1.0 << 8192 << 0 << 0.0 << 8192 << 1;
        // 100000 is not one of the token choices, as choicesAddTheCurrentValueLast shows, yet it
        // opens unchanged and is not snapped to a neighbour.
        QTest::newRow("as stored") << 1.5 << 100000 << 30 << 1.5 << 100000 << 30;
    }
    void draftOpening()
    {
        QFETCH(double, temperature);
        QFETCH(int, maxTokens);
        QFETCH(int, ttl);
        ChatProject project;
        // The top-p of 1.7 lies above the limit of 1 that rangeChecks uses. It has to reach the
        // draft unclamped, which the last checks confirm; only the three column values are
        // adjusted on opening.
        project.settings = ProjectSettings{temperature, maxTokens, 1.7, -1.0, ttl};
        const project_config::ChatSettingsDraft draft = project_config::ChatSettingsDraft::fromProject(project);
        // QTEST compares with the named column of the current row, so the column type must equal
        // the type of the field.
        QTEST(draft.temperature, "openTemperature");
        QTEST(draft.maxTokens, "openTokens");
        QTEST(draft.candidateMemoryTtlDays, "openTtl");
        QCOMPARE(draft.topP, 1.7);
        QCOMPARE(draft.frequencyPenalty, -1.0);
    }

    void draftReviewer()
    {
        ChatProject project;
        project.approvalReviewer = {ApprovalReviewerMode::loopbackOllama, QStringLiteral("ollama")};
        QCOMPARE(project_config::ChatSettingsDraft::fromProject(project).approvalReviewerProviderId,
                 QStringLiteral("ollama"));
        // The provider id is still stored, but a disabled reviewer opens as no reviewer. The mode
        // decides, not the leftover id.
        project.approvalReviewer = {ApprovalReviewerMode::disabled, QStringLiteral("ollama")};
        QVERIFY(project_config::ChatSettingsDraft::fromProject(project).approvalReviewerProviderId.isEmpty());
    }

    void rangeChecks_data()
    {
        QTest::addColumn<project_config::ChatSettingsDraft>("draft");
        QTest::addColumn<QStringList>("keys");
        // The later drafts are copies of this one or of high, so a row differs from a valid draft
        // just in the fields it sets. Changing a value here changes the other rows too.
        project_config::ChatSettingsDraft low;
        low.temperature = 0;
        low.maxTokens = 1;
        low.topP = 0;
        low.frequencyPenalty = -2;
        low.candidateMemoryTtlDays = 1;
        low.agentMode = AgentMode::agent;
        low.agentMaxSteps = 1;
        QTest::newRow("lower bounds") << low << QStringList{};
        project_config::ChatSettingsDraft high = low;
        // Both ends of each range are allowed. One step beyond them is covered by the row "just
        // outside".
        high.temperature = 2;
        high.maxTokens = 1048576;
        high.topP = 1;
        high.frequencyPenalty = 2;
        high.candidateMemoryTtlDays = 365;
        high.agentMaxSteps = 50;
        QTest::newRow("upper bounds") << high << QStringList{};
        project_config::ChatSettingsDraft penalty = low;
        penalty.frequencyPenalty = -2.5;
        QTest::newRow("penalty") << penalty << QStringList{"llm.settings.error.frequency_penalty_range"};
        // Starting from high, only temperature and top-p are pushed out. Both errors are reported,
        // and temperature comes first; the screen shows a message from this list, so the order
        // matters.
        project_config::ChatSettingsDraft two = high;
        two.temperature = 2.01;
        two.topP = 1.01;
        QTest::newRow("two, temperature first")
            << two << QStringList{"llm.settings.error.temperature_range", "llm.settings.error.top_p_range"};
        project_config::ChatSettingsDraft outside = low;
        outside.maxTokens = 1048577;
        outside.candidateMemoryTtlDays = 366;
        outside.agentMaxSteps = 51;
        QTest::newRow("just outside") << outside
                                      << QStringList{"llm.settings.error.max_tokens_range",
                                                     "llm.settings.error.candidate_memory_ttl_range",
                                                     "llm.settings.error.max_steps_range"};
        project_config::ChatSettingsDraft chat = low;
        chat.agentMode = AgentMode::chat;
        // Zero steps is below the minimum of 1, but the limit applies in agent mode only. The next
        // draft keeps the zero and switches the mode, which brings the error up.
        chat.agentMaxSteps = 0;
        QTest::newRow("chat mode ignores steps") << chat << QStringList{};
        project_config::ChatSettingsDraft agent = chat;
        agent.agentMode = AgentMode::agent;
        QTest::newRow("agent mode checks steps") << agent << QStringList{"llm.settings.error.max_steps_range"};
    }
    void rangeChecks()
    {
        QFETCH(project_config::ChatSettingsDraft, draft);
        QFETCH(QStringList, keys);
        QStringList found;
        for (const project_config::RangeMessage &message : project_config::chatSettingsRangeErrors(draft))
            found.append(message.key);
        // Compares keys in order, so a missing, extra or reordered message fails the row.
        QCOMPARE(found, keys);
    }

    void penaltyMessageText()
    {
        project_config::ChatSettingsDraft draft;
        draft.frequencyPenalty = -2.5;
        draft.agentMode = AgentMode::chat;
        // Taking the first message assumes that the draft's default values are within range. Chat
        // mode keeps the step count out of the check.
        QCOMPARE(project_config::chatSettingsRangeErrors(draft).first().fallback,
                 QStringLiteral("Frequency Penalty 需在 -2 ~ 2 之间"));
    }

    void updateAndLocalCopy()
    {
        project_config::ChatSettingsDraft draft;
        draft.temperature = 1.5;
        draft.maxTokens = 8192;
        draft.topP = 0.9;
        draft.frequencyPenalty = -1;
        draft.candidateMemoryTtlDays = 90;
        // A null string still has to be sent. If an empty prompt were treated as "no change", the
        // user could not clear a stored prompt.
        draft.systemPrompt = QString();
        draft.agentMode = AgentMode::agent;
        draft.agentMaxSteps = 12;
        draft.requireStepApproval = true;
        draft.summaryStyle = QStringLiteral("concise");
        draft.codingEnabled = true;
        const ProjectUpdate update = project_config::chatSettingsUpdate(draft);
        QVERIFY(update.systemPrompt.has_value());
        // The message holds floats. 1.5 has an exact float form, so the comparison needs no
        // tolerance.
        QCOMPARE(update.settings->temperature(), 1.5f);
        QCOMPARE(update.settings->max_tokens(), 8192);
        QCOMPARE(update.settings->candidate_memory_ttl_days(), 90u);
        QCOMPARE(*update.agentMode, llmpb::AGENT_MODE_AGENT);
        QCOMPARE(update.agentConfig->max_steps(), 12);
        QCOMPARE(update.agentConfig->summary_style(), std::string("concise"));
        // No reviewer id was set on the draft, and that alone turns into the disabled mode. Once
        // an id is present, the same function sends the loopback mode together with the id.
        QCOMPARE(update.approvalReviewer->mode(), llmpb::APPROVAL_REVIEWER_MODE_DISABLED);
        // Tools and title are not part of the settings form. Leaving them unset keeps a settings
        // save from overwriting what the pickers stored.
        QVERIFY(!update.selectedToolIds && !update.title);
        draft.approvalReviewerProviderId = QStringLiteral("r");
        QCOMPARE(project_config::chatSettingsUpdate(draft).approvalReviewer->mode(),
                 llmpb::APPROVAL_REVIEWER_MODE_LOOPBACK_OLLAMA);
        QCOMPARE(project_config::chatSettingsUpdate(draft).approvalReviewer->provider_id(), std::string("r"));

        ChatProject project;
        project.id = QStringLiteral("p");
        project.selectedToolIds = {QStringLiteral("kb/a")};
        // Gives the project an old planning provider, to show that applying the settings clears it
        // while the selected tools are carried over.
        project.agentConfig.planningProviderId = QStringLiteral("old");
        const ChatProject copy = project_config::applyChatSettings(project, draft);
        QCOMPARE(copy.settings.temperature, 1.5);
        QCOMPARE(copy.agentConfig.maxSteps, 12);
        QVERIFY(copy.agentConfig.planningProviderId.isEmpty());
        QCOMPARE(copy.approvalReviewer.mode, ApprovalReviewerMode::loopbackOllama);
        QCOMPARE(copy.selectedToolIds, project.selectedToolIds);
    }
};

// The .moc include that follows is needed because a class with Q_OBJECT is defined in a .cpp file;
// its meta-object code has to be compiled into the same unit.
APP_TEST(TestProjectConfigRules)
#include "test_project_config_rules.moc"
