/*
 * Draws the run plan as a collapsible frame with notes, one row per step and two actions, and
 * provides the dialog that lists earlier revisions. The section keeps its frame, header and body
 * for life and replaces only the rows when a different plan is set, so the expanded state survives
 * updates. The dialog is a coroutine that opens without blocking and waits for the close; its body
 * follows the history provider and redraws on its own. Both actions work on the run id of the plan
 * their buttons were built from.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_plan_section.h"

#include "core/async/uncaught_error.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "core/debug/keys/llm.h"
#include "core/state/provider_watcher.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/progress_ring.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/dialogs/app_dialog.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/llm_run_workspace_providers.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_guidance_dialog.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QCoro/QCoroSignal>

#include <QtCore/QPointer>
#include <QtGui/QScreen>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialogButtonBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

namespace {

// One step: the effective status's icon, title, subtitle and status label.
QWidget *planNodeTile(ProviderContainer &container, const RunPlanNode &node,
                      const std::optional<RunPlanAttempt> &attempt, QWidget *parent)
{
    // The attempt is empty for a step that has none. Status is worked out once from node and
    // attempt, and both the icon and the label at the end of the row use it, so they cannot
    // disagree.
    const I18nService i18n = run_workspace::i18nOf(container);
    const ThemeData &theme = ThemeContextX::of(parent);
    const RunPlanNodeStatus status = run_workspace::effectiveNodeStatus(node, attempt);
    auto *row = new QWidget(parent);
    row->setObjectName(MCPDebugKeys::llmRunPlanNode());
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(8);
    auto *glyph = new QLabel(row);
    // The pixmap is rendered for the row's current device pixel ratio, so the icon stays sharp on
    // a scaled display.
    glyph->setPixmap(AppIcons::pixmap(run_workspace::nodeStatusIcon(status), theme.colorScheme.primary, 18,
                                      row->devicePixelRatioF()));
    layout->addWidget(glyph, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(1);
    auto *title = new QLabel(node.title, row);
    title->setObjectName(MCPDebugKeys::llmRunPlanNodeTitle());
    title->setWordWrap(true);
    // An explicit minimum replaces the label's own size hint, so a long unbroken word in a title
    // cannot force the whole row wider.
    title->setMinimumWidth(40);
    column->addWidget(title);
    const QString subtitle = run_workspace::planNodeSubtitle(i18n, node, attempt);
    if (!subtitle.isEmpty()) {
        QLabel *line = run_workspace::smallLabel(subtitle, theme.colorScheme.onSurfaceVariant, row);
        line->setObjectName(MCPDebugKeys::llmRunPlanNodeSubtitle());
        column->addWidget(line);
    }
    // The text column takes the spare width, and the glyph and status label keep their natural
    // size at the top.
    layout->addLayout(column, 1);
    QLabel *label = run_workspace::smallLabel(run_workspace::nodeStatusLabel(i18n, status),
                                              theme.colorScheme.onSurfaceVariant, row);
    label->setObjectName(MCPDebugKeys::llmRunPlanNodeStatus());
    // With wrapping off the status stays on one line, and the title beside it wraps instead when
    // space is short.
    label->setWordWrap(false);
    layout->addWidget(label, 0, Qt::AlignTop);
    return row;
}

// Stacks up to four parts: a head with number and reconciliation chip, the author and source line,
// the revision's own note, and the reconciliation's note. The last two appear only when they hold
// text. The head uses a wrap layout so the chip can drop below the number in a narrow dialog.
QWidget *revisionTile(ProviderContainer &container, const RunPlanRevisionSummary &summary, QWidget *parent)
{
    const I18nService i18n = run_workspace::i18nOf(container);
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *tile = new QWidget(parent);
    tile->setObjectName(MCPDebugKeys::llmRunPlanRevision());
    auto *column = new QVBoxLayout(tile);
    column->setContentsMargins(0, 6, 0, 6);
    column->setSpacing(3);
    auto *head = new QWidget(tile);
    auto *wrap = new WrapLayout(head, 8, 4);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(run_workspace::text(container, "llm.run_plan.revision_number", "第 {revision} 版",
                                                 {{QStringLiteral("revision"), QString::number(summary.revision)}}),
                             head);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface, 1.0, 600));
    wrap->addWidget(title);
    auto *chip = new QLabel(run_workspace::reconciliationLabel(i18n, summary.reconciliation.status), head);
    chip->setObjectName(MCPDebugKeys::llmRunPlanRevisionChip());
    chip->setStyleSheet(QStringLiteral("QLabel { border: 1px solid %1; border-radius: 6px; padding: 1px 6px; }")
                            .arg(theme.colorScheme.outlineVariant.name()));
    wrap->addWidget(chip);
    column->addWidget(head);
    column->addWidget(run_workspace::smallLabel(run_workspace::authorLabel(i18n, summary.authorKind)
                                                    + QStringLiteral(" · ")
                                                    + run_workspace::planSourceLabel(i18n, summary.revisionSource),
                                                theme.colorScheme.onSurfaceVariant, tile));
    // Trimming comes before the test, so a note made of blanks counts as empty and adds no row.
    const QString note = summary.note.trimmed();
    if (!note.isEmpty()) {
        auto *label = new QLabel(note, tile);
        label->setWordWrap(true);
        column->addWidget(label);
    }
    // This is a different note from the one above: it belongs to the reconciliation and is set in
    // the small secondary style.
    const QString detail = summary.reconciliation.note.trimmed();
    if (!detail.isEmpty())
        column->addWidget(run_workspace::smallLabel(detail, theme.colorScheme.onSurfaceVariant, tile));
    return tile;
}

// The history body for one state of the provider.
class RevisionHistoryBody final : public QWidget
{
public:
    RevisionHistoryBody(ProviderContainer &container, const QString &runId, QWidget *parent)
        : QWidget(parent)
        , m_container(container)
        , m_watcher(container, this)
    {
        setObjectName(MCPDebugKeys::llmRunPlanHistoryBody());
        // Created before the watch, because show() clears and fills this layout. As no direct call
        // to show() is made, the first state on screen depends on the watch callback.
        m_layout = new QVBoxLayout(this);
        m_layout->setContentsMargins(0, 0, 0, 0);
        m_watcher.watch(runPlanRevisionHistoryProvider(runId),
                        [this](const AsyncValue<QList<RunPlanRevisionSummary>> &value) { show(value); });
    }

private:
    // Equal stretches above and below keep a lone widget in the vertical middle of the
    // fixed-height body.
    void centred(QWidget *widget)
    {
        m_layout->addStretch(1);
        m_layout->addWidget(widget, 0, Qt::AlignCenter);
        m_layout->addStretch(1);
    }

    // Replaces the whole body for the given state, testing loading, error, empty and list in that
    // order. It shares its name with QWidget::show() and hides it inside this class; what it
    // changes is the layout, not the visibility.
    void show(const AsyncValue<QList<RunPlanRevisionSummary>> &value)
    {
        clearLayout(m_layout);
        const ThemeData &theme = ThemeContextX::of(this);
        // The ring is for a first load only. A reload that still holds rows or an error goes on to
        // the branches below and keeps them on screen.
        if (value.isLoading() && !value.hasValue() && !value.hasError()) {
            centred(new ProgressRing(theme.colorScheme.primary, 28, 3, this));
            return;
        }
        // Tested before the value, so a failure replaces the list even when older rows are still
        // held.
        if (value.hasError()) {
            auto *label = new QLabel(publicErrorMessage(value.error()), this);
            label->setObjectName(MCPDebugKeys::llmRunPlanHistoryError());
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignCenter);
            centred(label);
            return;
        }
        // A state with neither error nor value ends up as an empty list and so shows the empty
        // message.
        const QList<RunPlanRevisionSummary> summaries = value.valueOrNull() ? *value.valueOrNull()
                                                                            : QList<RunPlanRevisionSummary>{};
        if (summaries.isEmpty()) {
            auto *label =
                new QLabel(run_workspace::text(m_container, "llm.run_plan.history_empty", "暂无计划修订记录"), this);
            label->setObjectName(MCPDebugKeys::llmRunPlanHistoryEmpty());
            centred(label);
            return;
        }
        auto *scroll = new QScrollArea(this);
        scroll->setFrameShape(QFrame::NoFrame);
        // The list widget follows the viewport's width, which makes long notes wrap instead of
        // scrolling sideways.
        scroll->setWidgetResizable(true);
        auto *list = new QWidget(scroll);
        auto *rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 8, 0);
        for (int i = 0; i < summaries.size(); ++i) {
            // Lines go between tiles, not around them: three revisions get two lines and a single
            // one gets none.
            if (i > 0) {
                auto *line = new QFrame(list);
                line->setFixedHeight(1);
                line->setStyleSheet(QStringLiteral("background: %1;").arg(theme.colorScheme.outlineVariant.name()));
                rows->addWidget(line);
            }
            rows->addWidget(revisionTile(m_container, summaries.at(i), list));
        }
        // The trailing stretch takes the leftover height, so a few short tiles stay packed at the
        // top.
        rows->addStretch(1);
        scroll->setWidget(list);
        m_layout->addWidget(scroll, 1);
    }

    ProviderContainer &m_container;
    ProviderWatcher m_watcher;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace

// Builds the parts that last: header, subtitle, toggle button and an empty body. The closing calls
// to rebuild() and setExpanded() use the subtitle, button, body and row layout, so they have to
// come after all of these exist.
RunWorkspacePlanSection::RunWorkspacePlanSection(ProviderContainer &container, RunPlan plan, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
    , m_plan(std::move(plan))
{
    setObjectName(MCPDebugKeys::llmRunPlanGraph());
    const ThemeData &theme = ThemeContextX::of(parent);
    // The id selector limits the border to this frame; a plain rule would also reach the labels
    // and buttons inside. It depends on the object name set just above.
    setStyleSheet(QStringLiteral("#llm_run_plan_graph { border: 1px solid %1; border-radius: 10px; }")
                      .arg(theme.colorScheme.outlineVariant.name()));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(10, 6, 10, 8);
    column->setSpacing(4);
    auto *head = new QHBoxLayout;
    head->setSpacing(8);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(
        AppIcons::pixmap(QStringLiteral("account_tree"), theme.colorScheme.primary, 20, devicePixelRatioF()));
    head->addWidget(glyph, 0, Qt::AlignTop);
    auto *titles = new QVBoxLayout;
    titles->setSpacing(0);
    auto *title = new QLabel(run_workspace::text(container, "llm.run_plan.title", "执行计划"), this);
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface, 1.0, 600));
    titles->addWidget(title);
    // Left empty here because rebuild() writes the revision and source for the first plan as well
    // as for later ones.
    m_subtitle = run_workspace::smallLabel(QString(), theme.colorScheme.onSurfaceVariant, this);
    m_subtitle->setObjectName(MCPDebugKeys::llmRunPlanRevision());
    titles->addWidget(m_subtitle);
    head->addLayout(titles, 1);
    m_header = new QToolButton(this);
    m_header->setObjectName(MCPDebugKeys::llmRunPlanExpand());
    m_header->setAutoRaise(true);
    connect(m_header, &QToolButton::clicked, this, [this] { setExpanded(!m_expanded); });
    head->addWidget(m_header, 0, Qt::AlignTop);
    column->addLayout(head);
    m_body = new QWidget(this);
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 2, 0, 0);
    m_rows->setSpacing(4);
    column->addWidget(m_body);
    rebuild();
    setExpanded(true);
}

RunWorkspacePlanSection::~RunWorkspacePlanSection() = default;

void RunWorkspacePlanSection::setPlan(RunPlan plan)
{
    // An equal plan returns before any widget is touched, so repeated deliveries do not recreate
    // the rows or the buttons someone may be about to click.
    if (plan == m_plan)
        return;
    m_plan = std::move(plan);
    rebuild();
}

// Hides or shows the body as a whole, leaving the header usable. Rows are still rebuilt while
// collapsed, so expanding shows the current plan without further work. The icon points to what the
// next click does.
void RunWorkspacePlanSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    const ThemeData &theme = ThemeContextX::of(this);
    m_header->setIcon(AppIcons::icon(expanded ? QStringLiteral("expand_less") : QStringLiteral("expand_more"),
                                     theme.colorScheme.onSurfaceVariant, 20));
}

// Refreshes the subtitle and then refills the rows in a fixed order: reconciliation note, plan
// note, steps, actions. m_body itself stays, which is why a collapsed section remains collapsed
// after an update.
void RunWorkspacePlanSection::rebuild()
{
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const ThemeData &theme = ThemeContextX::of(this);
    m_subtitle->setText(
        run_workspace::text(m_container, "llm.run_plan.revision", "第 {revision} 版 · {source}",
                            {{QStringLiteral("revision"), QString::number(m_plan.revision)},
                             {QStringLiteral("source"), run_workspace::planSourceLabel(i18n, m_plan.revisionSource)}}));
    clearLayout(m_rows);
    const QString reconciliation = m_plan.reconciliation.note.trimmed();
    if (!reconciliation.isEmpty()) {
        // The colour follows the reconciliation status, whereas the plan's own note below uses the
        // normal text colour.
        QLabel *label = run_workspace::smallLabel(
            reconciliation,
            run_workspace::toneColor(run_workspace::reconciliationTone(m_plan.reconciliation.status), this), m_body);
        label->setObjectName(MCPDebugKeys::llmRunPlanReconciliation());
        m_rows->addWidget(label);
    }
    const QString note = m_plan.note.trimmed();
    if (!note.isEmpty()) {
        QLabel *label = run_workspace::smallLabel(note, theme.colorScheme.onSurface, m_body);
        label->setObjectName(MCPDebugKeys::llmRunPlanNote());
        m_rows->addWidget(label);
    }
    // Keyed by node id with one attempt per key, so a step's attempt is found by a lookup instead
    // of a scan of the attempt list for every row.
    const QHash<QString, RunPlanAttempt> attempts = run_workspace::latestAttempts(m_plan.attempts);
    for (const RunPlanNode &node : m_plan.steps) {
        // constFind adds no entry for an unknown id. A missing id becomes nullopt, which the tile
        // treats as a step without an attempt, not as a default one.
        const auto found = attempts.constFind(node.id);
        const std::optional<RunPlanAttempt> attempt = found == attempts.cend() ? std::nullopt
                                                                               : std::optional<RunPlanAttempt>(*found);
        m_rows->addWidget(planNodeTile(m_container, node, attempt, m_body));
    }
    // Both actions need a run id to open their dialog, so a plan without one ends after its steps.
    // The buttons come last, which makes this early return enough.
    if (m_plan.runId.isEmpty())
        return;
    auto *actions = new QWidget(m_body);
    auto *wrap = new WrapLayout(actions, 8, 6);
    wrap->setContentsMargins(0, 4, 0, 0);
    auto *history = new QToolButton(actions);
    history->setObjectName(MCPDebugKeys::llmRunPlanHistory());
    history->setAutoRaise(true);
    history->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    history->setIcon(AppIcons::icon(QStringLiteral("history"), theme.colorScheme.primary, 18));
    history->setText(run_workspace::text(m_container, "llm.run_plan.history_action", "查看修订记录"));
    // The lambdas capture a copy, so a button keeps the id it was built with. A changed plan goes
    // through rebuild(), which makes new buttons with the new id.
    const QString runId = m_plan.runId;
    // The click handler cannot await, so the task is started and left to run. The section, not the
    // button, is the dialog's context, because a plan update may replace the button while the
    // dialog is open.
    connect(history, &QToolButton::clicked, this,
            [this, runId] { fireAndForget(showRunPlanRevisionDialog(this, m_container, runId)); });
    wrap->addWidget(history);
    auto *correct = new QToolButton(actions);
    correct->setObjectName(MCPDebugKeys::llmRunPlanCorrect());
    correct->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    correct->setStyleSheet(QStringLiteral("QToolButton { border: 1px solid %1; border-radius: 6px; padding: 3px 8px; }")
                               .arg(theme.colorScheme.outline.name()));
    correct->setIcon(AppIcons::icon(QStringLiteral("edit_note"), theme.colorScheme.primary, 18));
    correct->setText(run_workspace::text(m_container, "llm.run_plan.correct_action", "补充或纠正计划"));
    connect(correct, &QToolButton::clicked, this,
            [this, runId] { fireAndForget(showRunGuidanceDialog(this, m_container, runId)); });
    wrap->addWidget(correct);
    m_rows->addWidget(actions);
}

// Runs as a coroutine: it builds and opens the dialog, suspends until it finishes, then disposes
// of it. runId is taken by value so the coroutine frame owns its text across the wait. Neither
// context nor container is used after that point.
QCoro::Task<> showRunPlanRevisionDialog(QWidget *context, ProviderContainer &container, QString runId)
{
    // The guarded pointer turns null if the dialog is destroyed by something else, for instance
    // along with its parent, which the check after the wait relies on.
    QPointer<ResponsiveDialog> dialog = new ResponsiveDialog(context, true);
    // Deleted after the wait below: a sender deleted on close never resumes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setObjectName(MCPDebugKeys::llmRunPlanHistoryDialog());
    dialog->setTitle(run_workspace::text(container, "llm.run_plan.history_title", "计划修订记录"));
    auto *body = new RevisionHistoryBody(container, runId, dialog);
    const QScreen *screen = context && context->screen() ? context->screen() : nullptr;
    // The body takes 60% of the available screen height: 1000 gives 600. Without a context or
    // screen the fallback of 800 gives 480. The height is fixed, so longer histories scroll inside
    // it.
    body->setFixedHeight(int((screen ? screen->availableGeometry().height() : 800) * 0.6));
    dialog->setContent(body);
    auto *close = new QPushButton(run_workspace::text(container, "common.close", "关闭"), dialog);
    close->setObjectName(MCPDebugKeys::llmRunPlanHistoryClose());
    // reject() ends the dialog and emits finished, the signal awaited below, so this button and
    // the Escape key take the same path.
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    dialog->addAction(close);
    // open() returns at once, unlike exec(), so the event loop keeps running and the history can
    // load while the coroutine is suspended.
    dialog->open();
    auto finished = qCoro(dialog.data(), &QDialog::finished);
    co_await std::move(finished);
    // The coroutine can resume while the dialog is still emitting its signal, so deletion is left
    // to the event loop instead of being done on the spot.
    if (dialog)
        dialog->deleteLater();
}
