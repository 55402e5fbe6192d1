/*
 * Builds a run's side panel as one column of fixed places and fills or hides those places whenever
 * a new set of inputs arrives. The constructor lays out the header, the scroll area and one hidden
 * place per entry; setInputs then stores the inputs, works out which entries to show, hands the
 * data to the sections, and finally settles which places are visible. Sections with state of their
 * own are created once and fed new data, while read-only ones go through refill, which compares
 * the data with a stored copy and rebuilds on a difference. Collapse clicks and reload requests
 * leave as signals, so the owner decides and answers with another setInputs call. A second,
 * smaller widget shows an error message with a retry button.
 */
#include "features/llm/ui/widgets/chat/workspace/run_workspace_content.h"

#include "core/debug/keys/llm.h"
#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/cards/deferred_delete.h"
#include "core/widgets/cards/wrap_layout.h"
#include "core/widgets/controls/eliding_label.h"
#include "core/widgets/icons/app_icons.h"
#include "features/llm/presentation/providers/execution_route_controller.h"
#include "features/llm/ui/widgets/chat/workspace/concept_graph_section.h"
#include "features/llm/ui/widgets/chat/workspace/execution_route_section.h"
#include "features/llm/ui/widgets/chat/workspace/project_memory_review_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_context_sections.h"
#include "features/llm/ui/widgets/chat/workspace/run_entity_tiles.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_approval_tile.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_connector_actions.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_cost_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_plan_section.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_sub_agent_tile.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_support.h"

#include <QtGui/QPainter>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QToolButton>

#include <QtCore/QSet>

