#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_constants_grpc_service.h"

#include <QtCore/QList>

// Where the document type catalogue comes from; tests put a fake here.
extern const Provider<KBConstantsOperations *> kbConstantsServiceProvider;

// The catalogue, loaded once and kept for the container's life (never
// refreshed, so a failure stays until restart).
extern const FutureProvider<QList<DocumentDomainGroup>> documentTypeGroupsProvider;
