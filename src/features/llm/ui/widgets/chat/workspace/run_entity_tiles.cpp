/*
 * Maps run records onto the workspace's common widgets. The tool call and artifact tiles only
 * compute strings and an icon name and hand them to the RunWorkspaceTile constructor with an empty
 * action list, so layout and behaviour come from that base. The metrics summary instead fills an
 * ExpandableEntry with one label per line.
 */
#include "features/llm/ui/widgets/chat/workspace/run_entity_tiles.h"

#include "core/debug/keys/llm.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

namespace run_workspace {

// Icons without a case of their own, including values added to the enum later, fall back to the
// build icon, so the result is never empty.
QString toolCallIconName(ToolCallIcon icon)
{
    switch (icon) {
    case ToolCallIcon::sync:
        return QStringLiteral("sync");
    case ToolCallIcon::shield:
        return QStringLiteral("shield");
    case ToolCallIcon::cancel:
        return QStringLiteral("cancel");
    case ToolCallIcon::error:
        return QStringLiteral("error");
    default:
        return QStringLiteral("build");
    }
}

// All texts are computed once from the call, which is not kept. A changed call needs a new tile.
RunWorkspaceToolCallTile::RunWorkspaceToolCallTile(const I18nService &i18n, const RunToolCall &call, QWidget *parent)
    : RunWorkspaceTile(i18n, MCPDebugKeys::llmRunToolCallTile(), toolCallIconName(toolCallIcon(call)),
                       toolCallTitle(call), toolCallDetail(i18n, call), toolCallOutcomeLabel(i18n, call), {}, parent)
{
}

// The artifact's kind is passed as it stands in the place where the tool call tile passes its
// translated outcome label.
RunWorkspaceArtifactTile::RunWorkspaceArtifactTile(const I18nService &i18n, const ArtifactInfo &artifact,
                                                   QWidget *parent)
    : RunWorkspaceTile(i18n, QStringLiteral("llm_run_artifact_tile"), QStringLiteral("description"),
                       artifactTitle(artifact), artifactDetail(artifact), artifact.kind, {}, parent)
{
}

RunWorkspaceRuntimeMetricsSummary::RunWorkspaceRuntimeMetricsSummary(const I18nService &i18n,
                                                                     const RunRuntimeMetricsSummary &summary,
                                                                     QWidget *parent)
    : QWidget(parent)
    , m_subtitle(runtimeMetricsSummaryLine(i18n, summary))
    , m_lines(runtimeMetricsLines(i18n, summary))
{
    // The subtitle and the lines are already set by the initializer list, so the body can be built
    // from the stored members that the accessors return.
    setObjectName(MCPDebugKeys::llmRunRuntimeMetrics());
    m_entry = new ExpandableEntry(
        QStringLiteral("monitor_heart"),
        i18n.tr(QStringLiteral("llm.run_workspace.runtime_metrics.title"), QStringLiteral("项目运行健康")),
        smallText(nullptr, m_subtitle), this);
    for (const QString &line : m_lines) {
        QLabel *label = smallText(m_entry, line);
        label->setAlignment(Qt::AlignLeft);
        m_entry->body()->addWidget(label);
    }
    plainColumn(this)->addWidget(m_entry);
}

} // namespace run_workspace
