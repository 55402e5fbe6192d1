/*
 * Lets the user create or edit a goal and gives back the result without saving it. GoalEditorBody
 * starts from a draft made from the optional goal, and its widgets write their edits into that
 * draft. The deadline is chosen in a second dialog, run by a detached coroutine that holds the
 * form through a guarded pointer. showGoalEditorDialog hosts the form in the shared frame, builds
 * the result when the dialog is accepted, and returns it after the wait has deleted the dialog.
 */
#include "features/llm/ui/widgets/chat/goals/goal_editor_dialog.h"

#include "core/async/uncaught_error.h"
#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/toggle_switch.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/screens/goal_dialog_rules.h"
#include "features/llm/ui/widgets/chat/goals/goal_dialog_parts.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QtCore/QPointer>
#include <QtGui/QRegularExpressionValidator>
#include <QtGui/QTextCharFormat>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <memory>

namespace {

// A caption above its field, both in one block.
QVBoxLayout *labelled(QVBoxLayout *column, const QString &label, QWidget *field)
{
    // The block is returned so that a caller can add more under the field, as buildObjective does
    // with its hint.
    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    // The caption takes the field's parent, so the field must have been created with one.
    QLabel *title = goal_dialogs::caption(label, field->parentWidget());
    // The buddy and the accessible name tie the caption to the field for keyboard shortcuts and
    // screen readers.
    title->setBuddy(field);
    field->setAccessibleName(label);
    block->addWidget(title);
    block->addWidget(field);
    column->addLayout(block);
    return block;
}

// The choices in their order; a stored value that is not offered stays as a last entry.
template <typename Value, typename Label>
QComboBox *choiceBox(const QList<Value> &offered, Value current, Label label, const QString &name, QWidget *parent)
{
    // Each entry carries its enum value as an int, so handlers read the value from the item data
    // and do not depend on the position in the list.
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    for (Value value : offered)
        box->addItem(label(value), int(value));
    // Without this entry findData below would give -1, the box would show nothing, and an existing
    // goal's value would seem to be lost.
    if (!offered.contains(current))
        box->addItem(label(current), int(current));
    // Callers connect their handlers after this function returns, so choosing the first entry does
    // not count as a change by the user.
    box->setCurrentIndex(box->findData(int(current)));
    return box;
}

// The form and its draft. Widgets only mirror the draft: they are filled from it once and then
// write to it, apart from the deadline text, which showDeadline refreshes from it.
class GoalEditorBody final : public QWidget
{
public:
    // The build steps run in the order in which the fields appear from top to bottom. An empty
    // goal means that a new one is being created.
    GoalEditorBody(ProviderContainer &container, std::optional<GoalRuntime> goal, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_goal(std::move(goal))
        , m_draft(goal_dialogs::initialEditorDraft(m_goal))
    {
        const I18nService i18n = run_workspace::i18nOf(container);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 4, 0);
        column->setSpacing(12);

        buildObjective(column, i18n);
        buildChoices(column, i18n);
        buildConstraints(column, i18n);
        column->addWidget(deadlineRow());
        buildBudgets(column, i18n);
        column->addStretch(1);
    }

    QLineEdit *objective() const { return m_objective; }
    const goal_dialogs::GoalEditorDraft &draft() const { return m_draft; }
    const std::optional<GoalRuntime> &goal() const { return m_goal; }
    // Links the form to the frame's button and sets its state from the draft at once, so an
    // unusable first draft cannot be submitted.
    void setSubmit(QPushButton *submit)
    {
        m_submit = submit;
        changed();
    }

private:
    // The objective and its criteria, with their hint.
    void buildObjective(QVBoxLayout *column, const I18nService &i18n)
    {
        ProviderContainer &container = m_container;
        m_objective = new QLineEdit(m_draft.objective, this);
        m_objective->setObjectName(MCPDebugKeys::llmGoalObjective());
        labelled(column, i18n.tr(QStringLiteral("llm.goal.objective")), m_objective);
        // The objective's handler also calls changed(), so the submit button follows the text
        // while it is typed.
        connect(m_objective, &QLineEdit::textChanged, this, [this](const QString &value) {
            m_draft.objective = value;
            changed();
        });

        const QString criteriaLabel = i18n.tr(QStringLiteral("llm.goal.criteria"));
        // The criteria stay one plain text in the draft, one item per line; this form does not
        // split them.
        m_criteria = goal_dialogs::textField(m_draft.criteria, criteriaLabel, 2, 5, this);
        m_criteria->setObjectName(MCPDebugKeys::llmGoalCriteria());
        QVBoxLayout *criteriaBlock = labelled(column, criteriaLabel, m_criteria);
        QLabel *hint = goal_dialogs::caption(
            run_workspace::text(container, "llm.goal.criteria_hint", "每行一项；新项目默认由用户验收"), this);
        hint->setObjectName(MCPDebugKeys::llmGoalCriteriaHint());
        criteriaBlock->addWidget(hint);
        connect(m_criteria, &QPlainTextEdit::textChanged, this,
                [this] { m_draft.criteria = m_criteria->toPlainText(); });
    }

