/*
 * Asks the user to confirm that a goal is complete and gives back the completion built from the
 * answers. GoalCompletionBody copies each edit into a draft and enables the submit button
 * according to completionValid. showGoalCompletionDialog puts the body into the shared goal dialog
 * frame and links the two through setSubmit. It then waits for the dialog to finish. The result is
 * built in the accepted handler, while the body still exists, and read after the wait.
 */
#include "features/llm/ui/widgets/chat/goals/goal_completion_dialog.h"

#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/dialogs/dialog_await.h"
#include "features/llm/presentation/screens/goal_dialog_rules.h"
#include "features/llm/ui/widgets/chat/goals/goal_dialog_parts.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace {

// The form inside the dialog. It owns the goal and the draft, and the draft, not the widgets, is
// what the result is built from.
class GoalCompletionBody final : public QWidget
{
public:
    // Builds the summary field and then one card per criterion. Edits made before setSubmit reach
    // the draft but have no button to update.
    GoalCompletionBody(ProviderContainer &container, GoalRuntime goal, QWidget *parent)
        : QWidget(parent)
        , m_goal(std::move(goal))
        , m_draft(goal_dialogs::initialCompletionDraft(m_goal))
    {
        const I18nService i18n = run_workspace::i18nOf(container);
        const ThemeData &theme = ThemeContextX::of(parent);
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 4, 0);
        column->setSpacing(12);

        const QString summaryLabel = i18n.tr(QStringLiteral("llm.goal.outcome_evidence"));
        auto *summaryBlock = new QVBoxLayout;
        summaryBlock->setSpacing(4);
        QLabel *summaryCaption = goal_dialogs::caption(summaryLabel, this);
        summaryBlock->addWidget(summaryCaption);
        m_summary = goal_dialogs::textField(m_draft.summary, summaryLabel, 2, 4, this);
        m_summary->setObjectName(MCPDebugKeys::llmGoalOutcomeSummary());
        summaryCaption->setBuddy(m_summary);
        summaryBlock->addWidget(m_summary);
        column->addLayout(summaryBlock);
        connect(m_summary, &QPlainTextEdit::textChanged, this, [this] {
            m_draft.summary = m_summary->toPlainText();
            changed();
        });

        const QString evidenceLabel =
            run_workspace::text(container, "llm.goal.criterion_evidence", "该验收项的独立证据");
        const QString confirmLabel =
            run_workspace::text(container, "llm.goal.confirm_criterion", "确认此验收项及其验证来源");
        // Index i ties a card to its criterion and to entry i of the draft's evidence and
        // confirmed lists, so these must run parallel to the criteria and keep their order while
        // the form is open.
        for (int i = 0; i < m_goal.criteria.size(); ++i) {
            const GoalRuntimeCriterion &criterion = m_goal.criteria[i];
            QFrame *card = run_workspace::workspaceCard(this, MCPDebugKeys::llmGoalCriterion(criterion.criterionId));
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(12, 10, 12, 10);
            cardColumn->setSpacing(6);
            auto *description = new QLabel(criterion.description, card);
            description->setWordWrap(true);
            description->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
            cardColumn->addWidget(description);
            QLabel *verification =
                goal_dialogs::caption(goal_dialogs::systemSettled(criterion)
                                          ? run_workspace::text(container, "llm.goal.verification.system", "系统验证")
                                          : run_workspace::text(container, "llm.goal.verification.user", "用户确认"),
                                      card);
            verification->setObjectName(MCPDebugKeys::llmGoalCriterionVerification());
            cardColumn->addWidget(verification);
            QLabel *evidenceCaption = goal_dialogs::caption(evidenceLabel, card);
            cardColumn->addWidget(evidenceCaption);
            QPlainTextEdit *evidence = goal_dialogs::textField(m_draft.evidence[i], evidenceLabel, 1, 3, card);
            evidenceCaption->setBuddy(evidence);
            evidence->setObjectName(MCPDebugKeys::llmGoalCriterionEvidence(criterion.criterionId));
            // Some criteria show their evidence for reading only; the field still displays the
            // draft's text, but the user cannot alter it.
            evidence->setReadOnly(goal_dialogs::evidenceReadOnly(criterion));
            cardColumn->addWidget(evidence);
            // The index is captured by value, so each card keeps writing to its own entry after
            // the loop has moved on.
            connect(evidence, &QPlainTextEdit::textChanged, this, [this, i, evidence] {
                m_draft.evidence[i] = evidence->toPlainText();
                changed();
            });
            auto *confirm = new QCheckBox(confirmLabel, card);
            confirm->setObjectName(MCPDebugKeys::llmGoalCriterionConfirm(criterion.criterionId));
            cardColumn->addWidget(confirm);
            connect(confirm, &QCheckBox::toggled, this, [this, i](bool on) {
                m_draft.confirmed[i] = on;
                changed();
            });
            column->addWidget(card);
        }
        column->addStretch(1);
    }

    QPlainTextEdit *summary() const { return m_summary; }
    const GoalRuntime &goal() const { return m_goal; }
    const goal_dialogs::GoalCompletionDraft &draft() const { return m_draft; }
    // Has to be called once the frame's button exists. It evaluates the draft at once, so the
    // button starts in the right state and not enabled by default.
    void setSubmit(QPushButton *submit)
    {
        m_submit = submit;
        changed();
    }

