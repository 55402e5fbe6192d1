/*
 * Drives the skill picker, knowledge base picker, goal control and chat settings dialog as real
 * widgets, with fake services behind them. ConfigFixture builds a provider container whose
 * overrides point at its fakes, plus a window that the dialogs open in. A test sets the current
 * project, opens a screen, finds its widgets by object name and acts on them, then reads what
 * reached the fakes and which feedback event was raised. Replies can be held back and settled by
 * call number, which makes loading states and late answers testable. The last test takes pictures
 * in each language and theme.
 */
#include "../knowledge_base/knowledge_base_test_support.h"
#include "llm_catalog_fakes.h"
#include "llm_provider_fakes.h"

#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/feedback/app_feedback_notifier.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/providers/llm_provider_catalog.h"
#include "features/llm/ui/widgets/chat/project_config/chat_settings_dialog.h"
#include "features/llm/ui/widgets/chat/project_config/goal_composer_control.h"
#include "features/llm/ui/widgets/chat/project_config/knowledge_base_picker.h"
#include "features/llm/ui/widgets/chat/project_config/skill_picker.h"
#include "support/app_test.h"
#include "support/fake_clock.h"
#include "support/pending_replies.h"
#include "support/screens.h"
#include "support/wait_for_task.h"

#include <QtGui/QAction>
#include <QtTest/QtTest>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// Skills whose list waits for the test.
class HeldSkillGateway final : public SkillGateway
{
public:
    // QCoro tasks run at once up to their first suspension, so listCalls has already risen when
    // the picker shows its spinner. The reply stays open until the test completes or fails it by
    // its index, counted from 0 in call order.
    QCoro::Task<QList<SkillInfo>> listSkills() override
    {
        ++listCalls;
        auto wait = lists.wait();
        co_return co_await wait;
    }
    // Answers without waiting and ignores which ids were asked for. A test that leaves inspections
    // empty therefore gives a skill with requirements no inspection at all.
    QCoro::Task<QHash<QString, SkillDependencyInspection>> inspectSkillDependencies(QStringList) override
    {
        co_return QHash<QString, SkillDependencyInspection>(inspections);
    }
    QCoro::Task<RepoSyncState> syncSkillRepo() override
    {
        ++syncCalls;
        co_return RepoSyncState(syncReply);
    }
    Stream<RepoSyncState> syncProgress() override { return progress.stream(); }

    PendingReplies<QList<SkillInfo>> lists;
    QHash<QString, SkillDependencyInspection> inspections;
    RepoSyncState syncReply;
    StreamController<RepoSyncState> progress;
    int listCalls = 0;
    int syncCalls = 0;
};

// Records the provider ids asked about and holds each answer. Both lists grow by one per call, so
// asked[i] belongs to reply i.
class FakeReviewerGateway final : public ApprovalReviewerCompatibilityGateway
{
public:
    QCoro::Task<llmpb::ApprovalReviewerCompatibilityStatus> validateApprovalReviewer(QString providerId) override
    {
        asked.append(providerId);
        auto wait = replies.wait();
        co_return co_await wait;
    }
    QStringList asked;
    PendingReplies<llmpb::ApprovalReviewerCompatibilityStatus> replies;
};

// The ids shape the texts: "b" gives the name "Skill B" and the summary "Helps with b". The
// searches below match on these.
SkillInfo configScreenSkill(const QString &id, int tokens, SkillCategory category = SkillCategory::role,
                            QStringList tags = {}, QList<SkillRequirement> requirements = {})
{
    SkillInfo info;
    info.id = id;
    info.name = QStringLiteral("Skill ") + id.toUpper();
    info.summary = QStringLiteral("Helps with ") + id;
    info.category = category;
    info.tags = std::move(tags);
    info.tokenEstimate = tokens;
    info.requirements = std::move(requirements);
    return info;
}

// Each goal has version 3, so goalStatusChanges can check that the version travels with the change
// request.
GoalRuntime goalRecord(const QString &id, GoalRuntimeStatus status, const QString &objective, const QString &runId = {})
{
    GoalRuntime goal;
    goal.id = id;
    goal.version = 3;
    goal.status = status;
    goal.objective = objective;
    goal.activeRunId = runId;
    return goal;
}

// The expected text goes through the same publicErrorMessage function that the failure tests
// compare with, so this helper keeps no second copy of the wording.
QString liteText()
{
    return publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("gRPC service unavailable"))));
}

