#pragma once

#include "core/state/providers.h"
#include "features/document_tools/data/services/document_stats_service.h"
#include "features/document_tools/data/services/file_hash_service.h"
#include "features/document_tools/data/services/text_diff_service.h"
#include "features/document_tools/data/services/text_transform_service.h"

// The text and file tool pages reach their services only here. A page reads
// the pointer once per run and awaits the operation.
extern const Provider<const DocumentStatsService *> documentStatsServiceProvider;
extern const Provider<const FileHashService *> fileHashServiceProvider;
extern const Provider<const TextDiffService *> textDiffServiceProvider;
extern const Provider<const TextTransformService *> textTransformServiceProvider;
