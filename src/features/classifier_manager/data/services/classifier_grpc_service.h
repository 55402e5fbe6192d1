#pragma once

#include "core/connection/base_grpc_service.h"
#include "core/state/providers.h"
#include "features/classifier_manager/domain/models/classifier_models.h"

#include <QCoro/QCoroTask>

// What the classifier asks of the node agent. Tests put a fake behind
// classifierServiceProvider.
class ClassifierService
{
public:
    virtual ~ClassifierService();

    virtual QCoro::Task<QList<CategoryEntry>> listMyCategories() = 0;
    virtual QCoro::Task<> submitCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts,
                                         bool shared) = 0;
    // Withdraws the categories that carry these label ids.
    virtual QCoro::Task<> deleteCategory(QStringList labelIds) = 0;
    virtual QCoro::Task<QList<ReviewItem>> listReviewItems() = 0;
    virtual QCoro::Task<ReviewItem> getReviewItem(QString id) = 0;
    virtual QCoro::Task<> voteReviewItem(ReviewItem item, bool approve) = 0;
};

// The node agent's classifier service. This edition has no channel: every
// operation throws "gRPC service unavailable" before a request exists.
class ClassifierGrpcService final : public ClassifierService, public BaseGrpcService
{
public:
    static ClassifierGrpcService &instance();

    QCoro::Task<QList<CategoryEntry>> listMyCategories() override;
    QCoro::Task<> submitCategory(EmbeddingModelRef model, QList<LabelNode> labels, QStringList sampleTexts,
                                 bool shared) override;
    QCoro::Task<> deleteCategory(QStringList labelIds) override;
    QCoro::Task<QList<ReviewItem>> listReviewItems() override;
    QCoro::Task<ReviewItem> getReviewItem(QString id) override;
    QCoro::Task<> voteReviewItem(ReviewItem item, bool approve) override;

private:
    ClassifierGrpcService();
};

// The one service the three classifier notifiers share.
extern const Provider<ClassifierService *> classifierServiceProvider;
