/*
 * Carries a goal through two dialogs: initialEditorDraft turns it into editable text and
 * buildEditorResult turns the edited draft back into a definition, while initialCompletionDraft,
 * completionValid and buildCompletion do the same for closing it. Criteria and constraints are
 * edited as one description per line, so the way back has to match lines to the old entries by
 * text to keep their ids. The completion draft instead matches criteria by position, so the goal
 * must keep the same criteria order between its calls. Deadlines are handled as local calendar
 * days and stored in UTC. The rest supplies the offered choices and their translated labels.
 */
#include "features/llm/presentation/screens/goal_dialog_rules.h"

#include "protocol/llm/wire_text.h"

#include <QtCore/QLocale>
#include <QtCore/QTime>

#include <limits>

namespace goal_dialogs {

namespace {

constexpr qint64 kDaySeconds = 86'400;
// 3,650 days of 86,400 seconds each.
constexpr qint64 kLastDeadlineSeconds = 315'360'000;

// The position of the first entry, not yet taken, whose description is the line.
template <typename Entry>
int takeMatch(const QList<Entry> &entries, QList<bool> &taken, const QString &line)
{
    // The line must already be trimmed, as goalLines returns it, and taken must be as long as
    // entries. Marking an entry as taken keeps duplicates apart: with two entries "A", the first
    // line "A" gets position 0, the second gets 1 and a third gets -1.
    for (int i = 0; i < entries.size(); ++i) {
        if (!taken[i] && entries[i].description.trimmed() == line) {
            taken[i] = true;
            return i;
        }
    }
    return -1;
}

} // namespace

// Without a goal the draft keeps the struct's defaults, with a budget of zeros. With one, every
// control is filled from it, and the two changed flags stay false so that buildEditorResult can
// tell an untouched control from an edited one.
GoalEditorDraft initialEditorDraft(const std::optional<GoalRuntime> &goal)
{
    GoalEditorDraft draft;
    draft.budget.fill(QStringLiteral("0"));
    if (!goal)
        return draft;
    draft.objective = goal->objective;
    QStringList criteria;
    for (const GoalRuntimeCriterion &criterion : goal->criteria)
        criteria.append(criterion.description);
    draft.criteria = criteria.join(QLatin1Char('\n'));
    if (goal->budget) {
        const GoalBudgetValues &b = *goal->budget;
        // The order must agree with the indexes 0 to 4 that buildEditorResult reads. A goal
        // without a budget keeps the zeros filled in above.
        draft.budget = {QString::number(b.maxTokens), QString::number(b.maxCredits),
                        QString::number(b.maxDurationSeconds), QString::number(b.maxRuns),
                        QString::number(b.maxConsecutiveNoProgressRuns)};
    }
    QStringList constraints;
    bool anyMandatory = false;
    for (const GoalRuntimeConstraint &constraint : goal->constraints) {
        constraints.append(constraint.description);
        // One switch stands for all constraints, so it shows on as soon as one of them is
        // mandatory. A goal without constraints opens with it off, whereas a draft for a new goal
        // keeps the default of on.
        anyMandatory = anyMandatory || constraint.mandatory;
    }
    draft.constraints = constraints.join(QLatin1Char('\n'));
    draft.unattended = goal->unattendedContinuationEnabled;
    draft.constraintsMandatory = anyMandatory;
    draft.priority = goal->priority;
    // The single selector can show only one kind, so it takes the first constraint's. Differing
    // kinds further down survive as long as the selector is not touched.
    draft.constraintKind = goal->constraints.isEmpty() ? llmpb::GOAL_CONSTRAINT_KIND_QUALITY
                                                       : goal->constraints.first().kind;
    draft.permissionKind = goal->permissionProfile.kind;
    draft.deadline = goal->deadline;
    return draft;
}

bool editorCanSubmit(const GoalEditorDraft &draft)
{
    // The objective is the only required field; one made of spaces counts as empty.
    return !draft.objective.trimmed().isEmpty();
}

qint64 nonNegative(const QString &text)
{
    bool ok = false;
    // Numbers too large for 64 bits also fail to parse. So " 12 " gives 12, while "-5", "abc" and
    // an overflowing number give 0.
    const qint64 value = text.trimmed().toLongLong(&ok);
    return ok && value > 0 ? value : 0;
}

QStringList goalLines(const QString &text)
{
    QStringList lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        // Trimming also removes a carriage return left by Windows line ends: "a\r\n\n b" gives "a"
        // and "b".
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines.append(trimmed);
    }
    return lines;
}

