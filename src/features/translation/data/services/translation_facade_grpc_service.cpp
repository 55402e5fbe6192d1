/*
 * Forwards translation calls to a facade client: each method obtains the client, builds a request
 * from its arguments and hands back the client's task or stream. The client is either fixed at
 * construction or made by a factory at call time, and both routes meet in client(). The
 * single-reply calls and the language list are coroutines, while the two file translations pass
 * the client's stream straight through. Failures reach the caller, except in
 * getSupportedLanguages, which falls back to a built-in list.
 */
#include "features/translation/data/services/translation_facade_grpc_service.h"

#include "base/errors.h"
#include "core/connection/node_agent_connection.h"

TranslationFacadeClient::~TranslationFacadeClient() = default;

namespace {

// No client of this edition speaks to a channel; the connector throws first.
std::shared_ptr<TranslationFacadeClient> liteClient(const std::shared_ptr<grpc::Channel> &)
{
    // Throws whatever channel it is given, so a service built with the default constructor cannot
    // get a client even if a channel is returned.
    throw StateError(kNodeAgentUnavailableText);
}

// Used for log text only: "en" and "de" give "en→de".
QString arrowPair(const QString &source, const QString &target)
{
    return source + QStringLiteral("→") + target;
}

} // namespace

TranslationFacadeGrpcService &TranslationFacadeGrpcService::instance()
{
    // Built on the first call and shared afterwards; the language guarantees that concurrent first
    // calls construct it once.
    static TranslationFacadeGrpcService service;
    return service;
}

TranslationFacadeGrpcService::TranslationFacadeGrpcService()
    : TranslationFacadeGrpcService(TranslationClientFactory(liteClient))
{
}

TranslationFacadeGrpcService::TranslationFacadeGrpcService(std::shared_ptr<TranslationFacadeClient> client)
    : BaseGrpcService(QStringLiteral("TranslationFacadeGrpcService"))
    , m_client(std::move(client))
{
    // Tests the member, not the parameter, which is already moved from and would be null here
    // every time.
    if (!m_client)
        throw ArgumentError(QStringLiteral("TranslationFacadeGrpcService needs a client"));
}

TranslationFacadeGrpcService::TranslationFacadeGrpcService(TranslationClientFactory factory)
    : BaseGrpcService(QStringLiteral("TranslationFacadeGrpcService"))
    , m_factory(std::move(factory))
{
}

TranslationFacadeGrpcService::~TranslationFacadeGrpcService() = default;

// A client given at construction wins and no channel is asked for. Otherwise each call asks for a
// channel and runs the factory again, since the result is not stored here.
std::shared_ptr<TranslationFacadeClient> TranslationFacadeGrpcService::client() const
{
    if (m_client)
        return m_client;
    // Throws in this edition, before any request is built.
    const std::shared_ptr<grpc::Channel> channel = nodeAgentChannel();
    std::shared_ptr<TranslationFacadeClient> made = m_factory(channel);
    // Turns a null result from the factory into a StateError, so callers can use the returned
    // pointer unchecked.
    if (!made)
        throw StateError(QStringLiteral("TranslationFacadeGrpcService client is not bound"));
    return made;
}

// The parameters are taken by value so that they live in the coroutine frame, not in the caller's
// scope. An exception from client() is stored in the task and appears when it is awaited.
QCoro::Task<translationpb::TranslateWithLLMResponse> TranslationFacadeGrpcService::translateWithLLM(
    QString providerId, QString requestId, QString sourceLanguage, QString targetLanguage, QString text)
{
    m_log.d(QStringLiteral("translateWithLLM: provider=") + providerId + QLatin1Char(' ')
            + arrowPair(sourceLanguage, targetLanguage));
    // Held in a local so that a factory-made client outlives the suspension below; the service
    // itself keeps no reference to it.
    const std::shared_ptr<TranslationFacadeClient> facade = client();
    auto call =
        facade->translateWithLLM(translateWithLlmRequest(providerId, requestId, sourceLanguage, targetLanguage, text));
    co_return co_await call;
}

QCoro::Task<translationpb::TranslateBatchResponse> TranslationFacadeGrpcService::translateBatch(QString requestId,
                                                                                                QString sourceLanguage,
                                                                                                QString targetLanguage,
                                                                                                QStringList texts)
{
    // Logs the number of texts, not their content.
    m_log.d(QStringLiteral("translateBatch: ") + sourceLanguage + QStringLiteral(" → ") + targetLanguage
            + QStringLiteral(", count=") + QString::number(texts.size()));
    const std::shared_ptr<TranslationFacadeClient> facade = client();
    auto call = facade->translateBatch(translateBatchRequest(requestId, sourceLanguage, targetLanguage, texts));
    co_return co_await call;
}

// Not a coroutine, so args is read only before the return and a reference is enough. A failure in
// client() is thrown at the call itself, not delivered through the stream.
Stream<translationpb::TranslateFileProgress> TranslationFacadeGrpcService::translateFileStream(
    const TranslateFileArguments &args)
{
    m_log.d(QStringLiteral("translateFileStream: ") + args.fileName + QLatin1Char(' ')
            + arrowPair(args.sourceLanguage, args.targetLanguage));
    return client()->translateFileStream(translateFileRequest(args));
}

Stream<translationpb::TranslateFileProgress> TranslationFacadeGrpcService::translateFileWithLLM(
    const TranslateFileArguments &args, const QString &providerId)
{
    m_log.d(QStringLiteral("translateFileWithLLM: ") + args.fileName + QStringLiteral(" provider=") + providerId);
    return client()->translateFileWithLLM(translateFileRequest(args, providerId));
}

QCoro::Task<translationpb::DetectLanguageResponse> TranslationFacadeGrpcService::detectLanguage(QString text)
{
    const std::shared_ptr<TranslationFacadeClient> facade = client();
    auto call = facade->detectLanguage(detectLanguageRequest(text));
    co_return co_await call;
}

QCoro::Task<QList<LanguageInfo>> TranslationFacadeGrpcService::getSupportedLanguages()
{
    try {
        const std::shared_ptr<TranslationFacadeClient> facade = client();
        auto call = facade->getSupportedLanguages(translationpb::GetSupportedLanguagesRequest());
        const translationpb::GetSupportedLanguagesResponse response = co_await call;
        // An error carried inside a reply is thrown so that it takes the same fallback as a failed
        // call. An empty list without an error is returned as it is.
        if (response.has_error())
            throw StateError(QString::fromStdString(response.error().message()));
        QList<LanguageInfo> languages;
        for (const auto &language : response.languages())
            languages.append({QString::fromStdString(language.code()), QString::fromStdString(language.name())});
        co_return languages;
    } catch (...) {
        m_log.w(QStringLiteral("getSupportedLanguages 失败，使用默认列表: ")
                + exceptionTextForm(std::current_exception()));
    }
    // Reached only after the catch. With the default factory, client() throws, so callers get this
    // list and no exception.
    co_return builtInTranslationLanguages();
}
