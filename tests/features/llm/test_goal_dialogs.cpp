/*
 * Tests the dialogs that edit and complete a goal at two levels: the plain functions in
 * goal_dialogs, called with drafts and no window, and the real dialogs, driven through their
 * widgets. Both levels build their input with the helpers at the top, above all editedGoal(),
 * whose ids, texts and numbers the expectations repeat. In the widget tests GoalFixture opens a
 * dialog as a coroutine, collect() stores its outcome in a shared Opened record, and shownDialog()
 * finds the visible dialog by object name. A test then edits and clicks widgets looked up by name,
 * waits for done, and only then reads the result.
 */
#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/i18n/i18n_service.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/screens/goal_dialog_rules.h"
#include "features/llm/ui/widgets/chat/goals/goal_completion_dialog.h"
#include "features/llm/ui/widgets/chat/goals/goal_editor_dialog.h"
#include "llm_provider_fakes.h"
#include "support/app_test.h"
#include "support/screens.h"

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <memory>

namespace tc = tessaramundelion::common;

namespace {

// Builds a criterion whose artifact and run ids derive from its own id: "cx" gives "cx-artifact"
// and "cx-run". A test can therefore tell which criterion a carried-over id came from.
GoalRuntimeCriterion criterion(const QString &id, const QString &description, llmpb::GoalCriterionVerification how,
                               llmpb::GoalCriterionStatus status = llmpb::GOAL_CRITERION_STATUS_PENDING,
                               const QString &evidence = {})
{
    // Designated initializers must follow the order in which the struct declares its fields. The
    // verifier is not named here, so a caller that wants one sets it afterwards, as editedGoal()
    // does.
    return GoalRuntimeCriterion{.criterionId = id,
                                .description = description,
                                .verification = how,
                                .status = status,
                                .evidenceSummary = evidence,
                                .artifactIds = {id + QStringLiteral("-artifact")},
                                .runIds = {id + QStringLiteral("-run")}};
}

// These enum values convert to int by themselves, so they can fill the QList<int> columns of the
// data tables; the checks cast the actual value with int() to compare.
constexpr auto kSystem = llmpb::GOAL_CRITERION_VERIFICATION_SYSTEM;
constexpr auto kUser = llmpb::GOAL_CRITERION_VERIFICATION_USER;
constexpr auto kSatisfied = llmpb::GOAL_CRITERION_STATUS_SATISFIED;

// The artifact count is the mark by which a test recognises the verifier again after an edit.
llmpb::GoalSystemVerifier verifier(int artifacts)
{
    llmpb::GoalSystemVerifier v;
    v.set_require_run_completed(true);
    v.set_minimum_artifact_count(artifacts);
    return v;
}

// The stored goal that edits start from. Its two criteria differ in verification, and its two
// constraints differ in kind and mandatory flag, so a result that mixes them up or falls back to
// defaults fails the comparison.
GoalRuntime editedGoal()
{
    GoalRuntime goal;
    goal.id = QStringLiteral("g1");
    goal.version = 4;
    goal.objective = QStringLiteral("Ship the report");
    GoalRuntimeCriterion x = criterion(QStringLiteral("cx"), QStringLiteral("x"), kSystem);
    // Only "x" gets a verifier. Tests look for the count 2 to prove that this very verifier
    // survived the edit.
    x.systemVerifier = verifier(2);
    goal.criteria = {x, criterion(QStringLiteral("cy"), QStringLiteral("y"), kUser)};
    // The five limits all differ, so a value that lands in the wrong budget field is noticed.
    goal.budget = GoalBudgetValues{
        .maxTokens = 5000, .maxCredits = 7, .maxDurationSeconds = 600, .maxRuns = 3, .maxConsecutiveNoProgressRuns = 2};
    // The first constraint is not mandatory and the second is. The draft tests depend on this
    // order, because the draft has one kind and one switch for the whole list.
    goal.constraints = {
        {QStringLiteral("k1"), llmpb::GOAL_CONSTRAINT_KIND_PRIVACY, QStringLiteral("stay local"), false},
        {QStringLiteral("k2"), llmpb::GOAL_CONSTRAINT_KIND_COST, QStringLiteral("under budget"), true},
    };
    goal.priority = llmpb::GOAL_PRIORITY_HIGH;
    goal.permissionProfile = {GoalPermissionProfileKind::autonomous, QStringLiteral("profile-9")};
    goal.unattendedContinuationEnabled = true;
    return goal;
}

// Returns the visible dialog with this object name, or null. Tests use it both ways: non-null
// proves that a dialog opened, null that it closed. A hidden dialog that still exists does not
// count.
ResponsiveDialog *shownDialog(const QString &name)
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        // A visible top-level widget with the right name but another type ends the search with
        // null, because the cast fails.
        if (widget->objectName() == name && widget->isVisible())
            return qobject_cast<ResponsiveDialog *>(widget);
        // Covers a dialog that is embedded in a window instead of being a window itself.
        // findChild() gives one match per window; if that one is hidden, the search goes on with
        // the next window.
        if (auto *child = widget->findChild<ResponsiveDialog *>(name); child && child->isVisible())
            return child;
    }
    return nullptr;
}

// Outcome of one dialog. Two fields are needed because an empty result alone cannot tell a dialog
// that is still open from one that was dismissed: open is done == false, dismissed is done == true
// with no result.
template <typename T>
struct Opened
{
    std::optional<T> result;
    bool done = false;
};

// Awaits the dialog and records its outcome. Both parameters are taken by value so that they live
// in the coroutine frame: the record stays valid even when the fixture has meanwhile been given a
// new one.
template <typename T>
QCoro::Task<> collect(QCoro::Task<std::optional<T>> task, std::shared_ptr<Opened<T>> into)
{
    // The result is written before the flag, so whoever sees done can read the result.
    into->result = co_await std::move(task);
    into->done = true;
}

// A window of the given size that the dialogs open over, with the shipped tables of a language.
struct GoalFixture
{
    // Without arguments the texts are Chinese, which is why the widget tests compare with Chinese
    // labels. The size matters to the screenshots, which open the dialogs over a narrow and a wide
    // window.
    explicit GoalFixture(const QString &language = QStringLiteral("zh_CN"), QSize size = QSize(900, 700))
        : container(Screens::languageOverrides(language))
    {
        window.resize(size);
        window.show();
    }