// The result follows the order of the edited lines, and old entries with no matching line are left
// out. An edited description no longer matches, so it is sent as a new entry without an id. The
// two run limits are parsed as 64-bit and capped before being narrowed to int: 3000000000 becomes
// 2147483647 instead of wrapping.
GoalEditorResult buildEditorResult(const GoalEditorDraft &draft, const std::optional<GoalRuntime> &goal)
{
    const QList<GoalRuntimeCriterion> oldCriteria = goal ? goal->criteria : QList<GoalRuntimeCriterion>{};
    const QList<GoalRuntimeConstraint> oldConstraints = goal ? goal->constraints : QList<GoalRuntimeConstraint>{};
    GoalEditorResult result;
    GoalDefinition &definition = result.goal;
    definition.objective = draft.objective.trimmed();

    QList<bool> takenCriteria(oldCriteria.size(), false);
    for (const QString &line : goalLines(draft.criteria)) {
        GoalCriterionFields fields{.description = line, .verification = llmpb::GOAL_CRITERION_VERIFICATION_USER};
        // A match restores the id, verification and verifier, which the text field cannot show;
        // without this, saving an unchanged goal would replace its criteria with new user-verified
        // ones.
        if (const int match = takeMatch(oldCriteria, takenCriteria, line); match >= 0) {
            fields.criterionId = oldCriteria[match].criterionId;
            fields.verification = oldCriteria[match].verification;
            fields.systemVerifier = oldCriteria[match].systemVerifier;
        }
        definition.criteria.append(fields);
    }

    // Fields that don't parse (an empty one included) are sent as 0, meaning no limit.
    definition.budget = GoalBudgetValues{
        .maxTokens = nonNegative(draft.budget[0]),
        .maxCredits = nonNegative(draft.budget[1]),
        .maxDurationSeconds = nonNegative(draft.budget[2]),
        .maxRuns = int(qMin<qint64>(nonNegative(draft.budget[3]), std::numeric_limits<int>::max())),
        .maxConsecutiveNoProgressRuns =
            int(qMin<qint64>(nonNegative(draft.budget[4]), std::numeric_limits<int>::max())),
    };

    QList<bool> takenConstraints(oldConstraints.size(), false);
    for (const QString &line : goalLines(draft.constraints)) {
        llmpb::GoalConstraint constraint;
        constraint.set_description(toWire(line));
        // Starts from the dialog's kind and switch, which new lines use as they are. A matched
        // line goes back to its own values for each control the user left alone: with one
        // mandatory and one optional constraint, the switch shows on, yet saving without touching
        // it keeps the second optional.
        llmpb::GoalConstraintKind kind = draft.constraintKind;
        bool mandatory = draft.constraintsMandatory;
        if (const int match = takeMatch(oldConstraints, takenConstraints, line); match >= 0) {
            constraint.set_constraint_id(toWire(oldConstraints[match].constraintId));
            if (!draft.constraintKindChanged)
                kind = oldConstraints[match].kind;
            if (!draft.constraintsMandatoryChanged)
                mandatory = oldConstraints[match].mandatory;
        }
        constraint.set_kind(kind);
        constraint.set_mandatory(mandatory);
        definition.constraints.append(constraint);
    }

    definition.priority = draft.priority;
    definition.deadline = draft.deadline;
    // The draft holds only the kind, so the configured profile id is taken from the goal; a new
    // goal has an empty one.
    definition.permissionProfile = permissionProfileRef(
        GoalPermissionProfile{.kind = draft.permissionKind,
                              .configuredProfileId = goal ? goal->permissionProfile.configuredProfileId : QString()});
    result.unattendedContinuationEnabled = draft.unattended;
    return result;
}

QList<llmpb::GoalPriority> offeredPriorities()
{
    return {llmpb::GOAL_PRIORITY_LOW, llmpb::GOAL_PRIORITY_NORMAL, llmpb::GOAL_PRIORITY_HIGH,
            llmpb::GOAL_PRIORITY_CRITICAL};
}

