#include "features/llm/ui/widgets/chat/goals/goal_completion_dialog.h"

#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "features/llm/presentation/screens/goal_dialog_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>

#include <memory>

namespace {

using goal_dialogs::GoalCompletionDraft;
using run_workspace::text;

QPlainTextEdit *lineField(const QString &value, const QString &label, int minLines, int maxLines, QWidget *parent)
{
    auto *edit = new QPlainTextEdit(value, parent);
    edit->setProperty("variant", QStringLiteral("input"));
    edit->setTabChangesFocus(true);
    edit->setAccessibleName(label);
    edit->setPlaceholderText(label);
    const int line = edit->fontMetrics().lineSpacing();
    edit->setMinimumHeight(line * minLines + 16);
    edit->setMaximumHeight(line * maxLines + 16);
    return edit;
}

QLabel *caption(const QString &label, QWidget *parent)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *title = new QLabel(label, parent);
    title->setWordWrap(true);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurfaceVariant));
    return title;
}

class GoalCompletionBody final : public QWidget
{
public:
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
        QLabel *summaryCaption = caption(summaryLabel, this);
        summaryBlock->addWidget(summaryCaption);
        m_summary = lineField(m_draft.summary, summaryLabel, 2, 4, this);
        m_summary->setPlaceholderText({});
        m_summary->setObjectName(QStringLiteral("llm_goal_outcome_summary"));
        summaryCaption->setBuddy(m_summary);
        summaryBlock->addWidget(m_summary);
        column->addLayout(summaryBlock);
        connect(m_summary, &QPlainTextEdit::textChanged, this, [this] {
            m_draft.summary = m_summary->toPlainText();
            changed();
        });

        const QString evidenceLabel = text(container, "llm.goal.criterion_evidence", "该验收项的独立证据");
        const QString confirmLabel = text(container, "llm.goal.confirm_criterion", "确认此验收项及其验证来源");
        for (int i = 0; i < m_goal.criteria.size(); ++i) {
            const GoalRuntimeCriterion &criterion = m_goal.criteria[i];
            QFrame *card = run_workspace::workspaceCard(this, MCPDebugKeys::llmGoalCriterion(criterion.criterionId));
            auto *cardColumn = new QVBoxLayout(card);
            cardColumn->setContentsMargins(12, 10, 12, 10);
            cardColumn->setSpacing(6);
            auto *description = new QLabel(criterion.description, card);
            description->setWordWrap(true);
            description->setStyleSheet(
                ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface));
            cardColumn->addWidget(description);
            QLabel *verification = caption(goal_dialogs::systemSettled(criterion)
                                               ? text(container, "llm.goal.verification.system", "系统验证")
                                               : text(container, "llm.goal.verification.user", "用户确认"),
                                           card);
            verification->setObjectName(QStringLiteral("llm_goal_criterion_verification"));
            cardColumn->addWidget(verification);
            QLabel *evidenceCaption = caption(evidenceLabel, card);
            cardColumn->addWidget(evidenceCaption);
            QPlainTextEdit *evidence = lineField(m_draft.evidence[i], evidenceLabel, 1, 3, card);
            evidence->setPlaceholderText({});
            evidenceCaption->setBuddy(evidence);
            evidence->setObjectName(MCPDebugKeys::llmGoalCriterionEvidence(criterion.criterionId));
            evidence->setReadOnly(goal_dialogs::evidenceReadOnly(criterion));
            cardColumn->addWidget(evidence);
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
    const GoalCompletionDraft &draft() const { return m_draft; }
    void setSubmit(QPushButton *submit)
    {
        m_submit = submit;
        changed();
    }

private:
    void changed()
    {
        if (m_submit)
            m_submit->setEnabled(goal_dialogs::completionValid(m_goal, m_draft));
    }

    GoalRuntime m_goal;
    GoalCompletionDraft m_draft;
    QPlainTextEdit *m_summary = nullptr;
    QPointer<QPushButton> m_submit;
};

} // namespace

QCoro::Task<std::optional<GoalCompletion>> showGoalCompletionDialog(QWidget *context, ProviderContainer &container,
                                                                    GoalRuntime goal)
{
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    // Deleted after the wait below: a sender deleted on close never resumes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(QStringLiteral("llm_goal_completion_dialog"));
    dialog->setTitle(run_workspace::i18nOf(container).tr(QStringLiteral("llm.goal.complete")));
    QScrollArea *scroll = responsiveDialogScrollArea(dialog, 620);
    auto *body = new GoalCompletionBody(container, std::move(goal), scroll);
    scroll->setWidget(body);
    dialog->setContent(scroll);
    auto *cancel = new QPushButton(text(container, "common.cancel", "取消"), dialog);
    cancel->setObjectName(QStringLiteral("llm_goal_complete_cancel"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(cancel);
    auto *submit = new QPushButton(text(container, "common.ok", "确定"), dialog);
    submit->setObjectName(QStringLiteral("llm_goal_complete_submit"));
    submit->setDefault(true);
    body->setSubmit(submit);
    QObject::connect(submit, &QPushButton::clicked, dialog, &QDialog::accept);
    dialog->addAction(submit);
    auto result = std::make_shared<std::optional<GoalCompletion>>();
    QPointer<GoalCompletionBody> bodyGuard(body);
    QObject::connect(dialog, &QDialog::accepted, dialog, [result, bodyGuard] {
        if (bodyGuard && goal_dialogs::completionValid(bodyGuard->goal(), bodyGuard->draft()))
            *result = goal_dialogs::buildCompletion(bodyGuard->goal(), bodyGuard->draft());
    });
    dialog->open();
    body->summary()->setFocus();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finished);
    if (dialog)
        dialog->deleteLater();
    std::optional<GoalCompletion> outcome = *result;
    co_return outcome;
}
