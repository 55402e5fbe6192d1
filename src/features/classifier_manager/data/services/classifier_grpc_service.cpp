/*
 * Answers the classifier's calls to the node agent with one shared object. Each operation is a
 * coroutine that ends in an exception, and users reach the object as a ClassifierService pointer
 * through classifierServiceProvider.
 */
#include "features/classifier_manager/data/services/classifier_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

ClassifierService::~ClassifierService() = default;

ClassifierGrpcService::ClassifierGrpcService()
    : BaseGrpcService(QStringLiteral("ClassifierGrpcService"))
{
}

ClassifierGrpcService &ClassifierGrpcService::instance()
{
    // Built on the first call and kept until the program ends, so the raw pointer from the
    // provider needs no owner.
    static ClassifierGrpcService service;
    return service;
}

// No requests exist in this edition: each operation stops at the channel test.
QCoro::Task<QList<CategoryEntry>> ClassifierGrpcService::listMyCategories()
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    // Not reached, yet needed: co_return makes the body a coroutine, so the exception is kept in
    // the task and comes out at co_await instead of at the call.
    co_return {};
}

QCoro::Task<> ClassifierGrpcService::submitCategory(EmbeddingModelRef, QList<LabelNode>, QStringList, bool)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return;
}

QCoro::Task<> ClassifierGrpcService::deleteCategory(QStringList)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return;
}

QCoro::Task<QList<ReviewItem>> ClassifierGrpcService::listReviewItems()
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<ReviewItem> ClassifierGrpcService::getReviewItem(QString)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return {};
}

QCoro::Task<> ClassifierGrpcService::voteReviewItem(ReviewItem, bool)
{
    requireChannelAvailable();
    throw StateError(kGrpcServiceUnavailableText);
    co_return;
}

const Provider<ClassifierService *> classifierServiceProvider{
    [](Ref &) -> ClassifierService * { return &ClassifierGrpcService::instance(); }};
