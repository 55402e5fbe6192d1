/*
 * Builds the run workspace's read-only sections for context window use, execution time and
 * instruction sources. Each section turns its domain record into display strings while it is
 * constructed and keeps those strings for its accessors, so new data needs a new widget. The
 * sections share one shape: an ExpandableEntry with a title and a summary, whose body is filled
 * first and which then goes into the section's plain column. Shares of a whole pass through
 * shareBar, which stores them as integer steps that barFraction turns back into a fraction.
 */
#include "features/llm/ui/widgets/chat/workspace/run_context_sections.h"

#include "core/debug/keys/llm.h"
#include "core/debug/mcp_debug_keys.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>

namespace run_workspace {

namespace {

// QProgressBar holds integers, so a share is kept in thousandths. shareBar and barFraction must
// use the same scale.
constexpr int kBarSteps = 1000;

} // namespace

// Expects a fraction from 0 to 1, as clampedFraction supplies at the call sites here. QProgressBar
// ignores a value outside its range, so a larger fraction would not show as a full bar.
QProgressBar *shareBar(QWidget *parent, double fraction)
{
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *bar = new QProgressBar(parent);
    bar->setRange(0, kBarSteps);
    // Adding 0.5 before the cast rounds to the nearest step: 0.6667 gives 667.2 and so 667, where
    // plain truncation would give 666.
    bar->setValue(int(fraction * kBarSteps + 0.5));
    bar->setTextVisible(false);
    bar->setFixedHeight(6);
    bar->setStyleSheet(QStringLiteral("QProgressBar { border: none; border-radius: 3px; background: %1; }"
                                      "QProgressBar::chunk { border-radius: 3px; background: %2; }")
                           .arg(theme.colorScheme.surfaceContainerHighest.name(), theme.colorScheme.primary.name()));
    return bar;
}

// Returns the rounded share and not the one passed in: a bar made from 0.6667 reads back as 0.667.
double barFraction(const QProgressBar *bar)
{
    return double(bar->value()) / double(kBarSteps);
}

RunWorkspaceContextWindow::RunWorkspaceContextWindow(const I18nService &i18n, const RunContextWindowInfo &info,
                                                     QWidget *parent)
    : QWidget(parent)
    , m_summary(contextWindowSummary(i18n, info))
    , m_facts(contextWindowFacts(i18n, info))
{
    setObjectName(MCPDebugKeys::llmRunContextWindow());
    // The summary label gets no parent here because the entry that is to show it does not exist
    // yet.
    m_entry = new ExpandableEntry(
        QStringLiteral("data_usage"),
        i18n.tr(QStringLiteral("llm.run_workspace.context_window.title"), QStringLiteral("上下文窗口")),
        smallText(nullptr, m_summary), this);
    // With a quarter of the limit used, the share is 0.25 and the bar stands at 250 of 1000.
    m_bar = shareBar(m_entry, clampedFraction(info.usedTokens, info.limitTokens));
    m_entry->body()->addWidget(m_bar);
    m_entry->body()->addWidget(smallText(m_entry, m_facts));
    plainColumn(this)->addWidget(m_entry);
}

TimingPhaseRow::TimingPhaseRow(const QString &label, qint64 phaseMs, qint64 totalMs, QWidget *parent)
    : QWidget(parent)
    , m_label(label)
    , m_duration(durationLabel(phaseMs))
{
    auto *column = plainColumn(this);
    column->setSpacing(3);
    auto *top = new QHBoxLayout;
    auto *name = smallText(this, label);
    top->addWidget(name, 1);
    auto *duration = smallText(this, m_duration);
    // Without wrapping the duration stays on one line, and the label, which has the stretch, takes
    // up the lack of width.
    duration->setWordWrap(false);
    top->addWidget(duration, 0, Qt::AlignRight | Qt::AlignTop);
    column->addLayout(top);
    m_bar = shareBar(this, clampedFraction(phaseMs, totalMs));
    column->addWidget(m_bar);
}

RunWorkspaceExecutionTiming::RunWorkspaceExecutionTiming(const I18nService &i18n, const RunExecutionTiming &timing,
                                                         QWidget *parent)
    : QWidget(parent)
    , m_summary(timingSummary(i18n, timing))
    , m_lines(timingLines(i18n, timing))
{
    setObjectName(MCPDebugKeys::llmRunExecutionTiming());
    m_entry = new ExpandableEntry(QStringLiteral("timer"),
                                  i18n.tr(QStringLiteral("llm.run_workspace.timing.title"), QStringLiteral("执行耗时")),
                                  smallText(nullptr, m_summary), this);
    // Each phase is measured against the run's total and not against the longest phase, so a phase
    // of 500 ms in a run of 2000 ms fills a quarter of its bar.
    for (const TimingPhase &phase : timingPhases(i18n, timing))
        m_entry->body()->addWidget(
            new TimingPhaseRow(phase.label, phase.milliseconds, timing.totalDurationMs, m_entry));
    for (const QString &line : m_lines)
        m_entry->body()->addWidget(smallText(m_entry, line));
    plainColumn(this)->addWidget(m_entry);
}

// The rows sit inside the entry and are not direct children. findChildren searches recursively by
// default, so it still reaches them.
QList<TimingPhaseRow *> RunWorkspaceExecutionTiming::rows() const
{
    return findChildren<TimingPhaseRow *>();
}

InstructionSourceTile::InstructionSourceTile(const I18nService &i18n, const RunInstructionSource &source,
                                             QWidget *parent)
    : QWidget(parent)
    , m_title(instructionKindLabel(i18n, source.kind))
    , m_subtitle(instructionSourceSubtitle(i18n, source))
{
    setObjectName(MCPDebugKeys::llmRunInstructionSource(source.sourceId));
    // The accessible name uses the subtitle as it is, without the break characters added to the
    // shown copy below.
    setAccessibleName(m_title + QStringLiteral("，") + m_subtitle);
    auto *column = plainColumn(this);
    column->setContentsMargins(0, 2, 0, 2);
    column->setSpacing(1);
    auto *title = new QLabel(m_title, this);
    title->setTextFormat(Qt::PlainText);
    column->addWidget(title);
    // A digest has no break points of its own: the shown text may break
    // every 16 characters so a narrow panel keeps it whole.
    QString shown = m_subtitle;
    // The marker is 8 characters long, so this is the index of the first digest character. The
    // last occurrence is taken, so an earlier one in the subtitle does not shift the count.
    const qsizetype digestAt = shown.lastIndexOf(QStringLiteral("SHA-256 ")) + 8;
    // The step is 17 because each inserted zero-width space moves the rest by one. For a digest of
    // 64 characters at the end of the text, breaks go in after 16, 32 and 48 characters. The next
    // position then equals the grown size and the loop stops, so no break trails the text.
    for (qsizetype at = digestAt + 16; at < shown.size(); at += 17)
        shown.insert(at, QChar(0x200B));
    column->addWidget(smallText(this, shown));
}

RunWorkspaceInstructionSources::RunWorkspaceInstructionSources(const I18nService &i18n,
                                                               const QList<RunInstructionSource> &sources,
                                                               QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::llmRunInstructionSources());
    m_entry = new ExpandableEntry(
        QStringLiteral("rule"),
        i18n.tr(QStringLiteral("llm.run_workspace.instruction_sources"), QStringLiteral("指令来源")),
        smallText(nullptr, i18n.tr(QStringLiteral("llm.run_workspace.instruction_sources_description"),
                                   QStringLiteral("仅展示来源与摘要，不展示提示词正文"))),
        this);
    for (const RunInstructionSource &source : sources)
        m_entry->body()->addWidget(new InstructionSourceTile(i18n, source, m_entry));
    plainColumn(this)->addWidget(m_entry);
}

QList<InstructionSourceTile *> RunWorkspaceInstructionSources::tiles() const
{
    return findChildren<InstructionSourceTile *>();
}

} // namespace run_workspace
