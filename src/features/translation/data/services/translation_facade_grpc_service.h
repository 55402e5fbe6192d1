#pragma once

#include "core/connection/base_grpc_service.h"
#include "core/log/log.h"
#include "features/translation/data/services/translation_facade_client.h"
#include "features/translation/domain/models/translation_models.h"
#include "protocol/translation/translation_rules.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

// The one client of the node agent's translation facade. Every operation
// takes the channel first (through the client factory); in this edition that
// throws the lite state error before a request exists: the three unary calls
// fail as tasks, the two file streams throw at the call. Only the language
// list recovers, with the built-in list.
class TranslationFacadeGrpcService final : public BaseGrpcService
{
    Q_DISABLE_COPY_MOVE(TranslationFacadeGrpcService)

public:
    static TranslationFacadeGrpcService &instance();
    // Bound to this client for every call (tests).
    explicit TranslationFacadeGrpcService(std::shared_ptr<TranslationFacadeClient> client);
    explicit TranslationFacadeGrpcService(TranslationClientFactory factory);
    ~TranslationFacadeGrpcService() override;

    QCoro::Task<translationpb::TranslateWithLLMResponse> translateWithLLM(QString providerId, QString requestId,
                                                                          QString sourceLanguage,
                                                                          QString targetLanguage, QString text);
    QCoro::Task<translationpb::TranslateBatchResponse> translateBatch(QString requestId, QString sourceLanguage,
                                                                      QString targetLanguage, QStringList texts);
    // Not coroutines: a failure to start throws at the call, before any stream exists.
    Stream<translationpb::TranslateFileProgress> translateFileStream(const TranslateFileArguments &args);
    Stream<translationpb::TranslateFileProgress> translateFileWithLLM(const TranslateFileArguments &args,
                                                                      const QString &providerId);
    QCoro::Task<translationpb::DetectLanguageResponse> detectLanguage(QString text);
    // Never fails: any error is logged as a warning and answered with the built-in list.
    QCoro::Task<QList<LanguageInfo>> getSupportedLanguages();

private:
    TranslationFacadeGrpcService();
    std::shared_ptr<TranslationFacadeClient> client() const;

    TranslationClientFactory m_factory;
    std::shared_ptr<TranslationFacadeClient> m_client;
    TaggedLogger m_log{QStringLiteral("TranslationFacadeGrpc")};
};