    // The priority and the kind of constraint.
    void buildChoices(QVBoxLayout *column, const I18nService &i18n)
    {
        ProviderContainer &container = m_container;
        // The label function captures i18n by reference, which is fine because choiceBox calls it
        // before returning and does not keep it.
        auto *priority = choiceBox(
            goal_dialogs::offeredPriorities(), m_draft.priority,
            [&i18n](llmpb::GoalPriority v) { return goal_dialogs::priorityLabel(i18n, v); },
            QStringLiteral("llm_goal_priority"), this);
        labelled(column, run_workspace::text(container, "llm.goal.priority", "优先级"), priority);
        // A box without a selection reports index -1, for which there is no item data; the draft
        // then takes the normal priority.
        connect(priority, &QComboBox::currentIndexChanged, this, [this, priority](int index) {
            m_draft.priority = index < 0 ? llmpb::GOAL_PRIORITY_NORMAL
                                         : llmpb::GoalPriority(priority->itemData(index).toInt());
        });

        auto *kind = choiceBox(
            goal_dialogs::offeredConstraintKinds(), m_draft.constraintKind,
            [&i18n](llmpb::GoalConstraintKind v) { return goal_dialogs::constraintKindLabel(i18n, v); },
            QStringLiteral("llm_goal_constraint_kind"), this);
        labelled(column, run_workspace::text(container, "llm.goal.constraint_kind", "约束类型"), kind);
        // Quality stands in when nothing is selected, as there is no item data to read then.
        connect(kind, &QComboBox::currentIndexChanged, this, [this, kind](int index) {
            m_draft.constraintKind = index < 0 ? llmpb::GOAL_CONSTRAINT_KIND_QUALITY
                                               : llmpb::GoalConstraintKind(kind->itemData(index).toInt());
            // Records that the user touched the choice, separately from its value. It stays set
            // even if the old kind is chosen again.
            m_draft.constraintKindChanged = true;
        });
    }

    // The constraints, whether they must hold, and the permission profile.
    void buildConstraints(QVBoxLayout *column, const I18nService &i18n)
    {
        ProviderContainer &container = m_container;
        const QString constraintsLabel = run_workspace::text(container, "llm.goal.constraints", "约束（每行一项）");
        m_constraints = goal_dialogs::textField(m_draft.constraints, constraintsLabel, 2, 4, this);
        m_constraints->setObjectName(MCPDebugKeys::llmGoalConstraints());
        labelled(column, constraintsLabel, m_constraints);
        connect(m_constraints, &QPlainTextEdit::textChanged, this,
                [this] { m_draft.constraints = m_constraints->toPlainText(); });

        auto *mandatory = new ToggleSwitch(this);
        mandatory->setObjectName(MCPDebugKeys::llmGoalConstraintsMandatory());
        // The switch takes its value before the connection is made, so this does not set the
        // changed mark in the handler below.
        mandatory->setChecked(m_draft.constraintsMandatory);
        switchRow(column, run_workspace::text(container, "llm.goal.constraints_mandatory", "约束必须满足"), QString(),
                  mandatory);
        connect(mandatory, &ToggleSwitch::toggled, this, [this](bool on) {
            m_draft.constraintsMandatory = on;
            // As with the constraint kind, the mark tells a value set by the user from one that
            // was merely loaded; switching back does not clear it.
            m_draft.constraintsMandatoryChanged = true;
        });

        auto *permission = choiceBox(
            goal_dialogs::offeredPermissionKinds(), m_draft.permissionKind,
            [&i18n](GoalPermissionProfileKind v) { return goal_dialogs::permissionLabel(i18n, v); },
            QStringLiteral("llm_goal_permission_profile"), this);
        labelled(column, run_workspace::text(container, "llm.goal.permission_profile", "权限配置"), permission);
        // Follows the same pattern as the priority, with the standard profile for an empty
        // selection.
        connect(permission, &QComboBox::currentIndexChanged, this, [this, permission](int index) {
            m_draft.permissionKind = index < 0 ? GoalPermissionProfileKind::standard
                                               : GoalPermissionProfileKind(permission->itemData(index).toInt());
        });
    }