    // Opens the editor, for a new goal when none is given, and returns it once pending events have
    // run; null means that it did not appear. The outcome goes into the record that editor points
    // to at the time of the call, so a second opening whose result matters needs a new record
    // first.
    ResponsiveDialog *openEditor(std::optional<GoalRuntime> goal = std::nullopt)
    {
        fireAndForget(collect(showGoalEditorDialog(&window, container, std::move(goal)), editor));
        drainEvents();
        return shownDialog(QStringLiteral("llm_goal_editor_dialog"));
    }
    // Does the same for the completion dialog, with a record of its own, so one fixture can open
    // both without mixing their outcomes.
    ResponsiveDialog *openCompletion(GoalRuntime goal)
    {
        fireAndForget(collect(showGoalCompletionDialog(&window, container, std::move(goal)), completion));
        drainEvents();
        return shownDialog(QStringLiteral("llm_goal_completion_dialog"));
    }

    // Members are destroyed in reverse order, so the container, declared first, outlives the
    // window that the dialogs open over.
    ProviderContainer container;
    QWidget window;
    std::shared_ptr<Opened<GoalEditorResult>> editor = std::make_shared<Opened<GoalEditorResult>>();
    std::shared_ptr<Opened<GoalCompletion>> completion = std::make_shared<Opened<GoalCompletion>>();
};

// Finds a descendant by type and object name. A null root gives null instead of a crash, and so
// does a name that exists only on a widget of another type. Tests also use the null to prove that
// a control is absent.
template <typename T>
T *in(QWidget *root, const QString &name)
{
    return root ? root->findChild<T *>(name) : nullptr;
}

// The scrolled content of a dialog at its full height, to see every control.
bool shootWholeContent(QDialog *dialog, const QString &name)
{
    // Takes the first scroll area in the dialog. Without one, or with an empty one, the function
    // returns false and the caller's QVERIFY fails.
    auto *scroll = dialog->findChild<QScrollArea *>();
    if (!scroll || !scroll->widget())
        return false;
    QWidget *content = scroll->widget();
    // heightForWidth() is negative for a widget whose height does not depend on its width; the
    // size hint is used then. The old size is not restored here, so the normal picture of a dialog
    // is taken before this one.
    content->resize(content->width(), content->heightForWidth(content->width()) > 0
                                          ? content->heightForWidth(content->width())
                                          : content->sizeHint().height());
    return Screens::shoot(content, name);
}

// Reduces a result to its criterion texts, so that one comparison covers their number, order and
// trimming.
QStringList criterionLines(const GoalEditorResult &result)
{
    QStringList lines;
    for (const GoalCriterionFields &c : result.goal.criteria)
        lines.append(c.description);
    return lines;
}

} // namespace

