#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_file_grpc_service.h"

#include <functional>

// One page of the file pool: pageSize, pageToken (none for the first page),
// query, referenceFilter.
using KBFileRecordsLoader =
    std::function<QCoro::Task<FileListResult>(int, std::optional<QString>, QString, KBFileReferenceFilter)>;
// Deletes file records by id; answers how many went.
using KBFileRecordsDeleter = std::function<QCoro::Task<int>(QStringList)>;

// The service calls of the file pool, replaceable in one place.
extern const Provider<KBFileRecordsLoader> kbFileRecordsLoaderProvider;

extern const Provider<KBFileRecordsDeleter> kbFileRecordsDeleterProvider;

// The files of one knowledge base (the detail view's list).
extern const FutureProviderFamily<FileListResult, QString> kbFileListProvider;