    // The budgets, and for a running goal whether it runs unattended.
    void buildBudgets(QVBoxLayout *column, const I18nService &i18n)
    {
        ProviderContainer &container = m_container;
        // Pairs each translation key with a fallback text. A null fallback, as for
        // llm.goal.max_runs, makes the loop below use i18n.tr with the key alone.
        const std::array<std::pair<const char *, const char *>, 5> budgetLabels{{
            {"llm.goal.max_tokens", "最大 Tokens（0 表示不限）"},
            {"llm.goal.max_credits", "最大积分（0 表示不限）"},
            {"llm.goal.max_duration_seconds", "最长执行秒数（0 表示不限）"},
            {"llm.goal.max_runs", nullptr},
            {"llm.goal.max_no_progress_runs", "最大连续无进展轮数（0 表示不限）"},
        }};
        // Object names in the same order as the labels above. The shared index also selects the
        // entry in the draft's budget array, so all three must be reordered together.
        const std::array<const char *, 5> budgetKeys{"llm_goal_max_tokens", "llm_goal_max_credits",
                                                     "llm_goal_max_duration", "llm_goal_max_runs",
                                                     "llm_goal_max_no_progress"};
        for (int i = 0; i < 5; ++i) {
            const QString label = budgetLabels[i].second
                                      ? run_workspace::text(container, budgetLabels[i].first, budgetLabels[i].second)
                                      : i18n.tr(QLatin1String(budgetLabels[i].first));
            budgetField(column, label, QLatin1String(budgetKeys[i]), i);
        }

        // A goal that is just being created has no such switch, and its draft keeps the initial
        // value of unattended.
        if (m_goal) {
            auto *unattended = new ToggleSwitch(this);
            unattended->setObjectName(MCPDebugKeys::llmGoalUnattended());
            unattended->setChecked(m_draft.unattended);
            switchRow(column, i18n.tr(QStringLiteral("llm.goal.unattended")),
                      i18n.tr(QStringLiteral("llm.goal.unattended_hint")), unattended);
            connect(unattended, &ToggleSwitch::toggled, this, [this](bool on) { m_draft.unattended = on; });
        }
    }

    // Runs once from setSubmit and then on each edit of the objective. Without a button it does
    // nothing.
    void changed()
    {
        if (m_submit)
            m_submit->setEnabled(goal_dialogs::editorCanSubmit(m_draft));
    }

    // Puts a title, and a subtitle unless it is empty, to the left of a switch. The caller creates
    // the switch and connects it.
    void switchRow(QVBoxLayout *column, const QString &title, const QString &subtitle, ToggleSwitch *toggle)
    {
        auto *row = new QHBoxLayout;
        row->setSpacing(12);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *titleLabel = new QLabel(title, this);
        titleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
        if (!subtitle.isEmpty())
            texts->addWidget(goal_dialogs::caption(subtitle, this));
        // The title is a separate label, so the switch needs the name itself to be announced by a
        // screen reader.
        toggle->setAccessibleName(title);
        row->addLayout(texts, 1);
        row->addWidget(toggle, 0, Qt::AlignVCenter);
        column->addLayout(row);
    }

    // Edits one budget as text. The draft keeps the string as typed, so an emptied field stays an
    // empty string here and is not turned into 0.
    void budgetField(QVBoxLayout *column, const QString &label, const QString &key, int index)
    {
        auto *field = new QLineEdit(m_draft.budget[size_t(index)], this);
        field->setObjectName(key);
        // The pattern accepts digits and the empty text: 1200 can be typed, while the minus in -5
        // or the point in 1.5 is refused. The field is the validator's parent and deletes it.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
        field->setInputMethodHints(Qt::ImhDigitsOnly);
        labelled(column, label, field);
        connect(field, &QLineEdit::textChanged, this,
                [this, index](const QString &value) { m_draft.budget[size_t(index)] = value; });
    }