// Checks the rules without a dialog: a draft goes in, a plain value comes out. Qt Test runs each
// private slot as a test and feeds it the rows of the slot with the same name plus _data.
class TestGoalDialogRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newGoalStartsFromDefaults()
    {
        // No goal means a new one. The budget is held as text, as typed into the fields, so the
        // default is the string "0" and not the number.
        const goal_dialogs::GoalEditorDraft draft = goal_dialogs::initialEditorDraft(std::nullopt);
        for (const QString &value : draft.budget)
            QCOMPARE(value, QStringLiteral("0"));
        QCOMPARE(draft.priority, llmpb::GOAL_PRIORITY_NORMAL);
        QCOMPARE(draft.constraintKind, llmpb::GOAL_CONSTRAINT_KIND_QUALITY);
        // The switch starts on for a new goal, unlike for a stored goal without constraints, which
        // the next test covers.
        QVERIFY(draft.constraintsMandatory);
        QCOMPARE(draft.permissionKind, GoalPermissionProfileKind::standard);
        QVERIFY(!draft.deadline);
        QVERIFY(!draft.unattended);
        // The objective is still empty, and that alone blocks submitting.
        QVERIFY(!goal_dialogs::editorCanSubmit(draft));
    }

    void editedGoalFillsTheDraft()
    {
        GoalRuntime goal = editedGoal();
        const goal_dialogs::GoalEditorDraft draft = goal_dialogs::initialEditorDraft(goal);
        QCOMPARE(draft.objective, goal.objective);
        // Criteria and constraints become one line each, in stored order. buildEditorResult()
        // later splits these lines again and matches them with the goal.
        QCOMPARE(draft.criteria, QStringLiteral("x\ny"));
        QCOMPARE(draft.constraints, QStringLiteral("stay local\nunder budget"));
        // The budget texts follow the field order of the budget values: index 0 is maxTokens with
        // 5000, index 4 is maxConsecutiveNoProgressRuns with 2.
        QCOMPARE(draft.budget[0], QStringLiteral("5000"));
        QCOMPARE(draft.budget[4], QStringLiteral("2"));
        // Two constraints of different kinds share one selector; it shows privacy, the kind of the
        // first.
        QCOMPARE(draft.constraintKind, llmpb::GOAL_CONSTRAINT_KIND_PRIVACY);
        // The switch is on although the first constraint is not mandatory: the second one, which
        // is, suffices.
        QVERIFY(draft.constraintsMandatory);
        QCOMPARE(draft.permissionKind, GoalPermissionProfileKind::autonomous);
        QVERIFY(draft.unattended);
        // No constraints: the switch starts off; no budget: zeros.
        goal.constraints.clear();
        goal.budget.reset();
        const goal_dialogs::GoalEditorDraft bare = goal_dialogs::initialEditorDraft(goal);
        QVERIFY(!bare.constraintsMandatory);
        // With no constraint to take a kind from, the draft falls back to quality, as for a new
        // goal.
        QCOMPARE(bare.constraintKind, llmpb::GOAL_CONSTRAINT_KIND_QUALITY);
        QCOMPARE(bare.budget[2], QStringLiteral("0"));
    }

    // Blanks and tabs count as no text, but blanks around a text do no harm.
    void objectiveMustHaveText_data()
    {
        QTest::addColumn<QString>("objective");
        QTest::addColumn<bool>("submits");
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("blanks") << QStringLiteral("  \t ") << false;
        QTest::newRow("text") << QStringLiteral(" a ") << true;
    }
    void objectiveMustHaveText()
    {
        QFETCH(QString, objective);
        QFETCH(bool, submits);
        // Everything but the objective is left at its initial value, so the objective alone
        // decides the outcome.
        goal_dialogs::GoalEditorDraft draft;
        draft.objective = objective;
        QCOMPARE(goal_dialogs::editorCanSubmit(draft), submits);
    }

    // Text that is not wholly a non-negative number counts as 0: "12a" is not read as 12, and "-5"
    // does not become 5. The large row does not fit into 32 bits, so it fails if the value passes
    // through an int on the way.
    void budgetTextsAreNonNegative_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("value");
        QTest::newRow("empty") << QString() << qint64(0);
        QTest::newRow("number") << QStringLiteral("42") << qint64(42);
        QTest::newRow("negative") << QStringLiteral("-5") << qint64(0);
        QTest::newRow("letters") << QStringLiteral("12a") << qint64(0);
        QTest::newRow("large") << QStringLiteral("9000000000") << qint64(9'000'000'000);
    }
    void budgetTextsAreNonNegative()
    {
        QFETCH(QString, text);
        QFETCH(qint64, value);
        QCOMPARE(goal_dialogs::nonNegative(text), value);
    }

    void newCriteriaAreTheUsersLines()
    {
        goal_dialogs::GoalEditorDraft draft = goal_dialogs::initialEditorDraft(std::nullopt);
        draft.objective = QStringLiteral("  Goal  ");
        // An empty line, blanks around "b" and a line break at the end: two criteria must come out
        // of this, not four.
        draft.criteria = QStringLiteral("a\n\n  b  \n");
        // An emptied field must count as 0, so that the whole budget still equals the default one
        // below.
        draft.budget[1] = QString();
        const GoalEditorResult result = goal_dialogs::buildEditorResult(draft, std::nullopt);
        QCOMPARE(result.goal.objective, QStringLiteral("Goal"));
        QCOMPARE(criterionLines(result), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        for (const GoalCriterionFields &c : result.goal.criteria) {
            // An empty id marks a criterion as new. There is no stored goal to match, so both
            // lines are also left to the user to confirm and carry no verifier.
            QVERIFY(c.criterionId.isEmpty());
            QCOMPARE(c.verification, kUser);
            QVERIFY(!c.systemVerifier);
        }
        QCOMPARE(result.goal.budget, GoalBudgetValues{});
        QCOMPARE(result.goal.priority, llmpb::GOAL_PRIORITY_NORMAL);
        QCOMPARE(result.goal.permissionProfile.built_in(), llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_STANDARD);
        QVERIFY(!result.goal.deadline);
    }

    // A kept line keeps its criterion; matching is by text, never by position.
    void editedCriteriaKeepTheirIdentityByText_data()
    {
        // The last three columns hold one entry per expected criterion, in the order of the lines.
        QTest::addColumn<QString>("lines");
        QTest::addColumn<QStringList>("ids");
        QTest::addColumn<QList<int>>("verifications");
        QTest::addColumn<QList<bool>>("verifiers");
        // "y" moves from second to first place and still finds "cy"; "x" is gone from the text and
        // so from the result.
        QTest::newRow("y kept, z new") << QStringLiteral("y\nz") << QStringList{QStringLiteral("cy"), QString()}
                                       << QList<int>{kUser, kUser} << QList<bool>{false, false};
        // The verifier moves along with "x" to the second place.
        QTest::newRow("reordered") << QStringLiteral("y\nx") << QStringList{QStringLiteral("cy"), QStringLiteral("cx")}
                                   << QList<int>{kUser, kSystem} << QList<bool>{false, true};
        // A stored criterion can be claimed once. The first "x" takes "cx" with its verifier; the
        // second finds nothing left and becomes a new criterion for the user to confirm.
        QTest::newRow("repeated line") << QStringLiteral("x\nx") << QStringList{QStringLiteral("cx"), QString()}
                                       << QList<int>{kSystem, kUser} << QList<bool>{true, false};
        // One added character makes it a different text, so the id, the system verification and
        // the verifier are all given up.
        QTest::newRow("edited text") << QStringLiteral("x!") << QStringList{QString()} << QList<int>{kUser}
                                     << QList<bool>{false};
    }
    void editedCriteriaKeepTheirIdentityByText()
    {
        QFETCH(QString, lines);
        QFETCH(QStringList, ids);
        QFETCH(QList<int>, verifications);
        QFETCH(QList<bool>, verifiers);
        const GoalRuntime goal = editedGoal();
        goal_dialogs::GoalEditorDraft draft = goal_dialogs::initialEditorDraft(goal);
        draft.criteria = lines;
        const GoalEditorResult result = goal_dialogs::buildEditorResult(draft, goal);
        // Must come before the loop, which indexes the criteria by the number of expected ids.
        QCOMPARE(result.goal.criteria.size(), ids.size());
        for (int i = 0; i < ids.size(); ++i) {
            const GoalCriterionFields &c = result.goal.criteria[i];
            QCOMPARE(c.criterionId, ids[i]);
            QCOMPARE(int(c.verification), verifications[i]);
            QCOMPARE(c.systemVerifier.has_value(), verifiers[i]);
            // The count 2 from editedGoal() shows that the verifier was carried over and not
            // replaced by an empty one.
            if (c.systemVerifier)
                QCOMPARE(c.systemVerifier->minimum_artifact_count(), 2);
        }
    }

    void editedConstraintsKeepTheirKindUnlessChanged_data()
    {
        // The two flags work separately: the first lets the draft's kind replace the stored kinds,
        // the second does the same for the mandatory flags. The third line is new and has nothing
        // stored, so it takes the draft's values in each row.
        QTest::addColumn<bool>("kindChanged");
        QTest::addColumn<bool>("switchChanged");
        QTest::addColumn<QList<int>>("kinds");
        QTest::addColumn<QList<bool>>("mandatory");
        // Lines: "under budget" (k2, cost, mandatory), "stay local" (k1, privacy), "new one".
        // The draft's kind is output and its switch off.
        QTest::newRow("untouched") << false << false
                                   << QList<int>{llmpb::GOAL_CONSTRAINT_KIND_COST, llmpb::GOAL_CONSTRAINT_KIND_PRIVACY,
                                                 llmpb::GOAL_CONSTRAINT_KIND_OUTPUT}
                                   << QList<bool>{true, false, false};
        // Picking a kind overrides cost and privacy with output but leaves the mandatory flags as
        // stored: true for k2, false for k1.
        QTest::newRow("kind picked") << true << false
                                     << QList<int>{llmpb::GOAL_CONSTRAINT_KIND_OUTPUT,
                                                   llmpb::GOAL_CONSTRAINT_KIND_OUTPUT,
                                                   llmpb::GOAL_CONSTRAINT_KIND_OUTPUT}
                                     << QList<bool>{true, false, false};
        // Flipping the switch clears the flag of k2, while cost and privacy stay.
        QTest::newRow("switch flipped") << false << true
                                        << QList<int>{llmpb::GOAL_CONSTRAINT_KIND_COST,
                                                      llmpb::GOAL_CONSTRAINT_KIND_PRIVACY,
                                                      llmpb::GOAL_CONSTRAINT_KIND_OUTPUT}
                                        << QList<bool>{false, false, false};
    }
    void editedConstraintsKeepTheirKindUnlessChanged()
    {
        QFETCH(bool, kindChanged);
        QFETCH(bool, switchChanged);
        QFETCH(QList<int>, kinds);
        QFETCH(QList<bool>, mandatory);
        const GoalRuntime goal = editedGoal();
        goal_dialogs::GoalEditorDraft draft = goal_dialogs::initialEditorDraft(goal);
        // The lines are in reverse stored order and "stay local" has blanks around it, so finding
        // k2 and then k1 takes matching by trimmed text.
        draft.constraints = QStringLiteral("under budget\n stay local \nnew one");
        // Kind and switch differ from what the goal holds in all rows. Only the two changed flags
        // below tell a choice made by the user from the value the dialog happened to start with.
        draft.constraintKind = llmpb::GOAL_CONSTRAINT_KIND_OUTPUT;
        draft.constraintsMandatory = false;
        draft.constraintKindChanged = kindChanged;
        draft.constraintsMandatoryChanged = switchChanged;
        const GoalEditorResult result = goal_dialogs::buildEditorResult(draft, goal);
        const QList<llmpb::GoalConstraint> &constraints = result.goal.constraints;
        QCOMPARE(constraints.size(), 3);
        QCOMPARE(QString::fromStdString(constraints[0].constraint_id()), QStringLiteral("k2"));
        QCOMPARE(QString::fromStdString(constraints[1].constraint_id()), QStringLiteral("k1"));
        // An empty id marks the constraint that matched nothing stored.
        QVERIFY(constraints[2].constraint_id().empty());
        QCOMPARE(QString::fromStdString(constraints[1].description()), QStringLiteral("stay local"));
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(int(constraints[i].kind()), kinds[i]);
            QCOMPARE(constraints[i].mandatory(), mandatory[i]);
        }
    }

    void permissionKeepsTheConfiguredProfileId()
    {
        GoalRuntime goal = editedGoal();
        goal.permissionProfile = {GoalPermissionProfileKind::configured, QStringLiteral("profile-9")};
        goal_dialogs::GoalEditorDraft draft = goal_dialogs::initialEditorDraft(goal);
        // As long as the kind stays configured, the stored profile id is what gets sent, even
        // though the user never sees or types it in this test.
        QCOMPARE(goal_dialogs::buildEditorResult(draft, goal).goal.permissionProfile.configured_profile_id(),
                 std::string("profile-9"));
        // Switching to a built-in kind sends that profile instead. The unattended switch and the
        // priority, checked below, must not be affected.
        draft.permissionKind = GoalPermissionProfileKind::restricted;
        const GoalEditorResult restricted = goal_dialogs::buildEditorResult(draft, goal);
        QCOMPARE(restricted.goal.permissionProfile.built_in(), llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_RESTRICTED);
        QVERIFY(restricted.unattendedContinuationEnabled);
        QCOMPARE(restricted.goal.priority, llmpb::GOAL_PRIORITY_HIGH);
    }

    void deadlineDaysAndText()
    {
        // A fixed time makes the days below predictable. In mid-afternoon, a daylight-saving shift
        // of an hour somewhere in the ten years cannot push the end to another day.
        const QDateTime now(QDate(2026, 3, 5), QTime(15, 30), Qt::LocalTime);
        const auto [first, last] = goal_dialogs::deadlineDayRange(now);
        QCOMPARE(first, QDate(2026, 3, 5));
        // 315,360,000 seconds are 3650 days of 86,400 seconds, ten years without their leap days.
        // From 2026-03-05 the range therefore ends on 2036-03-02, not on 03-05.
        QCOMPARE(last, now.addSecs(315'360'000).date());
        QCOMPARE(first.daysTo(last), qint64(3650));
        // Without a deadline the calendar starts on tomorrow, although today may be picked too.
        QCOMPARE(goal_dialogs::deadlineInitialDay(std::nullopt, now), QDate(2026, 3, 6));
        // A deadline is the local midnight that begins the chosen day, stored in UTC. The check
        // converts back to local time, so it holds in whatever time zone the test runs.
        const QDateTime picked = goal_dialogs::deadlineOfDay(QDate(2026, 4, 1));
        QCOMPARE(picked.timeSpec(), Qt::UTC);
        QCOMPARE(picked.toLocalTime(), QDateTime(QDate(2026, 4, 1), QTime(0, 0), Qt::LocalTime));
        // The day is read in local time again. East of Greenwich the UTC date of this deadline
        // would be 31 March, one day too early.
        QCOMPARE(goal_dialogs::deadlineInitialDay(picked, now), QDate(2026, 4, 1));
        QCOMPARE(goal_dialogs::deadlineText(picked, tc::LANGUAGE_ZH_CN), QStringLiteral("2026年4月1日"));
        QCOMPARE(goal_dialogs::deadlineText(picked, tc::LANGUAGE_EN_US), QStringLiteral("Apr 1, 2026"));
    }

    void labelsFollowTheirTables()
    {
        // A service without any setup yields the Chinese texts, so these are what the user sees
        // when no translation applies.
        const I18nService none;
        QCOMPARE(goal_dialogs::priorityLabel(none, llmpb::GOAL_PRIORITY_CRITICAL), QStringLiteral("紧急"));
        QCOMPARE(goal_dialogs::priorityLabel(none, llmpb::GOAL_PRIORITY_UNSPECIFIED), QStringLiteral("未知"));
        QCOMPARE(goal_dialogs::constraintKindLabel(none, llmpb::GOAL_CONSTRAINT_KIND_ALLOWED_SOURCE),
                 QStringLiteral("允许的数据源"));
        QCOMPARE(goal_dialogs::constraintKindLabel(none, llmpb::GOAL_CONSTRAINT_KIND_UNSPECIFIED),
                 QStringLiteral("未知"));
        QCOMPARE(goal_dialogs::permissionLabel(none, GoalPermissionProfileKind::autonomous), QStringLiteral("自主"));
        // A configured profile has no label of its own; it shares the text for unknown values and
        // is missing from the offered kinds below.
        QCOMPARE(goal_dialogs::permissionLabel(none, GoalPermissionProfileKind::configured), QStringLiteral("未知"));
        // The unspecified priority and constraint kind have a label but are not among the choices;
        // the lists below are what the selectors can offer.
        QCOMPARE(goal_dialogs::offeredPriorities().size(), 4);
        QCOMPARE(goal_dialogs::offeredConstraintKinds().size(), 8);
        QCOMPARE(goal_dialogs::offeredConstraintKinds().last(), llmpb::GOAL_CONSTRAINT_KIND_FORBIDDEN_ACTION);
        QCOMPARE(goal_dialogs::offeredPermissionKinds(),
                 (QList<GoalPermissionProfileKind>{GoalPermissionProfileKind::restricted,
                                                   GoalPermissionProfileKind::standard,
                                                   GoalPermissionProfileKind::autonomous}));
    }

    // The first row meets all conditions, and each further row breaks exactly one of them, so a
    // failing row names the condition that is not enforced.
    void completionNeedsSummaryTicksAndEvidence_data()
    {
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QStringList>("evidence");
        QTest::addColumn<QList<bool>>("ticks");
        QTest::addColumn<bool>("valid");
        // clang-format off
        QTest::newRow("all there") << QStringLiteral("done") << QStringList{QStringLiteral("e1"), QStringLiteral("e2")}
                                   << QList<bool>{true, true} << true;
        QTest::newRow("blank summary") << QStringLiteral("  ") << QStringList{QStringLiteral("e1"), QStringLiteral("e2")}
                                       << QList<bool>{true, true} << false;
        QTest::newRow("one unticked") << QStringLiteral("done")
                                      << QStringList{QStringLiteral("e1"), QStringLiteral("e2")}
                                      << QList<bool>{true, false} << false;
        QTest::newRow("blank evidence") << QStringLiteral("done") << QStringList{QStringLiteral("e1"), QStringLiteral(" ")}
                                        << QList<bool>{true, true} << false;
        // clang-format on
    }
    void completionNeedsSummaryTicksAndEvidence()
    {
        QFETCH(QString, summary);
        QFETCH(QStringList, evidence);
        QFETCH(QList<bool>, ticks);
        QFETCH(bool, valid);
        GoalRuntime goal;
        // One criterion is settled by the system and one is open for the user. The rows pass
        // evidence and ticks for both, matched by position.
        goal.criteria = {criterion(QStringLiteral("a"), QStringLiteral("A"), kSystem, kSatisfied, QStringLiteral("e1")),
                         criterion(QStringLiteral("b"), QStringLiteral("B"), kUser)};
        // The draft is filled by position: summary, evidence, ticks. The last two are lists with
        // one entry per criterion.
        QCOMPARE(goal_dialogs::completionValid(goal, goal_dialogs::GoalCompletionDraft{summary, evidence, ticks}),
                 valid);
        // Without criteria only the summary counts.
        QCOMPARE(goal_dialogs::completionValid(GoalRuntime{}, goal_dialogs::GoalCompletionDraft{summary, {}, {}}),
                 !summary.trimmed().isEmpty());
    }

    void completionSendsVerificationAndTrimmedEvidence()
    {
        GoalRuntime goal;
        goal.summary = QStringLiteral("  summary  ");
        // The four cases that matter: settled by the system with evidence, not yet settled,
        // settled without evidence, and satisfied but verified by the user.
        goal.criteria = {
            criterion(QStringLiteral("settled"), QStringLiteral("S"), kSystem, kSatisfied, QStringLiteral("auto")),
            criterion(QStringLiteral("open"), QStringLiteral("O"), kSystem),
            criterion(QStringLiteral("empty"), QStringLiteral("E"), kSystem, kSatisfied),
            criterion(QStringLiteral("user"), QStringLiteral("U"), kUser, kSatisfied),
        };
        // Evidence is locked only if the system settled the criterion and also stored evidence for
        // it.
        QVERIFY(goal_dialogs::evidenceReadOnly(goal.criteria[0]));
        QVERIFY(!goal_dialogs::evidenceReadOnly(goal.criteria[1]));
        // Settled by the system but without evidence: the user can give it.
        QVERIFY(goal_dialogs::systemSettled(goal.criteria[2]));
        QVERIFY(!goal_dialogs::evidenceReadOnly(goal.criteria[2]));
        // A satisfied status is not enough: the verification must be the system's as well.
        QVERIFY(!goal_dialogs::systemSettled(goal.criteria[3]));
        goal_dialogs::GoalCompletionDraft draft = goal_dialogs::initialCompletionDraft(goal);
        // The draft keeps the summary with its blanks, so the field shows the stored text;
        // trimming happens in buildCompletion().
        QCOMPARE(draft.summary, goal.summary);
        QCOMPARE(draft.evidence.first(), QStringLiteral("auto"));
        // No tick is set in advance, not even for what the system settled. The user has to confirm
        // each criterion.
        QCOMPARE(draft.confirmed, (QList<bool>{false, false, false, false}));
        draft.evidence = {QStringLiteral("auto"), QStringLiteral("  seen it  "), QStringLiteral("log"),
                          QStringLiteral("ok")};
        const GoalCompletion completion = goal_dialogs::buildCompletion(goal, draft);
        QCOMPARE(completion.summary, QStringLiteral("summary"));
        QCOMPARE(completion.criteria.size(), 4);
        // "open" was meant for the system but never settled, so it is sent as confirmed by the
        // user. "empty" stays with the system although the user supplied its evidence "log".
        const QList<int> expected{kSystem, kUser, kSystem, kUser};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(completion.criteria[i].criterionId, goal.criteria[i].criterionId);
            QCOMPARE(completion.criteria[i].description, goal.criteria[i].description);
            QCOMPARE(int(completion.criteria[i].verification), expected[i]);
            // Artifact and run ids pass through unchanged, for criteria confirmed by the user too.
            QCOMPARE(completion.criteria[i].artifactIds, goal.criteria[i].artifactIds);
            QCOMPARE(completion.criteria[i].runIds, goal.criteria[i].runIds);
        }
        QCOMPARE(completion.criteria[1].evidenceSummary, QStringLiteral("seen it"));
    }
};

