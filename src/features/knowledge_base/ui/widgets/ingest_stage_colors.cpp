/*
 * Maps the two ingest enums to what the widgets show, a file status to a theme colour and a
 * pipeline stage to an icon name. Neither switch has a default label, so a compiler that warns
 * about unhandled enumerators will point at a newly added one; until it gets a case, it takes the
 * return after the switch.
 */
#include "features/knowledge_base/ui/widgets/ingest_stage_colors.h"

#include "core/theme/theme_context_x.h"
#include "core/theme/theme_data.h"
#include "core/widgets/controls/status_badge.h"

QColor ingestStatusColor(IngestStatus status, const QWidget *widget)
{
    const ColorScheme &scheme = ThemeContextX::of(widget).colorScheme;
    switch (status) {
    case IngestStatus::pending:
    case IngestStatus::cancelled:
        return statusToneColor(StatusTone::neutral, widget);
    case IngestStatus::scanning:
        return statusToneColor(StatusTone::info, widget);
    case IngestStatus::parsing:
        return statusToneColor(StatusTone::warning, widget);
    case IngestStatus::embedding:
        // A scheme may leave tertiary unset; embedding then shares the secondary colour with
        // indexing.
        return scheme.tertiary.isValid() ? scheme.tertiary : scheme.secondary;
    case IngestStatus::indexing:
        return scheme.secondary;
    case IngestStatus::completed:
        return statusToneColor(StatusTone::success, widget);
    case IngestStatus::failed:
        // Leaves the switch for the error tone below.
        break;
    }
    return statusToneColor(StatusTone::error, widget);
}

QString pipelineStageIcon(PipelineStage stage)
{
    switch (stage) {
    case PipelineStage::submitted:
        return QStringLiteral("upload_file");
    case PipelineStage::scanning:
        return QStringLiteral("search");
    case PipelineStage::parsing:
        return QStringLiteral("article");
    case PipelineStage::embedding:
        return QStringLiteral("hub");
    case PipelineStage::indexing:
        return QStringLiteral("storage");
    case PipelineStage::completed:
        break;
    }
    return QStringLiteral("task_alt");
}