    // Builds the row with the deadline's text, a clear button and a select button. It returns the
    // row instead of adding it, so the constructor decides on its place.
    QWidget *deadlineRow()
    {
        auto *row = new QWidget(this);
        row->setObjectName(MCPDebugKeys::llmGoalDeadline());
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(new QLabel(run_workspace::text(m_container, "llm.goal.deadline", "截止时间"), row));
        // Created empty, since showDeadline fills it at the end and again after each change.
        m_deadlineText = goal_dialogs::caption(QString(), row);
        m_deadlineText->setObjectName(MCPDebugKeys::llmGoalDeadlineValue());
        texts->addWidget(m_deadlineText);
        layout->addLayout(texts, 1);
        const QColor iconColour = ThemeContextX::of(this).colorScheme.onSurfaceVariant;
        m_clearDeadline = new QToolButton(row);
        m_clearDeadline->setObjectName(MCPDebugKeys::llmGoalDeadlineClear());
        m_clearDeadline->setAutoRaise(true);
        m_clearDeadline->setIcon(AppIcons::icon(QStringLiteral("clear"), iconColour, 20));
        m_clearDeadline->setToolTip(run_workspace::text(m_container, "common.clear", "清除"));
        m_clearDeadline->setAccessibleName(m_clearDeadline->toolTip());
        // Clearing empties the optional in the draft; showDeadline then shows the text for no
        // deadline and hides this button.
        connect(m_clearDeadline, &QToolButton::clicked, this, [this] {
            m_draft.deadline.reset();
            showDeadline();
        });
        layout->addWidget(m_clearDeadline);
        auto *select = new QToolButton(row);
        select->setObjectName(MCPDebugKeys::llmGoalDeadlineSelect());
        select->setAutoRaise(true);
        select->setIcon(AppIcons::icon(QStringLiteral("calendar_today"), iconColour, 20));
        select->setToolTip(run_workspace::text(m_container, "common.select", "选择"));
        select->setAccessibleName(select->toolTip());
        // The coroutine gets a guarded pointer to the form, because it goes on after this handler
        // has returned and the form may be closed meanwhile.
        connect(select, &QToolButton::clicked, this,
                [this] { fireAndForget(selectDeadline(QPointer<GoalEditorBody>(this))); });
        layout->addWidget(select);
        // Has to come after both m_deadlineText and m_clearDeadline are set, as it uses them
        // unchecked.
        showDeadline();
        return row;
    }

    // Brings the text and the clear button in line with the draft; call it after each change to
    // m_draft.deadline.
    void showDeadline()
    {
        const Language language = run_workspace::i18nOf(m_container).language();
        m_deadlineText->setText(m_draft.deadline ? goal_dialogs::deadlineText(*m_draft.deadline, language)
                                                 : run_workspace::text(m_container, "common.not_set", "未设置"));
        // Hidden, not deleted: the press that clears may come from this button.
        m_clearDeadline->setVisible(m_draft.deadline.has_value());
    }

    // Static, so that the code after the wait reaches the form through self and cannot use a
    // dangling this by accident.
    static QCoro::Task<> selectDeadline(QPointer<GoalEditorBody> self)
    {
        if (!self)
            co_return;
        // One reading of the clock serves both the allowed range and the first selected day, so
        // they cannot disagree when midnight passes between them.
        const QDateTime now = QDateTime::currentDateTime();
        const auto [first, last] = goal_dialogs::deadlineDayRange(now);
        goal_dialogs::GoalDialogFrame frame = goal_dialogs::goalDialogFrame(
            self, self->m_container, QStringLiteral("llm_goal_deadline_picker"),
            run_workspace::text(self->m_container, "llm.goal.deadline", "截止时间"),
            QStringLiteral("llm_goal_deadline_cancel"), QStringLiteral("llm_goal_deadline_ok"));
        auto *calendar = new QCalendarWidget(frame.scroll);
        calendar->setObjectName(MCPDebugKeys::llmGoalDeadlineCalendar());
        calendar->setLocale(AppLanguage::locale(run_workspace::i18nOf(self->m_container).language()));
        calendar->setGridVisible(false);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Weekends in the theme's text colour: the default red is unreadable on dark headers.
        QTextCharFormat weekend;
        weekend.setForeground(ThemeContextX::of(self).colorScheme.onSurface);
        calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
        calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
        // The range is set before the day, because the calendar keeps its selection within the
        // range and would otherwise judge the day by its default limits.
        calendar->setDateRange(first, last);
        calendar->setSelectedDate(goal_dialogs::deadlineInitialDay(self->m_draft.deadline, now));
        frame.scroll->setWidget(calendar);
        // Activating a day, by a double click or Enter, accepts the dialog just as the OK button
        // does.
        QObject::connect(calendar, &QCalendarWidget::activated, frame.dialog, &QDialog::accept);
        // The day and the flag are shared with the handler, since the calendar is deleted with the
        // dialog before they are read.
        auto picked = std::make_shared<QDate>();
        auto accepted = std::make_shared<bool>(false);
        // The day is taken at the moment of acceptance, the last point at which the calendar is
        // certain to exist.
        QObject::connect(frame.dialog, &QDialog::accepted, frame.dialog, [picked, accepted, calendar] {
            *accepted = true;
            *picked = calendar->selectedDate();
        });
        frame.dialog->open();
        calendar->setFocus();
        auto closed = awaitDialogFinished(frame.dialog.data());
        co_await std::move(closed);
        const int result = *accepted ? QDialog::Accepted : QDialog::Rejected;
        // The form may be gone after the wait, so self is tested first. A cancelled dialog or an
        // invalid day leaves the earlier deadline as it was.
        if (!self || result != QDialog::Accepted || !picked->isValid())
            co_return;
        // The calendar gives a day without a time; deadlineOfDay turns it into the date and time
        // that the draft stores.
        self->m_draft.deadline = goal_dialogs::deadlineOfDay(*picked);
        self->showDeadline();
    }