private:
    // Judges the whole draft again after each edit. Until setSubmit has run, or once the button is
    // gone, it does nothing.
    void changed()
    {
        if (m_submit)
            m_submit->setEnabled(goal_dialogs::completionValid(m_goal, m_draft));
    }

    // Must stay declared before m_draft: members are initialised in this order, and the draft is
    // made from the goal.
    GoalRuntime m_goal;
    goal_dialogs::GoalCompletionDraft m_draft;
    QPlainTextEdit *m_summary = nullptr;
    // The button belongs to the dialog and not to this form, so the guarded pointer covers the
    // case that it is destroyed first.
    QPointer<QPushButton> m_submit;
};

} // namespace

// Returns a completion when the dialog was accepted with a valid draft, otherwise an empty
// optional.
QCoro::Task<std::optional<GoalCompletion>> showGoalCompletionDialog(QWidget *context, ProviderContainer &container,
                                                                    GoalRuntime goal)
{
    goal_dialogs::GoalDialogFrame frame = goal_dialogs::goalDialogFrame(
        context, container, QStringLiteral("llm_goal_completion_dialog"),
        run_workspace::i18nOf(container).tr(QStringLiteral("llm.goal.complete")),
        QStringLiteral("llm_goal_complete_cancel"), QStringLiteral("llm_goal_complete_submit"));
    auto *body = new GoalCompletionBody(container, std::move(goal), frame.scroll);
    frame.scroll->setWidget(body);
    body->setSubmit(frame.submit);
    // Shared between the handler and this coroutine, because the answer has to survive the dialog
    // and its form.
    auto result = std::make_shared<std::optional<GoalCompletion>>();
    QPointer<GoalCompletionBody> bodyGuard(body);
    // Runs during acceptance, when the form can still be read. The draft is checked again here, so
    // acceptance by itself does not yield a completion; an invalid draft leaves the result empty.
    QObject::connect(frame.dialog, &QDialog::accepted, frame.dialog, [result, bodyGuard] {
        if (bodyGuard && goal_dialogs::completionValid(bodyGuard->goal(), bodyGuard->draft()))
            *result = goal_dialogs::buildCompletion(bodyGuard->goal(), bodyGuard->draft());
    });
    // open() shows the dialog and returns at once, which lets the focus be set and the wait begin
    // without a nested event loop.
    frame.dialog->open();
    body->summary()->setFocus();
    auto closed = awaitDialogFinished(frame.dialog.data());
    co_await std::move(closed);
    // From here on body and frame.dialog must not be used, as the wait has deleted the dialog; the
    // shared result is all that is read.
    std::optional<GoalCompletion> outcome = *result;
    co_return outcome;
}
