#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/data/services/llm_grpc_service.h"
#include "features/llm/domain/models/goal/goal_models.h"

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <array>
#include <optional>
#include <utility>

// The goal editor's and completion dialog's decisions, without widgets.
namespace goal_dialogs {

// What the editor's controls hold.
struct GoalEditorDraft
{
    QString objective;
    QString criteria;
    QString constraints;
    // Tokens, credits, duration in seconds, runs, consecutive runs without progress.
    std::array<QString, 5> budget;
    bool unattended = false;
    bool constraintsMandatory = true;
    llmpb::GoalPriority priority = llmpb::GOAL_PRIORITY_NORMAL;
    llmpb::GoalConstraintKind constraintKind = llmpb::GOAL_CONSTRAINT_KIND_QUALITY;
    GoalPermissionProfileKind permissionKind = GoalPermissionProfileKind::standard;
    std::optional<QDateTime> deadline;
    // Set once the user picks a kind or flips the switch in this opening.
    bool constraintKindChanged = false;
    bool constraintsMandatoryChanged = false;
};

GoalEditorDraft initialEditorDraft(const std::optional<GoalRuntime> &goal);
bool editorCanSubmit(const GoalEditorDraft &draft);
// The text as a whole number; 0 when it does not parse or is negative.
qint64 nonNegative(const QString &text);
// Non-empty trimmed lines.
QStringList goalLines(const QString &text);
// A line equal to an existing entry's description (the first one not yet
// taken) keeps that entry's identity; other lines are new. Criteria keep id,
// verification and verifier; new ones are the user's. Constraints keep id,
// kind and mandatory flag unless the kind or the switch changed in this opening.
GoalEditorResult buildEditorResult(const GoalEditorDraft &draft, const std::optional<GoalRuntime> &goal);

// Offered in this order (unspecified and configured are not offered).
QList<llmpb::GoalPriority> offeredPriorities();
QList<llmpb::GoalConstraintKind> offeredConstraintKinds();
QList<GoalPermissionProfileKind> offeredPermissionKinds();
QString priorityLabel(const I18nService &i18n, llmpb::GoalPriority value);
QString constraintKindLabel(const I18nService &i18n, llmpb::GoalConstraintKind value);
QString permissionLabel(const I18nService &i18n, GoalPermissionProfileKind value);

// The picker's first and last selectable day: today and 3,650 days ahead.
std::pair<QDate, QDate> deadlineDayRange(const QDateTime &now);
// The day the picker opens on: the deadline's local day, else tomorrow.
QDate deadlineInitialDay(const std::optional<QDateTime> &deadline, const QDateTime &now);
// A picked day: its local midnight, in UTC.
QDateTime deadlineOfDay(QDate day);
// The deadline's local day in the medium form of the language.
QString deadlineText(const QDateTime &deadline, Language language);

// A criterion the system verified and found satisfied.
bool systemSettled(const GoalRuntimeCriterion &criterion);
// Only a settled criterion with evidence of its own is read-only.
bool evidenceReadOnly(const GoalRuntimeCriterion &criterion);

struct GoalCompletionDraft
{
    QString summary;
    QStringList evidence;
    QList<bool> confirmed;
};

GoalCompletionDraft initialCompletionDraft(const GoalRuntime &goal);
bool completionValid(const GoalRuntime &goal, const GoalCompletionDraft &draft);
GoalCompletion buildCompletion(const GoalRuntime &goal, const GoalCompletionDraft &draft);

} // namespace goal_dialogs
