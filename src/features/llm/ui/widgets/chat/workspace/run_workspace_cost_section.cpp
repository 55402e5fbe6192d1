/*
 * Turns a run cost summary into a column of labels: title, the run's settlement, an optional
 * warning and one box per cost entry. There is no incremental update: a language change or a
 * summary that differs from the held one empties the layout and builds it again from m_summary.
 * Wording and alert decisions come from the run_workspace helpers, so this code picks colours and
 * places widgets.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_cost_section.h"

#include "core/connection/diagnostics/error_diagnostic_id.h"
#include "core/debug/keys/llm.h"
#include "core/i18n/language_providers.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "features/llm/presentation/screens/run_workspace_rules.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>

RunWorkspaceCostSection::RunWorkspaceCostSection(ProviderContainer &container, RunCostSummary summary, QWidget *parent)
    : QWidget(parent)
    , m_container(container)
    , m_watcher(container, this)
    , m_summary(std::move(summary))
{
    setObjectName(MCPDebugKeys::llmRunWorkspaceCost());
    // The layout has to exist before the watch is registered, because the watch callback rebuilds
    // into it. The constructor makes no rebuild call of its own, so the first fill depends on that
    // callback.
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(6);
    // Localised entry names follow the interface language.
    m_watcher.watch(languageProvider, [this](const Language &) { rebuild(); });
}

RunWorkspaceCostSection::~RunWorkspaceCostSection() = default;

void RunWorkspaceCostSection::setSummary(RunCostSummary summary)
{
    // An equal summary leaves the existing labels in place, so repeated updates with the same
    // figures create no new widgets.
    if (summary == m_summary)
        return;
    m_summary = std::move(summary);
    rebuild();
}

void RunWorkspaceCostSection::rebuild()
{
    // Everything below is appended, so without this step the old rows would stay above the new
    // ones.
    clearLayout(m_layout);
    const ThemeData &theme = ThemeContextX::of(this);
    const QColor muted = run_workspace::toneColor(run_workspace::Tone::muted, this);
    const QColor error = theme.colorScheme.error;
    const Language language = m_container.read(languageProvider);
    m_layout->addWidget(
        run_workspace::sectionTitle(QStringLiteral("account_balance_wallet"),
                                    run_workspace::text(m_container, "llm.run_workspace.cost", "费用明细"), this));
    const RunCostSummary &s = m_summary;
    // The same alert rule pairs with the same line builder for the run here and for the single
    // entries below, so both levels read alike.
    QLabel *line =
        run_workspace::smallLabel(run_workspace::settlementLine(s.settlement, s.reservedAmount, s.settledAmount,
                                                                s.releasedAmount, s.uncollectedAmount),
                                  run_workspace::costSummaryAlert(s) ? error : muted, this);
    line->setObjectName(MCPDebugKeys::runCostSettlement());
    m_layout->addWidget(line);
    // With an uncollected amount of 12 the text names 12; with 0 no warning row exists and the
    // entries follow the settlement line directly.
    if (s.uncollectedAmount > 0) {
        QLabel *warning = run_workspace::smallLabel(
            run_workspace::text(
                m_container, "llm.run_workspace.cost_uncollected",
                "本轮服务已完成，但有 {amount} 积分尚未结算。系统会自动补结算，请勿为处理费用而重复执行；"
                "如长时间未恢复，请携带诊断编号 {code} 联系支持。",
                {{QStringLiteral("amount"), QString::number(s.uncollectedAmount)},
                 {QStringLiteral("code"), stableDiagnosticId(8009)}}),
            error, this);
        warning->setObjectName(MCPDebugKeys::runCostUncollectedFailure());
        m_layout->addWidget(warning);
    }
    for (const RunCostLine &entry : s.entries) {
        auto *box = new QFrame(this);
        box->setObjectName(MCPDebugKeys::runCostEntry());
        // The id selector keeps the background on the box itself and off its child labels. It
        // matches only while runCostEntry() yields the same name as the one written here.
        box->setStyleSheet(QStringLiteral("#run_cost_entry { background: %1; border-radius: 8px; }")
                               .arg(ThemeContextX::cssColor(theme.colorScheme.primary, 0.06)));
        auto *column = new QVBoxLayout(box);
        column->setContentsMargins(10, 6, 10, 6);
        column->setSpacing(2);
        auto *name = new QLabel(run_workspace::costLineName(entry, language), box);
        name->setObjectName(MCPDebugKeys::runCostEntryName());
        name->setWordWrap(true);
        column->addWidget(name);
        const QString detail = run_workspace::costDetailLine(entry);
        // An entry without details gets no label, so the column has no blank line between name and
        // settlement.
        if (!detail.isEmpty()) {
            QLabel *label = run_workspace::smallLabel(detail, muted, box);
            label->setObjectName(MCPDebugKeys::runCostEntryDetail());
            column->addWidget(label);
        }
        QLabel *settlement = run_workspace::smallLabel(
            run_workspace::settlementLine(entry.settlement, entry.reservedAmount, entry.settledAmount,
                                          entry.releasedAmount, entry.uncollectedAmount),
            run_workspace::costLineAlert(entry) ? error : muted, box);
        settlement->setObjectName(MCPDebugKeys::runCostEntrySettlement());
        column->addWidget(settlement);
        m_layout->addWidget(box);
    }
}
