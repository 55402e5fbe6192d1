#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/knowledge_base/domain/models/kb_file_records.h"

#include <QCoro/QCoroTask>

#include <QtCore/QStringList>

#include <optional>

// The node agent's file record service. This edition has no channel: every
// call fails with "gRPC service unavailable" before a request exists.
class KBFileGrpcService final : public BaseGrpcService
{
public:
    static KBFileGrpcService &instance();

    QCoro::Task<FileListResult> listKBFileRecords(int pageSize = 50, std::optional<QString> pageToken = std::nullopt,
                                                  QString query = {},
                                                  KBFileReferenceFilter referenceFilter = KBFileReferenceFilter::all);
    // The number of records deleted.
    QCoro::Task<int> deleteKBFileRecords(QStringList fileRecordIds);
    // The knowledge base's own records, in the same page form.
    QCoro::Task<FileListResult> listKnowledgeBaseFiles(QString knowledgeBaseId);

private:
    KBFileGrpcService();
};
