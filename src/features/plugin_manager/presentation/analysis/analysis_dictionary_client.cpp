/*
 * Wraps the blocking gRPC calls of the dictionary service as QCoro tasks whose work goes through
 * runInBackground. Calls with one request and one reply share the unary template, while export and
 * import stream through a sink and a source given by the caller. The work owns its stub and
 * request, and a status that is not OK becomes a GrpcTransportError. The functions at the end
 * obtain the client, normalise the active space id and turn errors carried inside a reply into
 * exceptions.
 */
#include "features/plugin_manager/presentation/analysis/analysis_dictionary_client.h"

#include "base/errors.h"
#include "core/async/background.h"
#include "core/connection/diagnostics/common_public_failure.h"
#include "core/connection/grpc_transport_error.h"
#include "core/connection/node_agent_connection.h"
#include "core/log/log.h"
#include "features/identity/presentation/profile_identity_providers.h"

#include <grpcpp/grpcpp.h>

namespace pb = tessaramundelion::facade::analysis;
using Stub = AnalysisDictionaryFacadeServiceClient::Service::Stub;

namespace {

// Keeps the numeric gRPC code next to the message, so a handler can tell failures apart without
// parsing text.
void throwIfFailed(const grpc::Status &status)
{
    if (!status.ok())
        throw GrpcTransportError(static_cast<int>(status.error_code()), QString::fromStdString(status.error_message()));
}

// The parameters are taken by value because a coroutine can outlive the caller's arguments;
// references could dangle once it suspends. call selects the stub method, and its signature ties
// Request and Reply together.
template <typename Reply, typename Request>
QCoro::Task<Reply> unary(std::shared_ptr<Stub> stub, Request request,
                         grpc::Status (Stub::*call)(grpc::ClientContext *, const Request &, Reply *))
{
    // The work holds its own shared_ptr, so the stub lives until the call is over even if the
    // client object is gone.
    auto work = [stub = std::move(stub), request = std::move(request), call]() {
        // A ClientContext serves a single RPC and can't be reused, so it is created inside the
        // work.
        grpc::ClientContext context;
        Reply response;
        throwIfFailed(((*stub).*call)(&context, request, &response));
        return response;
    };
    QCoro::Task<Reply> task = runInBackground(std::move(work));
    Reply reply = co_await task;
    co_return reply;
}

} // namespace

// NewStub returns a unique_ptr; converting it to a shared_ptr lets running calls share ownership
// with the client.
AnalysisDictionaryFacadeServiceClient::AnalysisDictionaryFacadeServiceClient(std::shared_ptr<grpc::Channel> channel)
    : m_stub(std::shared_ptr<Stub>(Service::NewStub(std::move(channel))))
{
}

// Defines a member that is not itself a coroutine: it copies m_stub into unary and returns that
// task, so the task doesn't depend on this. A request or reply type that doesn't fit the RPC fails
// to compile, because the member pointer no longer matches.
#define DICTIONARY_UNARY(method, Rpc, Request, Reply)                                                                  \
    QCoro::Task<pb::Reply> AnalysisDictionaryFacadeServiceClient::method(pb::Request request)                          \
    {                                                                                                                  \
        return unary<pb::Reply, pb::Request>(m_stub, std::move(request), &Stub::Rpc);                                  \
    }

// Here listDictionaries(pb::ListDictionariesRequest) calls Stub::ListDictionaries. A new RPC of
// this kind needs a line like this and a matching declaration in the class.
DICTIONARY_UNARY(listDictionaries, ListDictionaries, ListDictionariesRequest, ListDictionariesResponse)
DICTIONARY_UNARY(queryEntries, QueryEntries, QueryEntriesRequest, QueryEntriesResponse)
DICTIONARY_UNARY(upsertDictionary, UpsertDictionary, UpsertDictionaryRequest, UpsertDictionaryResponse)
DICTIONARY_UNARY(getStopwords, GetStopwords, GetStopwordsRequest, GetStopwordsResponse)
DICTIONARY_UNARY(addStopwords, AddStopwords, AddStopwordsRequest, AddStopwordsResponse)
DICTIONARY_UNARY(listSynonymGroups, ListSynonymGroups, ListSynonymGroupsRequest, ListSynonymGroupsResponse)
DICTIONARY_UNARY(upsertSynonymGroup, UpsertSynonymGroup, UpsertSynonymGroupRequest, UpsertSynonymGroupResponse)
DICTIONARY_UNARY(deleteSynonymGroup, DeleteSynonymGroup, DeleteSynonymGroupRequest, DeleteSynonymGroupResponse)
DICTIONARY_UNARY(listAnalysisAssets, ListAnalysisAssets, ListFacadeAnalysisAssetsRequest,
                 ListFacadeAnalysisAssetsResponse)
