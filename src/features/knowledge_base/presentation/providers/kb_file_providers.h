#pragma once

#include "core/state/providers.h"
#include "features/knowledge_base/data/services/kb_file_grpc_service.h"

#include <functional>

// One page of the file pool: pageSize, pageToken (none for the first page),
// query, referenceFilter.
using KBFileRecordsLoader = std::function<QCoro::Task<FileListResult>(int, std::optional<QString>, QString,
                                                                       KBFileReferenceFilter)>;
// Deletes file records by id; answers how many went.
using KBFileRecordsDeleter = std::function<QCoro::Task<int>(QStringList)>;

// The service calls of the file pool, replaceable in one place.
inline const Provider<KBFileRecordsLoader> kbFileRecordsLoaderProvider{[](Ref &) {
    return KBFileRecordsLoader([](int pageSize, std::optional<QString> pageToken, QString query,
                                  KBFileReferenceFilter referenceFilter) {
        return KBFileGrpcService::instance().listKBFileRecords(pageSize, std::move(pageToken), std::move(query),
                                                               referenceFilter);
    });
}};

inline const Provider<KBFileRecordsDeleter> kbFileRecordsDeleterProvider{[](Ref &) {
    return KBFileRecordsDeleter(
        [](QStringList ids) { return KBFileGrpcService::instance().deleteKBFileRecords(std::move(ids)); });
}};

// The files of one knowledge base (the detail view's list).
inline const FutureProviderFamily<FileListResult, QString> kbFileListProvider{
    [](Ref &, const QString &knowledgeBaseId) {
        return KBFileGrpcService::instance().listKnowledgeBaseFiles(knowledgeBaseId);
    }};
