#pragma once

#include "core/async/stream.h"

#include "tessaramundelion/facade/translation/translation.pb.h"

#include <QCoro/QCoroTask>

#include <functional>
#include <memory>

namespace grpc {
class Channel;
}

namespace translationpb = tessaramundelion::facade::translation;

// The node agent's translation facade as TranslationFacadeGrpcService calls
// it: one coroutine or stream per call. No implementation speaks to a channel
// in this edition (taking one throws); tests put fakes behind it.
class TranslationFacadeClient
{
public:
    virtual ~TranslationFacadeClient();
    virtual QCoro::Task<translationpb::TranslateWithLLMResponse> translateWithLLM(
        translationpb::TranslateWithLLMRequest request) = 0;
    virtual QCoro::Task<translationpb::TranslateBatchResponse> translateBatch(
        translationpb::TranslateBatchRequest request) = 0;
    virtual QCoro::Task<translationpb::DetectLanguageResponse> detectLanguage(
        translationpb::DetectLanguageRequest request) = 0;
    virtual QCoro::Task<translationpb::GetSupportedLanguagesResponse> getSupportedLanguages(
        translationpb::GetSupportedLanguagesRequest request) = 0;
    virtual Stream<translationpb::TranslateFileProgress> translateFileStream(
        translationpb::TranslateFileRequest request) = 0;
    virtual Stream<translationpb::TranslateFileProgress> translateFileWithLLM(
        translationpb::TranslateFileRequest request) = 0;
};

// Makes the client on a channel.
using TranslationClientFactory =
    std::function<std::shared_ptr<TranslationFacadeClient>(const std::shared_ptr<grpc::Channel> &channel)>;