QList<llmpb::GoalConstraintKind> offeredConstraintKinds()
{
    return {llmpb::GOAL_CONSTRAINT_KIND_QUALITY,        llmpb::GOAL_CONSTRAINT_KIND_PRIVACY,
            llmpb::GOAL_CONSTRAINT_KIND_COST,           llmpb::GOAL_CONSTRAINT_KIND_TIME,
            llmpb::GOAL_CONSTRAINT_KIND_DATA_LOCATION,  llmpb::GOAL_CONSTRAINT_KIND_OUTPUT,
            llmpb::GOAL_CONSTRAINT_KIND_ALLOWED_SOURCE, llmpb::GOAL_CONSTRAINT_KIND_FORBIDDEN_ACTION};
}

QList<GoalPermissionProfileKind> offeredPermissionKinds()
{
    return {GoalPermissionProfileKind::restricted, GoalPermissionProfileKind::standard,
            GoalPermissionProfileKind::autonomous};
}

QString priorityLabel(const I18nService &i18n, llmpb::GoalPriority value)
{
    switch (value) {
    case llmpb::GOAL_PRIORITY_LOW:
        return i18n.tr(QStringLiteral("llm.goal.priority.low"), QStringLiteral("低"));
    case llmpb::GOAL_PRIORITY_NORMAL:
        return i18n.tr(QStringLiteral("llm.goal.priority.normal"), QStringLiteral("普通"));
    case llmpb::GOAL_PRIORITY_HIGH:
        return i18n.tr(QStringLiteral("llm.goal.priority.high"), QStringLiteral("高"));
    case llmpb::GOAL_PRIORITY_CRITICAL:
        return i18n.tr(QStringLiteral("llm.goal.priority.critical"), QStringLiteral("紧急"));
    // A goal can hold a priority that is not offered, such as the unspecified one, so a label is
    // still needed.
    default:
        return i18n.tr(QStringLiteral("common.unknown"), QStringLiteral("未知"));
    }
}

QString constraintKindLabel(const I18nService &i18n, llmpb::GoalConstraintKind value)
{
    switch (value) {
    case llmpb::GOAL_CONSTRAINT_KIND_QUALITY:
        return i18n.tr(QStringLiteral("llm.goal.constraint.quality"), QStringLiteral("质量"));
    case llmpb::GOAL_CONSTRAINT_KIND_PRIVACY:
        return i18n.tr(QStringLiteral("llm.goal.constraint.privacy"), QStringLiteral("隐私"));
    case llmpb::GOAL_CONSTRAINT_KIND_COST:
        return i18n.tr(QStringLiteral("llm.goal.constraint.cost"), QStringLiteral("成本"));
    case llmpb::GOAL_CONSTRAINT_KIND_TIME:
        return i18n.tr(QStringLiteral("llm.goal.constraint.time"), QStringLiteral("时间"));
    case llmpb::GOAL_CONSTRAINT_KIND_DATA_LOCATION:
        return i18n.tr(QStringLiteral("llm.goal.constraint.data_location"), QStringLiteral("数据位置"));
    case llmpb::GOAL_CONSTRAINT_KIND_OUTPUT:
        return i18n.tr(QStringLiteral("llm.goal.constraint.output"), QStringLiteral("输出"));
    case llmpb::GOAL_CONSTRAINT_KIND_ALLOWED_SOURCE:
        return i18n.tr(QStringLiteral("llm.goal.constraint.allowed_source"), QStringLiteral("允许的数据源"));
    case llmpb::GOAL_CONSTRAINT_KIND_FORBIDDEN_ACTION:
        return i18n.tr(QStringLiteral("llm.goal.constraint.forbidden_action"), QStringLiteral("禁止的操作"));
    default:
        return i18n.tr(QStringLiteral("common.unknown"), QStringLiteral("未知"));
    }
}

QString permissionLabel(const I18nService &i18n, GoalPermissionProfileKind value)
{
    switch (value) {
    case GoalPermissionProfileKind::restricted:
        return i18n.tr(QStringLiteral("llm.permission.restricted"), QStringLiteral("受限"));
    case GoalPermissionProfileKind::standard:
        return i18n.tr(QStringLiteral("llm.permission.standard"), QStringLiteral("标准"));
    case GoalPermissionProfileKind::autonomous:
        return i18n.tr(QStringLiteral("llm.permission.autonomous"), QStringLiteral("自主"));
    // Reached by kinds that offeredPermissionKinds leaves out.
    default:
        return i18n.tr(QStringLiteral("common.unknown"), QStringLiteral("未知"));
    }
}