namespace {

// Top-to-bottom order of the panel. The constructor creates places from this list and setInputs
// settles visibility from it, so an entry left out has no place and slot() returns null for it.
constexpr run_workspace::ContentEntry kEntryOrder[] = {
    run_workspace::ContentEntry::metrics,
    run_workspace::ContentEntry::executionRoute,
    run_workspace::ContentEntry::plan,
    run_workspace::ContentEntry::instructionSources,
    run_workspace::ContentEntry::contextWindow,
    run_workspace::ContentEntry::executionTiming,
    run_workspace::ContentEntry::runtimeMetrics,
    run_workspace::ContentEntry::memoryReview,
    run_workspace::ContentEntry::cost,
    run_workspace::ContentEntry::conceptGraph,
    run_workspace::ContentEntry::pendingApprovals,
    run_workspace::ContentEntry::connectorActions,
    run_workspace::ContentEntry::connectorFailure,
    run_workspace::ContentEntry::subAgents,
    run_workspace::ContentEntry::technicalDetails,
    run_workspace::ContentEntry::artifacts,
};

// Gives the stable suffix of a place's object name, so plan becomes llm_run_workspace_entry_plan.
// The switch has no default, which lets a compiler warn about an enumerator without a case; the
// final return is reached just for a value outside the enumerators.
const char *entryName(run_workspace::ContentEntry entry)
{
    switch (entry) {
    case run_workspace::ContentEntry::metrics:
        return "metrics";
    case run_workspace::ContentEntry::executionRoute:
        return "execution_route";
    case run_workspace::ContentEntry::plan:
        return "plan";
    case run_workspace::ContentEntry::instructionSources:
        return "instruction_sources";
    case run_workspace::ContentEntry::contextWindow:
        return "context_window";
    case run_workspace::ContentEntry::executionTiming:
        return "execution_timing";
    case run_workspace::ContentEntry::runtimeMetrics:
        return "runtime_metrics";
    case run_workspace::ContentEntry::memoryReview:
        return "memory_review";
    case run_workspace::ContentEntry::cost:
        return "cost";
    case run_workspace::ContentEntry::conceptGraph:
        return "concept_graph";
    case run_workspace::ContentEntry::pendingApprovals:
        return "pending_approvals";
    case run_workspace::ContentEntry::connectorActions:
        return "connector_actions";
    case run_workspace::ContentEntry::connectorFailure:
        return "connector_failure";
    case run_workspace::ContentEntry::subAgents:
        return "sub_agents";
    case run_workspace::ContentEntry::technicalDetails:
        return "technical_details";
    case run_workspace::ContentEntry::artifacts:
        return "artifacts";
    }
    return "entry";
}

// Draws a filled circle on a 10 by 10 logical canvas. At a ratio of 2 the pixmap holds 20 by 20
// device pixels, yet the painter still works in logical units because the ratio is set before
// painting starts.
QPixmap dot(const QColor &color, qreal ratio)
{
    QPixmap pixmap(QSize(10, 10) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined content, so it must be cleared before the circle is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color);
    // Eight units wide inside ten, which leaves one unit on each side for the antialiased edge.
    painter.drawEllipse(QRectF(1, 1, 8, 8));
    return pixmap;
}

// The name an expandable entry is known by across rebuilds: its own or its
// nearest named ancestor's inside the place.
QString entryKey(const run_workspace::ExpandableEntry *entry, const QWidget *place)
{
    // The walk starts at the entry itself, so its own name wins over an ancestor's. It stops
    // before the place, whose name is common to everything inside and would tell nothing apart.
    for (const QWidget *widget = entry; widget && widget != place; widget = widget->parentWidget()) {
        if (!widget->objectName().isEmpty())
            return widget->objectName();
    }
    // Nothing on the way had a name. An entry that should be remembered separately needs a name of
    // its own, or an ancestor with one that it doesn't share.
    return {};
}

// Rebuilds a read-only section only when its data changed (none: the entry is
// left out), keeping open what the reader had opened.
template <typename Data, typename Build>
void refill(QWidget *place, std::any &last, const Data *data, Build build)
{
    // Forgetting the stored copy matters as much as clearing the layout: if the same data comes
    // back later, it must not compare equal to what was shown before, or the place would stay
    // empty.
    if (!data) {
        clearLayout(place->layout());
        last.reset();
        return;
    }
    // The pointer form of any_cast gives null when nothing is stored yet, so a first call falls
    // through to the build. Equal data leaves the existing widgets untouched, along with whatever
    // the reader opened in them.
    if (const Data *before = std::any_cast<Data>(&last); before && *before == *data)
        return;
    // The open entries are noted before the layout is cleared, while the old section is still in
    // the place to be searched.
    QSet<QString> open;
    for (const run_workspace::ExpandableEntry *entry : place->findChildren<run_workspace::ExpandableEntry *>()) {
        if (entry->isExpanded())
            open.insert(entryKey(entry, place));
    }
    clearLayout(place->layout());
    // The builder must parent its section to the place it is given, since entryKey climbs the
    // parents up to that widget.
    QWidget *section = build(place);
    place->layout()->addWidget(section);
    // Searching the new section instead of the place limits the result to entries just built,
    // whatever else still has the place as its parent.
    QList<run_workspace::ExpandableEntry *> entries = section->findChildren<run_workspace::ExpandableEntry *>();
    // findChildren leaves out the object it is called on, so a section that is itself an
    // expandable entry, as the technical details are, has to be added by hand.
    if (auto *self = qobject_cast<run_workspace::ExpandableEntry *>(section))
        entries.prepend(self);
    // Entries are matched by name and not by position, so one stays open even if others appear
    // before it. A name that no longer occurs is simply dropped.
    for (run_workspace::ExpandableEntry *entry : std::as_const(entries)) {
        if (open.contains(entryKey(entry, place)))
            entry->setExpanded(true);
    }
    // Keeps a copy, not the pointer, because the caller's data may be a local that ends with the
    // call.
    last = *data;
}

// Turns a visibility flag into the pointer refill expects, with null meaning that the entry is
// left out. The result points at the caller's own object and is valid just as long as that object
// lives.
template <typename T>
const T *shownIf(bool shown, const T &value)
{
    return shown ? &value : nullptr;
}

} // namespace

