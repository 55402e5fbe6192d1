#pragma once

#include "core/connection/base_grpc_service.h"
#include "features/knowledge_base/domain/models/knowledge_base.h"

#include <QCoro/QCoroTask>

#include <QtCore/QList>

// The knowledge base operations the list notifier and the screens call;
// tests put a fake behind knowledgeBaseServiceProvider.
class KnowledgeBaseOperations
{
public:
    virtual ~KnowledgeBaseOperations();

    virtual QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() = 0;
    virtual QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseFormValues values) = 0;
    // Stores the edited values of a knowledge base and answers the stored one.
    virtual QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseFormValues values) = 0;
    virtual QCoro::Task<bool> deleteKnowledgeBase(QString id) = 0;
    virtual QCoro::Task<AnalysisResultConflictPage> listAnalysisResultConflicts(QString knowledgeBaseId) = 0;
};

// The node agent's knowledge base service. This edition has no channel:
// every operation fails with "gRPC service unavailable" before a request
// exists, and logs nothing.
class KnowledgeBaseGrpcService final : public BaseGrpcService, public KnowledgeBaseOperations
{
public:
    static KnowledgeBaseGrpcService &instance();

    QCoro::Task<QList<KnowledgeBase>> listKnowledgeBases() override;
    QCoro::Task<KnowledgeBase> createKnowledgeBase(KnowledgeBaseFormValues values) override;
    QCoro::Task<KnowledgeBase> updateKnowledgeBase(QString id, KnowledgeBaseFormValues values) override;
    QCoro::Task<bool> deleteKnowledgeBase(QString id) override;
    QCoro::Task<AnalysisResultConflictPage> listAnalysisResultConflicts(QString knowledgeBaseId) override;

private:
    KnowledgeBaseGrpcService();
};