DICTIONARY_UNARY(getAnalysisAssetContent, GetAnalysisAssetContent, GetFacadeAnalysisAssetContentRequest,
                 GetFacadeAnalysisAssetContentResponse)
DICTIONARY_UNARY(upsertAnalysisAsset, UpsertAnalysisAsset, UpsertFacadeAnalysisAssetRequest,
                 UpsertFacadeAnalysisAssetResponse)
DICTIONARY_UNARY(deleteAnalysisAsset, DeleteAnalysisAsset, DeleteFacadeAnalysisAssetRequest,
                 DeleteFacadeAnalysisAssetResponse)
DICTIONARY_UNARY(listAnalysisRuleFormOptions, ListAnalysisRuleFormOptions, ListAnalysisRuleFormOptionsRequest,
                 ListAnalysisRuleFormOptionsResponse)

DICTIONARY_UNARY(getSupportedLanguages, GetSupportedLanguages, GetSupportedLanguagesRequest,
                 GetSupportedLanguagesResponse)
DICTIONARY_UNARY(deleteDictionary, DeleteDictionary, DeleteDictionaryRequest, DeleteDictionaryResponse)
DICTIONARY_UNARY(updateDictionaryEnabled, UpdateDictionaryEnabled, UpdateDictionaryEnabledRequest,
                 UpdateDictionaryEnabledResponse)
DICTIONARY_UNARY(addDictionaryEntries, AddDictionaryEntries, AddDictionaryEntriesRequest, AddDictionaryEntriesResponse)
DICTIONARY_UNARY(updateDictionaryEntry, UpdateDictionaryEntry, UpdateDictionaryEntryRequest,
                 UpdateDictionaryEntryResponse)
DICTIONARY_UNARY(removeDictionaryEntries, RemoveDictionaryEntries, RemoveDictionaryEntriesRequest,
                 RemoveDictionaryEntriesResponse)
DICTIONARY_UNARY(removeStopwords, RemoveStopwords, RemoveStopwordsRequest, RemoveStopwordsResponse)

#undef DICTIONARY_UNARY

QCoro::Task<> AnalysisDictionaryFacadeServiceClient::exportDictionary(pb::ExportDictionaryRequest request,
                                                                      std::shared_ptr<ExportSink> sink)
{
    // Captures a copy of m_stub rather than this, so the export doesn't need the client to stay
    // alive. The sink's methods are called from within this work, not by the awaiting coroutine.
    auto work = [stub = m_stub, request = std::move(request), sink = std::move(sink)]() {
        grpc::ClientContext context;
        std::unique_ptr<grpc::ClientReader<pb::ExportDictionaryResponse>> reader(
            stub->ExportDictionary(&context, request));
        // Opening the sink is inside the try as well, because the RPC has already started and must
        // be ended if open throws.
        try {
            sink->open();
            // Read waits under flow control, so one item at a time is in memory.
            pb::ExportDictionaryResponse item;
            while (reader->Read(&item))
                sink->write(item);
        } catch (...) {
            // Cancelling first keeps Finish from waiting on a stream nobody reads any more. The
            // status from Finish is dropped so that the sink's own exception reaches the caller.
            context.TryCancel();
            reader->Finish();
            throw;
        }
        // Read returns false both at the normal end and on a broken stream; only the status tells
        // them apart. sink->finish() therefore comes after this check, and a stream cut short
        // never reaches it.
        throwIfFailed(reader->Finish());
        sink->finish();
    };
    QCoro::Task<> task = runInBackground(std::move(work));
    co_await task;
}