// Drives the real dialogs with clicks and key presses. A click only starts the closing; the
// outcome arrives through the event loop, so the tests wait with the QTRY macros, which keep
// processing events until the condition holds or time runs out.
class TestGoalDialogs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void newGoalEditorShowsDefaultsAndSendsZeros()
    {
        GoalFixture fixture;
        ResponsiveDialog *dialog = fixture.openEditor();
        QVERIFY(dialog);
        for (const char *key : {"llm_goal_max_tokens", "llm_goal_max_credits", "llm_goal_max_duration",
                                "llm_goal_max_runs", "llm_goal_max_no_progress"})
            QCOMPARE(in<QLineEdit>(dialog, QLatin1String(key))->text(), QStringLiteral("0"));
        QCOMPARE(in<QComboBox>(dialog, QStringLiteral("llm_goal_priority"))->currentText(), QStringLiteral("普通"));
        QCOMPARE(in<QComboBox>(dialog, QStringLiteral("llm_goal_constraint_kind"))->currentText(),
                 QStringLiteral("质量"));
        QCOMPARE(in<QComboBox>(dialog, QStringLiteral("llm_goal_permission_profile"))->currentText(),
                 QStringLiteral("标准"));
        // Three choices, matching the offered kinds: a configured profile is not among them for a
        // new goal.
        QCOMPARE(in<QComboBox>(dialog, QStringLiteral("llm_goal_permission_profile"))->count(), 3);
        QVERIFY(in<ToggleSwitch>(dialog, MCPDebugKeys::llmGoalConstraintsMandatory())->isChecked());
        QCOMPARE(in<QLabel>(dialog, MCPDebugKeys::llmGoalDeadlineValue())->text(), QStringLiteral("未设置"));
        // The clear button exists but stays hidden while there is no deadline to clear.
        QVERIFY(!in<QToolButton>(dialog, MCPDebugKeys::llmGoalDeadlineClear())->isVisible());
        // The unattended switch is not merely hidden for a new goal, it is not there: the lookup
        // gives null.
        QVERIFY(!in<ToggleSwitch>(dialog, MCPDebugKeys::llmGoalUnattended()));
        QVERIFY(in<QLineEdit>(dialog, MCPDebugKeys::llmGoalObjective())->hasFocus());

        auto *submit = in<QPushButton>(dialog, QStringLiteral("llm_goal_editor_submit"));
        QVERIFY(!submit->isEnabled());
        // Typed input adds up in this field: after the next step it reads "   Ship", and the
        // result must still be "Ship".
        QTest::keyClicks(in<QLineEdit>(dialog, MCPDebugKeys::llmGoalObjective()), QStringLiteral("   "));
        QVERIFY(!submit->isEnabled());
        QTest::keyClicks(in<QLineEdit>(dialog, MCPDebugKeys::llmGoalObjective()), QStringLiteral("Ship"));
        QVERIFY(submit->isEnabled());
        // The budget fields take digits only; an emptied one is sent as 0.
        auto *tokens = in<QLineEdit>(dialog, QStringLiteral("llm_goal_max_tokens"));
        tokens->clear();
        // Neither key is accepted, so the field stays empty and is submitted that way.
        QTest::keyClicks(tokens, QStringLiteral("-x"));
        QCOMPARE(tokens->text(), QString());
        auto *runs = in<QLineEdit>(dialog, QStringLiteral("llm_goal_max_runs"));
        // The field starts with "0"; without clearing it first, the digits would be typed next to
        // that zero.
        runs->clear();
        QTest::keyClicks(runs, QStringLiteral("12"));
        in<QPlainTextEdit>(dialog, MCPDebugKeys::llmGoalCriteria())->setPlainText(QStringLiteral("a\n\n  b \n"));
        submit->click();
        QTRY_VERIFY(fixture.editor->done);
        QVERIFY(fixture.editor->result);
        // Refers into the fixture's record, so it is valid only while that record and its result
        // are left alone.
        const GoalDefinition &definition = fixture.editor->result->goal;
        QCOMPARE(definition.objective, QStringLiteral("Ship"));
        QCOMPARE(definition.budget.maxTokens, 0);
        QCOMPARE(definition.budget.maxRuns, 12);
        QCOMPARE(criterionLines(*fixture.editor->result), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
        QVERIFY(!definition.deadline);
        // With no switch in the dialog, a new goal is sent with unattended continuation off.
        QVERIFY(!fixture.editor->result->unattendedContinuationEnabled);
        // The dialog may still be visible for a moment after the result has arrived, so its
        // disappearance is awaited separately.
        QTRY_VERIFY(!shownDialog(QStringLiteral("llm_goal_editor_dialog")));
    }

    void cancelGivesNothing()
    {
        GoalFixture fixture;
        ResponsiveDialog *dialog = fixture.openEditor(editedGoal());
        QVERIFY(dialog);
        in<QPushButton>(dialog, QStringLiteral("llm_goal_editor_cancel"))->click();
        QTRY_VERIFY(fixture.editor->done);
        // Finished but without a result is how a cancelled dialog looks to the caller, even though
        // the form was filled with a goal that could be submitted.
        QVERIFY(!fixture.editor->result);
        // A press outside dismisses without a result too.
        ResponsiveDialog *completion = fixture.openCompletion(editedGoal());
        QVERIFY(completion);
        completion->tapOutside();
        QTRY_VERIFY(fixture.completion->done);
        QVERIFY(!fixture.completion->result);
    }

    void editingKeepsCriteriaByTextAndTheUnattendedSwitch()
    {
        GoalFixture fixture;
        ResponsiveDialog *dialog = fixture.openEditor(editedGoal());
        QVERIFY(dialog);
        QCOMPARE(in<QLineEdit>(dialog, MCPDebugKeys::llmGoalObjective())->text(), QStringLiteral("Ship the report"));
        QCOMPARE(in<QComboBox>(dialog, QStringLiteral("llm_goal_priority"))->currentText(), QStringLiteral("高"));
        QCOMPARE(in<QComboBox>(dialog, QStringLiteral("llm_goal_constraint_kind"))->currentText(),
                 QStringLiteral("隐私"));
        // For a stored goal the switch is there and shows the goal's value.
        auto *unattended = in<ToggleSwitch>(dialog, MCPDebugKeys::llmGoalUnattended());
        QVERIFY(unattended);
        QVERIFY(unattended->isChecked());
        unattended->click();
        // Drops "x", keeps "y" and adds "z", the same case as the first row of the rule test, now
        // through the real text field.
        in<QPlainTextEdit>(dialog, MCPDebugKeys::llmGoalCriteria())->setPlainText(QStringLiteral("y\nz"));
        // Choosing a kind gives every constraint that kind.
        auto *kind = in<QComboBox>(dialog, QStringLiteral("llm_goal_constraint_kind"));
        // The entry is found by its enum value and not by its label, so it does not depend on the
        // language. The selector starts on privacy, so this is a real change and counts as the
        // user's choice.
        kind->setCurrentIndex(kind->findData(int(llmpb::GOAL_CONSTRAINT_KIND_TIME)));
        in<QPushButton>(dialog, QStringLiteral("llm_goal_editor_submit"))->click();
        QTRY_VERIFY(fixture.editor->done);
        QVERIFY(fixture.editor->result);
        const GoalEditorResult &result = *fixture.editor->result;
        QCOMPARE(result.goal.criteria.size(), 2);
        QCOMPARE(result.goal.criteria[0].criterionId, QStringLiteral("cy"));
        QCOMPARE(result.goal.criteria[0].verification, kUser);
        QVERIFY(result.goal.criteria[1].criterionId.isEmpty());
        QCOMPARE(result.goal.criteria[1].verification, kUser);
        QVERIFY(!result.unattendedContinuationEnabled);
        // The budget fields were not touched, so the stored limit must come back from its text
        // form unchanged.
        QCOMPARE(result.goal.budget.maxTokens, 5000);
        for (const llmpb::GoalConstraint &constraint : result.goal.constraints)
            QCOMPARE(constraint.kind(), llmpb::GOAL_CONSTRAINT_KIND_TIME);
        // Only the kind was chosen. The mandatory switch was left alone, so "under budget" keeps
        // its own flag.
        QCOMPARE(result.goal.constraints[1].mandatory(), true);
        QCOMPARE(result.goal.permissionProfile.built_in(), llmpb::AGENT_BUILT_IN_PERMISSION_PROFILE_AUTONOMOUS);
    }

    void deadlinePickerOffersTodayToTenYearsAhead()
    {
        GoalFixture fixture;
        ResponsiveDialog *dialog = fixture.openEditor();
        QVERIFY(dialog);
        // Submitting needs an objective; without this the click on submit further down would have
        // no effect.
        QTest::keyClicks(in<QLineEdit>(dialog, MCPDebugKeys::llmGoalObjective()), QStringLiteral("Plan"));
        in<QToolButton>(dialog, MCPDebugKeys::llmGoalDeadlineSelect())->click();
        drainEvents();
        ResponsiveDialog *picker = shownDialog(QStringLiteral("llm_goal_deadline_picker"));
        QVERIFY(picker);
        auto *calendar = in<QCalendarWidget>(picker, MCPDebugKeys::llmGoalDeadlineCalendar());
        const QDate today = QDate::currentDate();
        QCOMPARE(calendar->minimumDate(), today);
        // The same 3650 days that the rule test checks with a fixed date, here counted from the
        // current time.
        QCOMPARE(calendar->maximumDate(), QDateTime::currentDateTime().addSecs(315'360'000).date());
        QCOMPARE(calendar->selectedDate(), QDateTime::currentDateTime().addSecs(86'400).date());
        // Twenty years lies beyond the range, so the calendar settles on its last allowed day
        // instead.
        calendar->setSelectedDate(today.addYears(20));
        QCOMPARE(calendar->selectedDate(), calendar->maximumDate());
        const QDate chosen = today.addDays(10);
        calendar->setSelectedDate(chosen);
        in<QPushButton>(picker, QStringLiteral("llm_goal_deadline_ok"))->click();
        QTRY_VERIFY(!shownDialog(QStringLiteral("llm_goal_deadline_picker")));
        // The label changes only after the editor has received the picked day, which can be later
        // than the picker's closing, so it is awaited as well.
        QTRY_COMPARE(in<QLabel>(dialog, MCPDebugKeys::llmGoalDeadlineValue())->text(),
                     chosen.toString(QStringLiteral("yyyy年M月d日")));
        auto *clear = in<QToolButton>(dialog, MCPDebugKeys::llmGoalDeadlineClear());
        QVERIFY(clear->isVisible());

        // A dismissed picker changes nothing.
        in<QToolButton>(dialog, MCPDebugKeys::llmGoalDeadlineSelect())->click();
        drainEvents();
        picker = shownDialog(QStringLiteral("llm_goal_deadline_picker"));
        // The picker opens again on the day chosen before, not on tomorrow.
        QCOMPARE(in<QCalendarWidget>(picker, MCPDebugKeys::llmGoalDeadlineCalendar())->selectedDate(), chosen);
        in<QPushButton>(picker, QStringLiteral("llm_goal_deadline_cancel"))->click();
        QTRY_VERIFY(!shownDialog(QStringLiteral("llm_goal_deadline_picker")));
        in<QPushButton>(dialog, QStringLiteral("llm_goal_editor_submit"))->click();
        QTRY_VERIFY(fixture.editor->done);
        // The chosen day reaches the result as the start of that day in local time, and the
        // cancelled second picker has not disturbed it.
        QCOMPARE(fixture.editor->result->goal.deadline, goal_dialogs::deadlineOfDay(chosen));

        // Cleared and submitted: no deadline.
        GoalRuntime goal = editedGoal();
        goal.deadline = goal_dialogs::deadlineOfDay(chosen);
        // The old record already says done and holds the first outcome. Without a new one, the
        // wait below would pass at once and the check would read the earlier result.
        fixture.editor = std::make_shared<Opened<GoalEditorResult>>();
        dialog = fixture.openEditor(goal);
        in<QToolButton>(dialog, MCPDebugKeys::llmGoalDeadlineClear())->click();
        QCOMPARE(in<QLabel>(dialog, MCPDebugKeys::llmGoalDeadlineValue())->text(), QStringLiteral("未设置"));
        in<QPushButton>(dialog, QStringLiteral("llm_goal_editor_submit"))->click();
        QTRY_VERIFY(fixture.editor->done);
        // Clearing must also win over the deadline stored in the goal, not just empty the label.
        QVERIFY(!fixture.editor->result->goal.deadline);
    }

    void completionAsksEveryCriterion()
    {
        GoalFixture fixture;
        GoalRuntime goal = editedGoal();
        // Three states side by side: settled with evidence, still open, and settled without
        // evidence. Summary and ticks start empty, so submitting is disabled at first.
        goal.criteria = {
            criterion(QStringLiteral("settled"), QStringLiteral("Report exists"), kSystem, kSatisfied,
                      QStringLiteral("report.pdf written")),
            criterion(QStringLiteral("open"), QStringLiteral("Tests pass"), kSystem),
            criterion(QStringLiteral("bare"), QStringLiteral("Numbers checked"), kSystem, kSatisfied),
        };
        ResponsiveDialog *dialog = fixture.openCompletion(goal);
        QVERIFY(dialog);
        auto *submit = in<QPushButton>(dialog, QStringLiteral("llm_goal_complete_submit"));
        QVERIFY(!submit->isEnabled());
        // These helpers look a widget up by criterion id on each call. They capture the local
        // variables by reference, so they must not outlive this test.
        const auto card = [&](const char *id) {
            return in<QWidget>(dialog, MCPDebugKeys::llmGoalCriterion(QLatin1String(id)));
        };
        const auto evidence = [&](const char *id) {
            return in<QPlainTextEdit>(dialog, MCPDebugKeys::llmGoalCriterionEvidence(QLatin1String(id)));
        };
        const auto tick = [&](const char *id) {
            return in<QCheckBox>(dialog, MCPDebugKeys::llmGoalCriterionConfirm(QLatin1String(id)));
        };
        // The verification label has the same object name in each card, so the search starts from
        // the card of the criterion and not from the dialog.
        const auto verification = [&](const char *id) {
            return in<QLabel>(card(id), MCPDebugKeys::llmGoalCriterionVerification())->text();
        };
        QCOMPARE(verification("settled"), QStringLiteral("系统验证"));
        QVERIFY(evidence("settled")->isReadOnly());
        QCOMPARE(evidence("settled")->toPlainText(), QStringLiteral("report.pdf written"));
        // The system has not settled this one, so it is shown as the user's to confirm, although
        // the goal asks for system verification.
        QCOMPARE(verification("open"), QStringLiteral("用户确认"));
        QVERIFY(!evidence("open")->isReadOnly());
        // Settled by the system without stored evidence: still the system's, but fillable.
        QCOMPARE(verification("bare"), QStringLiteral("系统验证"));
        QVERIFY(!evidence("bare")->isReadOnly());

        QTest::keyClicks(in<QPlainTextEdit>(dialog, MCPDebugKeys::llmGoalOutcomeSummary()),
                         QStringLiteral(" All done "));
        // With all ticks set, two evidence texts are still missing. Submitting becomes possible
        // only when the last one, for "bare", has been typed.
        for (const char *id : {"settled", "open", "bare"})
            tick(id)->setChecked(true);
        QVERIFY(!submit->isEnabled());
        QTest::keyClicks(evidence("open"), QStringLiteral("  ci green  "));
        QVERIFY(!submit->isEnabled());
        QTest::keyClicks(evidence("bare"), QStringLiteral("sheet.xlsx"));
        QVERIFY(submit->isEnabled());
        // Even a criterion settled by the system needs its tick: taking it away disables
        // submitting again.
        tick("settled")->setChecked(false);
        QVERIFY(!submit->isEnabled());
        tick("settled")->setChecked(true);
        submit->click();
        QTRY_VERIFY(fixture.completion->done);
        QVERIFY(fixture.completion->result);
        const GoalCompletion &completion = *fixture.completion->result;
        // The blanks typed around the summary, and around the evidence of "open", are gone from
        // the result.
        QCOMPARE(completion.summary, QStringLiteral("All done"));
        QCOMPARE(completion.criteria.size(), 3);
        QCOMPARE(completion.criteria[0].verification, kSystem);
        QCOMPARE(completion.criteria[0].evidenceSummary, QStringLiteral("report.pdf written"));
        // Sent with the verification that the card showed, not with the one stored in the goal.
        QCOMPARE(completion.criteria[1].verification, kUser);
        QCOMPARE(completion.criteria[1].evidenceSummary, QStringLiteral("ci green"));
        QCOMPARE(completion.criteria[2].verification, kSystem);
        QCOMPARE(completion.criteria[2].evidenceSummary, QStringLiteral("sheet.xlsx"));
        // The dialog shows no run ids in this test, yet they must come back from the goal:
        // "bare-run" is what criterion() made from "bare".
        QCOMPARE(completion.criteria[2].runIds, QStringList{QStringLiteral("bare-run")});
    }

    // Runs the test for each combination of language, theme and the two widths, so that both a
    // narrow and a wide layout are captured.
    void screenshots_data() { Screens::addLanguageThemeAndWidthRows({480, 1000}); }
    void screenshots()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        QFETCH(int, width);
        // Set before the fixture exists, so that the window and the dialogs are created in this
        // look.
        Screens::applyLook(dark);
        // Makes the file names of the rows distinct: width 480 with zh_CN gives "480_zh_CN", in
        // the dark theme "480_zh_CN_dark".
        const QString suffix =
            QStringLiteral("%1_%2%3").arg(width).arg(language, dark ? QStringLiteral("_dark") : QString());
        const bool english = language == QLatin1String("en_US");
        GoalFixture fixture(language, QSize(width, 900));
        GoalRuntime goal = editedGoal();
        goal.objective = english ? QStringLiteral("Publish the quarterly report") : QStringLiteral("发布季度报告");
        // A fixed day keeps the text of the deadline the same from run to run.
        goal.deadline = goal_dialogs::deadlineOfDay(QDate(2027, 6, 30));
        goal.criteria = {
            criterion(QStringLiteral("c1"),
                      english ? QStringLiteral("The report PDF exists") : QStringLiteral("报告 PDF 已生成"), kSystem,
                      kSatisfied,
                      english ? QStringLiteral("report.pdf, 12 pages") : QStringLiteral("report.pdf，共 12 页")),
            criterion(QStringLiteral("c2"),
                      english ? QStringLiteral("Figures match the ledger") : QStringLiteral("数字与账目一致"), kUser),
        };
        goal.constraints = {{QStringLiteral("k1"), llmpb::GOAL_CONSTRAINT_KIND_PRIVACY,
                             english ? QStringLiteral("Keep data on this machine") : QStringLiteral("数据不离开本机"),
                             true}};
        goal.criteria[1].evidenceSummary.clear();
        ResponsiveDialog *editor = fixture.openEditor(goal);
        QVERIFY(editor);
        // Fits the dialog to its content; the pending events must run before the shot so that the
        // new layout is in it.
        editor->adjustSize();
        drainEvents();
        QVERIFY(Screens::shoot(editor, QStringLiteral("llm_goal_editor_%1.png").arg(suffix)));
        QVERIFY(shootWholeContent(editor, QStringLiteral("llm_goal_editor_content_%1.png").arg(suffix)));
        in<QToolButton>(editor, MCPDebugKeys::llmGoalDeadlineSelect())->click();
        drainEvents();
        ResponsiveDialog *picker = shownDialog(QStringLiteral("llm_goal_deadline_picker"));
        QVERIFY(picker);
        picker->adjustSize();
        drainEvents();
        QVERIFY(Screens::shoot(picker, QStringLiteral("llm_goal_deadline_picker_%1.png").arg(suffix)));
        // The picker is dismissed and gone before the editor is, since it was opened from there
        // and the editor is still waiting for it.
        picker->reject();
        QTRY_VERIFY(!shownDialog(QStringLiteral("llm_goal_deadline_picker")));
        editor->reject();
        QTRY_VERIFY(fixture.editor->done);
        // Opens the editor for a new goal, to capture the empty form as well. The record already
        // says done from the previous dialog, so after the shot this part processes events instead
        // of waiting for the flag.
        ResponsiveDialog *fresh = fixture.openEditor();
        fresh->adjustSize();
        drainEvents();
        QVERIFY(Screens::shoot(fresh, QStringLiteral("llm_goal_editor_new_%1.png").arg(suffix)));
        fresh->reject();
        drainEvents();
        ResponsiveDialog *completion = fixture.openCompletion(goal);
        QVERIFY(completion);
        completion->adjustSize();
        drainEvents();
        QVERIFY(Screens::shoot(completion, QStringLiteral("llm_goal_completion_%1.png").arg(suffix)));
        QVERIFY(shootWholeContent(completion, QStringLiteral("llm_goal_completion_content_%1.png").arg(suffix)));
        completion->reject();
        QTRY_VERIFY(fixture.completion->done);
        // Puts the light look back, so that a dark row does not leave it on for what runs next.
        Screens::applyLook(false);
    }
};

APP_TEST(TestGoalDialogRules)
APP_TEST(TestGoalDialogs)
#include "test_goal_dialogs.moc"