    // Held by reference, so the container must outlive the form.
    ProviderContainer &m_container;
    // Declared before m_draft, which is initialised from it; swapping the two would read an
    // unconstructed goal.
    std::optional<GoalRuntime> m_goal;
    goal_dialogs::GoalEditorDraft m_draft;
    QLineEdit *m_objective = nullptr;
    QPlainTextEdit *m_criteria = nullptr;
    QPlainTextEdit *m_constraints = nullptr;
    QLabel *m_deadlineText = nullptr;
    QToolButton *m_clearDeadline = nullptr;
    // Guarded because the frame's dialog owns the button; it stays null until setSubmit is called.
    QPointer<QPushButton> m_submit;
};

} // namespace

// Gives the edited goal's result after OK with a draft that can be submitted, and an empty
// optional in the other cases. An empty goal opens the dialog for creating one.
QCoro::Task<std::optional<GoalEditorResult>> showGoalEditorDialog(QWidget *context, ProviderContainer &container,
                                                                  std::optional<GoalRuntime> goal)
{
    // Read before the goal is moved into the form below, after which the local optional can no
    // longer be relied on for this.
    const bool editing = goal.has_value();
    const I18nService i18n = run_workspace::i18nOf(container);
    goal_dialogs::GoalDialogFrame frame = goal_dialogs::goalDialogFrame(
        context, container, QStringLiteral("llm_goal_editor_dialog"),
        i18n.tr(editing ? QStringLiteral("llm.goal.edit") : QStringLiteral("llm.goal.create")),
        QStringLiteral("llm_goal_editor_cancel"), QStringLiteral("llm_goal_editor_submit"));
    auto *body = new GoalEditorBody(container, std::move(goal), frame.scroll);
    frame.scroll->setWidget(body);
    body->setSubmit(frame.submit);
    // Built while the body still stands; the dialog is gone once the wait ends.
    auto result = std::make_shared<std::optional<GoalEditorResult>>();
    // The handler holds the form weakly and the result strongly, so it neither extends the form's
    // life nor touches it after deletion.
    QPointer<GoalEditorBody> bodyGuard(body);
    QObject::connect(frame.dialog, &QDialog::accepted, frame.dialog, [result, bodyGuard] {
        // The draft is tested again, because acceptance can come from something other than the
        // enabled button. A draft that fails leaves the result empty, as a cancel does.
        if (bodyGuard && goal_dialogs::editorCanSubmit(bodyGuard->draft()))
            *result = goal_dialogs::buildEditorResult(bodyGuard->draft(), bodyGuard->goal());
    });
    // Opened after the form, the button state and the accepted handler are in place, so the user
    // cannot finish the dialog before the result can be recorded.
    frame.dialog->open();
    body->objective()->setFocus();
    auto closed = awaitDialogFinished(frame.dialog.data());
    co_await std::move(closed);
    // The dialog and the form in it are deleted by now, so the outcome comes from the shared
    // result alone.
    std::optional<GoalEditorResult> outcome = *result;
    co_return outcome;
}