std::pair<QDate, QDate> deadlineDayRange(const QDateTime &now)
{
    // Converted before the date is taken, since the same instant can fall on different days in UTC
    // and local time. Starting at noon on 10 January 2025, the last day is 8 January 2035, because
    // two leap days lie in between.
    const QDateTime local = now.toLocalTime();
    return {local.date(), local.addSecs(kLastDeadlineSeconds).date()};
}

QDate deadlineInitialDay(const std::optional<QDateTime> &deadline, const QDateTime &now)
{
    if (deadline)
        return deadline->toLocalTime().date();
    return now.toLocalTime().addSecs(kDaySeconds).date();
}

QDateTime deadlineOfDay(QDate day)
{
    // At UTC+8, picking 10 March gives 9 March 16:00 UTC. Both deadlineInitialDay and deadlineText
    // convert to local time before taking the date, which brings back 10 March in the same time
    // zone.
    return QDateTime(day, QTime(0, 0), Qt::LocalTime).toUTC();
}

QString deadlineText(const QDateTime &deadline, Language language)
{
    const QDate day = deadline.toLocalTime().date();
    // The locale is fixed so that month names are English whatever the system locale is: "Mar 5,
    // 2025". Every other language gets the Chinese form, "2025年3月5日".
    if (language == tessaramundelion::common::LANGUAGE_EN_US)
        return QLocale(QLocale::English, QLocale::UnitedStates).toString(day, QStringLiteral("MMM d, yyyy"));
    return day.toString(QStringLiteral("yyyy年M月d日"));
}

bool systemSettled(const GoalRuntimeCriterion &criterion)
{
    return criterion.verification == llmpb::GOAL_CRITERION_VERIFICATION_SYSTEM
           && criterion.status == llmpb::GOAL_CRITERION_STATUS_SATISFIED;
}

bool evidenceReadOnly(const GoalRuntimeCriterion &criterion)
{
    // Evidence made only of spaces does not count, so such a criterion stays editable.
    return systemSettled(criterion) && !criterion.evidenceSummary.trimmed().isEmpty();
}

GoalCompletionDraft initialCompletionDraft(const GoalRuntime &goal)
{
    GoalCompletionDraft draft;
    draft.summary = goal.summary;
    // Adds one entry per criterion to both lists, so index i means the same criterion in the goal,
    // the evidence and the confirmations. Confirmations start unset even for criteria the system
    // has settled.
    for (const GoalRuntimeCriterion &criterion : goal.criteria) {
        draft.evidence.append(criterion.evidenceSummary);
        draft.confirmed.append(false);
    }
    return draft;
}

bool completionValid(const GoalRuntime &goal, const GoalCompletionDraft &draft)
{
    if (draft.summary.trimmed().isEmpty())
        return false;
    for (int i = 0; i < goal.criteria.size(); ++i) {
        // The size checks come before each access, so a draft with too few entries is incomplete
        // instead of being read out of range. A goal without criteria needs only a summary.
        if (i >= draft.confirmed.size() || !draft.confirmed[i] || i >= draft.evidence.size()
            || draft.evidence[i].trimmed().isEmpty())
            return false;
    }
    return true;
}

// Does not validate: a missing evidence entry becomes empty text here, so completionValid has to
// be asked first. Ids and links to artifacts and runs come from the goal, and only the summary and
// evidence come from the draft.
GoalCompletion buildCompletion(const GoalRuntime &goal, const GoalCompletionDraft &draft)
{
    GoalCompletion completion{.summary = draft.summary.trimmed()};
    for (int i = 0; i < goal.criteria.size(); ++i) {
        const GoalRuntimeCriterion &criterion = goal.criteria[i];
        // A criterion meant for system verification but not yet satisfied is sent as verified by
        // the user, since it is the user's confirmation that closes it.
        completion.criteria.append(GoalCriterionCompletion{
            .criterionId = criterion.criterionId,
            .description = criterion.description,
            .verification = systemSettled(criterion) ? llmpb::GOAL_CRITERION_VERIFICATION_SYSTEM
                                                     : llmpb::GOAL_CRITERION_VERIFICATION_USER,
            .evidenceSummary = i < draft.evidence.size() ? draft.evidence[i].trimmed() : QString(),
            .artifactIds = criterion.artifactIds,
            .runIds = criterion.runIds,
        });
    }
    return completion;
}

} // namespace goal_dialogs
