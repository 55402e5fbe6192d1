/*
 * Defines the providers that hand out the shared text and file services.
 */
#include "features/document_tools/data/services/text_tool_service_providers.h"

namespace {

// One template serves the four services. The pointer refers to the object instance() returns, so
// whoever receives it must not delete it.
template <typename Service>
const Service *theTextToolService(Ref &)
{
    return &Service::instance();
}

} // namespace

const Provider<const DocumentStatsService *> documentStatsServiceProvider{theTextToolService<DocumentStatsService>};
const Provider<const FileHashService *> fileHashServiceProvider{theTextToolService<FileHashService>};
const Provider<const TextDiffService *> textDiffServiceProvider{theTextToolService<TextDiffService>};
const Provider<const TextTransformService *> textTransformServiceProvider{theTextToolService<TextTransformService>};