// Builds the frame once: the divider beside a column of header, thin rule and scroll area. No run
// data is read here, so the places stay hidden and the status dot has no picture until the first
// setInputs.
RunWorkspaceContent::RunWorkspaceContent(ProviderContainer &container, QWidget *parent)
    : QFrame(parent)
    , m_container(container)
{
    // The style sheet written in setStacked selects by the id llm_run_workspace, so the panel
    // background depends on this key yielding that same name.
    setObjectName(MCPDebugKeys::llmRunWorkspace());
    setAttribute(Qt::WA_StyledBackground);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_divider = new QWidget(this);
    m_divider->setAttribute(Qt::WA_StyledBackground);
    m_divider->setFixedWidth(1);
    outer->addWidget(m_divider);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    outer->addLayout(column, 1);

    const ThemeData &theme = ThemeContextX::of(parent);
    auto *header = new QHBoxLayout;
    header->setContentsMargins(12, 8, 8, 8);
    header->setSpacing(8);
    auto *glyph = new QLabel(this);
    glyph->setPixmap(
        AppIcons::pixmap(QStringLiteral("account_tree"), theme.colorScheme.primary, 20, devicePixelRatioF()));
    header->addWidget(glyph);
    auto *title = new ElidingLabel(this);
    title->setObjectName(MCPDebugKeys::llmRunWorkspaceTitle());
    title->setStyleSheet(ThemeContextX::textCss(theme.textTheme.titleSmall, theme.colorScheme.onSurface, 1.0, 600));
    title->setFullText(run_workspace::text(container, "llm.run_workspace.title", "执行工作区"));
    header->addWidget(title, 1);
    m_dot = new QLabel(this);
    m_dot->setObjectName(MCPDebugKeys::llmRunWorkspaceStatusDot());
    header->addWidget(m_dot);
    m_collapse = new QToolButton(this);
    m_collapse->setObjectName(MCPDebugKeys::llmRunWorkspaceCollapse());
    m_collapse->setAutoRaise(true);
    // A click changes nothing in the panel by itself. It is passed on as a signal, and the view
    // follows once setInputs brings the new collapsed flag.
    connect(m_collapse, &QToolButton::clicked, this, &RunWorkspaceContent::collapseToggleRequested);
    header->addWidget(m_collapse);
    column->addLayout(header);
    auto *rule = new QWidget(this);
    rule->setObjectName(MCPDebugKeys::llmRunWorkspaceBodyDivider());
    rule->setAttribute(Qt::WA_StyledBackground);
    rule->setFixedHeight(1);
    rule->setStyleSheet(QStringLiteral("background: %1;").arg(theme.colorScheme.outlineVariant.name()));
    column->addWidget(rule);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(MCPDebugKeys::llmRunWorkspaceContent());
    m_scroll->setFrameShape(QFrame::NoFrame);
    // The list takes the width of the viewport, and with the horizontal bar off the content has to
    // wrap or elide to fit; scrolling is vertical.
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *list = new QWidget(m_scroll);
    list->setObjectName(MCPDebugKeys::llmRunWorkspaceEntries());
    auto *entries = new QVBoxLayout(list);
    entries->setContentsMargins(12, 10, 12, 12);
    // The fixed gap before every entry after the first; hidden slots take none.
    entries->setSpacing(12);
    // Places are created up front in display order, so a section built later still lands in its
    // proper position without any insertion index.
    for (run_workspace::ContentEntry entry : kEntryOrder) {
        auto *place = new QWidget(list);
        place->setObjectName(QStringLiteral("llm_run_workspace_entry_") + QLatin1String(entryName(entry)));
        auto *layout = new QVBoxLayout(place);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(6);
        // An unused place would still be given spacing by the list layout if it were visible, so
        // it starts hidden and setInputs decides.
        place->hide();
        entries->addWidget(place);
        m_slots.insert(int(entry), place);
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading over the
    // viewport.
    entries->addStretch(1);
    m_scroll->setWidget(list);
    column->addWidget(m_scroll, 1);
    // The rule has no member of its own; the button carries it as a property so that setInputs can
    // hide it together with the body.
    m_collapse->setProperty("bodyRule", QVariant::fromValue<QObject *>(rule));
    // Must come after the outer layout and the divider exist, as it uses both. It also applies the
    // first background and divider colours.
    setStacked(false);
}

RunWorkspaceContent::~RunWorkspaceContent() = default;

// Gives null for an entry that kEntryOrder lacks. The callers here use the result unchecked, so
// they rely on each entry they ask for being in that list.
QWidget *RunWorkspaceContent::slot(run_workspace::ContentEntry entry) const
{
    return m_slots.value(int(entry));
}

// Switches between the panel standing beside its neighbour, with a vertical line at the left, and
// lying below it, with a horizontal line on top. The direction of the existing layout is changed,
// so no widget is rebuilt and the sections keep their state.
void RunWorkspaceContent::setStacked(bool stacked)
{
    m_stacked = stacked;
    const ThemeData &theme = ThemeContextX::of(this);
    // The cast relies on the constructor having installed a box layout on this frame; another
    // layout type there would make it invalid.
    auto *outer = static_cast<QBoxLayout *>(layout());
    outer->setDirection(stacked ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // setFixedWidth and setFixedHeight pin both the minimum and the maximum, so the old dimension
    // has to be released before the other is pinned. Otherwise the divider, once switched, would
    // be held to 1 by 1 pixel instead of spanning the edge.
    if (stacked) {
        m_divider->setMinimumWidth(0);
        m_divider->setMaximumWidth(QWIDGETSIZE_MAX);
        m_divider->setFixedHeight(1);
    } else {
        m_divider->setMinimumHeight(0);
        m_divider->setMaximumHeight(QWIDGETSIZE_MAX);
        m_divider->setFixedWidth(1);
    }
    m_divider->setStyleSheet(QStringLiteral("background: %1;").arg(theme.colorScheme.outlineVariant.name()));
    setStyleSheet(QStringLiteral("#llm_run_workspace { background: %1; }").arg(theme.colorScheme.surface.name()));
}

// Takes over a complete set of inputs and brings the whole panel in line with it. The order
// counts: the helpers read m_inputs and m_shown, so both are set before the sections are touched,
// and visibility comes last because it depends on what the places then contain.
void RunWorkspaceContent::setInputs(RunWorkspaceContentInputs inputs)
{
    m_inputs = std::move(inputs);
    applyHeader();
    // Collapsing hides just the body and its rule. The sections below are still updated, so the
    // content is current when the panel is expanded again.
    const bool collapsed = m_inputs.collapsed;
    m_scroll->setVisible(!collapsed);
    if (auto *rule = qobject_cast<QWidget *>(m_collapse->property("bodyRule").value<QObject *>()))
        rule->setVisible(!collapsed);
    const run_workspace::PanelSources &s = m_inputs.sources;
    // Decides which entries this set of inputs calls for. The section updates and the visibility
    // loop at the end go by this one result.
    m_shown = run_workspace::contentEntries(s, m_inputs.routeReloadable);
    rebuildMetrics();
    // The plan, memory and cost sections are created the first time they are needed and kept from
    // then on. When such an entry drops out, its widget stays in the hidden place with its last
    // data, and is given fresh data when the entry returns.
    if (m_shown.contains(run_workspace::ContentEntry::plan)) {
        if (!m_plan) {
            m_plan = new RunWorkspacePlanSection(m_container, s.plan, slot(run_workspace::ContentEntry::plan));
            slot(run_workspace::ContentEntry::plan)->layout()->addWidget(m_plan);
        } else {
            m_plan->setPlan(s.plan);
        }
    }
    if (m_shown.contains(run_workspace::ContentEntry::memoryReview)) {
        if (!m_memories) {
            m_memories = new ProjectMemoryReviewSection(m_container, s.memories,
                                                        slot(run_workspace::ContentEntry::memoryReview));
            slot(run_workspace::ContentEntry::memoryReview)->layout()->addWidget(m_memories);
        } else {
            m_memories->setMemories(s.memories);
        }
    }
    if (m_shown.contains(run_workspace::ContentEntry::cost)) {
        if (!m_cost) {
            m_cost = new RunWorkspaceCostSection(m_container, s.cost, slot(run_workspace::ContentEntry::cost));
            slot(run_workspace::ContentEntry::cost)->layout()->addWidget(m_cost);
        } else {
            m_cost->setSummary(s.cost);
        }
    }
    placeSections();
    updateApprovals();
    updateConnectorActions();
    rebuildConnectorFailure();
    updateSubAgents();
    // Entries of sections that are not built yet keep an empty place.
    for (run_workspace::ContentEntry entry : kEntryOrder) {
        QWidget *place = slot(entry);
        // Both tests are needed. Connector failure, for example, may be among the shown entries
        // while no error is set; its place is then empty and must not leave a gap.
        place->setVisible(m_shown.contains(entry) && place->layout()->count() > 0);
    }
}

// Passes the read-only sections through refill, one call per place. The builders capture locals by
// reference, which works because refill calls them before it returns and keeps none of them.
void RunWorkspaceContent::placeSections()
{
    const run_workspace::PanelSources &s = m_inputs.sources;
    const I18nService i18n = run_workspace::i18nOf(m_container);
    const auto has = [this](run_workspace::ContentEntry entry) { return m_shown.contains(entry); };
    // Returns a reference so that refill can update the remembered data in place; each entry has
    // its own stored value and is compared independently of the others.
    const auto placed = [this](run_workspace::ContentEntry entry) -> std::any & { return m_placed[int(entry)]; };

    // The route comes from its provider and not from the inputs, and is read just when the entry
    // is shown. An empty optional becomes a null pointer, which makes refill clear the place.
    std::optional<ExecutionRouteViewState> route;
    if (has(run_workspace::ContentEntry::executionRoute))
        route = m_container.read(currentExecutionRouteStateProvider);
    refill(slot(run_workspace::ContentEntry::executionRoute), placed(run_workspace::ContentEntry::executionRoute),
           route ? &*route : nullptr, [&](QWidget *place) {
               auto *section = new run_workspace::ExecutionRouteSection(i18n, *route, place);
               // Each rebuild creates a new section, so the connection is made inside the builder.
               // The request is passed on as the panel's own signal.
               connect(section, &run_workspace::ExecutionRouteSection::reloadRequested, this,
                       &RunWorkspaceContent::routeReloadRequested);
               return section;
           });

    // With no run this is an empty RunInfo, which spares the code below a test. Whether an entry
    // appears is still decided by m_shown and not by the emptiness of the value.
    const RunInfo run = s.workspace.run.value_or(RunInfo{});
    refill(slot(run_workspace::ContentEntry::instructionSources),
           placed(run_workspace::ContentEntry::instructionSources),
           shownIf(has(run_workspace::ContentEntry::instructionSources), run.instructionSources), [&](QWidget *place) {
               return new run_workspace::RunWorkspaceInstructionSources(i18n, run.instructionSources, place);
           });

    // The comparison in refill is made on the converted form, so a change in the raw window that
    // the conversion doesn't carry over causes no rebuild.
    const RunContextWindowInfo window =
        run_workspace::contextWindowInfoOf(s.workspace.contextWindow.value_or(RunContextWindow{}));
    refill(slot(run_workspace::ContentEntry::contextWindow), placed(run_workspace::ContentEntry::contextWindow),
           shownIf(has(run_workspace::ContentEntry::contextWindow), window),
           [&](QWidget *place) { return new run_workspace::RunWorkspaceContextWindow(i18n, window, place); });

    const RunExecutionTiming timing = run.executionTiming.value_or(RunExecutionTiming{});
    refill(slot(run_workspace::ContentEntry::executionTiming), placed(run_workspace::ContentEntry::executionTiming),
           shownIf(has(run_workspace::ContentEntry::executionTiming), timing),
           [&](QWidget *place) { return new run_workspace::RunWorkspaceExecutionTiming(i18n, timing, place); });

    refill(slot(run_workspace::ContentEntry::runtimeMetrics), placed(run_workspace::ContentEntry::runtimeMetrics),
           shownIf(has(run_workspace::ContentEntry::runtimeMetrics), s.metrics), [&](QWidget *place) {
               return new run_workspace::RunWorkspaceRuntimeMetricsSummary(i18n, s.metrics, place);
           });

    refill(slot(run_workspace::ContentEntry::conceptGraph), placed(run_workspace::ContentEntry::conceptGraph),
           shownIf(has(run_workspace::ContentEntry::conceptGraph), s.conceptGraph),
           [&](QWidget *place) { return new run_workspace::ConceptGraphSection(i18n, s.conceptGraph, place); });

    refill(slot(run_workspace::ContentEntry::technicalDetails), placed(run_workspace::ContentEntry::technicalDetails),
           shownIf(has(run_workspace::ContentEntry::technicalDetails), s.workspace.toolCalls), [&](QWidget *place) {
               auto *subtitle = run_workspace::smallText(
                   place, i18n.tr(QStringLiteral("llm.run_workspace.technical_details_description"),
                                  QStringLiteral("工具执行明细默认隐藏，仅用于诊断和审计")));
               auto *entry = new run_workspace::ExpandableEntry(
                   QStringLiteral("build"),
                   i18n.tr(QStringLiteral("llm.run_workspace.technical_details"), QStringLiteral("技术详情")), subtitle,
                   place);
               // Besides identifying the widget, this name is the key under which refill remembers
               // that the entry was open. Without it the entry would close whenever the tool calls
               // change.
               entry->setObjectName(MCPDebugKeys::llmRunTechnicalDetails());
               for (const ToolCallInfo &call : s.workspace.toolCalls)
                   entry->body()->addWidget(
                       new run_workspace::RunWorkspaceToolCallTile(i18n, run_workspace::runToolCallOf(call), entry));
               return entry;
           });

    // The whole artifact list is one unit of comparison: a single added or altered artifact
    // rebuilds the section with all its tiles.
    refill(slot(run_workspace::ContentEntry::artifacts), placed(run_workspace::ContentEntry::artifacts),
           shownIf(has(run_workspace::ContentEntry::artifacts), s.workspace.artifacts), [&](QWidget *place) {
               auto *section = new QWidget(place);
               section->setObjectName(MCPDebugKeys::llmRunArtifacts());
               QVBoxLayout *column = run_workspace::plainColumn(section);
               column->setSpacing(6);
               column->addWidget(run_workspace::sectionTitle(
                   QStringLiteral("inventory_2"),
                   run_workspace::text(m_container, "llm.run_workspace.artifacts", "产物"), section));
               for (const ArtifactInfo &artifact : s.workspace.artifacts)
                   column->addWidget(new run_workspace::RunWorkspaceArtifactTile(i18n, artifact, section));
               return section;
           });
}

// Refreshes the parts of the header that depend on the inputs, which are the status dot and the
// collapse button. The title is set once by the constructor.
void RunWorkspaceContent::applyHeader()
{
    const ThemeData &theme = ThemeContextX::of(this);
    const I18nService i18n = run_workspace::i18nOf(m_container);
    // Without a run the status is an empty string, and the colour and tooltip helpers are still
    // asked for their answer to it.
    const QString status = m_inputs.sources.workspace.run ? m_inputs.sources.workspace.run->status : QString();
    const QColor colour = run_workspace::toneColor(run_workspace::statusDotTone(status), this);
    m_dot->setPixmap(dot(colour, devicePixelRatioF()));
    // Exposes the colour as a readable value, since otherwise it exists just as pixels in the
    // pixmap.
    m_dot->setProperty("dotColor", colour);
    m_dot->setToolTip(run_workspace::statusDotTooltip(i18n, status));
    const bool collapsed = m_inputs.collapsed;
    // Tooltip and icon name what a click would lead to, not the present state: a collapsed panel
    // offers to expand.
    m_collapse->setToolTip(collapsed ? run_workspace::text(m_container, "common.expand", "展开")
                                     : run_workspace::text(m_container, "common.collapse", "收起"));
    m_collapse->setIcon(AppIcons::icon(collapsed ? QStringLiteral("expand_more") : QStringLiteral("expand_less"),
                                       theme.colorScheme.onSurfaceVariant, 20));
}

// Replaces the row of count chips on each setInputs, without the comparison refill makes. The
// chips hold nothing a reader could have opened, so no state has to be carried over.
void RunWorkspaceContent::rebuildMetrics()
{
    QWidget *place = slot(run_workspace::ContentEntry::metrics);
    clearLayout(place->layout());
    const ThemeData &theme = ThemeContextX::of(this);
    auto *row = new QWidget(place);
    row->setObjectName(MCPDebugKeys::llmRunWorkspaceMetrics());
    auto *wrap = new WrapLayout(row, 6, 6);
    wrap->setContentsMargins(0, 0, 0, 0);
    struct Chip
    {
        const char *icon;
        const char *key;
        const char *fallback;
    };
    // The order is tied to metricCounts: the count at index i is shown on chip i. Adding or moving
    // a chip means changing that function and the loop bound as well.
    static constexpr Chip chips[] = {
        {"build", "llm.run_workspace.tools", "工具"},
        {"hub", "llm.run_workspace.subtasks", "子任务"},
        {"inventory_2", "llm.run_workspace.artifacts", "产物"},
        {"pending_actions", "llm.run_workspace.pending", "待处理"},
        {"lightbulb", "llm.run_workspace.concepts", "概念"},
        {"psychology", "llm.run_workspace.memories", "记忆"},
    };
    const QList<int> counts = run_workspace::metricCounts(m_inputs.sources);
    // Reads counts.at(i) for indexes 0 to 5, so metricCounts must deliver at least six values.
    for (int i = 0; i < 6; ++i) {
        auto *chip = new QFrame(row);
        chip->setObjectName(MCPDebugKeys::llmRunWorkspaceMetricChip());
        // Selecting by id keeps the border on the chip itself; a bare declaration would also be
        // inherited by the labels inside it.
        chip->setStyleSheet(
            QStringLiteral("#llm_run_workspace_metric_chip { border: 1px solid %1; border-radius: 6px; }")
                .arg(theme.colorScheme.outlineVariant.name()));
        auto *layout = new QHBoxLayout(chip);
        layout->setContentsMargins(6, 2, 8, 2);
        layout->setSpacing(4);
        auto *glyph = new QLabel(chip);
        glyph->setPixmap(AppIcons::pixmap(QString::fromLatin1(chips[i].icon), theme.colorScheme.onSurfaceVariant, 14,
                                          devicePixelRatioF()));
        layout->addWidget(glyph);
        // The order of name and number is left to the translated pattern. With the fallback
        // pattern, a label of 工具 and a count of 3 gives "工具 3".
        const QString label = run_workspace::text(
            m_container, "llm.run_workspace.metric_value", "{label} {count}",
            {{QStringLiteral("label"), run_workspace::text(m_container, chips[i].key, chips[i].fallback)},
             {QStringLiteral("count"), QString::number(counts.at(i))}});
        auto *value = new QLabel(label, chip);
        value->setObjectName(MCPDebugKeys::llmRunWorkspaceMetricText());
        value->setStyleSheet(ThemeContextX::textCss(theme.textTheme.labelMedium, theme.colorScheme.onSurface));
        layout->addWidget(value);
        wrap->addWidget(chip);
    }
    place->layout()->addWidget(row);
}

// Rebuilt on each setInputs. Clearing comes first so that an error which has since gone away
// doesn't remain on display.
void RunWorkspaceContent::rebuildConnectorFailure()
{
    QWidget *place = slot(run_workspace::ContentEntry::connectorFailure);
    clearLayout(place->layout());
    // Leaving the place empty is enough to hide it, because setInputs shows only places whose
    // layout holds something.
    if (!m_inputs.connectorError)
        return;
    const ThemeData &theme = ThemeContextX::of(this);
    auto *card = new QFrame(place);
    card->setObjectName(MCPDebugKeys::llmConnectorActionsFailure());
    card->setStyleSheet(QStringLiteral("#llm_connector_actions_failure { border: 1px solid %1; border-radius: 8px; }")
                            .arg(ThemeContextX::cssColor(theme.colorScheme.error, 0.5)));
    auto *row = new QHBoxLayout(card);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    auto *glyph = new QLabel(card);
    glyph->setPixmap(AppIcons::pixmap(QStringLiteral("error"), theme.colorScheme.error, 20, devicePixelRatioF()));
    // Keeps the icon level with the title when a long message wraps over several lines.
    row->addWidget(glyph, 0, Qt::AlignTop);
    auto *column = new QVBoxLayout;
    column->setSpacing(2);
    // No fallback: the key shows where no table has it.
    auto *title =
        new QLabel(run_workspace::i18nOf(m_container).tr(QStringLiteral("connector.actions.load_failed")), card);
    title->setWordWrap(true);
    column->addWidget(title);
    QLabel *message = run_workspace::smallLabel(*m_inputs.connectorError, theme.colorScheme.onSurfaceVariant, card);
    message->setObjectName(MCPDebugKeys::llmConnectorActionsFailureText());
    column->addWidget(message);
    row->addLayout(column, 1);
    place->layout()->addWidget(card);
}

// Matches tiles to pending approvals by position. With three tiles and one approval left, the last
// two tiles go and the first is given the remaining approval, whichever one it showed before.
void RunWorkspaceContent::updateApprovals()
{
    QWidget *place = slot(run_workspace::ContentEntry::pendingApprovals);
    // The heading and the list container are made on the first call, even with nothing pending.
    // The place is therefore never empty afterwards, and its visibility rests on m_shown alone.
    if (!m_approvals) {
        place->layout()->addWidget(run_workspace::sectionTitle(
            QStringLiteral("pending_actions"), run_workspace::text(m_container, "llm.run_workspace.pending", "待处理"),
            place));
        m_approvals = new QWidget(place);
        m_approvalList = new QVBoxLayout(m_approvals);
        m_approvalList->setContentsMargins(0, 0, 0, 0);
        m_approvalList->setSpacing(6);
        place->layout()->addWidget(m_approvals);
    }
    const QList<RunApproval> pending = m_inputs.sources.workspace.pendingApprovals();
    while (m_approvalTiles.size() > pending.size()) {
        RunWorkspaceApprovalTile *gone = m_approvalTiles.takeLast();
        // The tile disappears from the panel at once, but is destroyed later from the event loop.
        // That lets a handler of the tile finish if it was what led to this update.
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
    }
    for (int index = 0; index < pending.size(); ++index) {
        if (index < m_approvalTiles.size()) {
            m_approvalTiles.at(index)->setApproval(pending.at(index));
        } else {
            auto *tile = new RunWorkspaceApprovalTile(m_container, pending.at(index), m_approvals);
            m_approvalList->addWidget(tile);
            m_approvalTiles.append(tile);
        }
    }
}

// Unlike the plan or cost section, this widget is discarded when its entry is not shown, and what
// it remembered goes with it. While the entry stays, the same widget gets new records and keeps
// its in-flight ids and opened events.
void RunWorkspaceContent::updateConnectorActions()
{
    QWidget *place = slot(run_workspace::ContentEntry::connectorActions);
    if (!m_shown.contains(run_workspace::ContentEntry::connectorActions)) {
        if (m_connectorActions) {
            clearLayout(place->layout());
            // Must be reset along with clearing the layout, so that the next showing creates a new
            // widget instead of calling the removed one.
            m_connectorActions = nullptr;
        }
        return;
    }
    if (!m_connectorActions) {
        m_connectorActions = new RunWorkspaceConnectorActions(m_container, m_inputs.connectorRecords, place);
        place->layout()->addWidget(m_connectorActions);
    } else {
        m_connectorActions->setRecords(m_inputs.connectorRecords);
    }
}

// Moves the tiles still needed from m_subAgentTiles into a new map; whatever is left in the old
// one belongs to sub-agents that are gone. A tile thus follows its sub-agent even when the list is
// reordered.
void RunWorkspaceContent::updateSubAgents()
{
    QWidget *place = slot(run_workspace::ContentEntry::subAgents);
    if (!m_subAgents) {
        place->layout()->addWidget(run_workspace::sectionTitle(
            QStringLiteral("hub"), run_workspace::text(m_container, "llm.run_workspace.sub_agents", "子 Agent"),
            place));
        m_subAgents = new QWidget(place);
        m_subAgentList = new QVBoxLayout(m_subAgents);
        m_subAgentList->setContentsMargins(0, 0, 0, 0);
        m_subAgentList->setSpacing(6);
        place->layout()->addWidget(m_subAgents);
    }
    const RunWorkspace &workspace = m_inputs.sources.workspace;
    // Tiles are given the run's version along with the sub-agent; without a run it is 0.
    const qint64 version = workspace.run ? workspace.run->version : 0;
    // Tiles are keyed by sub-agent id: a new sub-agent in a reused position
    // gets its own request ids and busy flags.
    QHash<QString, RunWorkspaceSubAgentTile *> kept;
    for (int index = 0; index < workspace.subAgents.size(); ++index) {
        const RunSubAgent &agent = workspace.subAgents.at(index);
        // A repeated id gets a place of its own.
        QString key = agent.id;
        // The null character separates id and index so that the made-up key can't be mistaken for
        // an ordinary id: a second "a" at index 2 doesn't become "a2". Since the key contains the
        // index, a repeated sub-agent keeps its tile just while it stays at that position.
        if (kept.contains(key))
            key += QChar(0) + QString::number(index);
        // take() also removes the tile from the old map, so it won't be among the leftovers
        // deleted below. It gives null for an unknown key, and a new tile is then made.
        RunWorkspaceSubAgentTile *tile = m_subAgentTiles.take(key);
        if (tile)
            tile->setSubAgent(agent, version);
        else
            tile = new RunWorkspaceSubAgentTile(m_container, agent, version, m_subAgents);
        kept.insert(key, tile);
        // Taking the tile out and appending it again puts the layout in the order of the current
        // list once the loop is done. For a new tile the removal does nothing.
        m_subAgentList->removeWidget(tile);
        m_subAgentList->addWidget(tile);
        tile->show();
    }
    // Just tiles that no sub-agent claimed remain here. Deletion is deferred, as with the approval
    // tiles.
    for (RunWorkspaceSubAgentTile *gone : std::as_const(m_subAgentTiles)) {
        gone->hide();
        gone->setParent(nullptr);
        gone->deleteLater();
    }
    m_subAgentTiles = kept;
    // The heading keeps the place from ever being empty, so this property is what tells whether
    // there are tiles under it.
    place->setProperty("hasTiles", !kept.isEmpty());
}

// Shows a centred message above a retry button, with the stretch at both ends keeping them in the
// vertical middle. The message is blank until setMessage is called.
RunWorkspaceError::RunWorkspaceError(ProviderContainer &container, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(MCPDebugKeys::llmRunWorkspaceError());
    const ThemeData &theme = ThemeContextX::of(parent);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    column->addStretch(1);
    m_message = new QLabel(this);
    m_message->setObjectName(MCPDebugKeys::llmRunWorkspaceErrorText());
    m_message->setWordWrap(true);
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setStyleSheet(QStringLiteral("color: %1;").arg(theme.colorScheme.error.name()));
    column->addWidget(m_message);
    auto *button = new QToolButton(this);
    button->setObjectName(MCPDebugKeys::llmRunWorkspaceRetry());
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setIcon(AppIcons::icon(QStringLiteral("refresh"), theme.colorScheme.primary, 18));
    button->setText(run_workspace::text(container, "common.retry", "Retry"));
    // Retrying is left to the owner; the widget just passes the click on and keeps its message
    // meanwhile.
    connect(button, &QToolButton::clicked, this, &RunWorkspaceError::retryRequested);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
}

void RunWorkspaceError::setMessage(const QString &message)
{
    m_message->setText(message);
}

// Reads the text back from the label, which is the one place it is stored, so it can't differ from
// what is shown.
QString RunWorkspaceError::message() const
{
    return m_message->text();
}
