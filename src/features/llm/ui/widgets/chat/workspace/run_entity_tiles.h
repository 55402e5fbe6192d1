/*
 * Declares the run workspace's tiles for tool calls and artifacts and its summary of runtime
 * metrics. The two tiles add nothing to RunWorkspaceTile but a constructor that translates a
 * record into the base's texts, while the summary is a widget of its own that wraps an
 * ExpandableEntry.
 */
#pragma once

#include "core/i18n/i18n_service.h"
#include "features/llm/domain/models/runtime/run_workspace_records.h"
#include "features/llm/domain/models/runtime/runtime_models.h"
#include "features/llm/presentation/screens/run_workspace_labels.h"
#include "features/llm/ui/widgets/chat/workspace/run_workspace_tile.h"
#include "features/llm/ui/widgets/chat/workspace/workspace_section_parts.h"

namespace run_workspace {

// Returns an icon name and not an icon, so the mapping can be checked without a theme.
QString toolCallIconName(ToolCallIcon icon);

// One tool call of the run, without actions.
class RunWorkspaceToolCallTile final : public RunWorkspaceTile
{
    Q_OBJECT

public:
    RunWorkspaceToolCallTile(const I18nService &i18n, const RunToolCall &call, QWidget *parent = nullptr);
};

// One artifact of the run, without actions.
class RunWorkspaceArtifactTile final : public RunWorkspaceTile
{
    Q_OBJECT

public:
    RunWorkspaceArtifactTile(const I18nService &i18n, const ArtifactInfo &artifact, QWidget *parent = nullptr);
};

// The health of the project's recent terminal runs.
class RunWorkspaceRuntimeMetricsSummary final : public QWidget
{
    Q_OBJECT

public:
    // The references are needed only during construction, since the widget keeps finished strings.
    RunWorkspaceRuntimeMetricsSummary(const I18nService &i18n, const RunRuntimeMetricsSummary &summary,
                                      QWidget *parent = nullptr);

    ExpandableEntry *entry() const { return m_entry; }
    QString subtitle() const { return m_subtitle; }
    QStringList lines() const { return m_lines; }

private:
    ExpandableEntry *m_entry = nullptr;
    QString m_subtitle;
    QStringList m_lines;
};

} // namespace run_workspace