QCoro::Task<pb::ImportDictionaryResponse> AnalysisDictionaryFacadeServiceClient::importDictionary(
    ImportRequestSource source)
{
    auto work = [stub = m_stub, source = std::move(source)]() {
        grpc::ClientContext context;
        pb::ImportDictionaryResponse response;
        std::unique_ptr<grpc::ClientWriter<pb::ImportDictionaryRequest>> writer(
            stub->ImportDictionary(&context, &response));
        try {
            // Write blocks under flow control, so at most a few chunks are in memory.
            while (std::optional<pb::ImportDictionaryRequest> request = source()) {
                // A false result means the stream is already broken. Leaving the loop is enough,
                // since Finish below supplies the reason.
                if (!writer->Write(*request))
                    break;
            }
        } catch (...) {
            // A throwing source leaves the upload incomplete; cancelling, rather than calling
            // WritesDone, keeps the server from taking it for a complete one.
            context.TryCancel();
            writer->Finish();
            throw;
        }
        // Tells the server that no more requests follow; it may wait for that before replying, and
        // Finish waits for the reply.
        writer->WritesDone();
        // response is meaningful only after an OK status, so the check comes before the return.
        throwIfFailed(writer->Finish());
        return response;
    };
    QCoro::Task<pb::ImportDictionaryResponse> task = runInBackground(std::move(work));
    pb::ImportDictionaryResponse reply = co_await task;
    co_return reply;
}

// The channel is fetched when the client is created, and the client keeps the stub made from it
// from then on.
const Provider<AnalysisDictionaryClientPtr> analysisDictionaryClientProvider{[](Ref &) -> AnalysisDictionaryClientPtr {
    Log::d(QStringLiteral("[AnalysisDictionary] create facade client"));
    return std::make_shared<AnalysisDictionaryFacadeServiceClient>(nodeAgentChannel());
}};

AnalysisDictionaryClientPtr requireDictionaryClient(Ref &ref)
{
    AnalysisDictionaryClientPtr client = ref.read(analysisDictionaryClientProvider);
    Log::d(QStringLiteral("[AnalysisDictionary] client available=")
           + (client ? QStringLiteral("true") : QStringLiteral("false")));
    if (client)
        return client;
    ref.invalidate(analysisDictionaryClientProvider);
    client = ref.read(analysisDictionaryClientProvider);
    if (client)
        return client;
    Log::w(QStringLiteral("[AnalysisDictionary] channel unavailable after retry"));
    throw StateError(kAnalysisDictionaryChannelUnavailableText);
}

// Surrounding whitespace is dropped and a blank id becomes "public": " team " gives "team", while
// "" and "  " give "public". Applying it twice changes nothing.
QString normalizeAnalysisSpaceId(const QString &spaceId)
{
    const QString trimmed = spaceId.trimmed();
    return trimmed.isEmpty() ? QStringLiteral("public") : trimmed;
}

QString readActiveAnalysisSpaceId(Ref &ref)
{
    return normalizeAnalysisSpaceId(ref.read(activeSpaceIdProvider));
}

// Normalises just as readActiveAnalysisSpaceId does, so both give the same id for the same stored
// value; only the access through ref differs.
QString watchActiveAnalysisSpaceId(Ref &ref)
{
    return normalizeAnalysisSpaceId(ref.watch(activeSpaceIdProvider));
}

// For callers that hold a ProviderContainer instead of a Ref.
QString readActiveAnalysisSpaceIdFromWidget(ProviderContainer &container)
{
    return normalizeAnalysisSpaceId(container.read(activeSpaceIdProvider));
}

// Complements throwIfFailed: an RPC can end with an OK status and still carry an error in its
// reply. A null pointer and codes up to 1 pass; a code of 2 or more throws.
void checkDictionaryReplyError(const tessaramundelion::client::common::Error *error)
{
    if (error && static_cast<int>(error->code()) > 1)
        throw commonPublicFailureFromError(error);
}
