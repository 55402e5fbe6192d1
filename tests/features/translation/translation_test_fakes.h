/*
 * Stands in for the translation backend in tests: the fake client notes what it was asked, then
 * replies from a replaceable function, from a held reply, or through a stream the test drives.
 * FakeTranslationService wraps that client in the real TranslationFacadeGrpcService, so code
 * reading the provider runs the real service logic down to the client boundary. The switches and
 * answer functions are consulted during a call, so set them before triggering it. The free
 * functions build canned replies, an expected error text and fixture files, and let queued events
 * run.
 */
#pragma once

#include "core/state/providers.h"
#include "features/translation/data/services/translation_facade_grpc_service.h"
#include "features/translation/presentation/providers/translation_providers.h"

#include "base/errors.h"
#include "core/connection/diagnostics/public_error_message.h"
#include "support/pending_replies.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QList>
#include <QtCore/QTemporaryDir>

#include <functional>
#include <memory>

// Records every request; answers at once through the answer functions, or,
// with hold set, through PendingReplies the test completes by hand.
class FakeTranslationClient final : public TranslationFacadeClient
{
public:
    QList<translationpb::TranslateBatchRequest> batchRequests;
    QList<translationpb::TranslateWithLLMRequest> llmRequests;
    QList<translationpb::DetectLanguageRequest> detectRequests;
    QList<translationpb::TranslateFileRequest> fileRequests;
    QList<bool> fileRequestUsedLlm;

    // One result per input text, in request order, so callers can match results to texts by index:
    // "hi" comes back as "T:hi". The "L:" prefix of llmAnswer shows which of the two routes
    // produced a text.
    std::function<translationpb::TranslateBatchResponse(const translationpb::TranslateBatchRequest &)> batchAnswer =
        [](const translationpb::TranslateBatchRequest &request) {
            translationpb::TranslateBatchResponse response;
            for (const std::string &text : request.texts()) {
                auto *result = response.add_results();
                result->set_translated_text("T:" + text);
                result->set_detected_source_language("en");
            }
            return response;
        };
    std::function<translationpb::TranslateWithLLMResponse(const translationpb::TranslateWithLLMRequest &)> llmAnswer =
        [](const translationpb::TranslateWithLLMRequest &request) {
            translationpb::TranslateWithLLMResponse response;
            response.set_translated_text("L:" + request.text());
            return response;
        };
    std::function<translationpb::DetectLanguageResponse(const translationpb::DetectLanguageRequest &)> detectAnswer =
        [](const translationpb::DetectLanguageRequest &) { return translationpb::DetectLanguageResponse(); };

    // Without it the language list fails and the built-in list stands in.
    bool offersLanguages = false;
    // Read once per call: clearing it later does not release calls already waiting in heldBatches.
    bool holdBatches = false;
    PendingReplies<translationpb::TranslateBatchResponse> heldBatches;
    bool holdDetections = false;
    PendingReplies<translationpb::DetectLanguageResponse> heldDetections;
    // The file streams handed out, for the test to drive.
    QList<std::shared_ptr<StreamController<translationpb::TranslateFileProgress>>> fileStreams;

    QCoro::Task<translationpb::TranslateWithLLMResponse> translateWithLLM(
        translationpb::TranslateWithLLMRequest request) override
    {
        llmRequests.append(request);
        co_return llmAnswer(request);
    }
    QCoro::Task<translationpb::TranslateBatchResponse> translateBatch(
        translationpb::TranslateBatchRequest request) override
    {
        // Recorded before any waiting, so a test can inspect the request while its reply is still
        // held.
        batchRequests.append(request);
        if (holdBatches)
            co_return co_await heldBatches.wait();
        co_return batchAnswer(request);
    }
    QCoro::Task<translationpb::DetectLanguageResponse> detectLanguage(
        translationpb::DetectLanguageRequest request) override
    {
        detectRequests.append(request);
        if (holdDetections)
            co_return co_await heldDetections.wait();
        co_return detectAnswer(request);
    }
    QCoro::Task<translationpb::GetSupportedLanguagesResponse> getSupportedLanguages(
        translationpb::GetSupportedLanguagesRequest) override
    {
        // Thrown inside a coroutine, so the error reaches the caller when it awaits the task, not
        // at the call itself.
        if (!offersLanguages)
            throw StateError(QStringLiteral("no language list"));
        translationpb::GetSupportedLanguagesResponse response;
        auto *language = response.add_languages();
        language->set_code("sv");
        language->set_name("瑞典语");
        co_return response;
    }
    Stream<translationpb::TranslateFileProgress> translateFileStream(
        translationpb::TranslateFileRequest request) override
    {
        return openFileStream(std::move(request), false);
    }
    Stream<translationpb::TranslateFileProgress> translateFileWithLLM(
        translationpb::TranslateFileRequest request) override
    {
        return openFileStream(std::move(request), true);
    }

private:
    // Both file calls end here and differ only in the flag. The three lists grow together, so
    // index i in each belongs to the same request.
    Stream<translationpb::TranslateFileProgress> openFileStream(translationpb::TranslateFileRequest request, bool llm)
    {
        fileRequests.append(request);
        fileRequestUsedLlm.append(llm);
        // The list keeps a shared owner of the controller, so the test can still feed the stream
        // after this call has returned.
        fileStreams.append(std::make_shared<StreamController<translationpb::TranslateFileProgress>>());
        return fileStreams.back()->stream();
    }
};

// A service over the fake, and the override that puts it behind the provider.
struct FakeTranslationService
{
    // Must stay declared before service: members are built in declaration order, and service is
    // constructed from this pointer.
    std::shared_ptr<FakeTranslationClient> client = std::make_shared<FakeTranslationClient>();
    TranslationFacadeGrpcService service{std::static_pointer_cast<TranslationFacadeClient>(client)};

    // Hands out the address of the member, so this object must outlive whatever container uses the
    // override and must not be moved meanwhile.
    Override override() { return translationFacadeServiceProvider.overrideWithValue(&service); }
};

// Results follow the order of texts and share one detected language, which is empty when left out.
inline translationpb::TranslateBatchResponse batchAnswerOf(const QStringList &texts, const QString &language = {})
{
    translationpb::TranslateBatchResponse response;
    for (const QString &text : texts) {
        auto *result = response.add_results();
        result->set_translated_text(text.toStdString());
        result->set_detected_source_language(language.toStdString());
    }
    return response;
}

// Fits any response type with an error submessage. The first mutable_error() call creates that
// submessage, which marks it as present; the second returns the same one.
template <typename Response>
Response errorAnswer()
{
    Response response;
    response.mutable_error()->set_code(tessaramundelion::client::common::ERROR_CODE_INVALID_REQUEST);
    response.mutable_error()->set_message("server detail");
    return response;
}

// The message a failure without a public text shows.
inline QString translationGenericFailure()
{
    // Asks the real function instead of repeating its wording, so expectations follow a changed
    // text.
    return publicErrorMessage(std::make_exception_ptr(StateError(QStringLiteral("x"))));
}

// The path of a fixture written into dir, or empty when it cannot be written.
inline QString writeTranslationFixture(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    // A short write counts as a failure too. The file is closed when it goes out of scope, so the
    // bytes are flushed before the caller uses the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Handling one event can post another, so a single pass may not reach the end of a chain. The
// passes do not wait for timers that are not yet due.
inline void settleTranslationEvents()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}
