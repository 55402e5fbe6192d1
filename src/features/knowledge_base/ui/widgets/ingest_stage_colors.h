#pragma once

#include "features/knowledge_base/domain/models/ingest_progress.h"

#include <QtGui/QColor>

class QWidget;

// The colour a file status is tinted with in the theme the widget draws with.
QColor ingestStatusColor(IngestStatus status, const QWidget *widget);
// The icon of a pipeline stage.
QString pipelineStageIcon(PipelineStage stage);
