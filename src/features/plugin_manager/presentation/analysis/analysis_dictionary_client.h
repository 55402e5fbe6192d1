#pragma once

#include "core/state/providers.h"

#include "tessaramundelion/facade/analysis/analysis_dictionary_service.grpc.pb.h"

#include <QCoro/QCoroTask>

#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

namespace grpc {
class Channel;
}

// The analysis dictionary facade of the node agent. Each call runs the
// blocking stub on the background pool, so the UI thread never waits on the
// network; a failed transport call throws GrpcTransportError.
class AnalysisDictionaryFacadeServiceClient final
{
public:
    using Service = tessaramundelion::facade::analysis::AnalysisDictionaryFacadeService;
    // The next request of a client stream, or none at its end. Called on a
    // worker, one call at a time; an exception cancels the call and is rethrown.
    using ImportRequestSource =
        std::function<std::optional<tessaramundelion::facade::analysis::ImportDictionaryRequest>()>;

    explicit AnalysisDictionaryFacadeServiceClient(std::shared_ptr<grpc::Channel> channel);

    QCoro::Task<tessaramundelion::facade::analysis::ListDictionariesResponse> listDictionaries(
        tessaramundelion::facade::analysis::ListDictionariesRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::QueryEntriesResponse> queryEntries(
        tessaramundelion::facade::analysis::QueryEntriesRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::UpsertDictionaryResponse> upsertDictionary(
        tessaramundelion::facade::analysis::UpsertDictionaryRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::GetStopwordsResponse> getStopwords(
        tessaramundelion::facade::analysis::GetStopwordsRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::AddStopwordsResponse> addStopwords(
        tessaramundelion::facade::analysis::AddStopwordsRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::ListSynonymGroupsResponse> listSynonymGroups(
        tessaramundelion::facade::analysis::ListSynonymGroupsRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::UpsertSynonymGroupResponse> upsertSynonymGroup(
        tessaramundelion::facade::analysis::UpsertSynonymGroupRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::DeleteSynonymGroupResponse> deleteSynonymGroup(
        tessaramundelion::facade::analysis::DeleteSynonymGroupRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::ListFacadeAnalysisAssetsResponse> listAnalysisAssets(
        tessaramundelion::facade::analysis::ListFacadeAnalysisAssetsRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::GetFacadeAnalysisAssetContentResponse> getAnalysisAssetContent(
        tessaramundelion::facade::analysis::GetFacadeAnalysisAssetContentRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetResponse> upsertAnalysisAsset(
        tessaramundelion::facade::analysis::UpsertFacadeAnalysisAssetRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::DeleteFacadeAnalysisAssetResponse> deleteAnalysisAsset(
        tessaramundelion::facade::analysis::DeleteFacadeAnalysisAssetRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsResponse> listAnalysisRuleFormOptions(
        tessaramundelion::facade::analysis::ListAnalysisRuleFormOptionsRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::ImportDictionaryResponse> importDictionary(
        ImportRequestSource source);
    QCoro::Task<tessaramundelion::facade::analysis::GetSupportedLanguagesResponse> getSupportedLanguages(
        tessaramundelion::facade::analysis::GetSupportedLanguagesRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::DeleteDictionaryResponse> deleteDictionary(
        tessaramundelion::facade::analysis::DeleteDictionaryRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::UpdateDictionaryEnabledResponse> updateDictionaryEnabled(
        tessaramundelion::facade::analysis::UpdateDictionaryEnabledRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::AddDictionaryEntriesResponse> addDictionaryEntries(
        tessaramundelion::facade::analysis::AddDictionaryEntriesRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::UpdateDictionaryEntryResponse> updateDictionaryEntry(
        tessaramundelion::facade::analysis::UpdateDictionaryEntryRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::RemoveDictionaryEntriesResponse> removeDictionaryEntries(
        tessaramundelion::facade::analysis::RemoveDictionaryEntriesRequest request);
    QCoro::Task<tessaramundelion::facade::analysis::RemoveStopwordsResponse> removeStopwords(
        tessaramundelion::facade::analysis::RemoveStopwordsRequest request);

    // Where the items of a server stream go. Called on the call's worker, in
    // this order: open once the call has started, write per item, finish
    // after the stream ended with an ok status. A throw cancels the call and
    // is rethrown to the awaiting code.
    class ExportSink
    {
    public:
        virtual ~ExportSink() = default;
        virtual void open() = 0;
        virtual void write(const tessaramundelion::facade::analysis::ExportDictionaryResponse &item) = 0;
        virtual void finish() = 0;
    };
    QCoro::Task<> exportDictionary(tessaramundelion::facade::analysis::ExportDictionaryRequest request,
                                   std::shared_ptr<ExportSink> sink);

private:
    std::shared_ptr<Service::Stub> m_stub;
};

using AnalysisDictionaryClientPtr = std::shared_ptr<AnalysisDictionaryFacadeServiceClient>;

// The one place a client is made (null stands for none). Taking the node
// agent's channel throws in this edition, so reading it throws that error.
extern const Provider<AnalysisDictionaryClientPtr> analysisDictionaryClientProvider;

inline const QString kAnalysisDictionaryChannelUnavailableText = QStringLiteral(
    "Analysis dictionary channel is not available. Please ensure the analysis plugin is running and connected.");

// A client, after one retry of the provider; else a StateError.
AnalysisDictionaryClientPtr requireDictionaryClient(Ref &ref);

// Every request is scoped to a space: trimmed, and "public" when empty.
QString normalizeAnalysisSpaceId(const QString &spaceId);
QString readActiveAnalysisSpaceId(Ref &ref);
QString watchActiveAnalysisSpaceId(Ref &ref);
QString readActiveAnalysisSpaceIdFromWidget(ProviderContainer &container);

// A reply whose error code is above 1 fails with its public failure.
void checkDictionaryReplyError(const tessaramundelion::client::common::Error *error);
template <typename Reply>
void checkDictionaryReply(const Reply &reply)
{
    checkDictionaryReplyError(reply.has_error() ? &reply.error() : nullptr);
}