// Owns the fakes, the container and the window, and their declaration order carries meaning. The
// container is built from overrides that hold addresses of the fakes, so the fakes are declared
// before it. Destruction runs backwards: first the settings task and the subscriptions, then the
// window with its widgets, then the container, and the fakes last. Moving a member can leave a
// widget or provider with a dead pointer.
struct ConfigFixture
{
    // lite: the edition's own services (every call fails) instead of the fakes.
    explicit ConfigFixture(bool lite = false, const QString &language = QStringLiteral("zh_CN"))
        : container(overrides(lite, language))
    {
        // The window is shown so that the dialogs and controls in it can be visible; the dialog()
        // lookup ignores hidden ones.
        window = std::make_unique<QWidget>();
        window->resize(900, 760);
        auto *layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(16, 16, 16, 16);
        window->show();
    }
    ~ConfigFixture()
    {
        // Closes whatever a test left open while window, container and fakes still exist, as
        // members are destroyed after this body. Draining the events then lets work that was
        // queued by the closing finish.
        for (QDialog *dialog : window->findChildren<QDialog *>()) {
            if (dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
        drainEvents();
    }

    // Goals, the reviewer, the provider list and the goal dialogs are replaced in both modes. With
    // lite set, projects, threads, skills and knowledge bases keep the edition's own services. It
    // runs while the container is being constructed, so it may use only members declared before
    // the container.
    std::vector<Override> overrides(bool lite, const QString &language)
    {
        std::vector<Override> list = Screens::languageOverrides(language);
        list.push_back(goalGatewayProvider.overrideWithValue(&goals));
        list.push_back(approvalReviewerCompatibilityGatewayProvider.overrideWithValue(&reviewer));
        // The list is copied from the fixture when the provider runs, so a test has to fill
        // providers before it opens the settings dialog.
        list.push_back(llmProviderListProvider.overrideWith(
            [this](Ref &) -> QCoro::Task<QList<ProviderDetail>> { co_return QList<ProviderDetail>(providers); }));
        // Stands in for the goal editor and the completion dialog. Each call is recorded and
        // answered at once with the fixture's current answer; an empty answer acts like a
        // cancelled dialog.
        list.push_back(goalDialogsProvider.overrideWith([this](Ref &) {
            GoalDialogs dialogs;
            dialogs.showGoalEditorDialog =
                [this](QWidget *, std::optional<GoalRuntime> goal) -> QCoro::Task<std::optional<GoalEditorResult>> {
                editorGoals.append(goal);
                co_return std::optional<GoalEditorResult>(editorAnswer);
            };
            dialogs.showGoalCompletionDialog = [this](QWidget *,
                                                      GoalRuntime goal) -> QCoro::Task<std::optional<GoalCompletion>> {
                completionGoals.append(goal);
                co_return std::optional<GoalCompletion>(completionAnswer);
            };
            return dialogs;
        }));
        if (!lite) {
            list.push_back(projectGatewayProvider.overrideWithValue(&projects));
            list.push_back(threadGatewayProvider.overrideWithValue(&threads));
            list.push_back(skillGatewayProvider.overrideWithValue(&skills));
            list.push_back(knowledgeBaseServiceProvider.overrideWithValue(&knowledgeBases));
        }
        list.push_back(knowledgeBaseChoicesOverride());
        return list;
    }

    void setProject(const ChatProject &project) { container.notifier(currentProjectProvider).setProject(project); }
    std::optional<AppFeedbackEvent> feedback() { return container.read(appFeedbackProvider); }
    QString lastMessage()
    {
        // Gives an empty string when no feedback has been raised, so it can be polled before the
        // first message arrives.
        const std::optional<AppFeedbackEvent> event = feedback();
        return event ? event->message : QString();
    }
    template <typename T>
    T *find(const QString &name) const
    {
        return window->findChild<T *>(name);
    }
    // Finds a dialog by name but treats a hidden one as absent, so a closed dialog that has not
    // been deleted yet counts as closed.
    QDialog *dialog(const char *name) const
    {
        QDialog *found = window->findChild<QDialog *>(QString::fromLatin1(name));
        return found && found->isVisible() ? found : nullptr;
    }
    // Loads the knowledge base list and waits until it answered.
    void loadKnowledgeBases(QList<KnowledgeBase> list)
    {
        // The answer is queued before the provider gets its listener, so that a load started by
        // listening finds it. The subscription goes into a member and so lasts beyond this call.
        knowledgeBases.listAnswers.push_back({std::move(list), std::nullopt, {}});
        keepKnowledgeBases = container.listen(knowledgeBaseListProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(!container.read(knowledgeBaseListProvider).isLoading());
    }
    // Loads the project list of the given records.
    void loadProjects(const QList<llmpb::Project> &records)
    {
        // Sets the page first, then listens, and waits for a value. The final drain lets follow-up
        // events settle before the test reads the list.
        projects.pages = {projectPage(records)};
        keepProjects = container.listen(projectListProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(container.read(projectListProvider).hasValue());
        drainEvents();
    }
    // Looks up a project in the loaded list, which is separate from the current project that
    // setProject changes. Returns nothing when the list has no value or the id is not in it.
    std::optional<ChatProject> listed(const QString &id)
    {
        const AsyncValue<QList<ChatProject>> list = container.read(projectListProvider);
        if (list.valueOrNull()) {
            for (const ChatProject &project : *list.valueOrNull()) {
                if (project.id == id)
                    return project;
            }
        }
        return std::nullopt;
    }

    FakeProjectGateway projects;
    FakeThreadGateway threads;
    HeldSkillGateway skills;
    FakeGoalGateway goals;
    FakeClock clock;
    FakeKnowledgeBaseService knowledgeBases{&clock};
    FakeReviewerGateway reviewer;
    QList<ProviderDetail> providers;
    std::optional<GoalEditorResult> editorAnswer;
    std::optional<GoalCompletion> completionAnswer;
    QList<std::optional<GoalRuntime>> editorGoals;
    QList<GoalRuntime> completionGoals;
    ProviderContainer container;
    std::unique_ptr<QWidget> window;
    Subscription keepKnowledgeBases;
    Subscription keepProjects;
    std::optional<QCoro::Task<>> settingsTask;
};

// The project id is "p", the key under which the goal tests store their goals and which the save
// tests expect in the update.
ChatProject projectWith(const QStringList &skills, const QStringList &tools = {})
{
    ChatProject project = chatProject(QStringLiteral("p"), QStringLiteral("t"));
    project.selectedSkillIds = skills;
    project.selectedToolIds = tools;
    return project;
}

// Made to fit the budget of 8000: a and b together use 500 + 3500 = 4000 tokens. The skill
// "locked" has a requirement, and only a has a tag, so a search for that tag finds a single row.
QList<SkillInfo> sampleSkills()
{
    return {configScreenSkill("a", 500, SkillCategory::role, {"keyword"}),
            configScreenSkill("b", 3500, SkillCategory::coding),
            configScreenSkill("locked", 900, SkillCategory::domain, {}, {SkillRequirement{"secret", "KEY"}})};
}

// Reads ticked ids from the object names by cutting off the prefix. The result is sorted, so it
// does not depend on the order in which findChildren meets the boxes.
QStringList checkedIds(QWidget *root, const QString &prefix)
{
    QStringList ids;
    for (QCheckBox *box : root->findChildren<QCheckBox *>()) {
        if (box->objectName().startsWith(prefix) && box->isChecked())
            ids.append(box->objectName().mid(prefix.size()));
    }
    ids.sort();
    return ids;
}

// Returns null when the menu has no such action. The tests use that to wait until a goal's menu
// has been filled.
QAction *menuAction(GoalComposerControl *control, const QString &word)
{
    auto *menu = control->findChild<QMenu *>(MCPDebugKeys::llmGoalActionsMenu());
    for (QAction *action : menu->actions()) {
        if (action->objectName() == QStringLiteral("llm_goal_action_") + word)
            return action;
    }
    return nullptr;
}

// Writes the menu as one list of words in order, with a trailing "-" for a disabled action, so a
// single comparison covers order, presence and state.
QStringList menuWords(GoalComposerControl *control)
{
    QStringList words;
    auto *menu = control->findChild<QMenu *>(MCPDebugKeys::llmGoalActionsMenu());
    for (QAction *action : menu->actions())
        words.append(action->objectName().mid(QStringLiteral("llm_goal_action_").size())
                     + (action->isEnabled() ? QString() : QStringLiteral("-")));
    return words;
}

} // namespace

class TestProjectConfigScreens final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void withoutProjectBothPickersWarn()
    {
        ConfigFixture fixture;
        QVERIFY(!showSkillPicker(fixture.window.get(), fixture.container));
        QCOMPARE(fixture.feedback()->severity, AppFeedbackSeverity::warning);
        QCOMPARE(fixture.lastMessage(), QStringLiteral("请先创建或选择一个项目"));
        // Both pickers raise the same text, so the text alone could not show that the second one
        // spoke up. The event id has to grow for that.
        const int before = fixture.feedback()->id;
        QVERIFY(!showKnowledgeBasePicker(fixture.window.get(), fixture.container));
        QVERIFY(fixture.feedback()->id > before);
        QCOMPARE(fixture.lastMessage(), QStringLiteral("请先创建或选择一个项目"));
        QVERIFY(!fixture.dialog(MCPDebugKeys::text::llmSkillPicker)
                && !fixture.dialog(MCPDebugKeys::text::llmKbPicker));
    }

    // With the edition's own skill service the list call fails. The picker still opens, and shows
    // the failure inside its body together with a retry button.
    void liteEditionSkillPickerShowsTheError()
    {
        ConfigFixture fixture(true);
        fixture.setProject(projectWith({}));
        QVERIFY(showSkillPicker(fixture.window.get(), fixture.container));
        auto *error = fixture.find<QLabel>(MCPDebugKeys::llmSkillPickerErrorText());
        // The body is a stack of pages, so the name of the current page tells which state is
        // shown. Its error label exists beforehand, which is why it could be looked up first.
        QTRY_COMPARE(fixture.find<QStackedWidget>(MCPDebugKeys::llmSkillPickerBody())->currentWidget()->objectName(),
                     MCPDebugKeys::llmSkillPickerError());
        // The label can shorten its visible text to fit the width, so the comparison uses the full
        // text.
        QCOMPARE(static_cast<ElidingLabel *>(error)->fullText(), QStringLiteral("加载技能失败: ") + liteText());
        QVERIFY(fixture.find<QPushButton>(MCPDebugKeys::llmSkillPickerRetry()));
    }

    void skillPickerSpinsThenFailsAndRetries()
    {
        ConfigFixture fixture;
        fixture.setProject(projectWith({}));
        showSkillPicker(fixture.window.get(), fixture.container);
        auto *body = fixture.find<QStackedWidget>(MCPDebugKeys::llmSkillPickerBody());
        // The reply is still held, so the picker must be on its loading page right after opening,
        // with one request made.
        QCOMPARE(body->currentWidget()->objectName(), MCPDebugKeys::llmSkillPickerLoading());
        QCOMPARE(fixture.skills.listCalls, 1);
        // The failure carries a text that must not reach the user. The check below looks for it in
        // the full label text, so shortening cannot hide a leak.
        fixture.skills.lists.fail(0, failure(QStringLiteral("secret server text")));
        QTRY_COMPARE(body->currentWidget()->objectName(), MCPDebugKeys::llmSkillPickerError());
        const QString shown =
            static_cast<ElidingLabel *>(fixture.find<QLabel>(MCPDebugKeys::llmSkillPickerErrorText()))->fullText();
        QVERIFY(!shown.contains(QStringLiteral("secret server text")));
        // Retry sends a second request at once. Its reply is never settled here, so the body
        // returns to the loading page and stays there.
        fixture.find<QPushButton>(MCPDebugKeys::llmSkillPickerRetry())->click();
        QCOMPARE(fixture.skills.listCalls, 2);
        QTRY_COMPARE(body->currentWidget()->objectName(), MCPDebugKeys::llmSkillPickerLoading());
    }

    void skillPickerSeedsSearchesAndSaves()
    {
        ConfigFixture fixture;
        // Of the three stored ids, "locked" is not selectable and "gone" is not in the list, which
        // leaves b. The confirm button therefore starts at 1.
        fixture.setProject(projectWith({"b", "locked", "gone"}));
        showSkillPicker(fixture.window.get(), fixture.container);
        fixture.skills.lists.complete(0, sampleSkills());
        // A row appearing is the sign that the reply has been handled. Widgets inside the list
        // must not be looked up before that.
        QTRY_VERIFY(fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_a")));
        QWidget *dialog = fixture.dialog(MCPDebugKeys::text::llmSkillPicker);
        // Only selectable, listed ids are seeded.
        QCOMPARE(checkedIds(dialog, QStringLiteral("llm_skill_picker_item_")), QStringList{"b"});
        QVERIFY(!fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_locked"))->isEnabled());
        auto *confirm = fixture.find<QPushButton>(MCPDebugKeys::llmSkillPickerConfirm());
        QCOMPARE(confirm->text(), QStringLiteral("确认 (1)"));

        // Select all covers the whole list, not only the filtered rows, and stays offered.
        auto *search = fixture.find<QLineEdit>(MCPDebugKeys::llmSkillPickerSearch());
        search->setText(QStringLiteral("Skill B"));
        // A row that is filtered out is not just hidden: its check box can no longer be found. The
        // selection must therefore be kept apart from the check boxes.
        QVERIFY(!fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_a")));
        auto *selectAll = fixture.find<QPushButton>(QStringLiteral("llm_skill_picker_select_all"));
        QVERIFY(selectAll->isVisibleTo(dialog));
        // The filter shows only b, yet a joins the selection, which takes the count from 1 to 2.
        // "locked" stays out, and because one listed skill is still unchosen the button remains.
        selectAll->click();
        QCOMPARE(confirm->text(), QStringLiteral("确认 (2)"));
        QVERIFY(selectAll->isVisibleTo(dialog));
        selectAll->click();
        QCOMPARE(confirm->text(), QStringLiteral("确认 (2)"));
        auto *bar = fixture.find<QProgressBar>(MCPDebugKeys::llmSkillPickerBudgetBar());
        // 500 + 3500 = 4000 of 8000 tokens is 50%, so the bar stands at half of its maximum.
        QCOMPARE(bar->accessibleName(), QStringLiteral("Token 使用率 50%"));
        QCOMPARE(bar->value(), bar->maximum() / 2);

        auto *body = fixture.find<QStackedWidget>(MCPDebugKeys::llmSkillPickerBody());
        // A query of spaces counts as blank, so the whole list is back, the disabled row included.
        search->setText(QStringLiteral("   "));
        QCOMPARE(body->currentWidget()->objectName(), MCPDebugKeys::llmSkillPickerList());
        QVERIFY(fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_locked")));
        // Upper case against the tag "keyword" of skill a. Neither name nor summary contains the
        // word, so the match comes from the tag.
        search->setText(QStringLiteral("KEYWORD"));
        QVERIFY(fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_a")));
        QVERIFY(!fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_b")));
        search->setText(QStringLiteral("zzz"));
        QCOMPARE(body->currentWidget()->objectName(), MCPDebugKeys::llmSkillPickerNoMatch());
        search->clear();

        // A reload never reseeds.
        fixture.setProject(projectWith({}));
        // Changing this revision makes the picker request the list again, which is the reply with
        // index 1. The current project has no skills by now, so a new seeding would drop the count
        // to 0. The user's two choices must survive.
        fixture.container.notifier(hostCapabilityRevisionProvider).set(1);
        fixture.skills.lists.complete(1, sampleSkills());
        drainEvents();
        QCOMPARE(confirm->text(), QStringLiteral("确认 (2)"));

        confirm->click();
        QTRY_VERIFY(!fixture.dialog(MCPDebugKeys::text::llmSkillPicker));
        // The update goes out after the picker has closed. It carries b first, as it was seeded,
        // then a, which select all appended.
        QTRY_COMPARE(fixture.projects.updates.size(), 1);
        QCOMPARE(fixture.projects.updates[0].first, QStringLiteral("p"));
        QCOMPARE(*fixture.projects.updates[0].second.selectedSkillIds, (QStringList{"b", "a"}));
    }

    void budgetWarnsButNeverBlocks()
    {
        ConfigFixture fixture;
        fixture.setProject(projectWith({"a", "b"}));
        showSkillPicker(fixture.window.get(), fixture.container);
        // 4000 + 4001 = 8001 is one token above the budget, the smallest sum that sets the
        // warning.
        fixture.skills.lists.complete(0, {configScreenSkill("a", 4000), configScreenSkill("b", 4001)});
        QTRY_VERIFY(fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_a")));
        auto *budget = fixture.find<QWidget>(MCPDebugKeys::llmSkillPickerBudget());
        QVERIFY(budget->accessibleName().startsWith(QStringLiteral("Token 预算超出")));
        // Unticking b brings the sum down to 4000, and ticking it again restores 8001. The warning
        // has to be there again after the round trip.
        fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_b"))->click();
        fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_b"))->click();
        QVERIFY(budget->accessibleName().startsWith(QStringLiteral("Token 预算超出")));
        // The error must be set before the click, because confirming starts the store. Being over
        // budget does not stop the confirmation: the update is still sent.
        fixture.projects.updateError = failure(QStringLiteral("store failed"));
        fixture.find<QPushButton>(MCPDebugKeys::llmSkillPickerConfirm())->click();
        QTRY_COMPARE(fixture.projects.updates.size(), 1);
        // Insertion order: b was ticked again last.
        QCOMPARE(*fixture.projects.updates[0].second.selectedSkillIds, (QStringList{"a", "b"}));
        // The closed picker still reports the failed store.
        QTRY_COMPARE(fixture.feedback()->severity, AppFeedbackSeverity::error);
        QCOMPARE(fixture.lastMessage(), publicErrorMessage(failure(QStringLiteral("store failed"))));
    }

    // This picker does not open without a loaded list; it returns false and raises a notice
    // instead. The first call comes before an answer exists, the second after the list has failed.
    void liteEditionKnowledgeBasePickerShowsNotices()
    {
        ConfigFixture fixture(true);
        fixture.setProject(projectWith({}));
        QVERIFY(!showKnowledgeBasePicker(fixture.window.get(), fixture.container));
        Subscription keep = fixture.container.listen(knowledgeBaseListProvider, [](const auto *, const auto &) {});
        QTRY_VERIFY(fixture.container.read(knowledgeBaseListProvider).hasError());
        QVERIFY(!showKnowledgeBasePicker(fixture.window.get(), fixture.container));
        QCOMPARE(fixture.feedback()->severity, AppFeedbackSeverity::error);
        QVERIFY(fixture.lastMessage().startsWith(QStringLiteral("知识库加载失败: ")));
        // The rest of the message is taken from the provider's own error, so the check holds for
        // whichever public text that error maps to.
        QVERIFY(fixture.lastMessage().endsWith(
            publicErrorMessage(fixture.container.read(knowledgeBaseListProvider).error())));
        // The notice offers a retry, since no dialog is open that could hold a retry button.
        QCOMPARE(fixture.feedback()->actionLabel, QStringLiteral("重试"));
        QVERIFY(!fixture.dialog(MCPDebugKeys::text::llmKbPicker));
    }

    void knowledgeBaseLoadFailureUsesThePublicTextAndRetries()
    {
        ConfigFixture fixture;
        fixture.setProject(projectWith({}));
        // The answer is an error that takes 10 ms on the fake clock. Time moves only when the test
        // advances it, so the loading state below is certain and not a race.
        fixture.knowledgeBases.listAnswers.push_back(
            {{}, QStringLiteral("raw server text"), std::chrono::milliseconds(10)});
        Subscription keep = fixture.container.listen(knowledgeBaseListProvider, [](const auto *, const auto &) {});
        QVERIFY(!showKnowledgeBasePicker(fixture.window.get(), fixture.container));
        QCOMPARE(fixture.lastMessage(), QStringLiteral("知识库列表加载中，请稍候..."));
        QVERIFY(!fixture.dialog(MCPDebugKeys::text::llmKbPicker));
        // Advancing by exactly the delay makes the answer due. The provider then holds an error,
        // and the same call reports a failure where it reported loading before.
        fixture.clock.advance(std::chrono::milliseconds(10));
        QTRY_VERIFY(fixture.container.read(knowledgeBaseListProvider).hasError());
        QVERIFY(!showKnowledgeBasePicker(fixture.window.get(), fixture.container));
        QVERIFY(!fixture.lastMessage().contains(QStringLiteral("raw server text")));
        QCOMPARE(fixture.lastMessage(),
                 QStringLiteral("知识库加载失败: ") + publicErrorMessage(failure(QStringLiteral("raw server text"))));
        // Runs the action behind the notice as a click would. It has to ask the service again,
        // which brings the count from 1 to 2.
        fixture.feedback()->onAction();
        QTRY_COMPARE(fixture.knowledgeBases.listCalls, 2);
    }

    void knowledgeBasePickerMergesAndKeepsStaleIds()
    {
        ConfigFixture fixture;
        KnowledgeBase y = knowledgeBaseNamed(QStringLiteral("y"));
        y.documentCount = 4;
        y.description = QStringLiteral("notes");
        // Seven labels, of which the row shows five. The other knowledge base has none and gets no
        // tag area at all.
        y.labels = {"1", "2", "3", "4", "5", "6", "7"};
        KnowledgeBase z = knowledgeBaseNamed(QStringLiteral("z"));
        fixture.loadKnowledgeBases({y, z});
        // x is stored but not listed, y is both, and t1 and t2 are other tools. Only y can appear
        // ticked, while x stays in the selection unseen.
        fixture.setProject(projectWith({}, {"kb/x", "t1", "kb/y", "t2"}));
        QVERIFY(showKnowledgeBasePicker(fixture.window.get(), fixture.container));
        QDialog *dialog = fixture.dialog(MCPDebugKeys::text::llmKbPicker);
        QCOMPARE(checkedIds(dialog, QStringLiteral("llm_kb_picker_item_")), QStringList{"y"});
        QCOMPARE(
            static_cast<ElidingLabel *>(fixture.find<QLabel>(QStringLiteral("llm_kb_picker_subtitle_y")))->fullText(),
            QStringLiteral("4 个文档 · notes"));
        QCOMPARE(fixture.find<QWidget>(QStringLiteral("llm_kb_picker_tags_y"))->findChildren<QLabel *>().size(), 5);
        QVERIFY(!fixture.find<QWidget>(QStringLiteral("llm_kb_picker_tags_z")));
        // x is not listed: clear all is offered next to select all.
        QVERIFY(fixture.find<QPushButton>(QStringLiteral("llm_kb_picker_clear_all"))->isVisibleTo(dialog));
        // z is listed and not chosen, so select all is still offered although the selection holds
        // two ids, as many as there are rows.
        QVERIFY(fixture.find<QPushButton>(QStringLiteral("llm_kb_picker_select_all"))->isVisibleTo(dialog));
        // Clearing removes x as well, which has no row of its own. That is why x is missing from
        // the saved ids further down.
        fixture.find<QPushButton>(QStringLiteral("llm_kb_picker_clear_all"))->click();
        fixture.find<QCheckBox>(QStringLiteral("llm_kb_picker_item_y"))->click();
        fixture.find<QCheckBox>(QStringLiteral("llm_kb_picker_item_z"))->click();
        // Both listed ids are ticked now, so there is nothing left for select all to add.
        QVERIFY(!fixture.find<QPushButton>(QStringLiteral("llm_kb_picker_select_all"))->isVisibleTo(dialog));
        fixture.find<QPushButton>(MCPDebugKeys::llmKbPickerConfirm())->click();
        QTRY_COMPARE(fixture.projects.updates.size(), 1);
        // The other tools keep their order and come first, then the ticked ids in the order of the
        // clicks, with the prefix put back.
        QCOMPARE(*fixture.projects.updates[0].second.selectedToolIds, (QStringList{"t1", "t2", "kb/y", "kb/z"}));

        fixture.setProject(projectWith({}, {"kb/q"}));
        showKnowledgeBasePicker(fixture.window.get(), fixture.container);
        QTRY_VERIFY(fixture.dialog(MCPDebugKeys::text::llmKbPicker));
        // Confirming without a change must not lose q, although it has no row the user could have
        // ticked.
        fixture.find<QPushButton>(MCPDebugKeys::llmKbPickerConfirm())->click();
        QTRY_COMPARE(fixture.projects.updates.size(), 2);
        QCOMPARE(*fixture.projects.updates[1].second.selectedToolIds, QStringList{"kb/q"});
    }

    void knowledgeBaseSaveChangesOnlyThePickersProject()
    {
        ConfigFixture fixture;
        fixture.loadKnowledgeBases({knowledgeBaseNamed(QStringLiteral("a")), knowledgeBaseNamed(QStringLiteral("b"))});
        fixture.loadProjects({projectRecord(QStringLiteral("p"), QStringLiteral("First")),
                              projectRecord(QStringLiteral("q"), QStringLiteral("Second"))});
        // These are copies of listed projects. The tool ids set on them reach the current project
        // through setProject but not the list, and the later checks tell the two apart by that.
        ChatProject p = *fixture.listed(QStringLiteral("p"));
        p.selectedToolIds = {"t1", "kb/a"};
        fixture.setProject(p);
        showKnowledgeBasePicker(fixture.window.get(), fixture.container);
        fixture.find<QCheckBox>(QStringLiteral("llm_kb_picker_item_b"))->click();
        // Switches the current project while the picker for p is still open. The confirmation that
        // follows must save to p, the project the picker was opened with.
        ChatProject q = *fixture.listed(QStringLiteral("q"));
        q.selectedToolIds = {"q-tool"};
        fixture.setProject(q);
        fixture.find<QPushButton>(MCPDebugKeys::llmKbPickerConfirm())->click();
        QTRY_COMPARE(fixture.projects.updates.size(), 1);
        QCOMPARE(fixture.projects.updates[0].first, QStringLiteral("p"));
        // Built from the tools of p: t1 and kb/a were stored, b was ticked. Nothing of q may be
        // mixed in.
        QCOMPARE(*fixture.projects.updates[0].second.selectedToolIds, (QStringList{"t1", "kb/a", "kb/b"}));
        QTRY_COMPARE(fixture.listed(QStringLiteral("p"))->selectedToolIds, (QStringList{"t1", "kb/a", "kb/b"}));
        // The list entry for q never had "q-tool", as only the current copy got it. It must remain
        // empty, which shows that saving p leaves other entries alone.
        QVERIFY(fixture.listed(QStringLiteral("q"))->selectedToolIds.isEmpty());
        QCOMPARE(currentProjectOf(fixture.container)->id, QStringLiteral("q"));
        QCOMPARE(currentProjectOf(fixture.container)->selectedToolIds, QStringList{"q-tool"});

        // The same save again with a failing store. The user must hear about it through an error
        // notice with the public text.
        fixture.projects.updateError = failure(QStringLiteral("down"));
        fixture.setProject(p);
        showKnowledgeBasePicker(fixture.window.get(), fixture.container);
        QTRY_VERIFY(fixture.dialog(MCPDebugKeys::text::llmKbPicker));
        fixture.find<QPushButton>(MCPDebugKeys::llmKbPickerConfirm())->click();
        QTRY_COMPARE(fixture.feedback()->severity, AppFeedbackSeverity::error);
        QCOMPARE(fixture.lastMessage(), publicErrorMessage(failure(QStringLiteral("down"))));
    }

    void goalSelectorFollowsRunsAndSelection()
    {
        ConfigFixture fixture;
        // g2 has an active run of its own, g1 has none. That difference decides which menu items
        // are enabled when each of them is selected.
        fixture.goals.goals.insert(QStringLiteral("p"), {goalRecord("g1", GoalRuntimeStatus::active, "Ship it"),
                                                         goalRecord("g2", GoalRuntimeStatus::paused, "Wait", "run-9")});
        fixture.setProject(projectWith({}));
        auto *control = new GoalComposerControl(fixture.container, false, fixture.window.get());
        fixture.window->layout()->addWidget(control);
        auto *combo = control->findChild<QComboBox *>(MCPDebugKeys::llmGoalSelector());
        // Three entries: the leading "no goal" line and the two goals.
        QTRY_COMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QStringLiteral("无目标"));
        QCOMPARE(combo->itemText(1), QStringLiteral("Ship it"));
        auto *create = control->findChild<QToolButton *>(MCPDebugKeys::llmCreateGoal());
        auto *actions = control->findChild<QToolButton *>(MCPDebugKeys::llmGoalActions());
        QVERIFY(create->isVisibleTo(control) && !actions->isVisibleTo(control));

        // With no goal selected, a running chat locks both the selector and the create button.
        // Clearing the run id must unlock them again.
        fixture.container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("run-1"));
        QVERIFY(!combo->isEnabled() && !create->isEnabled());
        fixture.container.notifier(activeExecutionRunIdProvider).set(std::nullopt);
        QVERIFY(combo->isEnabled() && create->isEnabled());

        combo->setCurrentIndex(1);
        // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex,
        // so the test emits it itself.
        Q_EMIT combo->activated(1);
        QCOMPARE(fixture.container.read(selectedGoalIdProvider), std::optional<QString>(QStringLiteral("g1")));
        // Create and actions take turns: with a goal selected the actions button replaces the
        // create button.
        QVERIFY(!create->isVisibleTo(control) && actions->isVisibleTo(control));
        QCOMPARE(menuWords(control), (QStringList{"edit", "pause", "complete", "cancel", "clear_selection"}));
        // A running chat keeps the menu of a selected goal.
        fixture.container.notifier(activeExecutionRunIdProvider).set(QStringLiteral("run-1"));
        QVERIFY(actions->isVisibleTo(control) && actions->isEnabled());
        fixture.container.notifier(activeExecutionRunIdProvider).set(std::nullopt);

        fixture.container.notifier(selectedGoalIdProvider).select(QStringLiteral("g2"));
        // g2 is paused, so resume stands where pause was. Its own run disables complete and
        // cancel, which is what the "-" marks mean.
        QCOMPARE(menuWords(control), (QStringList{"edit", "resume", "complete-", "cancel-", "clear_selection"}));

        menuAction(control, "clear_selection")->trigger();
        // Clearing only drops the selection. The selector returns to its first entry and the
        // create button comes back.
        QTRY_VERIFY(!fixture.container.read(selectedGoalIdProvider));
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(create->isVisibleTo(control));
    }

    void goalStatusChanges()
    {
        ConfigFixture fixture;
        fixture.goals.goals.insert(QStringLiteral("p"), {goalRecord("g1", GoalRuntimeStatus::active, "Ship it")});
        fixture.setProject(projectWith({}));
        auto *control = new GoalComposerControl(fixture.container, true, fixture.window.get());
        fixture.container.notifier(selectedGoalIdProvider).select(QStringLiteral("g1"));
        QTRY_VERIFY(menuAction(control, "complete"));

        // A cancelled completion dialog changes nothing and shows nothing.
        menuAction(control, "complete")->trigger();
        // Waits until the completion dialog has been asked for, then drains the events, so that a
        // request sent by mistake would have shown up before the check.
        QTRY_COMPARE(fixture.completionGoals.size(), 1);
        drainEvents();
        QVERIFY(fixture.goals.statusChanges.isEmpty());
        QVERIFY(!fixture.feedback());

        // Now the dialog answers. The summary has to travel with the status change, and so does
        // the goal's version.
        fixture.completionAnswer = GoalCompletion{QStringLiteral("done"), {}};
        menuAction(control, "complete")->trigger();
        QTRY_COMPARE(fixture.goals.statusChanges.size(), 1);
        QCOMPARE(fixture.goals.statusChanges[0].status, GoalRuntimeStatus::completed);
        QCOMPARE(fixture.goals.statusChanges[0].completion->summary, QStringLiteral("done"));
        QCOMPARE(fixture.goals.statusChanges[0].goal.version, 3);
        // A goal that has been completed is deselected, so the next part must select it again
        // before it can go on.
        QTRY_VERIFY(!fixture.container.read(selectedGoalIdProvider));
        QCOMPARE(fixture.lastMessage(), QStringLiteral("目标已更新"));

        // Cancelling asks first; keeping the goal sends nothing.
        fixture.container.notifier(selectedGoalIdProvider).select(QStringLiteral("g1"));
        QTRY_VERIFY(menuAction(control, "cancel"));
        menuAction(control, "cancel")->trigger();
        QTRY_VERIFY(fixture.dialog(MCPDebugKeys::text::llmGoalCancelDialog));
        // Rejecting the question must leave the count of changes at 1. The second round confirms,
        // and only then is the second change sent.
        fixture.dialog(MCPDebugKeys::text::llmGoalCancelDialog)->reject();
        drainEvents();
        QCOMPARE(fixture.goals.statusChanges.size(), 1);
        menuAction(control, "cancel")->trigger();
        QTRY_VERIFY(fixture.dialog(MCPDebugKeys::text::llmGoalCancelDialog));
        fixture.find<QPushButton>(QStringLiteral("llm_goal_cancel_confirm"))->click();
        QTRY_COMPARE(fixture.goals.statusChanges.size(), 2);
        QCOMPARE(fixture.goals.statusChanges[1].status, GoalRuntimeStatus::cancelled);
        QTRY_VERIFY(!fixture.container.read(selectedGoalIdProvider));

        // A failure keeps the selection and shows the public text.
        fixture.container.notifier(selectedGoalIdProvider).select(QStringLiteral("g1"));
        // The failing call is still recorded by the fake, so the count reaches 3 even though the
        // change is refused. What differs from the successful changes is that g1 stays selected.
        fixture.goals.changeError = failure(QStringLiteral("nope"));
        QTRY_VERIFY(menuAction(control, "pause"));
        menuAction(control, "pause")->trigger();
        QTRY_COMPARE(fixture.goals.statusChanges.size(), 3);
        QCOMPARE(fixture.goals.statusChanges[2].status, GoalRuntimeStatus::paused);
        QTRY_COMPARE(fixture.lastMessage(), publicErrorMessage(failure(QStringLiteral("nope"))));
        QCOMPARE(fixture.container.read(selectedGoalIdProvider), std::optional<QString>(QStringLiteral("g1")));
    }

    void goalCreateAndEditGoThroughTheEditor()
    {
        ConfigFixture fixture;
        fixture.goals.goals.insert(QStringLiteral("p"), {goalRecord("g1", GoalRuntimeStatus::active, "Ship it")});
        fixture.setProject(projectWith({}));
        auto *control = new GoalComposerControl(fixture.container, false, fixture.window.get());
        auto *create = control->findChild<QToolButton *>(MCPDebugKeys::llmCreateGoal());
        QTRY_VERIFY(create->isEnabled());
        // The default seam answers nothing: nothing is created.
        create->click();
        QTRY_COMPARE(fixture.editorGoals.size(), 1);
        // Creating opens the editor without a goal, whereas editing passes the selected one. This
        // is how the editor can tell the two cases apart.
        QVERIFY(!fixture.editorGoals[0]);
        drainEvents();
        QVERIFY(fixture.goals.created.isEmpty());

        GoalEditorResult result;
        result.goal.objective = QStringLiteral("Write docs");
        result.unattendedContinuationEnabled = true;
        // The answer stays set, so the edit later in this test receives the same result, including
        // its unattended flag.
        fixture.editorAnswer = result;
        create->click();
        QTRY_COMPARE(fixture.goals.created.size(), 1);
        QCOMPARE(fixture.goals.created[0].first, QStringLiteral("p"));
        QCOMPARE(fixture.goals.created[0].second.objective, QStringLiteral("Write docs"));
        // The goal that was just created becomes the selected one. Its id is the one returned by
        // the fake gateway.
        QTRY_COMPARE(fixture.container.read(selectedGoalIdProvider),
                     std::optional<QString>(QStringLiteral("new-goal")));
        QCOMPARE(fixture.lastMessage(), QStringLiteral("目标已创建"));

        fixture.container.notifier(selectedGoalIdProvider).select(QStringLiteral("g1"));
        QTRY_VERIFY(menuAction(control, "edit"));
        menuAction(control, "edit")->trigger();
        QTRY_COMPARE(fixture.goals.updated.size(), 1);
        QCOMPARE(fixture.editorGoals.last()->id, QStringLiteral("g1"));
        QCOMPARE(fixture.goals.updated[0].goal.id, QStringLiteral("g1"));
        QVERIFY(fixture.goals.updated[0].unattended);
    }

    // The fixture replaces the goal gateway even in lite mode, so this test builds a second
    // container with only the language overrides to reach the edition's own gateway.
    void liteEditionGoalSelectorShowsTheFailure()
    {
        ConfigFixture fixture(true);
        // The edition's own gateway.
        ProviderContainer lite(Screens::languageOverrides(QStringLiteral("zh_CN")));
        lite.notifier(currentProjectProvider).setProject(projectWith({}));
        auto *control = new GoalComposerControl(lite, true, fixture.window.get());
        auto *failed = control->findChild<QLabel *>(MCPDebugKeys::llmGoalFailed());
        QTRY_VERIFY(failed->isVisibleTo(control));
        // The tooltip has to carry a diagnostic code, and the create button stays available
        // despite the failure.
        QVERIFY(failed->toolTip().contains(QStringLiteral("QX-")));
        QVERIFY(control->findChild<QToolButton *>(MCPDebugKeys::llmCreateGoal())->isVisibleTo(control));
        // The control's parent is the fixture's window, which lives longer than the container
        // declared in this test. Deleting the control here keeps it from outliving the container
        // it was given.
        delete control;
    }

    // ---- Chat settings

    void chatSettingsSteps()
    {
        ConfigFixture fixture;
        ChatProject project = projectWith({});
        project.agentMode = AgentMode::agent;
        // 12 is not among the ten step choices, so the box gets an eleventh entry marked as
        // custom, selected at index 10.
        project.agentConfig.maxSteps = 12;
        project.settings.maxTokens = 8192;
        project.settings.candidateMemoryTtlDays = 400;
        ChatSettingsDialog *dialog = open(fixture, project);
        auto *steps = dialog->findChild<QComboBox *>(MCPDebugKeys::llmAgentMaxSteps());
        QCOMPARE(steps->count(), 11);
        QCOMPARE(steps->itemText(10), QStringLiteral("自定义 (12)"));
        QCOMPARE(steps->currentIndex(), 10);
        steps->setCurrentIndex(4);
        // A choice by index alone would not count as a user action, so the signal is sent too.
        // Once 10 is chosen the custom entry has no use, and the box shrinks back to ten entries.
        Q_EMIT steps->activated(4);
        QCOMPARE(dialog->draft().agentMaxSteps, 10);
        QTRY_COMPARE(steps->count(), 10);
        QCOMPARE(steps->currentText(), QStringLiteral("10"));

        auto *tokens = dialog->findChild<QComboBox *>(MCPDebugKeys::llmSettingsMaxTokens());
        QCOMPARE(tokens->currentText(), QStringLiteral("8K"));
        QCOMPARE(tokens->itemText(7), QStringLiteral("512K"));
        // 8192 is one of the standard token choices, so no custom entry is added and the count
        // stays at nine.
        QCOMPARE(tokens->count(), 9);
        auto *ttl = dialog->findChild<QComboBox *>(MCPDebugKeys::llmSettingsCandidateMemoryTtl());
        // The stored 400 days is above the limit, so the form opens with 365.
        QCOMPARE(ttl->currentData().toInt(), 365);
    }

    void chatSettingsAgentSection()
    {
        ConfigFixture fixture;
        ChatProject project = projectWith({});
        // Zero is below the shortest retention, so the draft opens with 1 day. The workspace
        // fields are filled to show that even a ready workspace brings no coding switch.
        project.settings.candidateMemoryTtlDays = 0;
        project.workspace.path = QStringLiteral("/w");
        project.workspace.gitState = WorkspaceGitState::ready;
        ChatSettingsDialog *dialog = open(fixture, project);
        QCOMPARE(dialog->draft().candidateMemoryTtlDays, 1);
        auto *section = dialog->findChild<QWidget *>(MCPDebugKeys::llmAgentSettings());
        QVERIFY(!section->isVisibleTo(dialog));
        // The agent settings are hidden in chat mode. The click has to change the draft's mode and
        // reveal the section together.
        dialog->findChild<QAbstractButton *>(MCPDebugKeys::llmAgentModeSwitch())->click();
        QVERIFY(section->isVisibleTo(dialog));
        QCOMPARE(dialog->draft().agentMode, AgentMode::agent);
        // Not connected in this edition: no coding switch.
        QVERIFY(!dialog->findChild<QWidget *>(MCPDebugKeys::llmCodingEnabled()));
        QVERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::llmPlanningModelNotice()));
        QVERIFY(dialog->findChild<QWidget *>(MCPDebugKeys::llmAgentModeNotice()));
    }

    void chatSettingsRangeWarning()
    {
        ConfigFixture fixture;
        ChatProject project = projectWith({});
        // The penalty is not clamped on opening, unlike the temperature, so the bad value reaches
        // the save. There the range check stops it with a warning, nothing is sent, and the dialog
        // stays open for a correction.
        project.settings.frequencyPenalty = -2.5;
        QVERIFY(open(fixture, project));
        fixture.find<QPushButton>(MCPDebugKeys::llmSettingsSave())->click();
        QTRY_COMPARE(fixture.lastMessage(), QStringLiteral("Frequency Penalty 需在 -2 ~ 2 之间"));
        QCOMPARE(fixture.feedback()->severity, AppFeedbackSeverity::warning);
        QVERIFY(fixture.projects.updates.isEmpty());
        QVERIFY(fixture.dialog(MCPDebugKeys::text::llmChatSettingsDialog));
    }

    void reviewerDropsStaleAnswers()
    {
        ConfigFixture fixture;
        // The third provider is switched off by its last field and must not be offered. The box
        // therefore holds three entries: no reviewer, A and B.
        fixture.providers = {ProviderDetail{"A", "Alpha", "m", true}, ProviderDetail{"B", "Beta", "m", true},
                             ProviderDetail{"C", "Off", "m", false}};
        ChatSettingsDialog *dialog = open(fixture, projectWith({}));
        auto *box = dialog->findChild<QComboBox *>(MCPDebugKeys::approvalReviewerProvider());
        QTRY_COMPARE(box->count(), 3);
        auto *line = dialog->findChild<QLabel *>(MCPDebugKeys::approvalReviewerCompatibility());
        auto *checking = dialog->findChild<QWidget *>(MCPDebugKeys::approvalReviewerChecking());
        QVERIFY(!line->isVisibleTo(dialog) && !checking->isVisibleTo(dialog));
        choose(box, "A");
        // B is chosen while the check for A is still open, so two checks are pending and only the
        // second one matters.
        choose(box, "B");
        QCOMPARE(fixture.reviewer.asked, (QStringList{"A", "B"}));
        QVERIFY(checking->isVisibleTo(dialog));
        // This answers the check for A. It says compatible, but B is selected, so it must be
        // ignored: the spinner goes on and the result stays unspecified.
        fixture.reviewer.replies.complete(0, llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE);
        drainEvents();
        QVERIFY(checking->isVisibleTo(dialog));
        QCOMPARE(dialog->reviewerCompatibility(), llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNSPECIFIED);
        // This is the answer for the current choice, so it ends the spinner and shows its text
        // both in the dialog and as a notice.
        fixture.reviewer.replies.complete(1, llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_INCOMPATIBLE_OUTPUT);
        QTRY_VERIFY(line->isVisibleTo(dialog));
        QCOMPARE(line->text(),
                 QStringLiteral("This model cannot produce the strict reviewer response and will not be saved."));
        QCOMPARE(fixture.lastMessage(), line->text());

        // An empty value means no reviewer. That needs no check, so the number of requests stays
        // at 2 and both indicators disappear.
        choose(box, "");
        QCOMPARE(fixture.reviewer.asked.size(), 2);
        QVERIFY(!line->isVisibleTo(dialog) && !checking->isVisibleTo(dialog));
    }

    void reviewerFailureBlocksTheSave()
    {
        ConfigFixture fixture;
        fixture.providers = {ProviderDetail{"A", "Alpha", "m", true}};
        ChatSettingsDialog *dialog = open(fixture, projectWith({}));
        auto *box = dialog->findChild<QComboBox *>(MCPDebugKeys::approvalReviewerProvider());
        QTRY_COMPARE(box->count(), 2);
        choose(box, "A");
        // A check that fails is not taken as a pass: it leaves the state at unavailable.
        fixture.reviewer.replies.fail(0, failure(QStringLiteral("x")));
        QTRY_COMPARE(dialog->reviewerCompatibility(), llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_UNAVAILABLE);
        fixture.find<QPushButton>(MCPDebugKeys::llmSettingsSave())->click();
        // Saving does not settle for the unavailable state but asks once more. Had this second
        // check succeeded, it could have cleared the way.
        QCOMPARE(fixture.reviewer.asked.size(), 2);
        fixture.reviewer.replies.fail(1, failure(QStringLiteral("x")));
        QTRY_COMPARE(fixture.lastMessage(), QStringLiteral("The reviewer compatibility check is unavailable."));
        // Drains the events before looking at the updates, so that a save sent in spite of the
        // failure would be seen. The dialog must also have left its saving state.
        drainEvents();
        QVERIFY(fixture.projects.updates.isEmpty());
        QVERIFY(!dialog->saving());
    }

    void storedCompatibleReviewerIsNotAskedAgain()
    {
        ConfigFixture fixture;
        fixture.providers = {ProviderDetail{"A", "Alpha", "m", true}};
        ChatProject project = projectWith({});
        // The stored reviewer is not among the providers. It still gets an entry of its own, which
        // makes three with the empty one and A, so that opening the dialog does not silently
        // switch the reviewer off.
        project.approvalReviewer = {ApprovalReviewerMode::loopbackOllama, QStringLiteral("missing")};
        ChatSettingsDialog *dialog = open(fixture, project);
        auto *box = dialog->findChild<QComboBox *>(MCPDebugKeys::approvalReviewerProvider());
        QTRY_COMPARE(box->count(), 3);
        QCOMPARE(box->currentText(), QStringLiteral("Configured local reviewer is unavailable"));
        // Checked after the first frame, without a notice.
        QTRY_COMPARE(fixture.reviewer.asked, QStringList{"missing"});
        fixture.reviewer.replies.complete(0, llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE);
        QTRY_COMPARE(dialog->reviewerCompatibility(), llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE);
        // The check on opening was not started by the user, so its result raises no feedback.
        QVERIFY(!fixture.feedback());
        fixture.projects.updateReply.set_success(true);
        fixture.find<QPushButton>(MCPDebugKeys::llmSettingsSave())->click();
        QTRY_COMPARE(fixture.projects.updates.size(), 1);
        // The earlier result was compatible and the choice has not changed, so saving relies on it
        // and sends no second check.
        QCOMPARE(fixture.reviewer.asked.size(), 1);
        QCOMPARE(fixture.projects.updates[0].second.approvalReviewer->provider_id(), std::string("missing"));
    }

    void liteEditionSaveFails()
    {
        ConfigFixture fixture(true);
        ChatSettingsDialog *dialog = open(fixture, projectWith({}));
        auto *save = fixture.find<QPushButton>(MCPDebugKeys::llmSettingsSave());
        save->click();
        // The condition is polled, and at first there may be no event at all. Falling back to info
        // keeps the read valid until the error arrives.
        QTRY_COMPARE(fixture.feedback() ? fixture.feedback()->severity : AppFeedbackSeverity::info,
                     AppFeedbackSeverity::error);
        QVERIFY(fixture.lastMessage().startsWith(QStringLiteral("保存失败: ")));
        QVERIFY(fixture.lastMessage().endsWith(QStringLiteral("（诊断编号：QX-2000）")));
        QVERIFY(fixture.dialog(MCPDebugKeys::text::llmChatSettingsDialog));
        // After the failure the dialog has to be usable again: still open, no longer saving, with
        // the button back to its label and enabled.
        QVERIFY(!dialog->saving());
        QCOMPARE(save->text(), QStringLiteral("保存"));
        QVERIFY(save->isEnabled());
    }

    void saveRunsOnceAndKeepsUntouchedValues()
    {
        ConfigFixture fixture;
        fixture.loadProjects({projectRecord(QStringLiteral("p"))});
        ChatProject project = *fixture.listed(QStringLiteral("p"));
        // 1.5 lies beyond the slider's top of 1. It must still be displayed and sent as stored,
        // since the user never moves the slider.
        project.settings.temperature = 1.5;
        project.settings.frequencyPenalty = -1;
        ChatSettingsDialog *dialog = open(fixture, project);
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::llmSettingsTemperatureValue())->text(),
                 QStringLiteral("1.5"));
        // Holds the reply to the update so the saving state can be looked at. The call itself is
        // recorded before that, as the single update below shows.
        fixture.projects.holds.hold(QStringLiteral("updateProject"));
        fixture.projects.updateReply.set_success(true);
        auto *save = fixture.find<QPushButton>(MCPDebugKeys::llmSettingsSave());
        save->click();
        QTRY_VERIFY(dialog->saving());
        QVERIFY(!save->isEnabled());
        QVERIFY(fixture.find<QWidget>(MCPDebugKeys::llmSettingsSaveProgress())->isVisibleTo(save));
        // The button is disabled, so a second click would prove nothing. Calling save directly
        // tests the guard inside the dialog, which must not send a second update.
        fixture.window->findChild<ChatSettingsDialog *>()->save();
        QCOMPARE(fixture.projects.updates.size(), 1);
        const ProjectUpdate sent = fixture.projects.updates[0].second;
        QCOMPARE(sent.settings->temperature(), 1.5f);
        QCOMPARE(sent.settings->frequency_penalty(), -1.0f);
        // Releasing the reply lets the save finish. Only now may the dialog close and the success
        // message appear.
        fixture.projects.holds.release(QStringLiteral("updateProject"));
        QTRY_VERIFY(!fixture.dialog(MCPDebugKeys::text::llmChatSettingsDialog));
        QCOMPARE(fixture.lastMessage(), QStringLiteral("设置已保存"));
        // Without a project in the answer, the local copy goes into the list.
        QCOMPARE(fixture.listed(QStringLiteral("p"))->settings.temperature, 1.5);
    }

    void unsuccessfulAnswerKeepsTheDialogOpen()
    {
        ConfigFixture fixture;
        fixture.loadProjects({projectRecord(QStringLiteral("p"))});
        // The changed prompt sits on this copy only; the list entry has an empty one. The last
        // check relies on that difference.
        ChatProject project = *fixture.listed(QStringLiteral("p"));
        project.systemPrompt = QStringLiteral("old");
        ChatSettingsDialog *dialog = open(fixture, project);
        dialog->findChild<QPlainTextEdit *>(MCPDebugKeys::llmSettingsSystemPrompt())->setPlainText("new");
        // The call itself succeeds but its answer says that it did not work. That must be treated
        // as a failure: an error notice, an open dialog and an untouched list.
        fixture.projects.updateReply.set_success(false);
        fixture.find<QPushButton>(MCPDebugKeys::llmSettingsSave())->click();
        QTRY_COMPARE(fixture.feedback() ? fixture.feedback()->severity : AppFeedbackSeverity::info,
                     AppFeedbackSeverity::error);
        QVERIFY(fixture.lastMessage().startsWith(QStringLiteral("保存失败: ")));
        QVERIFY(fixture.dialog(MCPDebugKeys::text::llmChatSettingsDialog));
        QCOMPARE(*fixture.projects.updates[0].second.systemPrompt, QStringLiteral("new"));
        QCOMPARE(fixture.listed(QStringLiteral("p"))->systemPrompt, QString());
    }

    void sliderWritesOnlyOnAUserMove()
    {
        ConfigFixture fixture;
        ChatProject project = projectWith({});
        project.settings.temperature = 1.5;
        ChatSettingsDialog *dialog = open(fixture, project);
        auto *slider = dialog->findChild<QSlider *>(MCPDebugKeys::llmSettingsTemperature());
        // The handle sits at its last position, 20, because 1.5 is above the span. Placing it
        // there must not write 1.0 into the draft.
        QCOMPARE(slider->value(), 20);
        QCOMPARE(dialog->draft().temperature, 1.5);
        slider->triggerAction(QAbstractSlider::SliderSingleStepSub);
        // One step down from 20 is 19, and 19 / 20 = 0.95. From now on the slider decides and the
        // stored 1.5 is gone.
        QCOMPARE(dialog->draft().temperature, 0.95);
        // The label has one decimal. The double nearest to 0.95 is slightly below it, so it rounds
        // to "0.9" and not to "1.0".
        QCOMPARE(dialog->findChild<QLabel *>(MCPDebugKeys::llmSettingsTemperatureValue())->text(),
                 QStringLiteral("0.9"));
    }

    // ---- Pictures

    void screenshots_data() { Screens::addLanguageAndThemeRows(); }
    // Runs once per language and theme row. Each picture has its own block, so a fixture with its
    // window and dialogs is gone before the next one is built.
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        Screens::applyLook(dark);
        const QString suffix = language + (dark ? QStringLiteral("_dark") : QString());
        {
            ConfigFixture fixture(false, language);
            fixture.setProject(projectWith({"a", "b"}));
            // The inspection is negative, so the picture shows "locked" as a skill that cannot be
            // chosen.
            fixture.skills.inspections.insert("locked", SkillDependencyInspection{"locked", false});
            // A failed sync brings up the banner. Its message comes from the fake and not from the
            // translations, so the text is picked to suit the language of the picture.
            fixture.skills.syncReply = RepoSyncState{RepoSyncStatus::failed,
                                                     language == QStringLiteral("en_US")
                                                         ? QStringLiteral("the service did not answer")
                                                         : QStringLiteral("服务未响应"),
                                                     0};
            showSkillPicker(fixture.window.get(), fixture.container);
            QList<SkillInfo> skills = sampleSkills();
            skills[0].isBuiltin = true;
            // A long name makes the picture show how a row wraps in the narrow dialog. The added
            // workflow skill brings a fourth category into view.
            skills[1].name = QStringLiteral("A rather long skill name that needs two lines in this narrow dialog");
            skills.append(configScreenSkill("w", 1200, SkillCategory::workflow));
            fixture.skills.lists.complete(0, skills);
            QTRY_VERIFY(fixture.find<QCheckBox>(QStringLiteral("llm_skill_picker_item_a")));
            // The banner depends on the sync reply, not on the list, so it needs a wait of its own
            // before the picture is taken.
            QTRY_VERIFY(fixture.find<QWidget>(MCPDebugKeys::llmSkillPickerSyncBanner())->isVisible());
            drainEvents();
            QDialog *picker = fixture.dialog(MCPDebugKeys::text::llmSkillPicker);
            QVERIFY(picker);
            qInfo() << "picker size" << picker->size();
            QVERIFY(Screens::shoot(picker, QStringLiteral("llm_skill_picker_") + suffix + QStringLiteral(".png")));
        }
        {
            ConfigFixture fixture(false, language);
            KnowledgeBase notes = knowledgeBaseNamed(QStringLiteral("notes"), QStringLiteral("Product notes"));
            notes.documentCount = 12;
            notes.description = QStringLiteral("Plans and meeting minutes");
            // Seven labels against a limit of five, so the picture shows the cut. The second entry
            // has neither labels nor a description and shows the plain row.
            notes.labels = {"plan", "meeting", "2024", "roadmap", "design", "extra", "more"};
            KnowledgeBase code = knowledgeBaseNamed(QStringLiteral("code"), QStringLiteral("Code base"));
            code.documentCount = 340;
            fixture.loadKnowledgeBases({notes, code});
            fixture.setProject(projectWith({}, {"kb/notes"}));
            showKnowledgeBasePicker(fixture.window.get(), fixture.container);
            drainEvents();
            QVERIFY(Screens::shoot(fixture.dialog(MCPDebugKeys::text::llmKbPicker),
                                   QStringLiteral("llm_kb_picker_") + suffix + QStringLiteral(".png")));
        }
        {
            ConfigFixture fixture(false, language);
            fixture.goals.goals.insert(QStringLiteral("p"),
                                       {goalRecord("g1", GoalRuntimeStatus::active, "Ship the release notes")});
            fixture.setProject(projectWith({}));
            // The control goes into a strip of its own, so the picture holds just the strip and
            // not the whole window.
            auto *strip = new QWidget(fixture.window.get());
            auto *row = new QHBoxLayout(strip);
            auto *empty = new GoalComposerControl(fixture.container, false, strip);
            row->addWidget(empty);
            row->addStretch(1);
            fixture.window->layout()->addWidget(strip);
            // Two entries, the "no goal" line and g1, mean that the goals have loaded. A picture
            // taken earlier would show an unfinished control.
            QTRY_COMPARE(empty->findChild<QComboBox *>()->count(), 2);
            drainEvents();
            QVERIFY(Screens::shoot(strip, QStringLiteral("llm_goal_control_none_") + suffix + QStringLiteral(".png")));
            fixture.container.notifier(selectedGoalIdProvider).select(QStringLiteral("g1"));
            drainEvents();
            QVERIFY(
                Screens::shoot(strip, QStringLiteral("llm_goal_control_selected_") + suffix + QStringLiteral(".png")));
        }
        {
            ConfigFixture fixture(false, language);
            fixture.providers = {ProviderDetail{"A", "Ollama", "qwen", true}};
            ChatProject project = projectWith({});
            project.agentMode = AgentMode::agent;
            project.agentConfig.maxSteps = 12;
            project.approvalReviewer = {ApprovalReviewerMode::loopbackOllama, QStringLiteral("A")};
            ChatSettingsDialog *dialog = open(fixture, project);
            // The check has to be requested before it can be answered, because replies are
            // addressed by the index of their call.
            QTRY_COMPARE(fixture.reviewer.asked.size(), 1);
            fixture.reviewer.replies.complete(0, llmpb::APPROVAL_REVIEWER_COMPATIBILITY_STATUS_COMPATIBLE);
            drainEvents();
            QDialog *shown = fixture.dialog(MCPDebugKeys::text::llmChatSettingsDialog);
            QVERIFY(Screens::shoot(shown, QStringLiteral("llm_chat_settings_") + suffix + QStringLiteral(".png")));
            // A widget placed in a QScrollArea has the viewport as its parent, and the viewport's
            // parent is the area itself, hence the two steps. If the cast fails, the scrolling is
            // skipped.
            auto *scroll = dialog->parentWidget()->parentWidget();
            if (auto *area = qobject_cast<QScrollArea *>(scroll))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
            drainEvents();
            QVERIFY(
                Screens::shoot(shown, QStringLiteral("llm_chat_settings_bottom_") + suffix + QStringLiteral(".png")));
        }
        // The look applies beyond this test, so the light theme is put back at the end.
        Screens::applyLook(false);
    }

private:
    // Picks an entry by its data, the way a user would. The signal has to be emitted by hand, as
    // setCurrentIndex does not send activated. An empty value selects the entry for no reviewer,
    // and a value that is not in the box fails the test.
    static void choose(QComboBox *box, const QString &value)
    {
        const int index = box->findData(value);
        QVERIFY(index >= 0);
        box->setCurrentIndex(index);
        Q_EMIT box->activated(index);
    }

    // Starts the dialog's coroutine and keeps its task in the fixture, because it runs on after
    // this call returns. The dialog is expected to be visible already, without a wait. Returns the
    // settings widget found inside the outer QDialog, or null when no dialog is shown.
    static ChatSettingsDialog *open(ConfigFixture &fixture, const ChatProject &project)
    {
        fixture.settingsTask.emplace(showChatSettingsDialog(fixture.window.get(), fixture.container, project));
        QDialog *dialog = fixture.dialog(MCPDebugKeys::text::llmChatSettingsDialog);
        return dialog ? dialog->findChild<ChatSettingsDialog *>() : nullptr;
    }
};

APP_TEST(TestProjectConfigScreens)
#include "test_project_config_screens.moc"
